// Mode 1, the char and block editor, driven through real SDL input frame by
// frame: keys, char sheet, block view, colour panel, private-char editing.
#include "modetest.h"

#include <array>

namespace {

class BlockMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
    }
};

void setchar(int n, unsigned char fill, int colour)
{
    for (int i = 0; i < 8; i++) chardata[n * 8 + i] = static_cast<unsigned char>(fill + i);
    charcolor[n] = static_cast<unsigned char>(colour);
}

std::array<unsigned char, 16> cells(int b)
{
    std::array<unsigned char, 16> c;
    for (int i = 0; i < 16; i++) c[i] = blockdata[b * 16 + i];
    return c;
}

std::vector<unsigned char> image(int b) { return {blockimage + b * 1024, blockimage + b * 1024 + 1024}; }

TEST_F(BlockMode, EscapeQuitsAtOnceWithNothingUnsaved)
{
    EXPECT_EQ(runmode(blockmode, {press(KEY_ESCAPE)}), 1);
    EXPECT_EQ(editmode, 0);
}

TEST_F(BlockMode, UnboundKeysDoNothing)
{
    setchar(0, 0x10, 3);
    auto before = snapshot();
    std::vector<frame> s;
    const int keys[] = {KEY_F8, KEY_F11, 'a', 's', 'd', '9', '0', 'g', 'e', 'l', 'k', 'i', 'j', 'h', 'y', ';', '-', KEY_SPACE, KEY_INSERT, KEY_HOME};
    for (int k : keys) s.push_back(press(k));
    runmode(blockmode, s);
    EXPECT_EQ(editmode, 0) << "only the closing Escape ended the mode";
    EXPECT_EQ(snapshot(), before);
}

// Each char key runs its operation on the current char (line 0 of char 7).
struct keycase {
    int key;
    unsigned char line0;
    int colour, info;
};

TEST_F(BlockMode, CharKeys)
{
    const keycase cases[] = {
        {KEY_LEFT, 0x81, 1, 0}, {KEY_RIGHT, 0x81, 1, 0}, {KEY_UP, 0x81, 1, 0}, {KEY_DOWN, 0x81, 1, 0},
        {'r', 0x81, 1, 0},    {'c', 0x81, 1, 0},     {'m', 0x81, 1, 0},  {'v', 0x1B, 9, 0},
        {'b', 0x1B, 9, 0},    {'n', 0x1B, 9, 0},     {'1', 0x81, 1, 0},  {'8', 0x81, 1, 0},
    };
    const keycase want[] = {
        {KEY_LEFT, 0x03, 1, 0}, {KEY_RIGHT, 0xC0, 1, 0}, {KEY_UP, 0x02, 1, 0}, {KEY_DOWN, 0x08, 1, 0},
        {'r', 0x7E, 1, 0},    {'c', 0x00, 1, 0},     {'m', 0x81, 9, 0},  {'v', 0x27, 9, 0},
        {'b', 0x39, 9, 0},    {'n', 0x1E, 9, 0},     {'1', 0x81, 1, 0x80}, {'8', 0x81, 1, 0x01},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].key);
        resetall();
        charnum = 7;
        for (int l = 0; l < 8; l++) chardata[7 * 8 + l] = static_cast<unsigned char>(l + 1);
        chardata[7 * 8] = cases[i].line0;
        charcolor[7] = static_cast<unsigned char>(cases[i].colour);
        runmode(blockmode, {press(cases[i].key)});
        EXPECT_EQ(chardata[7 * 8], want[i].line0);
        EXPECT_EQ(charcolor[7], want[i].colour);
        EXPECT_EQ(charinfo[7], want[i].info);
    }
}

