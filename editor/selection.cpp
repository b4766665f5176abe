// levelsmith - map selections of mode 2: Shift+drag selects a rectangle of
// cells; with a selection Ctrl+C copies it, Ctrl+X cuts it (block 0 stays),
// Delete fills it with block 0 and f with the current block; Ctrl+V makes
// the copied cells a stamp that follows the mouse until a right click or
// Escape drops it, each left click placing it. Also the flood fill.
// Every change to the map happens within one frame.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <vector>

int selvalid, selx1, sely1, selx2, sely2;
int stamping;

static int dragging;                        // Shift+drag under way
static int anchorx, anchory;                // the cell where the drag began
static int dragframes;                      // frames of the drag, paces its scrolling
static std::vector<unsigned char> clip;     // copied cells, row after row
static int clipw, cliph;

enum {
    EDGEFRAMES = 6          // one block per this many frames
};

// A drag this close to the view's edge scrolls it: the outer quarter of the
// outermost cells (8 pixels at full size), so that at a smaller size the
// last column and row can still be reached without the view running on.
static int edgepixels() { return viewcellpixels() / 4; }

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
void dropselection()
{
    selvalid = 0;
    stamping = 0;
    dragging = 0;
}

void forgetclipboard()
{
    clip.clear();
    clipw = cliph = 0;
}

// The selection cut to the map; 0 when none of it lies inside.
static int selectedcells(int *x1, int *y1, int *x2, int *y2)
{
    if (!selvalid || selx1 >= mapsizex || sely1 >= mapsizey) return 0;
    *x1 = selx1;
    *y1 = sely1;
    *x2 = selx2 < mapsizex ? selx2 : mapsizex - 1;
    *y2 = sely2 < mapsizey ? sely2 : mapsizey - 1;
    return 1;
}

void fillcells(int x1, int y1, int x2, int y2, int block)
{
    for (int r = y1; r <= y2; r++)
        for (int c = x1; c <= x2; c++) mapdata[r * MAPSTRIDE + c] = static_cast<unsigned char>(block);
}

static void copyselection()
{
    int x1, y1, x2, y2;
    if (!selectedcells(&x1, &y1, &x2, &y2)) return;
    clipw = x2 - x1 + 1;
    cliph = y2 - y1 + 1;
    clip.resize(static_cast<size_t>(clipw * cliph));
    for (int r = 0; r < cliph; r++)
        for (int c = 0; c < clipw; c++) clip[r * clipw + c] = mapdata[(y1 + r) * MAPSTRIDE + x1 + c];
}

static void fillselection(int block)
{
    int x1, y1, x2, y2;
    if (selectedcells(&x1, &y1, &x2, &y2)) fillcells(x1, y1, x2, y2, block);
}

// The selection's outer ring of cells (a room's walls, floor and ceiling in
// one go); a selection one or two cells wide or high is filled whole.
static void fillborder(int block)
{
    int x1, y1, x2, y2;
    if (!selectedcells(&x1, &y1, &x2, &y2)) return;
    fillcells(x1, y1, x2, y1, block);
    fillcells(x1, y2, x2, y2, block);
    fillcells(x1, y1, x1, y2, block);
    fillcells(x2, y1, x2, y2, block);
}

// The stamp with its top left corner on cell (c, r); what lies beyond the
// map's edge is cut off.
static void placestamp(int c, int r)
{
    for (int y = 0; y < cliph && r + y < mapsizey; y++)
        for (int x = 0; x < clipw && c + x < mapsizex; x++)
            mapdata[(r + y) * MAPSTRIDE + c + x] = clip[y * clipw + x];
}

