// rux_gfx: the graphics core. One 8-bit virtual screen (a plain byte array
// of palette indices) that all drawing goes into, the palette, the clip
// rectangle, fill, plot and line, and the copy of the screen to a 256-colour
// window, optionally doubled. It owns the window's video surface and what
// the window shows; the window module only records what the events asked
// for (a full-screen toggle, a repaint), and gfx_screenrequests carries it
// out.
//
// The window is only sent a frame when the virtual screen or the palette
// changed since the last one shown, or the window lost its contents: an
// unchanging screen then costs a compare per frame instead of a full
// conversion and present inside the window system, and a changed one only
// the band of rows that changed.
#include "rux_internal.h"

#include <SDL.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Globals
//-----------------------------------------------------------------------------

int gfx_initted = 0;
unsigned char *gfx_vbuffer = nullptr;
int gfx_virtualxsize = 0, gfx_virtualysize = 0;
int gfx_windowxsize = 0, gfx_windowysize = 0;
int gfx_fullscreen = 0;
unsigned char gfx_palette[768];
unsigned gfx_clipleft = 0, gfx_cliptop = 0, gfx_clipright = 0, gfx_clipbottom = 0;

static SDL_Surface *gfx_screen = nullptr;
static int gfx_scalemode = 0;
static SDL_Color gfx_wincolors[256];
static int gfx_maxcolors = 256;
static std::vector<unsigned char> gfx_vstore;   // owns gfx_vbuffer

// Arguments of the last gfx_init, for gfx_reinit.
static int gfx_lastxsize = 0, gfx_lastysize = 0, gfx_lastrate = 0, gfx_lastflags = 0;

// What the window shows: a copy of the virtual screen as last sent, the
// colours last handed over, and whether the next gfx_showscreen must send a
// frame whatever the screen holds.
static void gfx_screenrequests(int requests);
static void gfx_exposescreen();

static std::vector<unsigned char> gfx_shown;
static SDL_Color gfx_showncolors[256];
static int gfx_shownmaxcolors = 0;
static bool gfx_showpending = true;

//-----------------------------------------------------------------------------
// [SECTION] Opening the screen
//-----------------------------------------------------------------------------

static void gfx_resetclip(unsigned right, unsigned bottom)
{
    gfx_clipleft = gfx_cliptop = 0;
    gfx_clipright = right;
    gfx_clipbottom = bottom;
}

static void gfx_releasevbuffer()
{
    std::vector<unsigned char>().swap(gfx_vstore);
    std::vector<unsigned char>().swap(gfx_shown);
    gfx_vbuffer = nullptr;
}

static int gfx_fail(int error)
{
    gfx_initted = 0;
    gfx_resetclip(0, 0);
    if (error) rux_error = error;
    return 0;
}

int gfx_init(int xsize, int ysize, int framerate, int flags)
{
    gfx_lastxsize = xsize;
    gfx_lastysize = ysize;
    gfx_lastrate = framerate;
    gfx_lastflags = flags & ~(GFX_FULLSCREEN | GFX_WINDOW);
    win_screenhandler = gfx_screenrequests;
    gfx_scalemode = flags & GFX_SCALEMASK;

    bool full = win_fullscreen != 0;
    if (flags & GFX_FULLSCREEN) full = true;
    if (flags & GFX_WINDOW) full = false;
    Uint32 videoflags = full ? (SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_HWSURFACE) : SDL_HWSURFACE;
    videoflags |= web_videoflags();
    gfx_fullscreen = full ? 1 : 0;

    // A negative size is no more a screen than a zero one.
    int width = xsize > 0 ? xsize / 16 * 16 : 0;
    int height = ysize > 0 ? ysize : 0;
    gfx_virtualxsize = width;
    gfx_virtualysize = height;
    if (width == 0 || height == 0) {
        gfx_releasevbuffer();
        return gfx_fail(RUX_ZEROSIZE);
    }
    int scale = gfx_scalemode == GFX_SCALE1 ? 1 : 2;
    if (width > INT_MAX / scale || height > INT_MAX / scale) {
        gfx_releasevbuffer();
        return gfx_fail(RUX_OUTOFMEMORY);
    }
    gfx_windowxsize = width * scale;
    gfx_windowysize = height * scale;

    gfx_releasevbuffer();
    try {
        gfx_vstore.resize((size_t)width * (size_t)height);
        gfx_shown.resize(gfx_vstore.size());
    } catch (const std::bad_alloc &) {
        gfx_releasevbuffer();
        return gfx_fail(RUX_OUTOFMEMORY);
    }
    gfx_vbuffer = gfx_vstore.data();
    gfx_resetclip((unsigned)width, (unsigned)height);

    gfx_wincolors[0] = SDL_Color{0, 0, 0, 0};
    gfx_wincolors[255] = SDL_Color{255, 255, 255, 0};

    gfx_screen = SDL_SetVideoMode(gfx_windowxsize, gfx_windowysize, 8, videoflags);
    if (!gfx_screen) return gfx_fail(0);

    gfx_initted = 1;
    gfx_showpending = true;     // a fresh window holds nothing of ours
    gfx_shownmaxcolors = 0;
    gfx_setpalette();
    win_screenopened(gfx_fullscreen);
    return 1;
}

