// The map view of mode 2 at its three sizes, driven through real SDL input:
// a click paints the cell under the pointer at every size (the level's bytes
// compared whole), zooming keeps the cell under the pointer, the view's
// clamp follows its size, and selections, fill, flood fill and stamps work
// at quarter size. Also the grid and layer keys.
#include "modetest.h"

namespace {

class MapZoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = MODE_MAP;
    }
};

int cell(int c, int r) { return mapdata[r * 255 + c]; }
void setcell(int c, int r, int b) { mapdata[r * 255 + c] = static_cast<unsigned char>(b); }

frame ctrlwheel(int notches, int x = -1, int y = -1)
{
    frame f = withmods(wheel(notches), {KEY_LCTRL});
    f.x = x;
    f.y = y;
    return f;
}
// Mode 2 with the script; the Escape that ends each run leaves editmode 0.
int runmap(const std::vector<frame> &s, std::function<void(int)> hook = nullptr)
{
    editmode = MODE_MAP;
    return runmode(mapmode, s, std::move(hook));
}

frame ctrlkeycode(int key) { return withmods(press(key, 0), {KEY_LCTRL}); }

TEST_F(MapZoom, AClickPaintsTheCellUnderThePointerAtEverySize)
{
    struct { int zoom, sx, sy, x, y, c, r; } cases[] = {
        {ZOOM_FULL, 3, 2, 0, 0, 3, 2},
        {ZOOM_FULL, 3, 2, 319, 159, 12, 6},
        {ZOOM_HALF, 3, 2, 0, 0, 3, 2},
        {ZOOM_HALF, 3, 2, 47, 16, 5, 3},
        {ZOOM_HALF, 3, 2, 319, 159, 22, 11},
        {ZOOM_QUARTER, 3, 2, 0, 0, 3, 2},
        {ZOOM_QUARTER, 3, 2, 15, 8, 4, 3},
        {ZOOM_QUARTER, 3, 2, 319, 159, 42, 21},
        {ZOOM_QUARTER, 60, 0, 200, 100, 85, 12},
    };
    for (auto &t : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << t.zoom << " at " << t.x << "," << t.y);
        resetall();
        editmode = MODE_MAP;
        mapsizex = 100;
        mapsizey = 40;
        mapzoom = t.zoom;
        scrollx = t.sx;
        scrolly = t.sy;
        blocknum = 7;
        setcell(t.c, t.r, 7);
        std::vector<unsigned char> want = levelbytes();  // the level with that one cell painted
        setcell(t.c, t.r, 0);
        runmap({mouse(t.x, t.y, MOUSE_LEFT), mouse(t.x, t.y, 0)});
        EXPECT_EQ(levelbytes(), want);
    }
}

TEST_F(MapZoom, ZoomingKeepsTheCellUnderThePointer)
{
    mapsizex = 200;
    mapsizey = 100;
    scrollx = 50;
    scrolly = 30;
    // Pointer on cell (50 + 5, 30 + 2) at full size, at pixel (13, 7) inside it.
    int x = 5 * 32 + 13, y = 2 * 32 + 7;
    struct { frame f; int zoom; } steps[] = {
        {ctrlwheel(1, x, y), ZOOM_HALF},
        {ctrlwheel(1), ZOOM_QUARTER},
        {ctrlwheel(1), ZOOM_QUARTER},      // smallest already
        {ctrlwheel(-1), ZOOM_HALF},
        {ctrlkeycode(KEY_PAGEUP), ZOOM_FULL},
        {ctrlkeycode(KEY_PAGEUP), ZOOM_FULL},
        {ctrlkeycode(KEY_PAGEDOWN), ZOOM_HALF},
    };
    std::vector<frame> s;
    for (auto &st : steps) s.push_back(st.f);
    s.push_back(idle());
    runmap(s, [&](int f) {
        if (f < 1 || f > static_cast<int>(std::size(steps))) return;
        SCOPED_TRACE(testing::Message() << "after step " << f - 1);
        EXPECT_EQ(mapzoom, steps[f - 1].zoom);
        EXPECT_EQ(mousecolumn(), 55);
        EXPECT_EQ(mouserow(), 32);
    });
    EXPECT_EQ(blocknum, 0) << "the wheel with Ctrl steps no block";
    runmap({wheel(3), idle()});
    EXPECT_EQ(blocknum, 3) << "the plain wheel still steps the block";
    EXPECT_EQ(mapzoom, ZOOM_HALF);
}

