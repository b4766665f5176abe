// levelsmith - text in the editor font, line editing, the per-frame reading
// of keys and mouse (with what a closed screen consumed left out), and the
// message line. Nothing here runs a frame of its own.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

enum { FONTSLOT = 1 };

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
// Glyph pixels are 0 (shadow) and 16 (letter); the tables run to 255 so that
// any pixel value maps to itself.
unsigned char textcolortables[3][256];

static bool tablesready = false;

static void maketables()
{
    for (int t = 0; t < 3; t++)
        for (int p = 0; p < 256; p++) textcolortables[t][p] = static_cast<unsigned char>(p);
    textcolortables[1][0] = 12;  // grey shadow for the highlighted text
    textcolortables[2][16] = 7;  // yellow letters for the keys of the help pages
    tablesready = true;
}

// Static initialisation keeps the tables valid before any text is drawn.
[[maybe_unused]] static const bool tablesinit = (maketables(), true);

int glyphsprite(int c)
{
    c &= 255;
    if (c >= 31 && c <= 94) return c - 31;
    return c - 63;
}

// Full sprite id of a character, or 0 (no sprite) when it has no glyph
// number at all (codes below 31 would otherwise point below the font slot).
static unsigned glyphid(unsigned char c)
{
    int g = glyphsprite(c);
    if (g < 1) return 0;
    return (FONTSLOT << 16) + g;
}

void printtext(const char *text, int x, int y, int table)
{
    if (!tablesready) maketables();
    const unsigned char *colours = textcolortables[table >= 0 && table <= 2 ? table : 0];
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        unsigned id = glyphid(*p);
        if (!id) continue;
        gfx_drawspritex(x, y, id, colours);
        x += spr_xsize;
    }
}

int textwidth(const char *text)
{
    int w = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        unsigned id = glyphid(*p);
        if (!id) continue;
        gfx_getspriteinfo(id);
        w += spr_xsize;
    }
    return w;
}

void printtextcentered(const char *text, int y, int table)
{
    printtext(text, 160 - textwidth(text) / 2, y, table);
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
// One step of line editing with the character c.
int edittext(char *buffer, int limit, unsigned char c)
{
    int n = 0;
    while (n < limit && buffer[n]) n++;
    if (c == 0) return 0;
    if (c == KEY_ESCAPE) return -1;
    if (c == KEY_RETURN) return 1;
    if (c >= 32 && n < limit - 1) {
        buffer[n] = static_cast<char>(c);
        buffer[n + 1] = 0;
    }
    if (c == KEY_BACKSPACE && n > 0) buffer[n - 1] = 0;
    return 0;
}

int inputtext(char *buffer, int limit)
{
    keyascii = kbd_getascii();
    if (ctrlheld() || altheld()) return 0;
    return edittext(buffer, limit, keyascii);
}

// Keys and buttons that a closing screen took: each stays unseen until it
// is released.
static unsigned char consumedkeys[KEY_TABLESIZE];
static int consumedbuttons;

void pollinput()
{
    mou_getpos(&mousex, &mousey);
    prevmousebuttons = mousebuttons;
    int held = mou_getbuttons();
    consumedbuttons &= held;  // a released button is free again
    mousebuttons = held & ~consumedbuttons;
    mousewheel = mou_getwheel();
}

void consumeheldinput()
{
    for (int k = 0; k < KEY_TABLESIZE; k++)
        if (win_keystate[k]) {
            consumedkeys[k] = 1;
            kbd_checkkey(k);  // a press not read yet goes with it
        }
    consumedbuttons |= mou_getbuttons();
    mousebuttons &= ~consumedbuttons;
    keycode = 0;
    keyascii = 0;
    ctrlkey = 0;
    mousewheel = 0;
}

void clearconsumedinput()
{
    std::memset(consumedkeys, 0, sizeof consumedkeys);
    consumedbuttons = 0;
}

// The character a key types, in either case.
static bool typedby(int key, unsigned char c)
{
    if (c == key) return true;
    return key >= 'a' && key <= 'z' && c == key - 32;
}

// A consumed key is free again once released; until then its repeats are
// dropped, with the character they type. A fresh press (released and pressed
// again between two frames) counts.
static void dropconsumedkeys()
{
    for (int k = 0; k < KEY_TABLESIZE; k++)
        if (consumedkeys[k] && !win_keystate[k]) consumedkeys[k] = 0;
    if (keycode <= 0 || keycode >= KEY_TABLESIZE || !consumedkeys[keycode]) return;
    if (!win_keyrepeat[keycode]) {
        consumedkeys[keycode] = 0;
        return;
    }
    if (typedby(keycode, keyascii)) keyascii = 0;
    keycode = 0;
}

void readinput()
{
    keycode = kbd_getkey();
    keyascii = kbd_getascii();
    pollinput();
    dropconsumedkeys();
}

int shiftheld() { return win_keystate[KEY_LSHIFT] || win_keystate[KEY_RSHIFT]; }
int ctrlheld() { return win_keystate[KEY_LCTRL] || win_keystate[KEY_RCTRL]; }
int ctrlkey = 0;

int altheld() { return win_keystate[KEY_LALT] || win_keystate[KEY_RALT]; }

// Lock keys, Shift, Ctrl, Alt, Meta, the Windows keys and Menu.
int modifierkey(int key) { return key >= KEY_NUMLOCK && key <= KEY_MENU; }

void idleafterframe(int blink)
{
    // The blinking markers show while blinkcounter is 15 or less: they turn
    // when it next reaches 16 or wraps to 0.
    int frames = blink ? 16 - (blinkcounter & 15) : WIN_IDLEUNTILINPUT;
    // A brief message goes when its time is up.
    int left = messageframesleft();
    if (left > 0 && left < frames) frames = left;
    win_setidleframes(frames);
}

int readnumber(const char *text)
{
    // "%d" reading: white space, optional sign, digits up to the first
    // non-digit. No digits reads as 0.
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// Message line
// ---------------------------------------------------------------------------
static void fillrows(int top, int bottom, int colour)
{
    if (!gfx_vbuffer) return;
    if (top < 0) top = 0;
    if (bottom > gfx_virtualysize) bottom = gfx_virtualysize;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < gfx_virtualxsize; x++) gfx_vbuffer[y * gfx_virtualxsize + x] = static_cast<unsigned char>(colour);
}

void drawmessage()
{
    if (!messagetext[0]) return;
    if (textwidth(messagetext) <= 320) {
        fillrows(189, 200, 0);
        printtextcentered(messagetext, 190, 0);
        return;
    }
    // Too wide for one line: the reason goes on a second line.
    char first[TEXTBYTES];
    std::memcpy(first, messagetext, sizeof first);
    first[sizeof first - 1] = 0;
    char *split = std::strstr(first, ": ");
    const char *second = "";
    if (split) {
        split[1] = 0;
        second = split + 2;
    }
    fillrows(179, 200, 0);
    printtextcentered(first, 180, 0);
    printtextcentered(second, 190, 0);
}
