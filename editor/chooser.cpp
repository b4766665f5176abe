// levelsmith - the block chooser: the blocks in use laid out on one screen,
// picked with one click. Up to 50 blocks show at full size (10 x 5), more at
// half size (20 columns of 16 x 16), ten rows at a time with the rest
// scrolled in with the wheel or the arrow keys.
#include "level.h"
#include "modes.h"

#include "rux.h"

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
static int choosercount;            // blocks shown: 0 .. choosercount - 1
static int choosertop;              // first row shown
static int chooserpending = -1;     // block under a press, picked at release

// Blocks in use, one free block after them, and at least the current one.
static int choosablecount()
{
    int n = blocksinuse + 1;
    if (n < blocknum + 1) n = blocknum + 1;
    return n > NUMBLOCKS ? NUMBLOCKS : n;
}

static int chooserhalf() { return choosercount > VIEWBLOCKSX * VIEWBLOCKSY; }
static int choosercell() { return chooserhalf() ? BLOCKPIXELS / 2 : BLOCKPIXELS; }
static int choosercolumns() { return screenregions[RGN_CHOOSER].w / choosercell(); }
static int chooservisiblerows() { return screenregions[RGN_CHOOSER].h / choosercell(); }
static int chooserrows() { return (choosercount + choosercolumns() - 1) / choosercolumns(); }

static void chooserscroll(int rows)
{
    int last = chooserrows() - chooservisiblerows();
    choosertop += rows;
    if (choosertop > last) choosertop = last;
    if (choosertop < 0) choosertop = 0;
}

// Block under the screen point, or -1.
static int chooserblockat(int x, int y)
{
    if (!inregion(RGN_CHOOSER, x, y)) return -1;
    const screenregion &r = screenregions[RGN_CHOOSER];
    int cell = choosercell();
    int b = (choosertop + (y - r.y) / cell) * choosercolumns() + (x - r.x) / cell;
    return b < choosercount ? b : -1;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
void drawchooserframe()
{
    const screenregion &r = screenregions[RGN_CHOOSER];
    int cell = choosercell(), columns = choosercolumns();
    gfx_fillscreen(BGCOLOR);
    int first = choosertop * columns, last = first + chooservisiblerows() * columns;
    if (last > choosercount) last = choosercount;
    for (int b = first; b < last; b++) {
        int x = r.x + (b % columns) * cell, y = r.y + (b / columns - choosertop) * cell;
        if (cell == BLOCKPIXELS)
            drawblockimage(x, y, b);
        else
            drawblockhalf(x, y, b);
    }
    if (blocknum >= first && blocknum < last) {
        int x = r.x + (blocknum % columns) * cell, y = r.y + (blocknum / columns - choosertop) * cell;
        outline(x, y, cell, cell, 1);
        outline(x + 1, y + 1, cell - 2, cell - 2, 0);
    }
    int hover = chooserblockat(mousex, mousey);
    printtext("PICK A BLOCK, ESC: BACK", 0, panelrow(0), 0);
    formattext("BLOCK %03d", hover >= 0 ? hover : blocknum);
    printtext(textbuffer, 0, panelrow(1), 0);
    if (chooserrows() > chooservisiblerows()) {
        formattext("ROWS %02d-%02d OF %02d", choosertop + 1, choosertop + chooservisiblerows(), chooserrows());
        printtext(textbuffer, 0, panelrow(2), 0);
    }
    formattext("CURRENT %03d", blocknum);
    printtext(textbuffer, 200, panelrow(1), 0);
    drawblockimage(screenregions[RGN_PANELBLOCK].x, screenregions[RGN_PANELBLOCK].y, blocknum);
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// ---------------------------------------------------------------------------
// The chooser
// ---------------------------------------------------------------------------
// Starts at the rows that show the current block.
void openchooser()
{
    renderallblocks();  // mode 1 keeps only the current block's image fresh
    choosercount = choosablecount();
    choosertop = 0;
    chooserpending = -1;
    chooserscroll(blocknum / choosercolumns() - chooservisiblerows() / 2);
}

// What opened the chooser, and its pick.
static int chooserkey, chooserhold, chooserpicked;

// One frame's input: 1 when the chooser ends, with chooserpicked set.
static int chooserinput()
{
    if (keyascii == KEY_ESCAPE || (mousebuttons & MOUSE_RIGHT && !(prevmousebuttons & MOUSE_RIGHT))) return 1;
    if (!chooserhold && keycode == chooserkey) return 1;  // the opening key again
    switch (keycode) {
    case KEY_UP: chooserscroll(-1); break;
    case KEY_DOWN: chooserscroll(1); break;
    case KEY_PAGEUP: chooserscroll(-chooservisiblerows()); break;
    case KEY_PAGEDOWN: chooserscroll(chooservisiblerows()); break;
    default: break;
    }
    chooserscroll(mousewheel);
    if (mousebuttons & MOUSE_LEFT && !(prevmousebuttons & MOUSE_LEFT)) chooserpending = chooserblockat(mousex, mousey);
    // A pick takes effect when the button is up again and, with the key
    // held, once the key is released too: the chooser ends with nothing
    // held that the mode below could take.
    if (chooserpending >= 0 && !(mousebuttons & MOUSE_LEFT)) {
        if (chooserhold && win_keystate[chooserkey]) return 0;
        chooserpicked = chooserpending;
        return 1;
    }
    if (chooserhold && !win_keystate[chooserkey] && chooserpending < 0) return 1;
    return 0;
}

// The undo keys act here as in the mode below.
static const screendef chooserscreen = {drawchooserframe, chooserinput, 1, 1};

int chooseblock(int key, int hold)
{
    openchooser();
    chooserkey = key;
    chooserhold = hold;
    chooserpicked = -1;
    runscreen(chooserscreen);
    return chooserpicked;
}
