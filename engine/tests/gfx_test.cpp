// Graphics core: opening the screen, clip rectangle, drawing, palette and
// the copy of the virtual screen to the window (SDL's dummy video driver).
#include "rux_internal.h"
#include "testsdl.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The display of SDL's dummy video driver.
enum { DISPLAYXSIZE = 1024, DISPLAYYSIZE = 768 };

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

// Fixture giving every test a fresh windowed 320x200 screen at scale 1, cleared to colour 0, so
// that any non-zero pixel afterwards was drawn by the test itself.
class Gfx : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsdl_start();
        // SetUp sets this before gfx_init because a left-over full-screen request from another
        // test would change the window size that many expectations rely on.
        win_fullscreen = 0;
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
        gfx_fillscreen(0);
    }
};

// Collects the coordinates of every non-zero pixel of the virtual screen; it is meaningful only
// after the screen was filled with 0, as SetUp and most tests do.
Pixels drawnpixels()
{
    Pixels p;
    for (int y = 0; y < gfx_virtualysize; y++)
        for (int x = 0; x < gfx_virtualxsize; x++)
            if (gfx_vbuffer[y * gfx_virtualxsize + x]) p.insert({x, y});
    return p;
}

SDL_Surface *window() { return SDL_GetVideoSurface(); }

unsigned char windowpixel(int x, int y)
{
    SDL_Surface *s = window();
    // The window is 8 bits per pixel, so one byte per pixel; rows are addressed through pitch,
    // which may be wider than w.
    return ((unsigned char *)s->pixels)[y * s->pitch + x];
}

void fillwindow(unsigned char v)
{
    SDL_Surface *s = window();
    // Locked so that writing straight into the pixels of the window surface is allowed.
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y++) memset((unsigned char *)s->pixels + y * s->pitch, v, s->w);
    SDL_UnlockSurface(s);
}

// Reads back the colour the window's palette holds, that is, the value gfx_setpalette handed over
// after conversion and fading.
SDL_Color windowcolour(int i) { return window()->format->palette->colors[i]; }

//-----------------------------------------------------------------------------
// Opening the screen
//-----------------------------------------------------------------------------

TEST_F(Gfx, ScreenSizesAreRoundedAndWindowsDoubled)
{
    // vx, vy are the expected virtual screen size and wx, wy the window size; widths are rounded
    // down to a multiple of 16, so 330 gives 320 and 31 gives 16.
    struct Case {
        int w, h, flags;
        int vx, vy, wx, wy;
    } cases[] = {
        {330, 200, GFX_SCALE1, 320, 200, 320, 200}, {320, 200, GFX_SCALE2, 320, 200, 640, 400},
        {320, 200, GFX_SCANLINES, 320, 200, 640, 400}, {31, 10, GFX_SCALE1, 16, 10, 16, 10},
        {320, 200, 0x10 | GFX_SCALE2, 320, 200, 640, 400}, // other bits have no effect
    };
    for (const Case &c : cases) {
        // A value no call would set: success must leave rux_error alone.
        rux_error = 7;
        ASSERT_EQ(gfx_init(c.w, c.h, 70, c.flags), 1) << c.w;
        EXPECT_EQ(gfx_initted, 1);
        EXPECT_EQ(rux_error, 7);
        EXPECT_EQ(gfx_virtualxsize, c.vx);
        EXPECT_EQ(gfx_virtualysize, c.vy);
        EXPECT_EQ(gfx_windowxsize, c.wx);
        EXPECT_EQ(gfx_windowysize, c.wy);
        EXPECT_EQ(window()->w, c.wx);
        EXPECT_EQ(window()->h, c.wy);
        EXPECT_EQ(window()->format->BitsPerPixel, 8);
        EXPECT_EQ(gfx_clipleft, 0u);
        EXPECT_EQ(gfx_cliptop, 0u);
        EXPECT_EQ(gfx_clipright, (unsigned)c.vx);
        EXPECT_EQ(gfx_clipbottom, (unsigned)c.vy);
        gfx_fillscreen(5);   // the whole new buffer is writable
        EXPECT_EQ(gfx_vbuffer[c.vx * c.vy - 1], 5);
    }
}

