// Linked from rux_kbd.o and the engine's core alone (see engine/CMakeLists.txt).
#include "rux.h"

int main(int argc, char **)
{
    // Never run: the calls only make every function of the module needed.
    if (argc > 1000) {
        kbd_init();
        kbd_waitkey();
        kbd_getkey();
        kbd_checkkey(0);
        kbd_getascii();
        kbd_getvirtualkey();
        kbd_getkeyname(0);
        kbd_uninit();
    }
    return 0;
}