TEST_F(MapZoom, TheClampFollowsTheViewSize)
{
    struct { int zoom, w, h, sx, sy, wantx, wanty; } cases[] = {
        {ZOOM_HALF, 100, 20, 95, 15, 80, 10},
        {ZOOM_QUARTER, 100, 20, 95, 15, 60, 0},
        {ZOOM_QUARTER, 30, 10, 5, 5, 0, 0},   // a map smaller than the view
        {ZOOM_FULL, 100, 20, 95, 15, 90, 15},
    };
    for (auto &t : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << t.zoom);
        resetall();
        editmode = MODE_MAP;
        mapsizex = t.w;
        mapsizey = t.h;
        mapzoom = t.zoom;
        scrollx = t.sx;
        scrolly = t.sy;
        runmap({press(KEY_RIGHT), press(KEY_DOWN), idle()});
        EXPECT_EQ(scrollx, t.wantx);
        EXPECT_EQ(scrolly, t.wanty);
    }
    // Zooming out at the map's far corner pulls the view back inside.
    resetall();
    editmode = MODE_MAP;
    scrollx = 90;
    scrolly = 15;
    runmap({ctrlwheel(1, 300, 150), ctrlwheel(1), idle()});
    EXPECT_EQ(mapzoom, ZOOM_QUARTER);
    EXPECT_EQ(scrollx, 60);
    EXPECT_EQ(scrolly, 0);
}

TEST_F(MapZoom, SelectionFillFloodAndStampAtQuarterSize)
{
    mapzoom = ZOOM_QUARTER;
    scrollx = 10;
    // Shift+drag from cell (12, 1) to (14, 3), then f fills it with block 5.
    blocknum = 5;
    runmap({held(MOD_SHIFT, mouse(20, 12, 0)), mouse(20, 12, 1), held(0, mouse(36, 28)), mouse(36, 28, 0),
                      press('f'), idle()});
    for (int r = 0; r < 6; r++)
        for (int c = 10; c < 17; c++) {
            bool inside = c >= 12 && c <= 14 && r >= 1 && r <= 3;
            EXPECT_EQ(cell(c, r), inside ? 5 : 0) << c << "," << r;
        }
    // Copied and stamped with its corner on cell (30, 10).
    runmap({ctrl('c'), held(0), ctrl('v'), held(0), mouse(20 * 8 + 3, 10 * 8 + 3), mouse(20 * 8 + 3, 10 * 8 + 3, 1),
                      mouse(20 * 8 + 3, 10 * 8 + 3, 0), press(KEY_ESCAPE), idle()});
    for (int r = 9; r < 14; r++)
        for (int c = 29; c < 34; c++) {
            bool inside = c >= 30 && c <= 32 && r >= 10 && r <= 12;
            EXPECT_EQ(cell(c, r), inside ? 5 : 0) << c << "," << r;
        }
    // l floods the area of block 0 under the pointer (cell (11, 0)) with
    // block 9: everything but the two blocks of 5.
    blocknum = 9;
    runmap({mouse(8, 0), withkey(idle(), 'l'), idle()});
    EXPECT_EQ(cell(0, 0), 9);
    EXPECT_EQ(cell(99, 19), 9);
    EXPECT_EQ(cell(13, 2), 5);
    EXPECT_EQ(cell(31, 11), 5);
}

// A drag held in the outer quarter of the outermost cells scrolls the view;
// held further in, on the last column, it selects up to that column and the
// view stays, at every size.
TEST_F(MapZoom, ADragScrollsOnlyFromTheOuterQuarterOfTheEdgeCells)
{
    struct dragcase {
        int zoom, x;            // where the drag is held, on the view's last column
        int scrolled;           // the view's left column afterwards
        int columns, row;       // the view's columns; the row of line 40
    } cases[] = {
        {ZOOM_FULL, 311, 0, 10, 1},     // cells of 32: the zone is 8 pixels
        {ZOOM_FULL, 312, 5, 10, 1},
        {ZOOM_HALF, 315, 0, 20, 2},     // 16: 4
        {ZOOM_HALF, 316, 5, 20, 2},
        {ZOOM_QUARTER, 317, 0, 40, 5},  // 8: 2
        {ZOOM_QUARTER, 318, 5, 40, 5},
    };
    for (const dragcase &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", x " << c.x);
        resetall();
        mapzoom = c.zoom;
        blocknum = 5;
        // From the view's first column, held 30 frames: a block every 6.
        std::vector<frame> s = {held(MOD_SHIFT, mouse(c.x - 304, 40, 0)), mouse(c.x - 304, 40, 1),
                                held(0, mouse(c.x, 40))};
        for (int i = 0; i < 29; i++) s.push_back(idle());
        s.push_back(mouse(c.x, 40, 0));
        s.push_back(press('f'));
        runmap(s);
        EXPECT_EQ(scrollx, c.scrolled);
        EXPECT_EQ(cell(c.scrolled + c.columns - 1, c.row), 5) << "up to the column under the pointer";
        EXPECT_EQ(cell(c.scrolled + c.columns, c.row), 0);
    }
}

