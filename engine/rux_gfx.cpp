// rux_gfx: the graphics core. One 8-bit virtual screen (a plain byte array
// of palette indices) that all drawing goes into, the palette, the clip
// rectangle, fill, plot and line, and the copy of the screen to a 256-colour
// window, enlarged by a whole factor. It owns the window's video surface and
// what the window shows; the window module only records what the events
// asked for (a full-screen toggle, a larger or smaller window, a repaint),
// and gfx_screenrequests carries it out.
//
// The window is only sent a frame when the virtual screen or the palette
// changed since the last one shown, or the window lost its contents: an
// unchanging screen then costs a compare per frame instead of a full
// conversion and present inside the window system, and a changed one only
// the band of rows that changed.
#include "rux_internal.h"

#include <SDL.h>

// Full screen without a window manager needs one word with the X server.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#endif

#include <algorithm>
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
int gfx_scale = GFX_MINSCALE;
unsigned char gfx_palette[768];
unsigned gfx_clipleft = 0, gfx_cliptop = 0, gfx_clipright = 0, gfx_clipbottom = 0;
int gfx_picturexpos = 0, gfx_pictureypos = 0, gfx_picturescale = 1;

static SDL_Surface *gfx_screen = nullptr;
static bool gfx_scanlines = false;   // the last window row of every pixel stays untouched
static SDL_Color gfx_wincolors[256];
static int gfx_maxcolors = 256;
static std::vector<unsigned char> gfx_vstore;   // owns gfx_vbuffer

// Arguments of the last gfx_init, for gfx_reinit.
static int gfx_lastxsize = 0, gfx_lastysize = 0, gfx_lastrate = 0, gfx_lastflags = 0;

// The display's size as the window system reported it before the first
// screen was opened: SDL 1.2 reports the desktop there. -1 until read.
static int gfx_desktopxsize = -1, gfx_desktopysize = -1;

// What the window shows: a copy of the virtual screen as last sent, the
// colours last handed over, and whether the next gfx_showscreen must send a
// frame whatever the screen holds.
static void gfx_screenrequests(int requests, int scalesteps);
static void gfx_exposescreen();

static std::vector<unsigned char> gfx_shown;
static SDL_Color gfx_showncolors[256];
static int gfx_shownmaxcolors = 0;
static bool gfx_showpending = true;

//-----------------------------------------------------------------------------
// [SECTION] Window size and the picture's place in it
//-----------------------------------------------------------------------------

static int gfx_clampscale(long long scale)
{
    return (int)std::clamp<long long>(scale, GFX_MINSCALE, GFX_MAXSCALE);
}

static void gfx_notedesktop()
{
    if (gfx_desktopxsize >= 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    gfx_desktopxsize = info && info->current_w > 0 ? info->current_w : 0;
    gfx_desktopysize = info && info->current_h > 0 ? info->current_h : 0;
}

// The size a full screen takes: the desktop's, else the largest full-screen
// mode the window system lists; 0 x 0 when it tells neither.
static void gfx_displaysize(int &width, int &height)
{
    width = std::max(gfx_desktopxsize, 0);
    height = std::max(gfx_desktopysize, 0);
    if (width > 0 && height > 0) return;
    width = height = 0;
    SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_HWSURFACE);
    if (!modes || modes == (SDL_Rect **)-1) return;
    for (int i = 0; modes[i]; i++)
        if ((long long)modes[i]->w * modes[i]->h > (long long)width * height) {
            width = modes[i]->w;
            height = modes[i]->h;
        }
}

// Sets the window size and the picture's place and scale in it. A window is
// the picture at gfx_scale. Full screen keeps the display's size and shows
// the picture at the largest whole scale that fits, centred (at 1x on a
// display smaller than the virtual screen, in a surface large enough for
// it); a window system that tells no display size gets the picture at 1x.
// False when the window would be larger than a window size can say.
static bool gfx_placepicture(bool full)
{
    long long w = gfx_virtualxsize, h = gfx_virtualysize;
    long long scale = gfx_scale, winw = 0, winh = 0;
    int displayw = 0, displayh = 0;
    if (full) gfx_displaysize(displayw, displayh);
    if (displayw > 0 && displayh > 0) {
        scale = std::max(std::min(displayw / w, displayh / h), 1LL);
        winw = std::max<long long>(displayw, w * scale);
        winh = std::max<long long>(displayh, h * scale);
    } else {
        scale = full ? 1 : scale;
        winw = w * scale;
        winh = h * scale;
    }
    if (winw > INT_MAX || winh > INT_MAX) return false;
    gfx_windowxsize = (int)winw;
    gfx_windowysize = (int)winh;
    gfx_picturescale = (int)scale;
    gfx_picturexpos = (int)((winw - w * scale) / 2);
    gfx_pictureypos = (int)((winh - h * scale) / 2);
    return true;
}