TEST_F(Gfx, ZeroSizesFailAndLeaveNothingToDrawOn)
{
    struct Case {
        int w, h;
    } cases[] = {{15, 200}, {320, 0}, {0, 0}, {-320, 200}, {320, -1}, {INT_MIN, INT_MIN}};
    for (const Case &c : cases) {
        // A working screen is opened first so the test shows that a failed gfx_init also throws
        // away the previous buffer.
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
        rux_error = 1;
        EXPECT_EQ(gfx_init(c.w, c.h, 70, GFX_SCALE1), 0) << c.w << "x" << c.h;
        EXPECT_EQ(rux_error, -6);
        EXPECT_EQ(gfx_initted, 0);
        EXPECT_EQ(gfx_vbuffer, nullptr);
        gfx_plot(0, 0, 1);   // nothing to draw on: no effect, no crash
        gfx_line(0, 0, 10, 10, 1);
        gfx_fillscreen(1);
        gfx_showscreen();
        gfx_setclipregion(0, 0, 10, 10);
        // With no screen the clip rectangle cannot be set, so the right edge stays at 0.
        EXPECT_EQ(gfx_clipright, 0u);
    }
}

TEST_F(Gfx, FullScreenFlagsAndReinitFollowTheRequest)
{
    struct Case {
        // The cases show that GFX_WINDOW wins over both win_fullscreen and GFX_FULLSCREEN, and
        // that either of those alone is enough for full screen.
        int winfull, flags, expect;
    } cases[] = {{0, 0, 0},
                 {1, 0, 1},
                 {0, GFX_FULLSCREEN, 1},
                 {1, GFX_WINDOW, 0},
                 {1, GFX_FULLSCREEN | GFX_WINDOW, 0},
                 {0, GFX_FULLSCREEN | GFX_WINDOW, 0}};
    for (const Case &c : cases) {
        win_fullscreen = c.winfull;
        ASSERT_EQ(gfx_init(320, 200, 70, c.flags | GFX_SCALE2), 1);
        EXPECT_EQ(gfx_fullscreen, c.expect) << c.winfull << " " << c.flags;
        EXPECT_EQ((window()->flags & SDL_FULLSCREEN) != 0, c.expect != 0);
        // The remembered flags lose 0x20 and 0x40: a re-opening follows
        // win_fullscreen and keeps size and scaling.
        win_fullscreen = !c.winfull;
        ASSERT_EQ(gfx_reinit(), 1);
        EXPECT_EQ(gfx_fullscreen, !c.winfull);
        // Windowed means 320 at scale 2, so 640; full screen keeps the display's width.
        EXPECT_EQ(gfx_windowxsize, c.winfull ? 640 : DISPLAYXSIZE);
        EXPECT_EQ(gfx_virtualysize, 200);
    }
    // Left at 0 so code run after this test finds the windowed default.
    win_fullscreen = 0;
}

TEST_F(Gfx, UninitReleasesTheScreen)
{
    gfx_uninit();
    EXPECT_EQ(gfx_initted, 0);
    EXPECT_EQ(gfx_vbuffer, nullptr);
    gfx_plot(1, 1, 1);
    gfx_line(0, 0, 5, 5, 1);
    gfx_fillscreen(3);
    gfx_showscreen();
    gfx_setpalette();
    // gfx_uninit frees the buffer but keeps the size and flags, so the screen can be reopened
    // without arguments.
    ASSERT_EQ(gfx_reinit(), 1);   // the remembered size is still there
    EXPECT_EQ(gfx_virtualxsize, 320);
}

//-----------------------------------------------------------------------------
// Clip rectangle, plot and fill
//-----------------------------------------------------------------------------

TEST_F(Gfx, ClipRegionAcceptsOnlyNonEmptyRectanglesInsideTheScreen)
{
    struct Case {
        int l, t, r, b;
        bool taken;
    } cases[] = {
        {10, 10, 10, 20, false}, {10, 20, 30, 20, false}, {0, 0, 321, 200, false},
        {0, 0, 320, 201, false}, {-1, 0, 10, 10, false},  {0, -1, 10, 10, false},
        {30, 10, 20, 20, false}, {320, 0, 321, 10, false}, {0, 0, 320, 200, true},
        {10, 20, 30, 40, true},  {319, 199, 320, 200, true},
    };
    for (const Case &c : cases) {
        // A known rectangle set first, so a rejected request is seen as leaving these values in
        // place.
        gfx_setclipregion(1, 2, 3, 4);
        gfx_setclipregion(c.l, c.t, c.r, c.b);
        unsigned expect[4] = {1, 2, 3, 4};
        // Only here do the requested edges replace the previous ones; every rejected case keeps 1,
        // 2, 3, 4.
        if (c.taken) {
            expect[0] = c.l, expect[1] = c.t, expect[2] = c.r, expect[3] = c.b;
        }
        EXPECT_EQ(gfx_clipleft, expect[0]) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_EQ(gfx_cliptop, expect[1]);
        EXPECT_EQ(gfx_clipright, expect[2]);
        EXPECT_EQ(gfx_clipbottom, expect[3]);
    }
}

