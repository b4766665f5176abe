// The block chooser of modes 1 and 2 and the mouse wheel, driven through
// real SDL input: picks at full and half size, scrolling, leaving without a
// change (Escape never quits from there), Space held, the wheel in modes 1-3.
#include "modetest.h"

namespace {

class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

// Blocks 1 .. last - 1 each get a char, so that blocksinuse is last.
void useblocks(int last)
{
    for (int b = 1; b < last; b++) blockdata[b * 16 + b % 16] = static_cast<unsigned char>(b);
    renderall();
}

// Clicking (press, release) at a point.
std::vector<frame> click(int x, int y, int button = 1)
{
    return {mouse(x, y, 0), mouse(x, y, button), mouse(x, y, 0)};
}

TEST_F(Chooser, ClickPicksTheBlockUnderThePointer)
{
    struct { int inuse, x, y, want; } cases[] = {
        // Up to 50 blocks: 10 columns of 32 x 32.
        {12, 5, 5, 0},
        {12, 40, 2, 1},
        {12, 319, 31, 9},    // the last column
        {12, 32, 32, 11},
        {12, 64, 32, 12},    // the free block after those in use
        {12, 96, 32, -1},    // past the last block shown: no pick
        {49, 319, 159, 49},
        // More: 20 columns of 16 x 16, the first ten rows at first.
        {51, 16, 0, 1},
        {51, 319, 15, 19},
        {51, 0, 16, 20},
        {51, 47, 40, 42},
        {256, 319, 159, 199},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inuse << " blocks, " << c.x << "," << c.y);
        resetall();
        editmode = 2;
        useblocks(c.inuse);
        blocknum = 0;
        auto before = snapshot();
        runmode(mapmode, std::vector<frame>{press('b')} + click(c.x, c.y) + std::vector<frame>{press('x')});
        // The chooser ends at the release; x then steps the block in the map.
        int want = c.want < 0 ? 0 : c.want;
        if (c.want < 0) {
            // A click beside the blocks picks nothing: x closes nothing, the chooser stays.
            EXPECT_EQ(blocknum, 0);
        } else {
            EXPECT_EQ(blocknum, want + 1);
        }
        blocknum = 0;
        EXPECT_EQ(snapshot(), before) << "the chooser changes nothing else";
    }
}

TEST_F(Chooser, EscapeAndRightClickLeaveWithoutAChange)
{
    useblocks(12);
    blocknum = 3;
    for (auto leave : {std::vector<frame>{press(KEY_ESCAPE)}, click(40, 2, 2), std::vector<frame>{press('b')}}) {
        blocknum = 3;
        int frames = runmode(mapmode, std::vector<frame>{press('b'), mouse(40, 2)} + leave +
                                          std::vector<frame>{idle(), press('z'), idle()});
        EXPECT_EQ(blocknum, 2) << "back in the map, z works";
        EXPECT_GT(frames, 5) << "the mode ran on after the chooser";
        editmode = 2;
    }
    EXPECT_EQ(mapdata[0], 0) << "no press reached the map";
}

TEST_F(Chooser, SpaceHeldShowsTheChooserUntilReleased)
{
    useblocks(12);
    // Released without a click: nothing picked.
    runmode(mapmode, {held(MOD_SPACE), idle(), held(0), idle(), press('x')});
    EXPECT_EQ(blocknum, 1);
    // A click while held picks; the release of Space ends the chooser.
    blocknum = 0;
    runmode(mapmode, std::vector<frame>{held(MOD_SPACE), idle()} + click(40, 40) +
                         std::vector<frame>{idle(), held(0), idle(), idle()});
    EXPECT_EQ(blocknum, 11);
    EXPECT_EQ(mapdata[1 * 255 + 1], 0) << "the click did not paint";
}