// Without a window manager nobody places the window: a full screen stays
// where the window was and reaches past the display's edge, cutting off the
// picture, and so can a window that grows. The engine then does what a
// window manager would: it lays the full screen at the display's corner,
// puts the window back where it was before full screen, and moves a window
// in as far as it must to fit the display. A window manager shows itself on
// the root window (_NET_SUPPORTING_WM_CHECK) or by framing the window (it is
// no longer a child of the root window); where there is one, it decides.
#if defined(SDL_VIDEO_DRIVER_X11)
struct GfxXWindow {
    Display *display = nullptr;
    Window window = 0;
    int x = 0, y = 0;                   // its top left corner on the display
    unsigned displayw = 0, displayh = 0;
};

// Where the last window was, noted before the screen that replaced it.
static bool gfx_windowplaced = false;
static int gfx_windowplacex = 0, gfx_windowplacey = 0;

static bool gfx_windowmanagerruns(Display *display, Window root)
{
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *value = nullptr;
    bool found = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                    &value) == Success &&
                 type == XA_WINDOW && items == 1;
    if (value) XFree(value);
    return found;
}

// The window when no window manager looks after it.
static bool gfx_unmanagedwindow(GfxXWindow &xw)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
    xw.display = info.info.x11.display;
    xw.window = info.info.x11.window;
    Window root = 0, parent = 0, child = 0, *children = nullptr;
    unsigned count = 0, border = 0, depth = 0;
    int rootx = 0, rooty = 0;
    bool unmanaged = false;
    if (info.info.x11.lock_func) info.info.x11.lock_func();
    if (XQueryTree(xw.display, xw.window, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        unmanaged = parent == root && !gfx_windowmanagerruns(xw.display, root) &&
                    XTranslateCoordinates(xw.display, xw.window, root, 0, 0, &xw.x, &xw.y, &child) &&
                    XGetGeometry(xw.display, root, &child, &rootx, &rooty, &xw.displayw, &xw.displayh, &border, &depth);
    }
    if (info.info.x11.unlock_func) info.info.x11.unlock_func();
    return unmanaged;
}

// Before the screen is opened again: the place of the window it replaces.
static void gfx_notewindowplace(bool waswindow)
{
    GfxXWindow xw;
    if (!waswindow || !gfx_unmanagedwindow(xw)) return;
    gfx_windowplaced = true;
    gfx_windowplacex = xw.x;
    gfx_windowplacey = xw.y;
}

// After it was opened: the full screen to the corner, a window to its place
// and onto the display.
static void gfx_placewindow(bool full)
{
    GfxXWindow xw;
    if (!gfx_unmanagedwindow(xw)) return;
    int x = 0, y = 0;
    if (!full) {
        x = gfx_windowplaced ? gfx_windowplacex : xw.x;
        y = gfx_windowplaced ? gfx_windowplacey : xw.y;
        x = std::max(0, std::min(x, (int)xw.displayw - gfx_windowxsize));
        y = std::max(0, std::min(y, (int)xw.displayh - gfx_windowysize));
    }
    if (x == xw.x && y == xw.y) return;
    XMoveWindow(xw.display, xw.window, x, y);
    XFlush(xw.display);
}
#else
static void gfx_notewindowplace(bool) {}
static void gfx_placewindow(bool) {}
#endif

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