TEST_F(Gfx, PlotWritesOnlyInsideTheHalfOpenClipRectangle)
{
    gfx_setclipregion(10, 20, 30, 40);
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {
        {10, 20, true},  {29, 39, true},  {9, 20, false},  {10, 19, false}, {30, 39, false},
        {29, 40, false}, {-1, 25, false}, {15, -1, false}, {INT_MIN, INT_MAX, false},
    };
    for (const Case &c : cases) {
        gfx_fillscreen(0);
        // The colour 0x1207 must appear as 7, the value checked below.
        gfx_plot(c.x, c.y, 0x1207);   // only the low 8 bits count
        Pixels want;
        if (c.drawn) want.insert({c.x, c.y});
        EXPECT_EQ(drawnpixels(), want) << c.x << "," << c.y;
        if (c.drawn) {
            EXPECT_EQ(gfx_vbuffer[c.y * 320 + c.x], 7);
        }
    }
}

TEST_F(Gfx, FillIgnoresTheClipRectangle)
{
    gfx_setclipregion(10, 10, 20, 20);
    gfx_fillscreen(0x1ff);
    // 0x1ff is stored as 0xff, and every byte of the screen is written, also those outside the
    // 10..20 clip rectangle.
    for (int i = 0; i < 320 * 200; i++) ASSERT_EQ(gfx_vbuffer[i], 0xff) << i;
}

//-----------------------------------------------------------------------------
// Lines
//-----------------------------------------------------------------------------

// The line's pixels as its definition gives them, step by step without
// skipping any: the major axis steps by one, the minor coordinate is
// minor1 + acc / |dmajor| with acc starting at |dmajor| / 2 carrying the sign
// of dminor. Only pixels inside the given rectangle are kept.
Pixels wholeline(long long x1, long long y1, long long x2, long long y2,
                 long long l = -1000, long long t = -1000, long long r = 1000, long long b = 1000)
{
    // Worked example, (0,0) to (5,2): x-major, n = 5, acc starts at 2 and grows by 2, so the minor
    // values 2/5, 4/5, 6/5, 8/5, 10/5, 12/5 give y = 0, 0, 1, 1, 2, 2.
    Pixels p;
    long long dx = x2 - x1, dy = y2 - y1;
    // The comparison is strict, so a 45-degree line counts as y-major.
    bool xmajor = std::llabs(dx) > std::llabs(dy);
    long long d1 = xmajor ? dx : dy, d2 = xmajor ? dy : dx;
    long long a1 = xmajor ? x1 : y1, a2 = xmajor ? y1 : x1;
    long long n = std::llabs(d1);
    if (n == 0) {
        // A zero-length line is a single pixel, returned without checking it against the
        // rectangle.
        p.insert({(int)x1, (int)y1});
        return p;
    }
    // Starting at minus half for a falling minor coordinate, together with division that truncates
    // toward zero, makes the rounding symmetric so both directions of a line give the same pixels.
    long long acc = d2 >= 0 ? n / 2 : -(n / 2);
    for (long long i = 0; i <= n; i++, acc += d2) {
        // The 64-bit arithmetic keeps i * d2 and the coordinates from overflowing for lines
        // between INT_MIN and INT_MAX.
        long long major = a1 + (d1 > 0 ? i : -i), minor = a2 + acc / n;
        long long x = xmajor ? major : minor, y = xmajor ? minor : major;
        // Edges are half-open like the engine's clip rectangle: l and t inclusive, r and b
        // exclusive.
        if (x >= l && x < r && y >= t && y < b) p.insert({(int)x, (int)y});
    }
    return p;
}

