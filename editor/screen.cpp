// levelsmith - text in the editor font, the prompt screen, per-frame input.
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
int inputtext(char *buffer, int limit)
{
    int n = 0;
    while (n < limit && buffer[n]) n++;
    keyascii = kbd_getascii();
    unsigned char c = keyascii;
    if (c == 0) return 0;
    if (ctrlheld() || altheld()) return 0;
    if (c == KEY_ESCAPE) return -1;
    if (c == KEY_RETURN) return 1;
    if (c >= 32 && n < limit - 1) {
        buffer[n] = static_cast<char>(c);
        buffer[n + 1] = 0;
    }
    if (c == KEY_BACKSPACE && n > 0) buffer[n - 1] = 0;
    return 0;
}

void pollinput()
{
    mou_getpos(&mousex, &mousey);
    prevmousebuttons = mousebuttons;
    mousebuttons = mou_getbuttons();
    mousewheel = mou_getwheel();
}

int shiftheld() { return win_keystate[KEY_LSHIFT] || win_keystate[KEY_RSHIFT]; }
int ctrlheld() { return win_keystate[KEY_LCTRL] || win_keystate[KEY_RCTRL]; }
int ctrlkey = 0;

int altheld() { return win_keystate[KEY_LALT] || win_keystate[KEY_RALT]; }

// With Ctrl or Alt held no key reaches the plain key table of a mode: letters,
// digits and punctuation go to ctrlkey (Ctrl) or nowhere (Alt), and no
// character is typed (Ctrl+M would be Return, Ctrl+[ Escape).
static void combokeys()
{
    ctrlkey = 0;
    int ctrl = ctrlheld(), alt = altheld();
    if (!ctrl && !alt) return;
    keyascii = 0;
    if (keycode < 32 || keycode > 126) return;
    int key = keycode;
    keycode = 0;
    if (!ctrl || alt) return;
    if (key == 'z' && !shiftheld()) undo();
    else if (key == 'y' || key == 'z') redo();
    else ctrlkey = key;
}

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

void frameinput(int blink)
{
    int frames = win_waitframe(70);
    if (blink) blinkcounter = (blinkcounter + frames) & 31;
    keycode = kbd_getkey();
    keyascii = kbd_getascii();
    pollinput();
    checkquitsignal();
    undoframe();
    // Modifier keys alone do not end a message: they begin a combination.
    bool modifier = keycode >= KEY_RSHIFT && keycode <= KEY_LALT;
    messageframe(frames, (keycode && !modifier) || keyascii);
    combokeys();
    // The window's close button asks like Escape.
    if (win_quitted) {
        win_quitted = 0;
        keycode = 0;
        keyascii = KEY_ESCAPE;
    }
}

// ---------------------------------------------------------------------------
// Prompt screen
// ---------------------------------------------------------------------------
// Caption y of each field for one, two and three fields; the input line is
// 10 pixels lower.
static const int promptcaptiony[3][3] = {
    {90, 0, 0},
    {70, 95, 0},
    {60, 85, 110},
};

int textprompt(int fields, const char *const captions[], char *const buffers[],
               const int limits[])
{
    if (fields < 1 || fields > 3) return 0;
    for (int f = 0; f < fields; f++)
        if (limits[f] > 0) buffers[f][limits[f] - 1] = 0;  // always terminated
    int active = 0;
    for (;;) {
        win_waitframe(70);
        checkquitsignal();
        gfx_fillscreen(BGCOLOR);
        for (int f = 0; f <= active; f++) {
            int y = promptcaptiony[fields - 1][f];
            printtextcentered(captions[f], y, 0);
            printtextcentered(buffers[f], y + 10, 1);
        }
        gfx_showscreen();
        int r = inputtext(buffers[active], limits[active]);
        // A typed character shows only in the next frame; until something
        // is typed the prompt stays as it is.
        if (keyascii == 0) win_setidleframes(WIN_IDLEUNTILINPUT);
        // The key that ends the prompt is its own: the mode must not see it
        // as a key press of its next frame.
        if (r < 0) {
            kbd_checkkey(KEY_ESCAPE);
            return 0;
        }
        if (r > 0 && ++active == fields) {
            kbd_checkkey(KEY_RETURN);
            return 1;
        }
    }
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