// Opens the window (or the full screen) for the virtual screen as it is.
// On failure graphics are not initialised; the virtual screen and the clip
// rectangle stay as they were.
static bool gfx_openvideo(bool full)
{
    gfx_notewindowplace(gfx_screen && !gfx_fullscreen);
    gfx_fullscreen = full ? 1 : 0;
    Uint32 videoflags = full ? (SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_HWSURFACE) : SDL_HWSURFACE;
    videoflags |= web_videoflags();
    gfx_notedesktop();
    if (!gfx_placepicture(full)) {
        gfx_initted = 0;
        return false;
    }
    win_screenopening();
    gfx_screen = SDL_SetVideoMode(gfx_windowxsize, gfx_windowysize, 8, videoflags);
    if (!gfx_screen) {
        gfx_initted = 0;
        return false;
    }
    gfx_placewindow(full);
    gfx_initted = 1;
    gfx_showpending = true;     // a fresh window holds nothing of ours
    gfx_shownmaxcolors = 0;
    gfx_setpalette();
    win_screenopened(gfx_fullscreen);
    return true;
}

// gfx_init without choosing the window scale: gfx_reinit keeps the one the
// window has.
static int gfx_open(int xsize, int ysize, int framerate, int flags)
{
    gfx_lastxsize = xsize;
    gfx_lastysize = ysize;
    gfx_lastrate = framerate;
    gfx_lastflags = flags & ~(GFX_FULLSCREEN | GFX_WINDOW);
    win_screenhandler = gfx_screenrequests;
    gfx_scanlines = (flags & GFX_SCANLINES) != 0;

    bool full = win_fullscreen != 0;
    if (flags & GFX_FULLSCREEN) full = true;
    if (flags & GFX_WINDOW) full = false;

    // A negative size is no more a screen than a zero one.
    int width = xsize > 0 ? xsize / 16 * 16 : 0;
    int height = ysize > 0 ? ysize : 0;
    gfx_virtualxsize = width;
    gfx_virtualysize = height;
    if (width == 0 || height == 0) {
        gfx_releasevbuffer();
        return gfx_fail(RUX_ZEROSIZE);
    }
    // No window of the largest scale could be that large.
    if (width > INT_MAX / GFX_MAXSCALE || height > INT_MAX / GFX_MAXSCALE) {
        gfx_releasevbuffer();
        return gfx_fail(RUX_OUTOFMEMORY);
    }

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

    return gfx_openvideo(full) ? 1 : gfx_fail(0);
}

int gfx_init(int xsize, int ysize, int framerate, int flags)
{
    gfx_scale = (flags & GFX_SCALEMASK) == GFX_SCALE1 ? 1 : 2;
    return gfx_open(xsize, ysize, framerate, flags);
}

int gfx_reinit()
{
    return gfx_open(gfx_lastxsize, gfx_lastysize, gfx_lastrate, gfx_lastflags);
}

void gfx_uninit()
{
    gfx_releasevbuffer();
    gfx_initted = 0;
    gfx_resetclip(0, 0);
}