// While Space holds the chooser open, a click's pick waits for Space to be
// released and every key meanwhile is the chooser's (x does nothing there):
// the chooser never hands the map a Space still held. A right click leaves
// at once; Space, still held and repeating, then reaches nothing until it is
// released, so the chooser does not open again under the next click. In a
// chooser opened with b, Space does nothing.
TEST_F(Chooser, SpaceHeldDefersThePickAndIsConsumedWhenTheChooserCloses)
{
    useblocks(12);
    runmode(mapmode, std::vector<frame>{held(MOD_SPACE), idle()} + click(40, 40) +
                         std::vector<frame>{press('x'), idle(), held(0), idle(), press(KEY_TAB)});
    EXPECT_EQ(blocknum, 11) << "picked at Space's release; x went to the chooser";
    EXPECT_EQ(mapdata[1 * 255 + 1], 0);

    resetall();
    useblocks(12);
    editmode = 2;
    blocknum = 3;
    auto spacerepeat = [](int buttons) {
        frame f = repeated(KEY_SPACE, ' ');
        f.x = 40;
        f.y = 40;
        f.buttons = buttons;
        return f;
    };
    runmode(mapmode, {held(MOD_SPACE), idle(), mouse(40, 40, MOUSE_RIGHT), mouse(40, 40, 0), spacerepeat(0),
                      spacerepeat(1), spacerepeat(1), spacerepeat(0), held(0), idle(), press(KEY_TAB)});
    EXPECT_EQ(blocknum, 3) << "no chooser opened again";
    EXPECT_EQ(mapdata[1 * 255 + 1], 3) << "the click painted the map";

    resetall();
    useblocks(12);
    editmode = 2;
    runmode(mapmode, std::vector<frame>{press('b'), press(KEY_SPACE), idle()} + click(40, 40) +
                         std::vector<frame>{press(KEY_TAB)});
    EXPECT_EQ(blocknum, 11);
    EXPECT_EQ(mapdata[1 * 255 + 1], 0);
}

TEST_F(Chooser, WheelAndArrowsScrollTheHalfSizeGrid)
{
    useblocks(256);  // 13 rows of 20; ten shown
    blocknum = 0;
    struct { std::vector<frame> scroll; int want; } cases[] = {
        {{wheel(1)}, 20},
        {{wheel(2), wheel(1)}, 60},
        {{wheel(9)}, 60},          // at most to the last rows
        {{wheel(3), wheel(-1)}, 40},
        {{press(KEY_DOWN), press(KEY_DOWN)}, 40},
        {{press(KEY_DOWN), press(KEY_UP), press(KEY_UP)}, 0},
    };
    for (auto &c : cases) {
        blocknum = 0;
        runmode(mapmode, std::vector<frame>{press('b')} + c.scroll + click(0, 0));
        EXPECT_EQ(blocknum, c.want);
    }
    // Opened on a current block far down, its rows are shown.
    blocknum = 250;
    runmode(mapmode, std::vector<frame>{press('b')} + click(0, 0));
    EXPECT_EQ(blocknum, 60);
}

TEST_F(Chooser, ModeOnePicksTheCurrentBlock)
{
    editmode = 1;
    useblocks(30);
    blockdata[17 * 16] = 5;
    chardata[5 * 8] = 0xff;
    charcolor[5] = 1;
    renderallchars();  // the image of block 17 is stale until the chooser renders
    runmode(blockmode, std::vector<frame>{press('k')} + click(7 * 32 + 4, 32 + 4));
    EXPECT_EQ(blocknum, 17);
    EXPECT_EQ(blockimage[17 * 1024], 1) << "the picked block is rendered";
    // During private-char editing the current block stays (as with z and x).
    resetall();
    editmode = 1;
    useblocks(30);
    blocknum = 4;
    runmode(blockmode, {press(KEY_RETURN)});
    ASSERT_EQ(privateedit, 1);
    runmode(blockmode, std::vector<frame>{press('k')} + click(7 * 32 + 4, 32 + 4));
    EXPECT_EQ(blocknum, 4);
}

TEST_F(Chooser, WheelStepsBlockCharAndActorType)
{
    struct { int mode, x, y; std::vector<frame> turns; int block, chr, type; } cases[] = {
        {2, 100, 50, {wheel(1), wheel(2)}, 13, 7, 1},
        {2, 100, 50, {wheel(-20)}, 0, 7, 1},        // stops at block 0
        {1, 250, 100, {wheel(3), wheel(-1)}, 12, 7, 1},
        {1, 250, 100, std::vector<frame>(6, wheel(50)), 255, 7, 1},  // stops at block 255
        {1, 40, 130, {wheel(2)}, 10, 9, 1},        // over the char sheet: the char
        {1, 40, 130, {wheel(-9)}, 10, 0, 1},
        {3, 100, 50, {wheel(1), wheel(1)}, 10, 7, 3},
        {3, 100, 50, {wheel(-2)}, 10, 7, 255},    // the type wraps as z does
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        resetall();
        editmode = c.mode;
        blocknum = 10;
        charnum = 7;
        placetype = 1;
        runmode(modefunction(c.mode), std::vector<frame>{mouse(c.x, c.y)} + c.turns + std::vector<frame>{idle()});
        EXPECT_EQ(blocknum, c.block);
        EXPECT_EQ(charnum, c.chr);
        EXPECT_EQ(placetype, c.type);
    }
}

} // namespace
