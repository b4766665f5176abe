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
    {KEY_BACKSPACE, "BACKSPACE"}, {KEY_TAB, "TAB"}, {KEY_RETURN, "ENTER"}, {KEY_ESCAPE, "ESC"},
    {KEY_SPACE, "SPACE"}, {KEY_DELETE, "DELETE"},
    {'a', "A"}, {'b', "B"}, {'c', "C"}, {'d', "D"}, {'e', "E"}, {'f', "F"}, {'g', "G"},
    {'h', "H"}, {'i', "I"}, {'j', "J"}, {'k', "K"}, {'l', "L"}, {'m', "M"}, {'n', "N"},
    {'o', "O"}, {'p', "P"}, {'q', "Q"}, {'r', "R"}, {'s', "S"}, {'t', "T"}, {'u', "U"},
    {'v', "V"}, {'w', "W"}, {'x', "X"}, {'y', "Y"}, {'z', "Z"},
    {'0', "0"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"},
    {'5', "5"}, {'6', "6"}, {'7', "7"}, {'8', "8"}, {'9', "9"},
    {KEY_UP, "CRS. UP"}, {KEY_DOWN, "CRS. DOWN"}, {KEY_RIGHT, "CRS. RIGHT"}, {KEY_LEFT, "CRS. LEFT"},
    {KEY_INSERT, "INSERT"}, {KEY_HOME, "HOME"}, {KEY_END, "END"}, {KEY_PAGEUP, "PAGE UP"},
    {KEY_PAGEDOWN, "PAGE DOWN"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"}, {KEY_F6, "F6"},
    {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"}, {KEY_F11, "F11"}, {KEY_F12, "F12"},
    {KEY_NUMLOCK, "NUMLOCK"}, {KEY_CAPSLOCK, "CAPSLOCK"}, {KEY_SCROLLLOCK, "SCR. LOCK"},
    {KEY_RSHIFT, "SHIFT"}, {KEY_LSHIFT, "SHIFT"}, {KEY_LCTRL, "CTRL"}, {KEY_LALT, "ALT"},
    {KEY_LSUPER, "WINDOWS KEY"}, {KEY_RSUPER, "WINDOWS KEY"}, {KEY_MENU, "MENU KEY"},
    {'-', "-"}, {'=', "="}, {'[', "["}, {']', "]"}, {';', ";"}, {'\'', "'"}, {'`', "`"},
    {',', ","}, {'.', "."}, {'/', "/"}, {'\\', "\\"},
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
    for (int k = 0; k < KEY_TABLESIZE; k++) {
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
    if (key < 0 || key >= KEY_TABLESIZE || !win_keytable[key]) return 0;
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