TEST_F(BlockMode, CharClipboardKeys)
{
    charnum = 7;
    setchar(7, 0x20, 12);
    runmode(blockmode, {press('p'), press('.'), press('t')});
    EXPECT_EQ(charnum, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(chardata[8 * 8 + i], chardata[7 * 8 + i]);
    EXPECT_EQ(charcolor[8], 12);
}

TEST_F(BlockMode, CharAndBlockStepping)
{
    runmode(blockmode, {press(','), press('z')});
    EXPECT_EQ(charnum, 0);
    EXPECT_EQ(blocknum, 0);
    runmode(blockmode, {press('.'), press('.'), press('x'), press('x'), press('x'), press('z')});
    EXPECT_EQ(charnum, 2);
    EXPECT_EQ(blocknum, 2);
    charnum = 255;
    blocknum = 255;
    runmode(blockmode, {press('.'), press('x')});
    EXPECT_EQ(charnum, 255);
    EXPECT_EQ(blocknum, 255);
}

TEST_F(BlockMode, BlockClipboard)
{
    for (int i = 0; i < 16; i++) blockdata[2 * 16 + i] = static_cast<unsigned char>(i + 1);
    blocknum = 2;
    runmode(blockmode, {press('q'), press('x'), press('w')});
    EXPECT_EQ(blocknum, 3);
    EXPECT_EQ(cells(3), cells(2));
    EXPECT_EQ(image(3), image(2)) << "the pasted block is rendered";
}

TEST_F(BlockMode, CharSheetCorners)
{
    struct { int x, y, buttons, want; } cases[] = {
        {287, 191, 1, 255}, {32, 128, 1, 0}, {40, 136, 2, 33}, {100, 150, 4, 8 + 64 + 0},
        {31, 130, 1, 77}, {288, 130, 1, 77}, {100, 192, 1, 77}, {100, 150, 0, 77},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        resetall();
        charnum = 77;
        runmode(blockmode, {mouse(c.x, c.y, c.buttons)});
        EXPECT_EQ(charnum, c.want);
    }
}

TEST_F(BlockMode, DraggingAcrossTheBlockViewDropsTheCharIntoEveryCell)
{
    charnum = 9;
    blocknum = 4;
    runmode(blockmode, {mouse(170, 0, MOUSE_LEFT), mouse(178, 8), mouse(186, 16), mouse(201, 31), mouse(201, 31, 0), mouse(180, 0)});
    EXPECT_EQ(cells(4), (std::array<unsigned char, 16>{9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9}));
    EXPECT_EQ(blocksinuse, 5);
}

TEST_F(BlockMode, ColourPanelLabelsChooseThePaintRegister)
{
    auto before = snapshot();
    runmode(blockmode, {mouse(180, 81, MOUSE_LEFT)});  // row 2 label column
    EXPECT_EQ(paintcolor, 2);
    paintcolor = 3;
    EXPECT_EQ(snapshot(), before) << "nothing stepped";
    runmode(blockmode, {mouse(170, 50 + 15 + 9, MOUSE_LEFT)});  // in the gap below row 1
    EXPECT_EQ(paintcolor, 3);
}

TEST_F(BlockMode, HoldingOnTheCharSwatchStepsSevenToEightThenNineTenFramesLater)
{
    charnum = 7;
    charcolor[7] = 7;
    std::vector<int> seen;
    std::vector<frame> s = {mouse(225, 97, MOUSE_LEFT)};
    for (int i = 0; i < 12; i++) s.push_back(idle());
    runmode(blockmode, s, [&](int) { seen.push_back(charcolor[7]); });
    ASSERT_GE(seen.size(), 13u);
    EXPECT_EQ(seen[0], 7);
    EXPECT_EQ(seen[1], 8) << "multicolour, own colour 0, at the press";
    EXPECT_EQ(seen[10], 8);
    EXPECT_EQ(seen[11], 9) << "ten frames later";
}

// The editor sleeps through frames in which nothing changes, yet the frame
// on the current char blinks on exactly the frames it did when every frame
// ran: on while the frame count modulo 32 is 15 or less.
TEST_F(BlockMode, IdleFramesKeepTheBlinkOnItsFrames)
{
    charnum = 0;
    std::vector<frame> s = {mouse(250, 100)};
    for (int i = 0; i < 100; i++) s.push_back(idle());
    int checked = 0, run = 0;
    runmode(blockmode, s, [&](int f) {
        if (f < 1 || f > 100) return;
        bool lit = gfx_vbuffer[128 * 320 + 32] == 1;
        EXPECT_EQ(lit, (f & 31) <= 15) << "frame " << f;
        checked++;
        run += blinkcounter == (f & 31);   // the frame before this one ran
    });
    EXPECT_EQ(checked, 100);
    EXPECT_LT(run, 20) << "frames without change are slept through";
}

// A step of the colour panel starts its ten-frame repeat: a button dragged
// onto a swatch steps it again only when ten frames have passed, counted
// one by one even while nothing else happens.
TEST_F(BlockMode, SwatchRepeatCountsEveryFrameAfterAStep)
{
    charnum = 7;
    charcolor[7] = 7;
    std::vector<frame> s = {mouse(234, 97, 1), mouse(234, 97, 0), idle(), idle(), idle(), mouse(300, 20, 1),
                            mouse(234, 97)};
    for (int i = 0; i < 6; i++) s.push_back(idle());
    std::vector<int> seen;
    runmode(blockmode, s, [&](int) { seen.push_back(charcolor[7]); });
    ASSERT_GE(seen.size(), 12u);
    EXPECT_EQ(seen[1], 8) << "the press steps at once";
    EXPECT_EQ(seen[10], 8);
    EXPECT_EQ(seen[11], 9) << "the drag onto the swatch steps ten frames after the first step";
}

TEST_F(BlockMode, SwatchStepsWrapBothWays)
{
    struct { int row, button, before, after; } cases[] = {
        {0, 1, 15, 0}, {0, 2, 0, 15}, {1, 1, 11, 12}, {2, 2, 12, 11}, {3, 2, 0, 15}, {3, 3, 5, 5},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " button " << c.button);
        resetall();
        charnum = 3;
        unsigned char *colour[4] = {&zonebg[0], &zonemc1[0], &zonemc2[0], &charcolor[3]};
        *colour[c.row] = static_cast<unsigned char>(c.before);
        runmode(blockmode, {mouse(234, 50 + 15 * c.row + 8, c.button)});
        EXPECT_EQ(*colour[c.row], c.after);
    }
}

