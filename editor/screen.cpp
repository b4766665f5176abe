// levelsmith - text in the editor font, the prompt screen, per-frame input.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cctype>
#include <climits>
#include <cstdlib>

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

void idleafterframe(int blink)
{
    // The blinking markers show while blinkcounter is 15 or less: they turn
    // when it next reaches 16 or wraps to 0.
    win_setidleframes(blink ? 16 - (blinkcounter & 15) : WIN_IDLEUNTILINPUT);
}

void frameinput(int blink)
{
    int frames = win_waitframe(70);
    if (blink) blinkcounter = (blinkcounter + frames) & 31;
    keycode = kbd_getkey();
    keyascii = kbd_getascii();
    pollinput();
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
        if (r < 0) return 0;
        if (r > 0) {
            if (++active == fields) return 1;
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
