// rux_kbd: polling keyboard interface over the input tables that
// win_checkmessages fills. No state of its own.
#include "rux_internal.h"

#include <SDL.h>

#include <cstring>

struct KeyName {
    int code;
    const char *name;
};

// Key codes and the names a program shows for them; the end mark (255, "?")
// also names every key not listed.
static const KeyName keyname[] = {
    {8, "BACKSPACE"}, {9, "TAB"}, {13, "ENTER"}, {27, "ESC"}, {32, "SPACE"}, {127, "DELETE"},
    {97, "A"}, {98, "B"}, {99, "C"}, {100, "D"}, {101, "E"}, {102, "F"}, {103, "G"},
    {104, "H"}, {105, "I"}, {106, "J"}, {107, "K"}, {108, "L"}, {109, "M"}, {110, "N"},
    {111, "O"}, {112, "P"}, {113, "Q"}, {114, "R"}, {115, "S"}, {116, "T"}, {117, "U"},
    {118, "V"}, {119, "W"}, {120, "X"}, {121, "Y"}, {122, "Z"},
    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"},
    {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},
    {273, "CRS. UP"}, {274, "CRS. DOWN"}, {275, "CRS. RIGHT"}, {276, "CRS. LEFT"},
    {277, "INSERT"}, {278, "HOME"}, {279, "END"}, {280, "PAGE UP"}, {281, "PAGE DOWN"},
    {282, "F1"}, {283, "F2"}, {284, "F3"}, {285, "F4"}, {286, "F5"}, {287, "F6"},
    {288, "F7"}, {289, "F8"}, {290, "F9"}, {291, "F10"}, {292, "F11"}, {293, "F12"},
    {300, "NUMLOCK"}, {301, "CAPSLOCK"}, {302, "SCR. LOCK"}, {303, "SHIFT"}, {304, "SHIFT"},
    {306, "CTRL"}, {308, "ALT"}, {311, "WINDOWS KEY"}, {312, "WINDOWS KEY"}, {319, "MENU KEY"},
    {45, "-"}, {61, "="}, {91, "["}, {93, "]"}, {59, ";"}, {39, "'"}, {96, "`"},
    {44, ","}, {46, "."}, {47, "/"}, {92, "\\"},
    {255, "?"},
};

int kbd_init()
{
    return 1;
}

void kbd_uninit()
{
}

// Consumes the pending key with the lowest code; 0 when none is pending.
int kbd_getkey()
{
    for (int k = 0; k < 512; k++) {
        if (!win_keytable[k]) continue;
        win_keytable[k] = 0;
        return k;
    }
    return 0;
}

int kbd_waitkey()
{
    win_asciikey = 0;
    win_nexttyped(0);
    for (;;) {
        win_checkmessages();
        int k = kbd_getkey();
        if (k) return k;
        SDL_Delay(15);
    }
}

int kbd_checkkey(int key)
{
    if (key < 0 || key > 511 || !win_keytable[key]) return 0;
    win_keytable[key] = 0;
    return 1;
}

unsigned char kbd_getascii()
{
    // A program that cleared win_asciikey itself dropped what was typed.
    unsigned char c = win_asciikey;
    win_asciikey = win_nexttyped(c != 0);
    return c;
}

int kbd_getvirtualkey()
{
    int k = win_virtualkey;
    win_virtualkey = 0;
    return k;
}

const char *kbd_getkeyname(int key)
{
    const KeyName *k = keyname;
    while (k->code != 255 && k->code != key) k++;
    return k->name;
}