TEST_F(BlockMode, SteppingTheBackgroundRecoloursTheCurrentBlock)
{
    blocknum = 1;
    blockdata[16] = 5;  // char 5 is empty: background only
    renderall();
    runmode(blockmode, {mouse(225, 52, MOUSE_LEFT)});
    EXPECT_EQ(zonebg[0], 1);
    EXPECT_EQ(blockimage[1024], 1);
}

// ---------------------------------------------------------------------------
// Private-char editing
void makeblock5()
{
    for (int c = 1; c <= 4; c++) setchar(c, static_cast<unsigned char>(c * 16), c);
    charinfo[2] = 0x24;
    for (int k = 0; k < 16; k++) blockdata[5 * 16 + k] = static_cast<unsigned char>(1 + k % 4);
    blockdata[6 * 16] = 3;  // another block sharing char 3
    renderall();
}

TEST_F(BlockMode, PrivateEditingRoundTrip)
{
    makeblock5();
    blocknum = 5;
    charnum = 33;
    auto look = image(5);
    auto other = image(6);
    std::vector<frame> s = {press(KEY_RETURN), idle(), mouse(100, 50, MOUSE_LEFT), mouse(100, 50, 0), press(KEY_RETURN), idle()};
    runmode(blockmode, s, [&](int f) {
        if (f != 1) return;
        EXPECT_EQ(privateedit, 1);
        EXPECT_EQ(charnum, 240);
        for (int k = 0; k < 16; k++) {
            EXPECT_EQ(blockdata[5 * 16 + k], 240 + k);
            int from = 1 + k % 4;
            for (int i = 0; i < 8; i++) EXPECT_EQ(chardata[(240 + k) * 8 + i], chardata[from * 8 + i]);
            EXPECT_EQ(charcolor[240 + k], charcolor[from]);
            EXPECT_EQ(charinfo[240 + k], charinfo[from]);
        }
        EXPECT_EQ(image(5), look) << "the block looks as before";
    });
    EXPECT_EQ(editmode, 0) << "mode 1 stayed until Escape";
    EXPECT_EQ(privateedit, 0);
    EXPECT_EQ(charnum, 33) << "current char restored";
    // Char 246 (cell 6: row 1, column 2) got pixel (4, 2) painted; every
    // other private char merged back into the char it was copied from.
    for (int k = 0; k < 16; k++) {
        if (k == 6) continue;
        EXPECT_EQ(blockdata[5 * 16 + k], 1 + k % 4) << k;
    }
    int painted = blockdata[5 * 16 + 6];
    EXPECT_EQ(painted, 5) << "the one changed char packed down to the first free number";
    EXPECT_EQ(chardata[painted * 8 + 2], (3 * 16 + 2) | 0x08);
    auto after = image(5);
    for (int i = 0; i < 1024; i++)
        if (i != 10 * 32 + 20) {
            EXPECT_EQ(after[i], look[i]) << i;
        }
    EXPECT_NE(after[10 * 32 + 20], look[10 * 32 + 20]);
    EXPECT_EQ(image(6), other) << "the block sharing the chars is untouched";
    for (int c = 240; c < 256; c++) EXPECT_EQ(charinuse[c], 0);
}

