// levelsmith - the map overview: the whole map scaled down (never up) to fit
// above the panel, keeping its shape, with the map view's rectangle on it. A
// click centres the view on the cell clicked. The picture is sampled from
// the block images once when the overview opens; a frame copies it.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstring>

static unsigned char overviewpicture[320 * 160];
static int picturex, picturey, picturew, pictureh;  // where it shows, its size
static int overviewpending;                          // a click waits for its release

// Map pixels (a block's image size per block) per picture pixel, as a
// ratio: map pixel p * mapw / picturew for picture column p.
static int mapw() { return mapsizex * BLOCKPIXELS; }
static int maph() { return mapsizey * BLOCKPIXELS; }

// A map of no columns or no rows (a map file may say 0x0) has no picture.
static int mapisempty() { return mapw() <= 0 || maph() <= 0; }

static void overviewlayout()
{
    const screenregion &r = screenregions[RGN_OVERVIEW];
    if (mapisempty()) {
        picturew = pictureh = 0;
        picturex = r.x + r.w / 2;
        picturey = r.y + r.h / 2;
        return;
    }
    if (mapw() * r.h >= maph() * r.w) {  // the width limits
        picturew = mapw() < r.w ? mapw() : r.w;
        pictureh = maph() * picturew / mapw();
    } else {
        pictureh = maph() < r.h ? maph() : r.h;
        picturew = mapw() * pictureh / maph();
    }
    if (picturew < 1) picturew = 1;
    if (pictureh < 1) pictureh = 1;
    picturex = r.x + (r.w - picturew) / 2;
    picturey = r.y + (r.h - pictureh) / 2;
}

static void overviewrender()
{
    int sx[320];
    for (int px = 0; px < picturew; px++) sx[px] = px * mapw() / picturew;
    for (int py = 0; py < pictureh; py++) {
        int sy = py * maph() / pictureh;
        const unsigned char *mapline = mapdata + (sy / BLOCKPIXELS) * MAPSTRIDE;
        const unsigned char *imageline = blockimage + (sy % BLOCKPIXELS) * BLOCKPIXELS;
        unsigned char *dst = overviewpicture + py * 320;
        for (int px = 0; px < picturew; px++) dst[px] = imageline[mapline[sx[px] / BLOCKPIXELS] * BLOCKIMAGESIZE + sx[px] % BLOCKPIXELS];
    }
}

// Map cell under a screen point of the picture; 0 when outside it.
static int overviewcell(int x, int y, int *c, int *r)
{
    if (mapisempty()) return 0;
    if (x < picturex || y < picturey || x >= picturex + picturew || y >= picturey + pictureh) return 0;
    *c = (x - picturex) * mapw() / picturew / BLOCKPIXELS;
    *r = (y - picturey) * maph() / pictureh / BLOCKPIXELS;
    return 1;
}

// The view's rectangle, cut to the picture (a map smaller than the view).
static void drawviewrectangle()
{
    if (mapisempty()) return;
    int x1 = picturex + scrollx * BLOCKPIXELS * picturew / mapw();
    int y1 = picturey + scrolly * BLOCKPIXELS * pictureh / maph();
    int x2 = picturex + (scrollx + viewblocksx()) * BLOCKPIXELS * picturew / mapw() - 1;
    int y2 = picturey + (scrolly + viewblocksy()) * BLOCKPIXELS * pictureh / maph() - 1;
    x2 = clampto(x2, x1, picturex + picturew - 1);
    y2 = clampto(y2, y1, picturey + pictureh - 1);
    outline(x1, y1, x2 - x1 + 1, y2 - y1 + 1, 1);
    if (x2 - x1 > 2 && y2 - y1 > 2) outline(x1 + 1, y1 + 1, x2 - x1 - 1, y2 - y1 - 1, 0);
}

void drawoverviewframe()
{
    gfx_fillscreen(BGCOLOR);
    for (int py = 0; py < pictureh; py++)
        std::memcpy(gfx_vbuffer + (picturey + py) * gfx_virtualxsize + picturex, overviewpicture + py * 320,
                    static_cast<size_t>(picturew));
    drawviewrectangle();
    printtext("OVERVIEW: A CLICK MOVES THE VIEW", 0, panelrow(0), 0);
    formattext("XSIZE %03d YSIZE %03d  ESC: BACK", mapsizex, mapsizey);
    printtext(textbuffer, 0, panelrow(1), 0);
    int c, r;
    if (overviewcell(mousex, mousey, &c, &r)) {
        formattext("XPOS %03d YPOS %03d", c, r);
        printtext(textbuffer, 0, panelrow(2), 0);
    }
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// One frame's input: 1 when the overview ends.
static int overviewinput()
{
    if (keyascii == KEY_ESCAPE || keycode == 'v' || (mousebuttons & MOUSE_RIGHT && !(prevmousebuttons & MOUSE_RIGHT))) return 1;
    int c, r;
    if (mousebuttons & MOUSE_LEFT && !(prevmousebuttons & MOUSE_LEFT) && overviewcell(mousex, mousey, &c, &r)) {
        scrollx = c - viewblocksx() / 2;
        scrolly = r - viewblocksy() / 2;
        clampscroll();
        overviewpending = 1;
    }
    // Back to the map once the button is up, so the press paints nothing.
    return overviewpending && !(mousebuttons & MOUSE_LEFT);
}

void openoverview()
{
    overviewlayout();
    overviewrender();
    overviewpending = 0;
}

// No undo here: a step taken back would change the map under a picture
// sampled when the overview opened.
static const screendef overviewscreen = {drawoverviewframe, overviewinput, 0, 1};

void mapoverview()
{
    openoverview();
    runscreen(overviewscreen);
}
