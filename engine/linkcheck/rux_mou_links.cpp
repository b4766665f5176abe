// Linked from rux_mou.o and the engine's core alone (see engine/CMakeLists.txt).
#include "rux.h"

int main(int argc, char **)
{
    // Never run: the calls only make every function of the module needed.
    if (argc > 1000) {
        int x, y;
        mou_init();
        mou_getpos(&x, &y);
        mou_getmove(&x, &y);
        mou_getbuttons();
        mou_getwheel();
        mou_uninit();
    }
    return 0;
}