int gfx_setscale(int scale)
{
    int old = gfx_scale;
    gfx_scale = gfx_clampscale(scale);
    if (gfx_scale == old || !gfx_initted || gfx_fullscreen) return 1;
    if (gfx_openvideo(false)) {
        gfx_exposescreen();
        return 1;
    }
    // The window system refused the size: back to the window there was.
    gfx_scale = old;
    if (gfx_openvideo(false)) gfx_exposescreen();
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Showing the screen
//-----------------------------------------------------------------------------

// One virtual row as a window row: every pixel scale times over.
static void gfx_widenrow(unsigned char *dest, const unsigned char *src, int w, int scale)
{
    switch (scale) {
    case 1:
        memcpy(dest, src, (size_t)w);
        break;
    case 2:
        for (int x = 0; x < w; x++) {
            uint16_t pair = (uint16_t)(src[x] * 0x0101u);
            memcpy(dest + 2 * x, &pair, 2);
        }
        break;
    case 3:
        for (int x = 0; x < w; x++) dest[3 * x] = dest[3 * x + 1] = dest[3 * x + 2] = src[x];
        break;
    case 4:
        for (int x = 0; x < w; x++) {
            uint32_t quad = src[x] * 0x01010101u;
            memcpy(dest + 4 * x, &quad, 4);
        }
        break;
    default:
        for (int x = 0; x < w; x++) memset(dest + (size_t)x * scale, src[x], (size_t)scale);
        break;
    }
}

// Copies the rows [first, last) of the virtual screen into the window at
// the picture's place and scale: each row is widened once and the window
// rows below it get copies (all but the last with scan lines).
static void gfx_copyrows(unsigned char *pixels, int pitch, int first, int last)
{
    const int w = gfx_virtualxsize, scale = gfx_picturescale;
    const int copies = gfx_scanlines && scale > 1 ? scale - 1 : scale;
    const size_t rowbytes = (size_t)w * scale, step = (size_t)scale * pitch;
    unsigned char *dest = pixels + ((size_t)gfx_pictureypos + (size_t)first * scale) * pitch + gfx_picturexpos;
    const unsigned char *src = gfx_vbuffer + (size_t)first * w;
    for (int y = first; y < last; y++, src += w, dest += step) {
        gfx_widenrow(dest, src, w, scale);
        for (int i = 1; i < copies; i++) memcpy(dest + (size_t)i * pitch, dest, rowbytes);
    }
}

// The window outside the picture (the borders of a full screen) in colour
// 0, which is always black.
static void gfx_clearborders(unsigned char *pixels, int pitch)
{
    const int top = gfx_pictureypos, bottom = top + gfx_virtualysize * gfx_picturescale;
    const int left = gfx_picturexpos, right = left + gfx_virtualxsize * gfx_picturescale;
    if (top == 0 && left == 0 && bottom == gfx_windowysize && right == gfx_windowxsize) return;
    for (int y = 0; y < gfx_windowysize; y++) {
        unsigned char *row = pixels + (size_t)y * pitch;
        if (y < top || y >= bottom) {
            memset(row, 0, (size_t)gfx_windowxsize);
            continue;
        }
        memset(row, 0, (size_t)left);
        memset(row + right, 0, (size_t)(gfx_windowxsize - right));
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
    if (whole) gfx_clearborders((unsigned char *)s->pixels, s->pitch);
    gfx_copyrows((unsigned char *)s->pixels, s->pitch, first, last);
    SDL_UnlockSurface(s);
    const int scale = gfx_picturescale;
    if (whole)
        SDL_Flip(s);
    else
        SDL_UpdateRect(s, gfx_picturexpos, gfx_pictureypos + first * scale, (Uint32)(w * scale),
                       (Uint32)((last - first) * scale));
    memcpy(gfx_shown.data() + first * w, gfx_vbuffer + first * w, (last - first) * w);
    gfx_showpending = false;
}

// Shows the virtual screen again even when it did not change since it was
// last shown: the window lost its contents (expose, resize) or is new.
static void gfx_exposescreen()
{
    gfx_showpending = true;
    gfx_showscreen();
}

// What the events of one win_checkmessages asked of the screen. A reopened
// screen is new and shows nothing yet, so it needs no repaint; a window
// opened at a new scale shows the virtual screen it kept at once. The scale
// keys belong to the window: in full screen they do nothing.
static void gfx_screenrequests(int requests, int scalesteps)
{
    bool rescale = (requests & WIN_RESCALESCREEN) && !gfx_fullscreen;
    if (requests & WIN_REOPENSCREEN) {
        if (rescale) gfx_scale = gfx_clampscale((long long)gfx_scale + scalesteps);  // for the window's return
        gfx_reinit();
        return;
    }
    int before = gfx_scale;
    if (rescale) gfx_setscale(gfx_clampscale((long long)gfx_scale + scalesteps));
    if ((requests & WIN_REPAINTSCREEN) && gfx_scale == before) gfx_exposescreen();
}

// A window position as a virtual-screen pixel: through the borders and the
// scale, clamped to the screen.
static int gfx_screencoordinate(long long offset, int scale, int size)
{
    if (offset < 0) return 0;
    long long v = offset / scale;
    return v >= size ? size - 1 : (int)v;
}

void gfx_windowtoscreen(int wx, int wy, int *x, int *y)
{
    if (!gfx_initted || gfx_picturescale < 1) {
        *x = wx;
        *y = wy;
        return;
    }
    *x = gfx_screencoordinate((long long)wx - gfx_picturexpos, gfx_picturescale, gfx_virtualxsize);
    *y = gfx_screencoordinate((long long)wy - gfx_pictureypos, gfx_picturescale, gfx_virtualysize);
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