TEST_F(MapZoom, GridAndLayerKeys)
{
    runmap({ctrl('g'), held(0), ctrl('l'), held(0), ctrl('l'), held(0), ctrl('l'), held(0), idle()});
    EXPECT_EQ(showgrid, 1);
    EXPECT_EQ(maplayers, LAYER_ACTORS | LAYER_ZONES);
    runmap({ctrl('l'), held(0), ctrl('g'), held(0), idle()});
    EXPECT_EQ(maplayers, 0) << "the fourth step shows nothing again";
    EXPECT_EQ(showgrid, 0);
    editmode = MODE_BLOCKS;
    runmode(blockmode, {ctrl('g'), held(0), idle()});
    EXPECT_EQ(showgrid, 1) << "Ctrl+G in mode 1 too";
}

TEST_F(MapZoom, ModesThreeAndFourShowTheMapAtFullSize)
{
    mapzoom = ZOOM_QUARTER;
    editmode = MODE_ACTORS;
    EXPECT_EQ(viewblocksx(), 10);
    EXPECT_EQ(viewcellpixels(), 32);
    // Ctrl+wheel there zooms nothing, and mode 2 shows its zoom again.
    runmode(actormode, {ctrlwheel(-2, 40, 40), idle()});
    EXPECT_EQ(mapzoom, ZOOM_QUARTER);
    editmode = MODE_MAP;
    EXPECT_EQ(viewblocksx(), 40);
}

// F6 and F7 from a smaller map show the block that was under the pointer
// under it again, at full size; coming back (and Tab) does the same the
// other way. Off the view, the middle block is kept.
TEST_F(MapZoom, SwitchingModesKeepsTheBlockUnderThePointer)
{
    struct {
        int zoom, x, y, key, to, sx, sy;  // from mode 2 at zoom with the pointer at (x, y)
    } cases[] = {
        {ZOOM_QUARTER, 4, 84, KEY_F6, MODE_ACTORS, 0, 8},    // cell (0,10), 2 rows from the top
        {ZOOM_QUARTER, 316, 92, KEY_F7, MODE_ZONES, 30, 9},  // cell (39,11)
        {ZOOM_HALF, 200, 100, KEY_TAB, MODE_ACTORS, 6, 3},   // cell (12,6) at (6,3) of the view
        {ZOOM_QUARTER, 160, 190, KEY_F6, MODE_ACTORS, 15, 8}, // off the view: the middle, (20,10)
        {ZOOM_FULL, 200, 100, KEY_F6, MODE_ACTORS, 0, 0},    // full size: the view stays
    };
    for (auto &t : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << t.zoom << " at " << t.x << "," << t.y);
        resetall();
        mapsizex = 40;
        mapsizey = 20;
        mapzoom = t.zoom;
        scrollx = scrolly = 0;
        runmap({mouse(t.x, t.y), press(t.key)});
        EXPECT_EQ(editmode, t.to);
        EXPECT_EQ(scrollx, t.sx);
        EXPECT_EQ(scrolly, t.sy);
    }
    // Back from mode 3 to the quarter-size map: the block at the pointer,
    // (23,10), is under the pointer again: at (100, 70) of the view, 12
    // columns and 8 rows of 8 pixels from its corner.
    resetall();
    mapsizex = 100;
    mapsizey = 40;
    mapzoom = ZOOM_QUARTER;
    editmode = MODE_ACTORS;
    scrollx = 20;
    scrolly = 8;
    runmode(actormode, {mouse(100, 70), press(KEY_F6)});
    EXPECT_EQ(editmode, MODE_MAP);
    EXPECT_EQ(scrollx, 23 - 12);
    EXPECT_EQ(scrolly, 10 - 8);
}

} // namespace

namespace {

// Every key of the viewing aids is on the help page of each mode it works in.
TEST(ViewAidHelp, EveryKeyIsOnItsHelpPages)
{
    struct { int mode; std::vector<std::string> keys; } cases[] = {
        {MODE_BLOCKS, {"CTRL+G"}},
        {MODE_MAP, {"CTRL+G", "CTRL+L", "CTRL+WHEEL", "CTRL+PGDN", "CTRL+PGUP"}},
        {MODE_ACTORS, {"CTRL+G"}},
        {MODE_ZONES, {"CTRL+G"}},
    };
    for (auto &t : cases)
        for (const std::string &key : t.keys) {
            bool found = false;
            for (const helpline *h = modeof(t.mode).help; h->keys; h++) found = found || key == h->keys;
            EXPECT_TRUE(found) << key << " in mode " << t.mode;
        }
}

} // namespace
