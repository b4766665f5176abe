// levelsmith - the help page of each mode: every key and mouse action in two
// columns of twenty lines, shown until the next key or click. Also the
// modes' names, which every panel shows.
#include "level.h"
#include "modes.h"

#include "rux.h"

struct helpline {
    const char *keys;       // drawn in yellow
    const char *does;       // after the keys; the two fit 19 characters
};

static const char *const modenames[5] = {"", "CHARS/BLOCKS", "MAP", "ACTORS/DOORS", "ZONES"};

const char *modename(int m) { return m >= 1 && m <= 4 ? modenames[m] : ""; }

// Ends each table.
static const helpline helpend = {nullptr, nullptr};

static const helpline help1[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 2 3 4"},
    {"F1 F2", "LOAD/SAVE CHR"},
    {"F3 F4", "LOAD/SAVE BLK"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"RETURN", "PRIVATE CHAR"},
    {"O", "OPTIMIZE CHARS"},
    {"U", "CLEAR UNUSED"},
    {"Z X", "BLOCK -/+"},
    {"K", "CHOOSE BLOCK"},
    {", .", "CHAR -/+"},
    {"Q W", "COPY/PASTE BLK"},
    {"P T", "COPY/PASTE CHAR"},
    {"C", "CLEAR CHAR"},
    {"M", "MULTICOLOR"},
    {"R", "INVERT CHAR"},
    {"V", "SWAP MC1 MC2"},
    {"B", "SWAP MC1 CHAR"},
    {"N", "SWAP MC2 CHAR"},
    {"ARROWS", "SHIFT/ROLL"},
    {"1-8", "INFO BITS"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"GRID", "PAINT/ERASE"},
    {"SHEET", "PICK CHAR"},
    {"BLOCK", "DROP CHAR"},
    {"LABELS", "PAINT COLOR"},
    {"SWATCH", "COLOR +/-"},
    {"WHEEL", "BLOCK -/+"},
    {"ON SHEET", "CHAR -/+"},
    helpend,
};

static const helpline help2[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 3 4"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"P", "PICTURE NAME.PNG"},
    {"ARROWS", "SCROLL"},
    {"Z X", "BLOCK -/+"},
    {"B SPACE", "CHOOSER"},
    {"G", "PICK BLOCK"},
    {"RETURN", "EDIT BLOCK"},
    {"I M", "ROWS -/+"},
    {"J K", "COLUMNS -/+"},
    {"V", "OVERVIEW"},
    {"L", "FLOOD FILL"},
    {"P", "LEVEL PICTURE"},
    {"F", "FILL SELECTION"},
    {"DEL", "CLEAR SELECTION"},
    {"CTRL+C", "COPY"},
    {"CTRL+X", "CUT"},
    {"CTRL+V", "PASTE STAMP"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"BUTTON", "PAINT BLOCK"},
    {"SHIFT+DRAG", "SELECT"},
    {"STAMP: LEFT", "PLACE"},
    {"RIGHT ESC", "DROP"},
    {"WHEEL", "BLOCK -/+"},
    helpend,
};

static const helpline help3[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 2 4"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"ARROWS", "SCROLL"},
    {"Z X 1 2", "TYPE -/+"},
    {"3 4", "TYPE -/+ 16"},
    {"A", "MIDDLE FIELD"},
    {"G", "LOW FIELD"},
    {"D", "DIRECTION"},
    {", . 5 6", "PARAM -/+"},
    {"7 C Q", "WEAPON -"},
    {"8 V W", "WEAPON +"},
    {"N I", "ATTRIBUTE +"},
    {"M", "ATTRIBUTE -"},
    {"E", "DOOR ON/OFF"},
    {"(DOOR)", "DEST -/+"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"LEFT", "PLACE/MOVE"},
    {"RIGHT", "DELETE ACTOR"},
    {"WHEEL", "TYPE -/+"},
    helpend,
};

static const helpline help4[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 3 2"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"ARROWS", "SCROLL"},
    {"Z X 1 2", "ZONE -/+"},
    {"N M", "MUSIC -/+"},
    {"V B", "MUSIC -/+ 8"},
    {"K", "TOP LEFT"},
    {"L", "BOTTOM RIGHT"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"LEFT", "TOP LEFT"},
    {"RIGHT", "BOTTOM RIGHT"},
    helpend,
};

static const helpline *helptable(int m)
{
    switch (m) {
    case 1: return help1;
    case 2: return help2;
    case 3: return help3;
    default: return help4;
    }
}

enum {
    HELPTOP = 14,           // first line under the title
    HELPLINE = 9,           // glyph height: lines touch
    HELPROWS = 20,          // lines a column
    HELPCOLUMN = 160
};

void drawhelpframe(int m)
{
    gfx_fillscreen(BGCOLOR);
    formattext("%s HELP - ANY KEY: BACK", modename(m));
    printtextcentered(textbuffer, 2, 0);
    const helpline *h = helptable(m);
    for (int i = 0; h[i].keys; i++) {
        int x = (i / HELPROWS) * HELPCOLUMN, y = HELPTOP + (i % HELPROWS) * HELPLINE;
        printtext(h[i].keys, x, y, 2);
        printtext(h[i].does, x + textwidth(h[i].keys) + (h[i].keys[0] ? 8 : 0), y, 0);
    }
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

static int helpmode;         // the mode whose page shows
static int helpclicked;      // a click ends the page once the button is up

static void drawhelp() { drawhelpframe(helpmode); }

// Any key ends the page, a Ctrl combination too (it does nothing else); a
// modifier alone does not, as it may begin one.
static int helpinput()
{
    if ((keycode && !modifierkey(keycode)) || keyascii || ctrlkey) return 1;
    if (mousebuttons && !prevmousebuttons) helpclicked = 1;
    return helpclicked && !mousebuttons;
}

// No undo here: the page shows nothing of the level to see a step on.
static const screendef helpscreen = {drawhelp, helpinput, 0, 1};

void helppage(int m)
{
    helpmode = m;
    helpclicked = 0;
    runscreen(helpscreen);
}
