// levelsmith - mode 1, the char and block editor: zoom grid, status list,
// colour panel, block view and char sheet; private-char editing of a block.
#include "level.h"
#include "modes.h"

#include "rux.h"

unsigned char blockclip[16];
int colorrepeat;

// ---------------------------------------------------------------------------
// Private-char editing
// ---------------------------------------------------------------------------
int beginprivateedit()
{
    renderallblocks();
    for (int c = PRIVATEFIRST; c < NUMCHARS; c++)
        if (charinuse[c]) return 0;
    unsigned char *cells = blockdata + blocknum * 16;
    for (int k = 0; k < 16; k++) {
        copychar(cells[k], PRIVATEFIRST + k);
        cells[k] = static_cast<unsigned char>(PRIVATEFIRST + k);
    }
    privateblock = static_cast<unsigned char>(blocknum);
    privatesavedchar = charnum;
    charnum = PRIVATEFIRST;
    privateedit = 1;
    renderall();
    return 1;
}

void endprivateedit()
{
    charnum = privatesavedchar;
    privateedit = 0;
}

// ---------------------------------------------------------------------------
// Colour panel
// ---------------------------------------------------------------------------
// The colour that row n of the panel shows and steps.
static unsigned char *panelcolor(int n)
{
    switch (n) {
    case 0: return &zonebg[zonenum];
    case 1: return &zonemc1[zonenum];
    case 2: return &zonemc2[zonenum];
    default: return &charcolor[charnum];
    }
}

