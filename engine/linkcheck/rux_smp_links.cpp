// Linked from rux_smp.o and the engine's core alone (see engine/CMakeLists.txt).
#include "rux.h"

int main(int argc, char **)
{
    // Never run: the calls only make every function of the module needed.
    if (argc > 1000) {
        snd_playsample(nullptr, 0, 0, 0, 0);
        snd_stopsample(0);
        snd_setmastervolume(0, 0);
        snd_setmusicmastervolume(0, 0);
        snd_setsfxmastervolume(0, 0);
        snd_preventdistortion(0);
    }
    return 0;
}
