// levelsmith - mode 2, the map: scrolling, painting blocks, picking them,
// growing and shrinking the map, and handing a block over to private-char
// editing in mode 1. Also the frame pieces that modes 2-4 share.
#include "level.h"
#include "modes.h"

#include "rux.h"

// ---------------------------------------------------------------------------
// Shared by modes 2-4
// ---------------------------------------------------------------------------
int mousecolumn() { return scrollx + (mousex - screenregions[RGN_MAPVIEW].x) / viewcellpixels(); }
int mouserow() { return scrolly + (mousey - screenregions[RGN_MAPVIEW].y) / viewcellpixels(); }
int viewcellx(int c) { return screenregions[RGN_MAPVIEW].x + (c - scrollx) * viewcellpixels(); }
int viewcelly(int r) { return screenregions[RGN_MAPVIEW].y + (r - scrolly) * viewcellpixels(); }

int mouseovermap()
{
    if (!inregion(RGN_MAPVIEW, mousex, mousey)) return 0;
    // A map smaller than the view leaves cells in it that are not the map's.
    return mousecolumn() < mapsizex && mouserow() < mapsizey;
}

int modeswitchkeys()
{
    if (keyascii == KEY_ESCAPE) {
        if (askquit()) {
            editmode = MODE_QUIT;
            return 1;
        }
        keycode = keyascii = 0;
    }
    if (modeswitchkey(keycode)) return 1;
    if (keycode == 'h') helppage(modeof(editmode));
    return 0;
}

void scrollkeys()
{
    switch (keycode) {
    case KEY_LEFT: scrollx--; break;
    case KEY_RIGHT: scrollx++; break;
    case KEY_UP: scrolly--; break;
    case KEY_DOWN: scrolly++; break;
    default: break;
    }
    clampscroll();
}

void mapfilekeys()
{
    switch (keycode) {
    case KEY_F1: loadmap(); break;
    case KEY_F2: savemap(); break;
    case KEY_F9: loadall(); break;
    case KEY_F10: saveall(); break;
    default: break;
    }
}

void drawmapframe()
{
    gfx_fillscreen(BGCOLOR);
    drawinfo();
    drawlevelstatus();
    drawreadout();
    drawmessage();
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// ---------------------------------------------------------------------------
// Block and size keys
// ---------------------------------------------------------------------------
static void mapsizekeys()
{
    switch (keycode) {
    case 'z': if (blocknum > 0) blocknum--; break;
    case 'x': if (blocknum < 255) blocknum++; break;
    case 'i': if (mapsizey > 6) mapsizey--; break;
    case 'j': if (mapsizex > 10) mapsizex--; break;
    case 'm':
        if (mapsizey < MAPMAXY) {
            mapsizey++;
            for (int c = 0; c < mapsizex; c++) mapdata[(mapsizey - 1) * MAPSTRIDE + c] = static_cast<unsigned char>(blocknum);
        }
        break;
    case 'k':
        if (mapsizex < MAPMAXX) {
            mapsizex++;
            for (int r = 0; r < mapsizey; r++) mapdata[r * MAPSTRIDE + mapsizex - 1] = static_cast<unsigned char>(blocknum);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Zoom and layers
// ---------------------------------------------------------------------------
// The point of the map view that stays in place when its cells change
// size: the pointer, or the middle of the view when the pointer is off it.
static void anchorpoint(int &x, int &y)
{
    const screenregion &v = screenregions[RGN_MAPVIEW];
    x = mousex - v.x;
    y = mousey - v.y;
    if (!inregion(RGN_MAPVIEW, mousex, mousey)) {
        x = v.w / 2;
        y = v.h / 2;
    }
}

// Runs change (which changes the size of the view's cells: the zoom, or
// the mode) with the cell at the anchor point staying where it is on
// screen, as far as the clamp of the view allows.
static void keepanchoredcell(void (*change)(int), int arg)
{
    int x, y;
    anchorpoint(x, y);
    int c = scrollx + x / viewcellpixels(), r = scrolly + y / viewcellpixels();
    change(arg);
    scrollx = c - x / viewcellpixels();
    scrolly = r - y / viewcellpixels();
    clampscroll();
}

void setmapzoom(int z)
{
    keepanchoredcell([](int zoom) { mapzoom = clampto(zoom, ZOOM_FULL, ZOOM_QUARTER); }, z);
}

// Modes 2, 3 and 4 share the view; leaving a zoomed map for a mode that
// shows it at full size (or coming back) keeps the block at the pointer in
// place, so that what was pointed at stays in sight.
void switchmapmode(int to)
{
    keepanchoredcell([](int mode) { editmode = mode; }, to);
}

// Ctrl+wheel and Ctrl+Page Down/Up: down makes the blocks smaller. Returns
// 1 when the wheel went to the zoom (it then steps no block).
static int zoomkeys()
{
    if (!ctrlheld()) return 0;
    if (keycode == KEY_PAGEDOWN) setmapzoom(mapzoom + 1);
    if (keycode == KEY_PAGEUP) setmapzoom(mapzoom - 1);
    if (!mousewheel) return 0;
    setmapzoom(mapzoom + (mousewheel > 0 ? 1 : -1));
    return 1;
}

// Return: the current block gets private chars and mode 1 edits it.
static int handover()
{
    optimizechars();
    if (!beginprivateedit()) return 0;
    privatefrommap = 1;
    editmode = MODE_BLOCKS;
    return 1;
}

// ---------------------------------------------------------------------------
// The mode
// ---------------------------------------------------------------------------
void mapmode()
{
    renderallblocks();
    stamping = 0;
    clampscroll();  // the view may have been left scrolled at another size
    for (;;) {
        frameinput(0);
        int tookmouse = mapselectioninput();
        if (modeswitchkeys()) return;
        scrollkeys();
        mapsizekeys();
        viewaidkeys();
        if (ctrlkey == 'l') maplayers = (maplayers + 1) & 3;
        if (!zoomkeys()) blocknum = clampto(blocknum + mousewheel, 0, 255);  // the wheel steps as z and x
        if (keycode == 'v') mapoverview();
        if (keycode == 'b' || keycode == KEY_SPACE) {
            int b = chooseblock(keycode, keycode == KEY_SPACE);
            if (b >= 0) blocknum = b;
        }
        if (keycode == 'g' || keyascii == KEY_RETURN) {
            if (mouseovermap()) blocknum = mapblock(mousecolumn(), mouserow());
            if (keyascii == KEY_RETURN && handover()) return;
        }
        mapfilekeys();
        if (keycode == 'p') writepicture();
        if (!tookmouse && mousebuttons && mouseovermap()) {
            int c = mousecolumn(), r = mouserow();
            if (c < MAPMAXX && r < MAPMAXY) mapdata[r * MAPSTRIDE + c] = static_cast<unsigned char>(blocknum);
        }
        drawmapframe();
        idleafterframe(0);
    }
}
