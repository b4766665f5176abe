// levelsmith - the help page of a mode: every key and mouse action of its
// help table (in the mode table) in two columns of twenty lines, shown until
// the next key or click.
#include "level.h"
#include "modes.h"

#include "rux.h"

enum {
    HELPTOP = 14,           // first line under the title
    HELPLINE = 9,           // glyph height: lines touch
    HELPROWS = 20,          // lines a column
    HELPCOLUMN = 160
};

void drawhelpframe(const modeinfo &mode)
{
    gfx_fillscreen(BGCOLOR);
    formattext("%s HELP - ANY KEY: BACK", mode.name);
    printtextcentered(textbuffer, 2, 0);
    const helpline *h = mode.help;
    for (int i = 0; h[i].keys; i++) {
        int x = (i / HELPROWS) * HELPCOLUMN, y = HELPTOP + (i % HELPROWS) * HELPLINE;
        printtext(h[i].keys, x, y, 2);
        printtext(h[i].does, x + textwidth(h[i].keys) + (h[i].keys[0] ? 8 : 0), y, 0);
    }
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

static const modeinfo *helpmode;  // the mode whose page shows
static int helpclicked;      // a click ends the page once the button is up

static void drawhelp() { drawhelpframe(*helpmode); }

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

void helppage(const modeinfo &mode)
{
    helpmode = &mode;
    helpclicked = 0;
    runscreen(helpscreen);
}
