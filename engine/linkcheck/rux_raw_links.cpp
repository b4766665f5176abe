// Linked from rux_raw.o and the engine's core alone (see engine/CMakeLists.txt).
#include "rux.h"

int main(int argc, char **)
{
    // Never run: the call only makes the module's function needed.
    if (argc > 1000) snd_loadrawsample("", 0, 0, 0);
    return 0;
}