TEST_F(Gfx, LinesSetTheSamePixelsInBothDirections)
{
    struct Case {
        int x1, y1, x2, y2;
        Pixels want;
    } cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {3, 3, 3, 3, {{3, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {2, 4, 6, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},
        {7, 6, 7, 3, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
        {10, 0, 0, 3, {{10, 0}, {9, 0}, {8, 1}, {7, 1}, {6, 1}, {5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 3}, {0, 3}}},
    };
    for (const Case &c : cases) {
        gfx_fillscreen(0);
        gfx_line(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(drawnpixels(), c.want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        // Besides the listed pixels, each line must match the reference stepping, which ties the
        // hand-written sets to one rule.
        EXPECT_EQ(drawnpixels(), wholeline(c.x1, c.y1, c.x2, c.y2));
    }
}

TEST_F(Gfx, ClippedLinesKeepThePixelsOfTheWholeLine)
{
    // With the default full-screen clip, the part left of x = 0 is dropped and x = 0..10 remain.
    gfx_line(-10, 5, 10, 5, 1);
    Pixels want;
    for (int x = 0; x <= 10; x++) want.insert({x, 5});
    EXPECT_EQ(drawnpixels(), want);

    struct Case {
        int x1, y1, x2, y2;
        int l, t, r, b;
    } cases[] = {
        {3, -7, 10, 20, 0, 0, 320, 200},         // crosses the top edge
        {-50, 190, 400, 230, 0, 0, 320, 200},    // leaves at the right and bottom
        {330, 7, -20, 3, 0, 0, 320, 200},        // right to left through both sides
        {100, 300, 90, -100, 0, 0, 320, 200},    // steep, both ends outside
        {0, 0, 319, 199, 50, 40, 60, 100},       // small clip in the middle
        {200, 10, 20, 150, 100, 50, 150, 60},
        {-1000000, -999000, 1000000, 1001000, 0, 0, 320, 200},
        {0, 199, 319, 0, 300, 0, 320, 200},
    };
    for (const Case &c : cases) {
        gfx_setclipregion(c.l, c.t, c.r, c.b);
        gfx_fillscreen(0);
        gfx_line(c.x1, c.y1, c.x2, c.y2, 4);
        // The line is not redrawn from where it enters the rectangle: its pixels must be those of
        // the whole line, simply filtered by the clip.
        EXPECT_EQ(drawnpixels(), wholeline(c.x1, c.y1, c.x2, c.y2, c.l, c.t, c.r, c.b))
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(Gfx, LinesBetweenExtremeCoordinatesDoNotOverflow)
{
    // dx and dy are both 4294967295, so the line is y-major with the minor coordinate stepping
    // once per row; on screen that gives (k, k) for k = 0..199, as y stops at 200.
    gfx_line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);   // runs through (k, k)
    Pixels want;
    for (int k = 0; k < 200; k++) want.insert({k, k});
    EXPECT_EQ(drawnpixels(), want);
    gfx_fillscreen(0);
    gfx_line(INT_MAX, 0, INT_MIN, 0, 1);
    // A horizontal line across the full int range covers all 320 columns of row 0.
    EXPECT_EQ(drawnpixels().size(), 320u);
    gfx_fillscreen(0);
    gfx_line(INT_MIN, INT_MAX, INT_MIN, INT_MIN, 1);
    // A vertical line at x = INT_MIN lies wholly left of the screen.
    EXPECT_TRUE(drawnpixels().empty());
}

//-----------------------------------------------------------------------------
// Showing the screen
//-----------------------------------------------------------------------------

TEST_F(Gfx, ScalingModesCopyTheScreenToTheWindow)
{
    for (int mode : {GFX_SCALE1, GFX_SCANLINES, GFX_SCALE2}) {
        ASSERT_EQ(gfx_init(320, 200, 70, mode), 1);
        // The i / 320 term shifts the pattern on each row, so a row copied to the wrong place
        // shows up.
        for (int i = 0; i < 320 * 200; i++) gfx_vbuffer[i] = (unsigned char)(i * 7 + i / 320);
        // A marker colour in the window shows which window pixels gfx_showscreen left untouched.
        fillwindow(0xee);
        gfx_showscreen();
        for (int y = 0; y < gfx_windowysize; y++) {
            for (int x = 0; x < gfx_windowxsize; x++) {
                // A non-zero mode is treated as doubled: each window pixel takes the virtual pixel
                // at half its coordinates.
                int sx = mode ? x / 2 : x, sy = mode ? y / 2 : y;
                unsigned char want = gfx_vbuffer[sy * 320 + sx];
                if (mode == GFX_SCANLINES && (y & 1)) want = 0xee;   // odd rows left untouched
                ASSERT_EQ(windowpixel(x, y), want) << "mode " << mode << " at " << x << "," << y;
            }
        }
    }
}

// Fills the virtual screen with a pattern in which no two neighbours are
// equal, so that a pixel shown in the wrong place is caught.
void fillpattern()
{
    // Values stay in 1..254, so no pixel of the picture equals the border colour 0.
    for (int i = 0; i < gfx_virtualxsize * gfx_virtualysize; i++)
        gfx_vbuffer[i] = (unsigned char)(1 + (i * 7 + i / gfx_virtualxsize) % 254);
}

// The whole window as it should be: the picture at (left, top) enlarged by
// scale, with scan lines leaving the last row of every pixel as it was
// (untouched) and colour 0 around the picture.
void expectwindow(int left, int top, int scale, bool scanlines, unsigned char untouched)
{
    const int w = gfx_virtualxsize, h = gfx_virtualysize;
    for (int y = 0; y < window()->h; y++) {
        for (int x = 0; x < window()->w; x++) {
            int sx = x - left, sy = y - top;
            unsigned char want = 0;
            // Only inside the enlarged picture is a virtual pixel expected; everywhere else the
            // window must hold colour 0.
            if (sx >= 0 && sy >= 0 && sx < w * scale && sy < h * scale) {
                want = gfx_vbuffer[(sy / scale) * w + sx / scale];
                // At scale 3 with scan lines, window rows with sy % 3 == 2 keep the untouched
                // value; at scale 1 no row is skipped.
                if (scanlines && scale > 1 && sy % scale == scale - 1) want = untouched;
            }
            ASSERT_EQ(windowpixel(x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST_F(Gfx, EveryScaleShowsEachPixelAsABlock)
{
    for (int mode : {GFX_SCALE1, GFX_SCANLINES, GFX_SCALE2}) {
        for (int scale = GFX_MINSCALE; scale <= GFX_MAXSCALE; scale++) {
            // The screen is reopened for every scale so each case starts from that mode's own
            // default scale.
            ASSERT_EQ(gfx_init(320, 200, 70, mode), 1);
            ASSERT_EQ(gfx_setscale(scale), 1);
            SCOPED_TRACE("mode " + std::to_string(mode) + " scale " + std::to_string(scale));
            EXPECT_EQ(gfx_windowxsize, 320 * scale);
            EXPECT_EQ(window()->w, 320 * scale);
            EXPECT_EQ(window()->h, 200 * scale);
            fillpattern();
            fillwindow(0xee);
            gfx_showscreen();
            // Scan lines are expected only in GFX_SCANLINES mode, whatever scale gfx_setscale
            // chose.
            expectwindow(0, 0, scale, mode == GFX_SCANLINES, 0xee);
        }
    }
}

TEST_F(Gfx, SetScaleClampsAndKeepsTheScreenAndClip)
{
    // SetUp opened the screen with GFX_SCALE1.
    EXPECT_EQ(gfx_scale, 1);   // GFX_SCALE1 starts at 1x, the doubled modes at 2x
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCANLINES), 1);
    EXPECT_EQ(gfx_scale, 2);
    fillpattern();
    std::vector<unsigned char> before(gfx_vbuffer, gfx_vbuffer + 320 * 200);
    unsigned char *buffer = gfx_vbuffer;
    gfx_setclipregion(5, 6, 7, 8);
    struct Case {
        int ask, scale;
    } cases[] = {{3, 3}, {0, 1}, {5, 4}, {-3, 1}, {INT_MAX, 4}, {INT_MIN, 1}, {2, 2}, {2, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(gfx_setscale(c.ask), 1) << c.ask;
        EXPECT_EQ(gfx_scale, c.scale) << c.ask;
        EXPECT_EQ(window()->w, 320 * c.scale) << c.ask;
        EXPECT_EQ(gfx_initted, 1);
    }
    // Changing the scale rebuilds only the window: the buffer, its contents and the clip rectangle
    // stay as they were.
    EXPECT_EQ(gfx_vbuffer, buffer);
    EXPECT_EQ(std::vector<unsigned char>(gfx_vbuffer, gfx_vbuffer + 320 * 200), before);
    EXPECT_EQ(gfx_clipleft, 5u);
    EXPECT_EQ(gfx_clipbottom, 8u);
    // gfx_reinit keeps the scale; gfx_init chooses it from its flags.
    ASSERT_EQ(gfx_setscale(4), 1);
    ASSERT_EQ(gfx_reinit(), 1);
    EXPECT_EQ(window()->w, 1280);
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
    EXPECT_EQ(gfx_scale, 1);
    // Without a screen the scale waits for the next one.
    gfx_uninit();
    // Without a screen the call still succeeds; the scale is stored and used by the reinit below,
    // 3 * 320 = 960.
    EXPECT_EQ(gfx_setscale(3), 1);
    ASSERT_EQ(gfx_reinit(), 1);
    EXPECT_EQ(window()->w, 960);
}

// The display (1024x768) keeps its size; the picture is enlarged by the
// largest whole factor that fits and centred, the rest is colour 0.
TEST_F(Gfx, FullScreenShowsTheWholePictureCentredWithBlackBorders)
{
    struct Case {
        int w, h, flags;
        // Worked example, 320x200 on 1024x768: min(1024 / 320, 768 / 200) = 3, the picture is
        // 960x600, left = (1024 - 960) / 2 = 32, top = (768 - 600) / 2 = 84. 16x10 gives min(64,
        // 76) = 64 and top (768 - 640) / 2 = 64.
        int scale, left, top, winw, winh;
    } cases[] = {
        {320, 200, GFX_SCALE2, 3, 32, 84, DISPLAYXSIZE, DISPLAYYSIZE},
        {320, 200, GFX_SCALE1, 3, 32, 84, DISPLAYXSIZE, DISPLAYYSIZE},
        {320, 200, GFX_SCANLINES, 3, 32, 84, DISPLAYXSIZE, DISPLAYYSIZE},
        {640, 480, GFX_SCALE2, 1, 192, 144, DISPLAYXSIZE, DISPLAYYSIZE},
        {16, 10, GFX_SCALE2, 64, 0, 64, DISPLAYXSIZE, DISPLAYYSIZE},
        {1024, 768, GFX_SCALE2, 1, 0, 0, DISPLAYXSIZE, DISPLAYYSIZE},
        {2048, 100, GFX_SCALE2, 1, 0, 334, 2048, DISPLAYYSIZE},   // wider than the display: not cut
    };
    for (const Case &c : cases) {
        win_fullscreen = 1;
        ASSERT_EQ(gfx_init(c.w, c.h, 70, c.flags), 1);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(gfx_fullscreen, 1);
        EXPECT_EQ(gfx_windowxsize, c.winw);
        EXPECT_EQ(gfx_windowysize, c.winh);
        EXPECT_EQ(gfx_picturescale, c.scale);
        EXPECT_EQ(gfx_picturexpos, c.left);
        EXPECT_EQ(gfx_pictureypos, c.top);
        // A picture wider than the display (2048) gets scale 1 and a window as wide as the
        // picture; only the height is centred, (768 - 100) / 2 = 334.
        ASSERT_EQ(window()->w, c.winw);
        ASSERT_EQ(window()->h, c.winh);
        fillpattern();
        fillwindow(0xee);
        gfx_showscreen();
        expectwindow(c.left, c.top, c.scale, c.flags == GFX_SCANLINES, 0xee);
    }
    // The window's scale is kept for the window's return.
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
    // In full screen gfx_setscale changes gfx_scale but not the display size, which stays 1024
    // wide.
    EXPECT_EQ(gfx_setscale(4), 1);
    EXPECT_EQ(gfx_scale, 4);
    EXPECT_EQ(window()->w, DISPLAYXSIZE);
    win_fullscreen = 0;
    ASSERT_EQ(gfx_reinit(), 1);
    // Back in a window the stored scale 4 applies: 320 * 4 by 200 * 4.
    EXPECT_EQ(window()->w, 1280);
    EXPECT_EQ(window()->h, 800);
}

// An unchanged frame is not sent again, and of a changed one only the band
// of rows from the first changed row to the last: the window keeps what it
// holds elsewhere, so a marker written into it shows which rows were sent.
TEST_F(Gfx, OnlyChangedRowsAreSentToTheWindow)
{
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
    gfx_fillscreen(3);
    gfx_showscreen();
    // Window rows written by one gfx_showscreen, as the first and one past
    // the last (0, 0 when none).
    auto sent = [] {
        // Refilling the window with the marker before each show makes every row written by this
        // one call detectable.
        fillwindow(0xee);
        gfx_showscreen();
        int first = -1, last = 0;
        for (int y = 0; y < gfx_windowysize; y++)
            for (int x = 0; x < gfx_windowxsize; x++)
                if (windowpixel(x, y) != 0xee) {
                    if (first < 0) first = y;
                    last = y + 1;
                    // One changed pixel is enough to mark the row, so the rest of the row is
                    // skipped.
                    break;
                }
        return std::pair<int, int>(first < 0 ? 0 : first, last);
    };
    using Rows = std::pair<int, int>;
    // gfx_showscreen ran just before with the same frame, so nothing is sent.
    EXPECT_EQ(sent(), Rows(0, 0));
    gfx_vbuffer[320 * 200 - 1] = 4;   // a pixel written straight into the screen
    // Virtual row 199 becomes window rows 398 and 399 at scale 2.
    EXPECT_EQ(sent(), Rows(398, 400));
    EXPECT_EQ(windowpixel(639, 399), 4);
    EXPECT_EQ(windowpixel(639, 398), 4);
    EXPECT_EQ(sent(), Rows(0, 0));
    gfx_vbuffer[0] = 5;
    EXPECT_EQ(sent(), Rows(0, 2));
    gfx_vbuffer[10 * 320 + 7] = 6;
    gfx_vbuffer[150 * 320 + 300] = 6;
    // Changed virtual rows 10 and 150 give the window band 20 up to 302, one past 2 * 150 + 1.
    EXPECT_EQ(sent(), Rows(20, 302));
    EXPECT_EQ(windowpixel(14, 20), 6);
    EXPECT_EQ(windowpixel(601, 301), 6);
    EXPECT_EQ(windowpixel(0, 100), 3) << "the rows between are sent whole";

    // Changing a loaded component does nothing to the window until fading and gfx_setpalette pass
    // it on.
    gfx_palette[3 * 3] = 40;
    ASSERT_EQ(gfx_palette[3 * 3], 40);
    // Brightness 64 with no additions makes the faded colours follow the loaded ones.
    gfx_fadepalette(64, 0, 0, 0);
    gfx_setpalette();   // new colours: the whole frame
    EXPECT_EQ(sent(), Rows(0, 400));
    gfx_setpalette();   // the same colours again
    EXPECT_EQ(sent(), Rows(0, 0));

    fillwindow(0xee);
    SDL_Event expose{};
    // An expose event must redraw the whole frame even though it did not change; the marker fill
    // shows which pixels were repainted.
    expose.type = SDL_VIDEOEXPOSE;
    testsdl_push(expose);
    // The pushed event is handled here, inside win_checkmessages, not by gfx_showscreen.
    win_checkmessages();
    EXPECT_EQ(windowpixel(0, 0), 5);
    EXPECT_EQ(windowpixel(0, 399), 3);

    // After gfx_reinit nothing counts as already shown, so the first frame goes out whole.
    ASSERT_EQ(gfx_reinit(), 1);   // a fresh window: sent whole even with equal contents
    gfx_fillscreen(3);
    gfx_vbuffer[320 * 200 - 1] = 4;
    EXPECT_EQ(sent(), Rows(0, 400));
}

//-----------------------------------------------------------------------------
// Palette
//-----------------------------------------------------------------------------

std::string writepalette(const std::string &name, const std::vector<unsigned char> &bytes)
{
    return writetempfile(name, bytes);
}

std::vector<unsigned char> testpalette()
{
    // Every component is i % 64, inside the 6-bit range, except for the entries overwritten below.
    std::vector<unsigned char> p(768);
    for (int i = 0; i < 768; i++) p[i] = (unsigned char)(i % 64);
    // Colours 0 and 255 get the opposite of black and white so the test shows they are forced;
    // colour 2 holds components of 64 and above.
    const unsigned char special[][4] = {
        // index, r, g, b
        {0, 63, 63, 63}, {1, 0, 32, 63}, {2, 64, 200, 255}, {3, 1, 2, 3}, {254, 10, 20, 30}, {255, 0, 0, 0},
    };
    for (auto &s : special)
        for (int k = 0; k < 3; k++) p[s[0] * 3 + k] = s[k + 1];
    return p;
}

void expectcolour(int i, int r, int g, int b)
{
    SDL_Color c = windowcolour(i);
    EXPECT_EQ(c.r, r) << "colour " << i;
    EXPECT_EQ(c.g, g) << "colour " << i;
    EXPECT_EQ(c.b, b) << "colour " << i;
}

TEST_F(Gfx, PaletteComponentsBecomeEightBitAndKeepBlackAndWhite)
{
    io_usedatafile(0);
    std::string path = writepalette("test.pal", testpalette());
    rux_error = 0;
    ASSERT_EQ(gfx_loadpalette(path.c_str()), 1);
    // A successful load sets rux_error to 1, replacing the 0 set above.
    EXPECT_EQ(rux_error, 1);
    gfx_setpalette();
    // Colour 0 was loaded as 63, 63, 63 yet is shown black, and colour 255, loaded black, is shown
    // white.
    expectcolour(0, 0, 0, 0);
    expectcolour(1, 0, 128, 255);
    expectcolour(2, 255, 255, 255);   // 64 and more give 255
    expectcolour(3, 5, 10, 15);
    expectcolour(254, 42, 80, 122);
    expectcolour(255, 255, 255, 255);
    EXPECT_EQ(gfx_palette[0], 63);    // the loaded bytes are kept as they are
}

TEST_F(Gfx, PaletteFilesThatCannotBeReadChangeNoColour)
{
    io_usedatafile(0);
    std::string good = writepalette("good.pal", testpalette());
    ASSERT_EQ(gfx_loadpalette(good.c_str()), 1);
    // 767 bytes, one short of a full 256-colour palette of 768.
    std::vector<unsigned char> bright(767, 63);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {writepalette("short.pal", bright), -2},
        {writepalette("empty.pal", {}), -2},
        {programfolder().file("missing.pal"), -1},
    };
    // After each failed load colour 1 still has its value from good.pal, so a failing file leaves
    // the palette in memory unchanged.
    for (const Case &c : cases) {
        rux_error = 1;
        EXPECT_EQ(gfx_loadpalette(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(rux_error, c.error) << c.path;
        gfx_setpalette();
        expectcolour(1, 0, 128, 255);
    }
    // A null name fails with -1, the same code as the missing file.
    EXPECT_EQ(gfx_loadpalette(nullptr), 0);
    EXPECT_EQ(rux_error, -1);
}

TEST_F(Gfx, PaletteIsReadFromTheOpenDataFile)
{
    std::vector<unsigned char> pal = testpalette();
    // A data file built in memory holding one entry named EDITOR.PAL; the lower-case lookup below
    // still finds it.
    std::vector<unsigned char> image = {'D', 'A', 'T', '!', 1, 0, 0, 0, 29, 0, 0, 0, 0, 3, 0, 0};
    const char name[13] = "EDITOR.PAL";
    image.insert(image.end(), name, name + 13);
    image.insert(image.end(), pal.begin(), pal.end());
    ASSERT_EQ(io_openlinkeddatafile(image.data(), image.size()), 1);
    EXPECT_EQ(gfx_loadpalette("editor.pal"), 1);
    gfx_setpalette();
    expectcolour(3, 5, 10, 15);
    // Switched back to plain files so later tests do not read from this data file.
    io_usedatafile(0);
}

TEST_F(Gfx, FadingScalesAndAddsBeforeConversion)
{
    std::vector<unsigned char> pal(768, 0);
    const unsigned char c1[3] = {63, 32, 1}, c2[3] = {10, 0, 63};
    memcpy(&pal[3], c1, 3);
    memcpy(&pal[6], c2, 3);
    // Loaded with the same values as colours 1 and 2, yet shown below as black and white at every
    // brightness and addition.
    memcpy(&pal[0], c1, 3);       // colours 0 and 255 are never faded
    memcpy(&pal[765], c2, 3);
    io_usedatafile(0);
    ASSERT_EQ(gfx_loadpalette(writepalette("fade.pal", pal).c_str()), 1);
    struct Case {
        int bright, r, g, b;
        SDL_Color one, two;
    } cases[] = {
        {64, 0, 0, 0, {255, 128, 5, 0}, {42, 0, 255, 0}},
        {32, 0, 0, 0, {127, 64, 0, 0}, {21, 0, 127, 0}},   // 63 -> 31 -> 127
        {0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0, 63, 0, 0, {255, 0, 0, 0}, {255, 0, 0, 0}},
        {64, -5, 40, -1, {255, 255, 5, 0}, {42, 160, 255, 0}},
        {-64, 0, 2, 0, {0, 0, 0, 0}, {0, 10, 0, 0}},
        {128, 0, 0, 0, {255, 255, 10, 0}, {80, 0, 255, 0}},
        {INT_MAX, INT_MAX, 0, 0, {255, 255, 255, 0}, {255, 0, 255, 0}},
    };
    for (const Case &c : cases) {
        gfx_fadepalette(c.bright, c.r, c.g, c.b);
        gfx_setpalette();
        SCOPED_TRACE(c.bright);
        expectcolour(1, c.one.r, c.one.g, c.one.b);
        expectcolour(2, c.two.r, c.two.g, c.two.b);
        expectcolour(0, 0, 0, 0);
        expectcolour(255, 255, 255, 255);
    }
}

TEST_F(Gfx, MaxColoursLimitsTheColoursHandedToTheWindow)
{
    std::vector<unsigned char> pal(768, 20);
    io_usedatafile(0);
    ASSERT_EQ(gfx_loadpalette(writepalette("grey.pal", pal).c_str()), 1);
    // Colours faded to black and handed to the window first, so any colour not handed over later
    // stays black.
    gfx_fadepalette(0, 0, 0, 0);
    gfx_setpalette();
    gfx_fadepalette(64, 0, 0, 0);
    gfx_setmaxcolors(16);
    // 0 and 257 lie outside 1..256 and leave the limit at 16.
    gfx_setmaxcolors(0);     // out of range: ignored
    gfx_setmaxcolors(257);
    gfx_setpalette();
    expectcolour(15, 80, 80, 80);
    // Colour 16 is above the limit of 16 colours and keeps the black it got earlier; grey 20 is
    // shown as 80 in the first 16.
    expectcolour(16, 0, 0, 0);
    gfx_setmaxcolors(256);
    gfx_setpalette();
    // With the full 256 colours allowed, colour 16 is updated too.
    expectcolour(16, 80, 80, 80);
}

}  // namespace