int gfx_reinit()
{
    return gfx_init(gfx_lastxsize, gfx_lastysize, gfx_lastrate, gfx_lastflags);
}

void gfx_uninit()
{
    gfx_releasevbuffer();
    gfx_initted = 0;
    gfx_resetclip(0, 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Showing the screen
//-----------------------------------------------------------------------------

// Copies the rows [first, last) of the virtual screen into the window.
static void gfx_copyrows(unsigned char *dest, int pitch, int first, int last)
{
    const int w = gfx_virtualxsize;
    const unsigned char *src = gfx_vbuffer + (size_t)first * w;
    for (int y = first; y < last; y++, src += w) {
        if (gfx_scalemode == GFX_SCALE1) {
            memcpy(dest + (size_t)y * pitch, src, (size_t)w);
            continue;
        }
        unsigned char *row = dest + (size_t)(2 * y) * pitch;
        for (int x = 0; x < w; x++) {
            uint16_t pair = (uint16_t)(src[x] * 0x0101);   // the pixel twice
            memcpy(row + 2 * x, &pair, 2);
        }
        if (gfx_scalemode == GFX_SCALE2) memcpy(row + pitch, row, (size_t)(2 * w));
    }
}

void gfx_showscreen()
{
    if (!gfx_initted || !gfx_screen) return;
    const size_t w = (size_t)gfx_virtualxsize;
    const unsigned char *shown = gfx_shown.data();
    SDL_Surface *s = gfx_screen;
    // The band of rows that changed since the last frame shown is all that
    // is sent: a blinking marker then costs the window system a few rows,
    // not a whole frame. A double-buffered screen alternates between two
    // buffers, so it always gets every row.
    bool whole = gfx_showpending || (s->flags & SDL_DOUBLEBUF);
    int first = 0, last = gfx_virtualysize;
    while (first < last && memcmp(shown + first * w, gfx_vbuffer + first * w, w) == 0) first++;
    if (first == last && !gfx_showpending) return;
    while (last > first && memcmp(shown + (last - 1) * w, gfx_vbuffer + (last - 1) * w, w) == 0) last--;
    if (whole) first = 0, last = gfx_virtualysize;
    // The surface must be the 8-bit window of the size we asked for.
    if (s->format->BytesPerPixel != 1 || s->w < gfx_windowxsize || s->h < gfx_windowysize) return;
    if (SDL_LockSurface(s) < 0) return;
    gfx_copyrows((unsigned char *)s->pixels, s->pitch, first, last);
    SDL_UnlockSurface(s);
    int scale = gfx_scalemode == GFX_SCALE1 ? 1 : 2;
    if (whole)
        SDL_Flip(s);
    else
        SDL_UpdateRect(s, 0, first * scale, (Uint32)gfx_windowxsize, (Uint32)((last - first) * scale));
    memcpy(gfx_shown.data() + first * w, gfx_vbuffer + first * w, (last - first) * w);
    gfx_showpending = false;
}

// Shows the virtual screen again even when it did not change since it was
// last shown: the window lost its contents (expose, resize).
static void gfx_exposescreen()
{
    gfx_showpending = true;
    gfx_showscreen();
}

// What the events of one win_checkmessages asked of the screen. A reopened
// screen is new and shows nothing yet, so it needs no repaint.
static void gfx_screenrequests(int requests)
{
    if (requests & WIN_REOPENSCREEN)
        gfx_reinit();
    else if (requests & WIN_REPAINTSCREEN)
        gfx_exposescreen();
}

//-----------------------------------------------------------------------------
// [SECTION] Clip rectangle and drawing
//-----------------------------------------------------------------------------

void gfx_setclipregion(unsigned left, unsigned top, unsigned right, unsigned bottom)
{
    if (!gfx_initted) return;
    unsigned w = (unsigned)gfx_virtualxsize, h = (unsigned)gfx_virtualysize;
    if (left >= right || top >= bottom || left >= w || top >= h || right > w || bottom > h) return;
    gfx_clipleft = left;
    gfx_cliptop = top;
    gfx_clipright = right;
    gfx_clipbottom = bottom;
}

static inline bool gfx_inclip(long long x, long long y)
{
    return x >= gfx_clipleft && x < gfx_clipright && y >= gfx_cliptop && y < gfx_clipbottom;
}

void gfx_plot(int x, int y, int colour)
{
    if (!gfx_initted || !gfx_inclip(x, y)) return;
    gfx_vbuffer[(size_t)y * gfx_virtualxsize + x] = (unsigned char)colour;
}

void gfx_fillscreen(int colour)
{
    if (!gfx_initted) return;
    memset(gfx_vbuffer, (unsigned char)colour, gfx_vstore.size());
}

// Steps i = first..last of the line (i counted from its start point) whose
// major coordinate start + dir * i lies in [lo, hi). Returns false if none.
static bool gfx_visiblesteps(long long start, int dir, long long steps, long long lo, long long hi,
                             long long &first, long long &last)
{
    if (dir > 0) {
        first = lo - start;
        last = hi - 1 - start;
    } else {
        first = start - (hi - 1);
        last = start - lo;
    }
    if (first < 0) first = 0;
    if (last > steps) last = steps;
    return first <= last;
}

// One line, both end points included. The minor coordinate of step i is
// minor1 + (acc0 + i * dminor) / |dmajor|, truncating toward zero, with acc0
// = |dmajor| / 2 carrying the sign of dminor. Steps outside the clip range of
// the major axis are skipped without moving any drawn pixel. Coordinates are
// widened so that no pair of int end points overflows.
static void gfx_linemajor(long long major1, long long minor1, long long dmajor, long long dminor,
                          bool xmajor, unsigned char colour)
{
    long long steps = dmajor < 0 ? -dmajor : dmajor;
    int dir = dmajor < 0 ? -1 : 1;
    __int128 acc0 = dminor >= 0 ? steps / 2 : -(steps / 2);
    long long lo = xmajor ? gfx_clipleft : gfx_cliptop;
    long long hi = xmajor ? gfx_clipright : gfx_clipbottom;
    long long first, last;
    if (!gfx_visiblesteps(major1, dir, steps, lo, hi, first, last)) return;
    __int128 acc = acc0 + (__int128)first * dminor;
    for (long long i = first; i <= last; i++, acc += dminor) {
        long long major = major1 + dir * i;
        __int128 minor = minor1 + acc / steps;
        long long x = xmajor ? major : (long long)minor;
        long long y = xmajor ? (long long)minor : major;
        if (gfx_inclip(x, y)) gfx_vbuffer[(size_t)y * gfx_virtualxsize + (size_t)x] = colour;
    }
}

void gfx_line(int x1, int y1, int x2, int y2, int colour)
{
    if (!gfx_initted) return;
    long long dx = (long long)x2 - x1, dy = (long long)y2 - y1;
    if (dx == 0 && dy == 0) {
        gfx_plot(x1, y1, colour);
        return;
    }
    long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx > ady)
        gfx_linemajor(x1, y1, dx, dy, true, (unsigned char)colour);
    else
        gfx_linemajor(y1, x1, dy, dx, false, (unsigned char)colour);
}

//-----------------------------------------------------------------------------
// [SECTION] Palette
//-----------------------------------------------------------------------------

// 6-bit component to the window's 8 bits: 0 -> 0, 32 -> 128, 63 -> 255.
static Uint8 gfx_sixtoeight(long long v)
{
    if (v > 63) return 255;
    if (v < 0) v = 0;
    return (Uint8)(v * 4 + (v & 3));
}

int gfx_loadpalette(const char *name)
{
    int handle = io_open(name);
    if (handle < 0) {
        rux_error = RUX_CANTOPEN;
        return 0;
    }
    int got = io_read(handle, gfx_palette, sizeof gfx_palette);
    io_close(handle);
    if (got != (int)sizeof gfx_palette) {
        rux_error = RUX_SHORTFILE;
        return 0;
    }
    for (int c = 1; c < 255; c++) {
        gfx_wincolors[c].r = gfx_sixtoeight(gfx_palette[c * 3]);
        gfx_wincolors[c].g = gfx_sixtoeight(gfx_palette[c * 3 + 1]);
        gfx_wincolors[c].b = gfx_sixtoeight(gfx_palette[c * 3 + 2]);
    }
    rux_error = RUX_OK;
    return 1;
}

void gfx_setpalette()
{
    if (!gfx_initted || !gfx_screen) return;
    int n = gfx_maxcolors;
    SDL_SetColors(gfx_screen, gfx_wincolors, 0, n);
    // Only a real change of colours needs a new frame in the window.
    if (n != gfx_shownmaxcolors || memcmp(gfx_showncolors, gfx_wincolors, sizeof(SDL_Color) * n) != 0) {
        gfx_showpending = true;
        memcpy(gfx_showncolors, gfx_wincolors, sizeof(SDL_Color) * n);
        gfx_shownmaxcolors = n;
    }
}

void gfx_setmaxcolors(int n)
{
    if (n >= 1 && n <= 256) gfx_maxcolors = n;
}

// Floor of a / 64 for either sign (a right shift of a negative number is
// arithmetic, so it rounds down).
static long long gfx_floordiv64(long long a)
{
    return a >> 6;
}

void gfx_fadepalette(int bright, int redadd, int greenadd, int blueadd)
{
    const long long add[3] = {redadd < 0 ? 0 : redadd, greenadd < 0 ? 0 : greenadd, blueadd < 0 ? 0 : blueadd};
    for (int c = 1; c < 255; c++) {
        Uint8 out[3];
        for (int k = 0; k < 3; k++) {
            long long v = gfx_floordiv64((long long)bright * gfx_palette[c * 3 + k]) + add[k];
            if (v > 63) v = 63;
            out[k] = gfx_sixtoeight(v);
        }
        gfx_wincolors[c].r = out[0];
        gfx_wincolors[c].g = out[1];
        gfx_wincolors[c].b = out[2];
    }
}