void colorpanel()
{
    if (colorrepeat <= 9) colorrepeat++;
    if (!mousebuttons || !inregion(RGN_COLORPANEL, mousex, mousey)) return;
    int n = regionrowat(RGN_COLORPANEL, mousey);
    if (n < 0) return;  // between the rows
    if (!inregion(RGN_COLORSWATCH, mousex, mousey)) {  // the label column
        paintcolor = n;
        return;
    }
    if (prevmousebuttons != 0 && colorrepeat < 10) return;
    unsigned char *c = panelcolor(n);
    if (mousebuttons & MOUSE_LEFT) *c = static_cast<unsigned char>((*c + 1) & 15);
    if (mousebuttons & MOUSE_RIGHT) *c = static_cast<unsigned char>((*c - 1) & 15);
    renderallchars();
    renderblock(blocknum);
    colorrepeat = 0;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
static const char *const panellabels[4] = {"BACK", "MC 1", "MC 2", "CHAR"};

void drawcharinfo()
{
    drawzoom();
    if (!privateedit) {
        const screenregion &list = screenregions[RGN_STATUSLIST];
        formattext("CHAR %03d", charnum);
        printtext(textbuffer, list.x, regionrow(RGN_STATUSLIST, 0), 0);
        formattext("BLOCK %03d", blocknum);
        printtext(textbuffer, list.x, regionrow(RGN_STATUSLIST, 1), 0);
        formattext("ZONE %03d", zonenum);
        printtext(textbuffer, list.x, regionrow(RGN_STATUSLIST, 2), 0);
        printtext(levelfile::ismulticolour(charcolor[charnum]) ? "MULTICOLOR" : "SINGLECOLOR", list.x,
                  regionrow(RGN_STATUSLIST, 3), 0);
        formattext("BLOCKS %03d", blocksinuse);
        printtext(textbuffer, list.x, regionrow(RGN_STATUSLIST, 4), 0);
    }
    printtext(modeof(MODE_BLOCKS).name, 216, 16, 0);
    printtext("H: HELP", 216, 26, 0);
    const screenregion &panel = screenregions[RGN_COLORPANEL], &swatch = screenregions[RGN_COLORSWATCH];
    for (int n = 0; n < 4; n++) {
        int top = regionrow(RGN_COLORPANEL, n);
        printtext(panellabels[n], panel.x, top, n == paintcolor ? 1 : 0);
        int colour = n == 3 ? (charcolor[charnum] & 7) : *panelcolor(n);
        for (int y = top; y < top + swatch.rowheight; y++) gfx_line(swatch.x, y, swatch.x + swatch.w - 1, y, colour);
    }
    // A frame two pixels clear of the chosen row's swatch.
    int top = regionrow(RGN_COLORSWATCH, paintcolor);
    outline(swatch.x - 2, top - 2, swatch.w + 4, swatch.rowheight + 4, 1);
}

void drawblockframe()
{
    gfx_fillscreen(BGCOLOR);
    drawcharinfo();
    const screenregion &view = screenregions[RGN_BLOCKVIEW], &sheet = screenregions[RGN_CHARSHEET];
    drawblockimage(view.x, view.y, blocknum);
    if (!privateedit) {
        drawcharsheet();
        if (blinkcounter <= 15)
            gfx_drawsprite(sheet.x + (charnum % SHEETCOLUMNS) * CHARPIXELS, sheet.y + (charnum / SHEETCOLUMNS) * CHARPIXELS,
                           SPR_FRAME);
    }
    if (showgrid) drawblockgrid();
    drawlevelstatus();
    drawreadout();
    drawmessage();
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------
static void stepblock(int delta);

// The block chooser's pick becomes the current block, as z and x do.
static void pickblock()
{
    if (privateedit) return;
    int b = chooseblock('k', 0);
    if (b >= 0) stepblock(b - blocknum);
}

static void stepblock(int delta)
{
    if (privateedit) return;
    int b = blocknum + delta;
    if (b < 0 || b > 255) return;
    blocknum = b;
    renderallchars();
    renderblock(blocknum);
}

// One key of the mode-1 table. Returns 1 when the key switched modes.
static int blockkey(int key)
{
    if (modeswitchkey(key)) return 1;
    switch (key) {
    case KEY_F1: loadchars(); break;
    case KEY_F2: savechars(); break;
    case KEY_F3: loadblocks(); break;
    case KEY_F4: saveblocks(); break;
    case KEY_F9: loadall(); break;
    case KEY_F10: saveall(); break;
    case 'o': optimizechars(); break;
    case 'u': removeunusedchars(); break;
    case 'z': stepblock(-1); break;
    case 'x': stepblock(1); break;
    case 'k': pickblock(); break;
    case 'h': helppage(modeof(MODE_BLOCKS)); break;
    case ',': if (charnum > 0) charnum--; break;
    case '.': if (charnum < 255) charnum++; break;
    case 'q':
        for (int i = 0; i < 16; i++) blockclip[i] = blockdata[blocknum * 16 + i];
        break;
    case 'w':
        for (int i = 0; i < 16; i++) blockdata[blocknum * 16 + i] = blockclip[i];
        renderallchars();
        renderblock(blocknum);
        break;
    case 'p': copychartoclip(); break;
    case 't': pasteclipchar(); break;
    case 'c': clearchar(); break;
    case 'm': togglemulti(); break;
    case 'r': invertchar(); break;
    case 'v': swappairs(1, 2); break;
    case 'b': swappairs(1, 3); break;
    case 'n': swappairs(2, 3); break;
    case KEY_LEFT: shiftleft(); break;
    case KEY_RIGHT: shiftright(); break;
    case KEY_UP: rollup(); break;
    case KEY_DOWN: rolldown(); break;
    default:
        if (key >= '1' && key <= '8') toggleinfobit(7 - (key - '1'));
        break;
    }
    return 0;
}

// Ctrl keys of the current char: flips and the quarter turn.
static void charflipkeys()
{
    switch (ctrlkey) {
    case 'h': flipleftright(); break;
    case 'j': fliptopbottom(); break;
    case 'r': rotatechar(); break;
    default: break;
    }
}

// The wheel steps the char over the char sheet, else the block (as z and x).
static void wheelsteps()
{
    if (!mousewheel) return;
    if (privateedit) return;
    if (inregion(RGN_CHARSHEET, mousex, mousey))
        charnum = static_cast<unsigned char>(clampto(charnum + mousewheel, 0, 255));
    else
        stepblock(clampto(blocknum + mousewheel, 0, 255) - blocknum);
}

// ---------------------------------------------------------------------------
// Mouse: char sheet pick and dropping chars into the block view
// ---------------------------------------------------------------------------
static void sheetpick()
{
    if (privateedit || !mousebuttons) return;
    if (!inregion(RGN_CHARSHEET, mousex, mousey)) return;
    const screenregion &sheet = screenregions[RGN_CHARSHEET];
    charnum = static_cast<unsigned char>((mousex - sheet.x) / CHARPIXELS + (mousey - sheet.y) / CHARPIXELS * SHEETCOLUMNS);
}

static void blockdrop()
{
    if (privateedit || !mousebuttons) return;
    if (!inregion(RGN_BLOCKVIEW, mousex, mousey)) return;
    const screenregion &view = screenregions[RGN_BLOCKVIEW];
    int row = (mousey - view.y) / CHARPIXELS, column = (mousex - view.x) / CHARPIXELS;
    blockdata[blocknum * levelfile::blockchars + row * BLOCKSIDE + column] = charnum;
    renderblock(blocknum);
}

// ---------------------------------------------------------------------------
// The mode
// ---------------------------------------------------------------------------
void blockmode()
{
    // Private editing of a block other than the current one (the current
    // block changed in another mode) is dropped without merging.
    if (privateedit && privateblock != blocknum) {
        privateedit = 0;
        charnum = privatesavedchar;
    }
    for (;;) {
        frameinput(1);
        if (keyascii == KEY_ESCAPE) {
            if (askquit()) {
                editmode = MODE_QUIT;
                return;
            }
            keycode = keyascii = 0;
        }
        if (keyascii == KEY_RETURN) {
            optimizechars();
            if (privateedit) {
                endprivateedit();
                if (privatefrommap) {
                    editmode = MODE_MAP;
                    return;
                }
            } else if (beginprivateedit()) {
                privatefrommap = 0;
            }
        }
        if (blockkey(keycode)) return;
        charflipkeys();
        viewaidkeys();
        wheelsteps();
        colorpanel();
        sheetpick();
        paintpixel();
        blockdrop();
        drawblockframe();
        // The colour panel's repeat counts frames until it is ready again.
        if (colorrepeat >= 10) idleafterframe(1);
    }
}
