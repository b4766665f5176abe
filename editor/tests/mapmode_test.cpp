// Mode 2, the map, driven through real SDL input: scrolling and its clamp,
// painting, block keys, growing and shrinking, picking, the hand-over of a
// block to private-char editing, and the file keys. Also the mode switches
// of every mode.
#include "modetest.h"

namespace {

class MapMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

int cell(int c, int r) { return mapdata[r * 255 + c]; }

TEST_F(MapMode, ScrollingIsClamped)
{
    struct { int sx, sy, w, h; std::vector<int> keys; int wantx, wanty; } cases[] = {
        {0, 0, 100, 20, {KEY_LEFT, KEY_UP}, 0, 0},
        {0, 0, 100, 20, {KEY_RIGHT, KEY_RIGHT, KEY_DOWN}, 2, 1},
        {90, 15, 100, 20, {KEY_RIGHT, KEY_DOWN}, 90, 15},
        {0, 0, 10, 6, {KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 0, 1},
        // A loaded map smaller than the view keeps the view at 0.
        {0, 0, 4, 3, {KEY_RIGHT, KEY_DOWN}, 0, 0},
        {50, 50, 4, 3, {}, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        resetall();
        editmode = 2;
        scrollx = c.sx;
        scrolly = c.sy;
        mapsizex = c.w;
        mapsizey = c.h;
        std::vector<frame> s;
        for (int k : c.keys) s.push_back(press(k));
        s.push_back(idle());
        runmode(mapmode, s);
        EXPECT_EQ(scrollx, c.wantx);
        EXPECT_EQ(scrolly, c.wanty);
    }
}

TEST_F(MapMode, AnyButtonPaintsTheCellUnderTheMouse)
{
    blocknum = 7;
    scrollx = 3;
    scrolly = 2;
    runmode(mapmode, {mouse(0, 0, MOUSE_LEFT), mouse(319, 159, MOUSE_RIGHT), mouse(40, 100, MOUSE_MIDDLE), mouse(100, 100, 0), mouse(100, 170, MOUSE_LEFT)});
    EXPECT_EQ(cell(3, 2), 7);
    EXPECT_EQ(cell(3 + 9, 2 + 4), 7);
    EXPECT_EQ(cell(3 + 1, 2 + 3), 7);
    EXPECT_EQ(cell(3 + 3, 2 + 3), 0) << "no button, no paint";
    EXPECT_EQ(cell(3 + 3, 2 + 5), 0) << "below the view paints nothing";
}

TEST_F(MapMode, DragPaintsEveryCellPassed)
{
    blocknum = 2;
    std::vector<frame> s = {mouse(5, 5, MOUSE_LEFT)};
    for (int x = 37; x < 320; x += 32) s.push_back(mouse(x, 5));
    s.push_back(mouse(0, 0, 0));
    runmode(mapmode, s);
    for (int c = 0; c < 10; c++) EXPECT_EQ(cell(c, 0), 2) << c;
    EXPECT_EQ(cell(10, 0), 0);
}

TEST_F(MapMode, BlockKeysAndPicking)
{
    runmode(mapmode, {press('z')});
    EXPECT_EQ(blocknum, 0);
    blocknum = 255;
    runmode(mapmode, {press('x')});
    EXPECT_EQ(blocknum, 255);
    mapdata[1 * 255 + 2] = 99;
    blocknum = 5;
    runmode(mapmode, {press('x'), press('x'), press('z')});
    EXPECT_EQ(blocknum, 6);
    runmode(mapmode, {mouse(70, 40), withkey(mouse(70, 170), 'g')});
    EXPECT_EQ(blocknum, 6) << "G below the view changes nothing";
    runmode(mapmode, {mouse(70, 40), withkey(idle(), 'g')});
    EXPECT_EQ(blocknum, 99);
}

TEST_F(MapMode, GrowingAndShrinking)
{
    mapsizex = 12;
    mapsizey = 7;
    for (int r = 0; r < 255; r++)
        for (int c = 0; c < 255; c++) mapdata[r * 255 + c] = 1;
    blocknum = 4;
    runmode(mapmode, {press('i'), press('i'), press('j'), press('j'), press('j')});
    EXPECT_EQ(mapsizey, 6) << "never lower than 6";
    EXPECT_EQ(mapsizex, 10) << "never narrower than 10";
    EXPECT_EQ(cell(11, 6), 1) << "cells beyond the edge stay in the buffer";
    runmode(mapmode, {press('m'), press('k')});
    EXPECT_EQ(mapsizey, 7);
    EXPECT_EQ(mapsizex, 11);
    for (int c = 0; c < 10; c++) EXPECT_EQ(cell(c, 6), 4) << "new row filled";
    for (int r = 0; r < 7; r++) EXPECT_EQ(cell(10, r), 4) << "new column filled";
    EXPECT_EQ(cell(11, 6), 1) << "outside the new size: untouched";
    EXPECT_EQ(cell(10, 7), 1);

    mapsizex = 255;
    mapsizey = 255;
    auto before = snapshot();
    runmode(mapmode, {press('m'), press('k')});
    EXPECT_EQ(snapshot(), before) << "at 255 M and K do nothing";
}

void makeblock(int b, int firstchar)
{
    for (int k = 0; k < 16; k++) {
        int c = firstchar + k % 3;
        blockdata[b * 16 + k] = static_cast<unsigned char>(c);
        chardata[c * 8] = static_cast<unsigned char>(c);
        charcolor[c] = 1;
    }
    renderall();
}

TEST_F(MapMode, ReturnHandsTheBlockUnderTheMouseToPrivateEditingAndBack)
{
    makeblock(8, 1);
    mapdata[2 * 255 + 3] = 8;
    charnum = 12;
    runmode(mapmode, {mouse(100, 70), press(KEY_RETURN)});
    EXPECT_EQ(editmode, 1);
    EXPECT_EQ(blocknum, 8);
    EXPECT_EQ(privateedit, 1);
    EXPECT_EQ(privatefrommap, 1);
    EXPECT_EQ(charnum, 240);
    EXPECT_EQ(blockdata[8 * 16], 240);
    // The second Return in mode 1 merges the chars back and returns here.
    EXPECT_EQ(runmode(blockmode, {press(KEY_RETURN), idle()}), 1);
    EXPECT_EQ(editmode, 2);
    EXPECT_EQ(privateedit, 0);
    EXPECT_EQ(charnum, 12);
    for (int k = 0; k < 16; k++) EXPECT_EQ(blockdata[8 * 16 + k], 1 + k % 3);
}

TEST_F(MapMode, ReturnOutsideTheViewHandsOverTheCurrentBlock)
{
    makeblock(8, 1);
    mapdata[0] = 8;
    blocknum = 3;
    runmode(mapmode, {mouse(10, 180), press(KEY_RETURN)});
    EXPECT_EQ(editmode, 1);
    EXPECT_EQ(blocknum, 3);
    EXPECT_EQ(privateblock, 3);
    EXPECT_EQ(blockdata[3 * 16 + 15], 255);
}

TEST_F(MapMode, ReturnRefusedStaysInTheMapWithTheOptimisationApplied)
{
    for (int c = 1; c <= 240; c++) {
        chardata[c * 8] = static_cast<unsigned char>(c);
        chardata[c * 8 + 1] = 0x77;
        charcolor[c] = 1;
        blockdata[16 + (c - 1)] = static_cast<unsigned char>(c);
    }
    // A duplicate of char 5 that the optimiser merges.
    chardata[250 * 8] = 5;
    chardata[250 * 8 + 1] = 0x77;
    charcolor[250] = 1;
    blockdata[16 * 16] = 250;
    renderall();
    runmode(mapmode, {press(KEY_RETURN), idle()});
    EXPECT_EQ(editmode, 0) << "still in mode 2 until Escape";
    EXPECT_EQ(privateedit, 0);
    EXPECT_EQ(blockdata[16 * 16], 5) << "optimised";
    EXPECT_EQ(blockdata[16 * 16 + 1], 0);
}

TEST_F(MapMode, FileKeysSaveAndLoadTheLevel)
{
    tempfolder dir;
    std::string base = dir.file("lev");
    mapdata[0] = 3;
    runmode(mapmode, std::vector<frame>{press(KEY_F10)} + typed(base));
    EXPECT_EQ(readbytes(base + ".map").size(), 2005u);
    EXPECT_EQ(readbytes(base + ".map")[5], 3);
    EXPECT_EQ(std::string(levelname), base);
    runmode(mapmode, std::vector<frame>{press(KEY_F2)} + typed(dir.file("only.map")));
    EXPECT_EQ(readbytes(dir.file("only.map")), readbytes(base + ".map"));
    mapdata[0] = 9;
    mapsizex = 30;
    runmode(mapmode, std::vector<frame>{press(KEY_F1)} + typed(dir.file("only.map")));
    EXPECT_EQ(mapdata[0], 3);
    EXPECT_EQ(mapsizex, 100);
    mapdata[0] = 9;
    runmode(mapmode, {press(KEY_F9), press(KEY_RETURN)});  // offered name: levelname
    EXPECT_EQ(mapdata[0], 3);
}

// ---------------------------------------------------------------------------
// Mode switches of every mode: Tab steps 1-2-3-4-1, the F keys jump.
TEST(ModeSwitch, TabAndFunctionKeysFromEveryMode)
{
    starteditor();
    const int want[5][4] = {
        // Tab, F5, F6, F7
        {0, 0, 0, 0},
        {2, 2, 3, 4},
        {3, 1, 3, 4},
        {4, 1, 2, 4},
        {1, 1, 3, 2},
    };
    const int keys[4] = {KEY_TAB, KEY_F5, KEY_F6, KEY_F7};
    for (int m = 1; m <= 4; m++)
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(testing::Message() << "mode " << m << " key " << keys[k]);
            resetall();
            editmode = m;
            EXPECT_EQ(runmode(modefunction(m), {press(keys[k])}), 1) << "switches in the first frame";
            EXPECT_EQ(editmode, want[m][k]);
        }
}

TEST(ModeSwitch, EscapeQuitsEveryMode)
{
    starteditor();
    for (int m = 1; m <= 4; m++) {
        resetall();
        editmode = m;
        EXPECT_EQ(runmode(modefunction(m), {idle(), press(KEY_ESCAPE), idle()}), 2);
        EXPECT_EQ(editmode, 0);
    }
}

// The prompt sleeps while nothing is typed, but a typed character shows in
// the next frame, without waiting for more input: here the key goes down and
// up again within one frame, as fast typing does.
TEST_F(MapMode, APromptShowsEachTypedCharacterAtOnce)
{
    std::vector<int> inked;   // pixels of the input line at the start of each frame
    runmode(mapmode, {press(KEY_F2), idle(), idle(), idle(), idle(), idle(), idle()}, [&](int f) {
        int n = 0;
        for (int y = 100; y < 109; y++)
            for (int x = 0; x < 320; x++) n += gfx_vbuffer[y * 320 + x] != BGCOLOR;
        inked.push_back(n);
        if (f == 2) {
            modetest::key('a', true, 'a');
            modetest::key('a', false, 0);
        }
    });
    // Frame 2 shows the prompt; the A sent then is taken in by the wait
    // for frame 3 and shows from frame 4, as a key does in a mode.
    ASSERT_GE(inked.size(), 7u);
    EXPECT_EQ(inked[3], 0) << "the prompt before the A was taken in";
    EXPECT_GT(inked[4], 0) << "the frame after the A was typed shows it";
    EXPECT_EQ(inked[6], inked[4]);
}

} // namespace

// A loaded map smaller than the view: painting, picking, placing and zone
// corners stop at the map's edge, and the cells beyond it look unlike any
// block.
TEST(SmallMap, NothingHappensBeyondTheEdgeAndTheEdgeShows)
{
    starteditor();
    resetall();
    mapsizex = 4;
    mapsizey = 3;
    mapdata[5] = 6;                          // beyond the edge, kept in the buffer
    mapdata[3 * 255 + 1] = 6;
    std::vector<unsigned char> before = snapshot();
    const int outside[][2] = {{5 * 32 + 3, 3}, {1 * 32 + 3, 3 * 32 + 3}, {9 * 32 + 30, 4 * 32 + 30}};
    for (int mode = 2; mode <= 4; mode++) {
        SCOPED_TRACE(mode);
        editmode = mode;
        blocknum = 9;
        std::vector<frame> s;
        for (auto &p : outside) {
            s.push_back(mouse(p[0], p[1], 1));
            s.push_back(mouse(p[0], p[1], 0));
            s.push_back(withkey(mouse(p[0], p[1]), 'g'));
            s.push_back(press('e'));
            if (mode == 4) s.push_back(press('k'));  // in mode 2 it widens the map
            s.push_back(press('l'));
            s.push_back(mouse(p[0], p[1], 2));
            s.push_back(mouse(p[0], p[1], 0));
        }
        runmode(modefunction(mode), s);
        blocknum = 0;
        editmode = 2;
        EXPECT_EQ(snapshot(), before);
    }
    // Inside the edge painting works as ever.
    editmode = 2;
    blocknum = 9;
    runmode(mapmode, {mouse(3 * 32 + 3, 2 * 32 + 3, 1), mouse(3 * 32 + 3, 2 * 32 + 3, 0)});
    EXPECT_EQ(mapdata[2 * 255 + 3], 9);

    // The view: cells of the map are block images, cells beyond are hatched.
    undoreset();  // nothing unsaved: the closing Escape leaves this frame on screen
    runmode(mapmode, {idle()});
    EXPECT_EQ(gfx_vbuffer[0], blockimage[0]);
    for (auto &p : outside) {
        int x0 = p[0] / 32 * 32, y0 = p[1] / 32 * 32;
        EXPECT_EQ(gfx_vbuffer[y0 * 320 + x0], OUTSIDECOLOR);
        EXPECT_EQ(gfx_vbuffer[y0 * 320 + x0 + 1], BGCOLOR);
        EXPECT_EQ(gfx_vbuffer[(y0 + 1) * 320 + x0 + 7], OUTSIDECOLOR);
    }
}
