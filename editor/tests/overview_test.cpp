// The map overview's jump and the help pages, driven through real SDL
// input: where a click puts the view on maps of several shapes, leaving
// without a change, and the key or click that ends a help page doing
// nothing else.
#include "modetest.h"

namespace {

class Overview : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

std::vector<frame> click(int x, int y, int button = 1)
{
    return {mouse(x, y, 0), mouse(x, y, button), mouse(x, y, 0)};
}

TEST_F(Overview, ClickCentresTheViewOnTheCell)
{
    struct { int w, h, x, y, sx, sy; } cases[] = {
        // 100 x 20: 320 x 64 pixels from y 48, 10 pixels a cell.
        {100, 20, 160, 80, 45, 8},     // cell (50, 10)
        {100, 20, 0, 48, 0, 0},        // the first cell: the view clamped at the corner
        {100, 20, 319, 111, 90, 15},   // the last cell
        // 255 x 255: 160 x 160 from x 80.
        {255, 255, 80 + 80, 80, 122, 125},
        {255, 255, 80 + 159, 159, 245, 250},
        // 10 x 6: 266 x 160 from x 27.
        {10, 6, 290, 159, 0, 1},
        // 4 x 3, smaller than the view: never moves.
        {4, 3, 200, 100, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        resetall();
        editmode = 2;
        mapsizex = c.w;
        mapsizey = c.h;
        scrollx = scrolly = 0;
        runmode(mapmode, std::vector<frame>{press('v')} + click(c.x, c.y) + std::vector<frame>{press('x'), idle()});
        EXPECT_EQ(scrollx, c.sx);
        EXPECT_EQ(scrolly, c.sy);
        EXPECT_EQ(blocknum, 1) << "back in the map after the click";
        for (int i = 0; i < MAPBYTES; i++) ASSERT_EQ(mapdata[i], 0) << "the click painted nothing";
    }
}

TEST_F(Overview, LeavingWithoutAClickChangesNothing)
{
    scrollx = 20;
    scrolly = 4;
    for (auto leave : {std::vector<frame>{press(KEY_ESCAPE)}, std::vector<frame>{press('v')}, click(100, 80, 2),
                       click(100, 10)  /* above the picture: not a cell */ + std::vector<frame>{press(KEY_ESCAPE)}}) {
        editmode = 2;
        auto before = snapshot();
        int frames = runmode(mapmode, std::vector<frame>{press('v')} + leave + std::vector<frame>{idle(), idle()});
        EXPECT_EQ(snapshot(), before);
        EXPECT_GE(frames, static_cast<int>(leave.size()) + 3) << "Escape left the overview only";
    }
}

TEST(HelpPage, TheNextKeyOrClickEndsItAndDoesNothingElse)
{
    starteditor();
    for (int m = 1; m <= 4; m++) {
        for (auto end : {std::vector<frame>{press('x')}, std::vector<frame>{press(KEY_ESCAPE)}, click(100, 50)}) {
            SCOPED_TRACE(testing::Message() << "mode " << m);
            resetall();
            editmode = m;
            blocknum = 5;
            auto before = snapshot();
            int frames = runmode(modefunction(m), std::vector<frame>{press('h'), idle()} + end +
                                                      std::vector<frame>{idle(), idle()});
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(frames, static_cast<int>(end.size()) + 5) << "only the Escape after the script quits";
        }
    }
}

} // namespace

// A map file may say its map has no columns or no rows. Every mode and
// every screen over a mode keeps working on such a map: nothing divides by
// its size, nothing reads or writes outside it.
TEST(EmptyMap, EveryModeAndScreenCopes)
{
    starteditor();
    // A press of a key, the pointer swept over the screen with both buttons,
    // Shift-drags for selections, and the keys that act on the map.
    auto sweep = [](int buttons) {
        std::vector<frame> s;
        for (int y = 5; y < 200; y += 38)
            for (int x = 5; x < 320; x += 45) s.push_back(mouse(x, y, buttons));
        s.push_back(mouse(160, 100, 0));
        return s;
    };
    std::vector<frame> mapkeys = std::vector<frame>{press('v'), mouse(160, 80, 0), mouse(160, 80, 1), mouse(160, 80, 0),
                                                    press(KEY_ESCAPE), press('l'), press('f'), ctrl('c'), ctrl('v')} +
                                 sweep(1) + std::vector<frame>{press(KEY_ESCAPE), press('b')} + sweep(1) +
                                 std::vector<frame>{press(KEY_ESCAPE), press('p'), press('g')};
    std::vector<frame> shiftdrag = {held(KMOD_LSHIFT, mouse(40, 40, 0)), held(KMOD_LSHIFT, mouse(40, 40, 1)),
                                    held(KMOD_LSHIFT, mouse(300, 150, 1)), held(KMOD_LSHIFT, mouse(300, 150, 0))};
    const struct { int w, h; } sizes[] = {{0, 0}, {0, 7}, {12, 0}};
    for (auto size : sizes)
        for (int m = 1; m <= 4; m++) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << ", mode " << m);
            resetall();
            mapsizex = size.w;
            mapsizey = size.h;
            editmode = m;
            std::vector<frame> s = sweep(1) + sweep(2) + std::vector<frame>{press('h'), press('x')};
            if (m == 2) s = s + shiftdrag + mapkeys;
            if (m == 1) s = s + std::vector<frame>{press('k')} + sweep(1);
            runmode(modefunction(m), s + std::vector<frame>{idle(), idle()});
            EXPECT_EQ(mapsizex, size.w);
            EXPECT_EQ(mapsizey, size.h);
        }
}
