// Linked from rux_joy.o and the engine's core alone (see engine/CMakeLists.txt).
#include "rux.h"

int main(int argc, char **)
{
    // Never run: the calls only make every function of the module needed.
    if (argc > 1000) {
        joy_detect(0);
        joy_getstatus(0, 0);
    }
    return 0;
}