// ---------------------------------------------------------------------------
// Flood fill: the 4-connected area of cells equal to cell (c, r), inside the
// map, becomes block. Row spans are filled whole; a stack holds the first
// cell of each span still to visit in the rows above and below.
// ---------------------------------------------------------------------------
void floodfill(int c, int r, int block)
{
    if (c < 0 || r < 0 || c >= mapsizex || r >= mapsizey) return;
    const unsigned char target = mapdata[r * MAPSTRIDE + c], paint = static_cast<unsigned char>(block);
    if (target == paint) return;
    // Each cell filled pushes at most one cell of each neighbouring row.
    static std::vector<int> stack;
    stack.clear();
    stack.push_back(r * MAPSTRIDE + c);
    while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        if (mapdata[p] != target) continue;
        int y = p / MAPSTRIDE, row = y * MAPSTRIDE, left = p - row, right = left;
        while (left > 0 && mapdata[row + left - 1] == target) left--;
        while (right < mapsizex - 1 && mapdata[row + right + 1] == target) right++;
        for (int x = left; x <= right; x++) mapdata[row + x] = paint;
        for (int ny = y - 1; ny <= y + 1; ny += 2) {
            if (ny < 0 || ny >= mapsizey) continue;
            const unsigned char *line = mapdata + ny * MAPSTRIDE;
            for (int x = left; x <= right; x++)
                if (line[x] == target && (x == left || line[x - 1] != target)) stack.push_back(ny * MAPSTRIDE + x);
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
static int freshpress(int bits) { return (mousebuttons & bits) && !(prevmousebuttons & bits); }

// The map cell under the pointer, kept inside the view and the map.
static void dragcell(int *c, int *r)
{
    const screenregion &v = screenregions[RGN_MAPVIEW];
    int x = clampto(mousex - v.x, 0, v.w - 1), y = clampto(mousey - v.y, 0, v.h - 1);
    *c = clampto(scrollx + x / viewcellpixels(), 0, mapsizex - 1);
    *r = clampto(scrolly + y / viewcellpixels(), 0, mapsizey - 1);
}

// A drag held at an edge of the view (or beyond it) scrolls the view.
static void dragscroll()
{
    if (++dragframes % EDGEFRAMES) return;
    const screenregion &v = screenregions[RGN_MAPVIEW];
    const int edge = edgepixels();
    if (mousex < v.x + edge) scrollx--;
    if (mousex >= v.x + v.w - edge) scrollx++;
    if (mousey < v.y + edge) scrolly--;
    if (mousey >= v.y + v.h - edge) scrolly++;
    clampscroll();
}

static void dragto()
{
    int c, r;
    dragcell(&c, &r);
    selx1 = c < anchorx ? c : anchorx;
    selx2 = c < anchorx ? anchorx : c;
    sely1 = r < anchory ? r : anchory;
    sely2 = r < anchory ? anchory : r;
}

static int stampinput()
{
    if (keyascii == KEY_ESCAPE || freshpress(MOUSE_RIGHT)) {
        stamping = 0;
        // The Escape or the right button that dropped the stamp reaches
        // nothing else: Escape never ends the editor, the button paints
        // nothing until it is released.
        consumeheldinput();
        return 1;
    }
    if (freshpress(1) && mouseovermap()) {
        int c = mousecolumn(), r = mouserow();
        if (c < mapsizex && r < mapsizey) placestamp(c, r);
    }
    return 1;
}

static void selectionkeys()
{
    // Keys pressed with Ctrl arrive as ctrlkey, never as their plain key.
    switch (ctrlkey) {
    case 'c': copyselection(); return;
    case 'x':
        copyselection();
        fillselection(0);
        return;
    case 'v':
        if (!clip.empty()) stamping = 1;
        return;
    case 'f': fillborder(blocknum); return;
    default: break;
    }
    if (keycode == KEY_DELETE) fillselection(0);
    if (keycode == 'f') fillselection(blocknum);
    if (keycode == 'l' && mouseovermap()) floodfill(mousecolumn(), mouserow(), blocknum);
}

int mapselectioninput()
{
    if (stamping) {
        selectionkeys();
        return stampinput();
    }
    if (dragging) {
        if (mousebuttons & MOUSE_LEFT) dragscroll();
        dragto();  // the release frame too: the view may have scrolled under the pointer
        dragging = mousebuttons & MOUSE_LEFT;
        return 1;
    }
    if (freshpress(1) && shiftheld() && mouseovermap()) {
        dragging = 1;
        dragframes = 0;
        dragcell(&anchorx, &anchory);
        selvalid = 1;
        dragto();
        return 1;
    }
    if (freshpress(7) && mouseovermap()) selvalid = 0;  // a plain click drops the selection
    selectionkeys();
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
// A dashed line of white and black (a level or upright one), clipped to
// the map view.
static void dashed(int x1, int y1, int x2, int y2)
{
    const screenregion &v = screenregions[RGN_MAPVIEW];
    x1 = x1 < v.x ? v.x : x1;
    y1 = y1 < v.y ? v.y : y1;
    x2 = x2 > v.x + v.w - 1 ? v.x + v.w - 1 : x2;
    y2 = y2 > v.y + v.h - 1 ? v.y + v.h - 1 : y2;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            gfx_vbuffer[y * gfx_virtualxsize + x] = ((x - v.x + y - v.y) >> 2) & 1 ? 0 : 1;
}

// Dashed frame around cells (c1, r1) to (c2, r2), drawn where it is in view.
static void cellframe(int c1, int r1, int c2, int r2)
{
    int x1 = viewcellx(c1), y1 = viewcelly(r1);
    int x2 = viewcellx(c2 + 1) - 1, y2 = viewcelly(r2 + 1) - 1;
    for (int t = 0; t < 2; t++) {  // two pixels thick, inside the cells
        dashed(x1 + t, y1 + t, x2 - t, y1 + t);
        dashed(x1 + t, y2 - t, x2 - t, y2 - t);
        dashed(x1 + t, y1 + t, x1 + t, y2 - t);
        dashed(x2 - t, y1 + t, x2 - t, y2 - t);
    }
}

static void drawstamp()
{
    if (!mouseovermap()) return;
    int c = mousecolumn(), r = mouserow();
    if (c >= mapsizex || r >= mapsizey) return;
    int w = clipw, h = cliph;
    if (c + w > mapsizex) w = mapsizex - c;
    if (r + h > mapsizey) h = mapsizey - r;
    int vx0 = c - scrollx, vy0 = r - scrolly;  // in view: the cell under the pointer
    for (int y = 0; y < h && vy0 + y < viewblocksy(); y++)
        for (int x = 0; x < w && vx0 + x < viewblocksx(); x++)
            drawblockzoomed(viewcellx(c + x), viewcelly(r + y), clip[y * clipw + x], viewzoom());
    cellframe(c, r, c + w - 1, r + h - 1);
}

void drawmapselection()
{
    if (stamping) {
        drawstamp();
        formattext("STAMP %dX%d", clipw, cliph);
        printtext(textbuffer, 160, panelrow(2), 0);
        return;
    }
    int x1, y1, x2, y2;
    if (!selectedcells(&x1, &y1, &x2, &y2)) return;
    cellframe(x1, y1, x2, y2);
    formattext("SEL %dX%d", x2 - x1 + 1, y2 - y1 + 1);
    printtext(textbuffer, 160, panelrow(2), 0);
}