TEST_F(BlockMode, PrivateEditingShowsTheWholeBlockAndBlocksSheetAndView)
{
    makeblock5();
    blocknum = 5;
    charnum = 2;
    // During private editing: the sheet is not clickable, the block view
    // takes no chars, z and x do nothing.
    runmode(blockmode, {press(KEY_RETURN), mouse(200, 180, MOUSE_LEFT), mouse(175, 5, MOUSE_LEFT), mouse(0, 199, 0), press('z'), press('x')});
    EXPECT_EQ(privateedit, 1);
    EXPECT_EQ(charnum, 240);
    EXPECT_EQ(blocknum, 5);
    EXPECT_EQ(blockdata[5 * 16], 240);
}

TEST_F(BlockMode, RefusedWhenCharsTwoFortyUpStayInUse)
{
    // 240 distinct chars 1-240 used by blocks 1-15: after the optimiser, 241
    // chars are in use (char 0 in block 0), so 240 stays taken.
    for (int c = 1; c <= 240; c++) {
        for (int i = 0; i < 8; i++) chardata[c * 8 + i] = static_cast<unsigned char>(i == 0 ? c : 0x5A);
        charcolor[c] = 1;
        blockdata[16 + (c - 1)] = static_cast<unsigned char>(c);
    }
    blocknum = 3;
    renderall();
    auto before = snapshot();
    runmode(blockmode, {press(KEY_RETURN)});
    EXPECT_EQ(privateedit, 0);
    EXPECT_EQ(snapshot(), before) << "nothing to optimise, nothing changed";
}

TEST_F(BlockMode, EnteringWithAnotherCurrentBlockDropsPrivateEditing)
{
    makeblock5();
    blocknum = 5;
    charnum = 33;
    runmode(blockmode, {press(KEY_RETURN)});
    ASSERT_EQ(privateedit, 1);
    blocknum = 5;  // same block: resumed
    runmode(blockmode, {});
    EXPECT_EQ(privateedit, 1);
    EXPECT_EQ(charnum, 240);
    blocknum = 6;  // another block: dropped without merging
    runmode(blockmode, {});
    EXPECT_EQ(privateedit, 0);
    EXPECT_EQ(charnum, 33);
    EXPECT_EQ(blockdata[5 * 16], 240) << "block 5 keeps its private chars";
}

TEST_F(BlockMode, FileKeysRunTheCharAndBlockCommands)
{
    tempfolder dir;
    setchar(3, 0x30, 1);
    blockdata[16] = 3;
    renderall();
    runmode(blockmode, std::vector<frame>{press(KEY_F4)} + typed(dir.file("b.blk")));
    EXPECT_EQ(readbytes(dir.file("b.blk")).size(), 3u + 32u);
    runmode(blockmode, std::vector<frame>{press(KEY_F2)} + typed(dir.file("c.chr")) + typed("3") + typed("2"));
    auto chars = readbytes(dir.file("c.chr"));
    ASSERT_EQ(chars.size(), 16u);
    EXPECT_EQ(chars[0], 0x30);
    blockdata[16] = 0;
    runmode(blockmode, std::vector<frame>{press(KEY_F3)} + typed(dir.file("b.blk")));
    EXPECT_EQ(blockdata[16], 3);
    runmode(blockmode, std::vector<frame>{press(KEY_F1)} + typed(dir.file("c.chr")) + typed("100"));
    EXPECT_EQ(chardata[100 * 8], 0x30);
    runmode(blockmode, std::vector<frame>{press(KEY_F10)} + typed(dir.file("all")));
    EXPECT_EQ(readbytes(dir.file("all.chr")).size(), 2040u);
    chardata[100 * 8] = 0;
    runmode(blockmode, {press(KEY_F9), press(KEY_RETURN)});
    EXPECT_EQ(chardata[100 * 8], 0x30);
    // Escape in a prompt cancels the command and leaves the mode running.
    runmode(blockmode, {press(KEY_F4), press('x'), press(KEY_ESCAPE), press(',')});
    EXPECT_EQ(editmode, 0);
}

TEST_F(BlockMode, OptimiseAndRemoveUnusedKeys)
{
    setchar(3, 0x40, 1);
    setchar(9, 0x40, 1);
    setchar(20, 0x70, 1);  // used by no block
    blockdata[16] = 3;
    blockdata[17] = 9;
    renderall();
    auto nonzero = [] {
        int n = 0;
        for (int c = 0; c < 256; c++) n += chardata[c * 8] != 0;
        return n;
    };
    runmode(blockmode, {press('o')});
    EXPECT_EQ(blockdata[16], blockdata[17]) << "the duplicates merged";
    EXPECT_EQ(nonzero(), 2) << "o keeps the unused char";
    runmode(blockmode, {press('u')});
    EXPECT_EQ(nonzero(), 1) << "u blanks it";
    EXPECT_EQ(blockdata[16], blockdata[17]);
}

} // namespace
