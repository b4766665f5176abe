// Map selections, the clipboard and its stamp, fill and flood fill in mode 2,
// driven through real SDL input: drags in each direction and across a
// scroll, copy, cut and paste at the map's edges, Delete and f, flood fill
// on a 255 x 255 and a 1 x 1 map, and the map shrinking under a selection.
#include "modetest.h"

namespace {

class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

int cell(int c, int r) { return mapdata[r * 255 + c]; }

// Every cell of the map numbered (c + 3r) mod 256 (for copies).
void numbered()
{
    for (int r = 0; r < 255; r++)
        for (int c = 0; c < 255; c++) mapdata[r * 255 + c] = static_cast<unsigned char>((c + 3 * r) & 255);
}

// Shift+drag with the left button from one screen point to another.
std::vector<frame> drag(int x1, int y1, int x2, int y2)
{
    return {held(MOD_SHIFT, mouse(x1, y1, 0)), mouse(x1, y1, 1), mouse((x1 + x2) / 2, (y1 + y2) / 2),
            mouse(x2, y2), held(0, mouse(x2, y2, 0))};
}

// Cells of block b within the first 255 x 255 cells, and their bounds.
struct area {
    int count = 0, x1 = 255, y1 = 255, x2 = -1, y2 = -1;
};
area cellsof(int b)
{
    area a;
    for (int r = 0; r < 255; r++)
        for (int c = 0; c < 255; c++)
            if (cell(c, r) == b) {
                a.count++;
                a.x1 = std::min(a.x1, c);
                a.y1 = std::min(a.y1, r);
                a.x2 = std::max(a.x2, c);
                a.y2 = std::max(a.y2, r);
            }
    return a;
}

TEST_F(Selection, DragInEveryDirectionThenFill)
{
    struct { int x1, y1, x2, y2, c1, r1, c2, r2; } cases[] = {
        {40, 40, 150, 100, 1, 1, 4, 3},    // down and right
        {150, 100, 40, 40, 1, 1, 4, 3},    // up and left
        {150, 40, 40, 100, 1, 1, 4, 3},    // down and left
        {40, 100, 150, 40, 1, 1, 4, 3},    // up and right
        {70, 70, 70, 70, 2, 2, 2, 2},      // one cell
        {100, 100, 100, 199, 3, 3, 3, 4},  // below the view: its last row
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        resetall();
        editmode = 2;
        blocknum = 9;
        runmode(mapmode, drag(c.x1, c.y1, c.x2, c.y2) + std::vector<frame>{press('f')});
        area a = cellsof(9);
        EXPECT_EQ(a.count, (c.c2 - c.c1 + 1) * (c.r2 - c.r1 + 1)) << "the drag painted nothing";
        EXPECT_EQ(a.x1, c.c1);
        EXPECT_EQ(a.y1, c.r1);
        EXPECT_EQ(a.x2, c.c2);
        EXPECT_EQ(a.y2, c.r2);
    }
}

// Ctrl+F fills the selection's outer ring only; a selection one or two
// cells across has no inside and is filled whole. The cells outside stay.
TEST_F(Selection, CtrlFFillsTheBorderOnly)
{
    struct { int x1, y1, x2, y2, c1, r1, c2, r2; } cases[] = {
        {40, 40, 150, 130, 1, 1, 4, 4},   // 4 x 4: 12 border cells, 4 inside
        {150, 130, 40, 40, 1, 1, 4, 4},   // dragged the other way
        {40, 40, 80, 130, 1, 1, 2, 4},    // two columns: all of it
        {40, 70, 150, 70, 1, 2, 4, 2},    // one row
        {70, 70, 70, 70, 2, 2, 2, 2},     // one cell
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        resetall();
        editmode = 2;
        numbered();
        std::vector<unsigned char> want(mapdata, mapdata + 255 * 255);
        for (int r = c.r1; r <= c.r2; r++)
            for (int x = c.c1; x <= c.c2; x++)
                if (r == c.r1 || r == c.r2 || x == c.c1 || x == c.c2) want[r * 255 + x] = 9;
        blocknum = 9;
        runmode(mapmode, drag(c.x1, c.y1, c.x2, c.y2) + std::vector<frame>{ctrl('f'), held(0)});
        EXPECT_EQ(std::vector<unsigned char>(mapdata, mapdata + 255 * 255), want);
    }
    // Without a selection nothing changes.
    resetall();
    editmode = 2;
    numbered();
    std::vector<unsigned char> before(mapdata, mapdata + 255 * 255);
    runmode(mapmode, {ctrl('f'), held(0)});
    EXPECT_EQ(std::vector<unsigned char>(mapdata, mapdata + 255 * 255), before);
}

TEST_F(Selection, DragAcrossAScroll)
{
    // Held at the view's bottom right edge for 30 frames: the view scrolls a
    // block every 6 frames and the selection grows with it.
    std::vector<frame> s = {held(MOD_SHIFT, mouse(40, 40, 0)), mouse(40, 40, 1), held(0, mouse(315, 155))};
    for (int i = 0; i < 29; i++) s.push_back(idle());
    s.push_back(mouse(315, 155, 0));
    s.push_back(press('f'));
    blocknum = 5;
    runmode(mapmode, s);
    EXPECT_EQ(scrollx, 5);
    EXPECT_EQ(scrolly, 5);
    area a = cellsof(5);
    EXPECT_EQ(a.x1, 1);
    EXPECT_EQ(a.y1, 1);
    EXPECT_EQ(a.x2, 14);
    EXPECT_EQ(a.y2, 9);
    // The arrow keys scroll during a drag too; the anchor stays on its cell.
    resetall();
    editmode = 2;
    scrollx = 10;
    blocknum = 6;
    runmode(mapmode, {held(MOD_SHIFT, mouse(100, 100, 0)), mouse(100, 100, 1), press(KEY_LEFT), press(KEY_LEFT),
                      press(KEY_LEFT), held(0, mouse(100, 100, 0)), press('f')});
    a = cellsof(6);
    EXPECT_EQ(a.x1, 10);
    EXPECT_EQ(a.x2, 13);
    EXPECT_EQ(a.count, 4);
}

TEST_F(Selection, PlainClickDropsTheSelectionAndPaints)
{
    blocknum = 3;
    runmode(mapmode, drag(40, 40, 150, 100) + std::vector<frame>{mouse(300, 150, 1), mouse(300, 150, 0), press('f')});
    EXPECT_EQ(cellsof(3).count, 1) << "only the click painted";
}

TEST_F(Selection, DeleteAndFWithAndWithoutASelection)
{
    numbered();
    auto before = snapshot();
    runmode(mapmode, {press(KEY_DELETE), press('f')});
    EXPECT_EQ(snapshot(), before) << "no selection, no change";
    blocknum = 200;
    runmode(mapmode, drag(0, 0, 63, 31) + std::vector<frame>{press('f')});
    EXPECT_EQ(cell(0, 0), 200);
    EXPECT_EQ(cell(1, 0), 200);
    EXPECT_EQ(cell(2, 0), 2);
    EXPECT_EQ(cell(0, 1), 3);
    runmode(mapmode, drag(0, 0, 31, 63) + std::vector<frame>{press(KEY_DELETE)});
    EXPECT_EQ(cell(0, 0), 0);
    EXPECT_EQ(cell(0, 1), 0);
    EXPECT_EQ(cell(1, 0), 200);
    EXPECT_EQ(blocknum, 200);
}

TEST_F(Selection, CopyAndPasteWithTheEdgesCutOff)
{
    numbered();
    mapsizex = 12;
    mapsizey = 8;
    auto orig = std::vector<unsigned char>(mapdata, mapdata + MAPBYTES);
    // Copy cells (1..3, 1..2), paste with the corner on (10, 7): only
    // (10..11, 7) fit; a second click at (0, 0) places the whole stamp.
    runmode(mapmode, drag(40, 40, 100, 70) + std::vector<frame>{ctrl('c'), held(0), ctrl('v'), held(0)} +
                         std::vector<frame>{mouse(0, 0, 0)});
    scrollx = 2;
    scrolly = 3;
    runmode(mapmode, std::vector<frame>{ctrl('v'), held(0), mouse(8 * 32 + 5, 4 * 32 + 5, 0),
                                        mouse(8 * 32 + 5, 4 * 32 + 5, 1), mouse(0, 0, 0)});
    EXPECT_EQ(cell(10, 7), orig[1 * 255 + 1]);
    EXPECT_EQ(cell(11, 7), orig[1 * 255 + 2]);
    for (int r = 0; r < 255; r++)
        for (int c = 0; c < 255; c++)
            if (!(r == 7 && c >= 10 && c <= 11)) {
                ASSERT_EQ(cell(c, r), orig[r * 255 + c]) << c << "," << r;
            }
    // The stamp stays after placing: two clicks, two copies.
    scrollx = scrolly = 0;
    runmode(mapmode, {ctrl('v'), held(0), mouse(5, 5, 1), mouse(5, 5, 0), mouse(101, 5, 1), mouse(101, 5, 0)});
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(cell(c, r), orig[(1 + r) * 255 + 1 + c]);
            EXPECT_EQ(cell(3 + c, r), orig[(1 + r) * 255 + 1 + c]);
        }
}

TEST_F(Selection, CutLeavesBlockZeroAndTheKeysKeepTheirOwnMeaningAway)
{
    numbered();
    blocknum = 7;
    runmode(mapmode, drag(40, 40, 100, 70) + std::vector<frame>{ctrl('x'), held(0)});
    EXPECT_EQ(blocknum, 7) << "Ctrl+X is not x";
    for (int r = 1; r <= 2; r++)
        for (int c = 1; c <= 3; c++) EXPECT_EQ(cell(c, r), 0);
    EXPECT_EQ(cell(4, 1), 7);
    // The clipboard lasts: Ctrl+V in a later visit of the mode still pastes.
    editmode = 2;
    runmode(mapmode, {ctrl('v'), held(0), mouse(200, 100, 0), mouse(200, 100, 1), mouse(200, 100, 0)});
    EXPECT_EQ(cell(6, 3), 1 + 3);
    EXPECT_EQ(cell(8, 4), 3 + 6);
}

TEST_F(Selection, EscapeAndRightClickDropTheStamp)
{
    numbered();
    for (auto dropkey : {std::vector<frame>{press(KEY_ESCAPE)}, std::vector<frame>{mouse(250, 100, 2), mouse(250, 100, 0)}}) {
        editmode = 2;
        int frames = runmode(mapmode, drag(0, 0, 40, 40) + std::vector<frame>{ctrl('c'), held(0), ctrl('v'), held(0)} +
                                          dropkey + std::vector<frame>{idle(), idle(), press('x'), idle()});
        EXPECT_EQ(stamping, 0);
        EXPECT_GT(frames, 12) << "the mode ran on: Escape did not quit";
        EXPECT_EQ(blocknum, 1) << "x works again";
        EXPECT_EQ(cell(7, 3), 7 + 9) << "nothing was placed";
        blocknum = 0;
    }
}

TEST_F(Selection, FloodFillStaysInItsAreaAndInTheMap)
{
    // A wall of block 1 around cells (2..4, 2..3) with a gap only diagonal.
    mapsizex = 12;
    mapsizey = 8;
    for (int c = 1; c <= 5; c++) mapdata[1 * 255 + c] = mapdata[4 * 255 + c] = 1;
    for (int r = 1; r <= 4; r++) mapdata[r * 255 + 1] = mapdata[r * 255 + 5] = 1;
    mapdata[4 * 255 + 5] = 0;   // the corner: a diagonal gap only
    mapdata[2 * 255 + 3] = 2;   // an island inside
    mapdata[0 * 255 + 12] = 0;  // beyond the map's edge: untouched
    blocknum = 8;
    runmode(mapmode, {withkey(mouse(2 * 32 + 5, 2 * 32 + 5), 'l')});
    EXPECT_EQ(cellsof(8).count, 3 * 2 - 1);
    EXPECT_EQ(cell(3, 2), 2);
    // Outside: every 0 cell of the 12 x 8 map and nothing beyond it.
    blocknum = 9;
    runmode(mapmode, {withkey(mouse(300, 150), 'l')});
    EXPECT_EQ(cellsof(9).count, 12 * 8 - 13 - 6) << "all but the 13 wall cells and the 6 inside";
    EXPECT_EQ(cell(12, 0), 0);
    EXPECT_EQ(cell(0, 8), 0);
    // Filling with the block already there, or below the view, does nothing.
    auto before = snapshot();
    runmode(mapmode, {withkey(mouse(300, 150), 'l'), withkey(mouse(100, 170), 'l')});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Selection, FloodFillOfTheLargestAndTheSmallestMap)
{
    mapsizex = mapsizey = 255;
    blocknum = 4;
    runmode(mapmode, {withkey(mouse(10, 10), 'l')});
    EXPECT_EQ(cellsof(4).count, 255 * 255);
    // A comb: every other column a wall open at alternate ends, one long path.
    for (int c = 0; c < 255; c++)
        for (int r = 0; r < 255; r++) mapdata[r * 255 + c] = (c % 2 == 1 && r != (c % 4 == 1 ? 254 : 0)) ? 1 : 0;
    blocknum = 6;
    runmode(mapmode, {withkey(mouse(10, 10), 'l')});
    EXPECT_EQ(cellsof(6).count, 128 * 255 + 127);
    // 1 x 1: the one cell, nothing else of the buffer.
    std::memset(mapdata, 0, MAPBYTES);
    mapsizex = mapsizey = 1;
    blocknum = 3;
    runmode(mapmode, {withkey(mouse(40, 5), 'l'), withkey(mouse(5, 5), 'l')});
    EXPECT_EQ(cellsof(3).count, 1);
    EXPECT_EQ(cell(0, 0), 3);
}

// ---------------------------------------------------------------------------
// The map shrinking under a selection, from 12 x 8 to 10 x 7 blocks: by the
// size keys, by loading a smaller map, by undoing a growth. What is left of
// the selection is its part inside the new map: it is drawn, filled, cut
// and copied as if only that part had been selected, and the cells beyond
// the new edge, which stay in the buffer, are never touched.
// ---------------------------------------------------------------------------
// Mode 2 run as the editor runs it (the end of a script quits the mode).
void runmap(const std::vector<frame> &s, std::function<void(int)> hook = nullptr)
{
    editmode = 2;
    runmode(mapmode, s, std::move(hook));
}

struct shrinker {
    const char *what;
    std::function<std::vector<frame>(const tempfolder &)> prepare;  // from a 12 x 8 map; the shrinking frames
};

const shrinker shrinkers[] = {
    {"size keys", [](const tempfolder &) { return std::vector<frame>{press('j'), press('j'), press('i')}; }},
    {"map load",
     [](const tempfolder &dir) {
         mapsizex = 10;
         mapsizey = 7;
         runmap(std::vector<frame>{press(KEY_F2)} + typed(dir.file("small.map")));
         mapsizex = 12;
         mapsizey = 8;
         return std::vector<frame>{press(KEY_F1)} + typed(dir.file("small.map"));
     }},
    {"undo of a growth",
     [](const tempfolder &) {
         mapsizex = 10;
         mapsizey = 7;
         runmap({press('k'), press('k'), press('m')});
         return std::vector<frame>{ctrl('z'), ctrl('z'), ctrl('z')};
     }},
};

struct cells {
    int c1, r1, c2, r2;
};

// A drag over cells of the 12 x 8 map seen from (2, 3).
std::vector<frame> dragcells(cells s)
{
    return drag((s.c1 - 2) * 32 + 5, (s.r1 - 3) * 32 + 5, (s.c2 - 2) * 32 + 5, (s.r2 - 3) * 32 + 5);
}

// A numbered 12 x 8 map seen from (2, 3); first the frames, if any, then
// the selection of sel (none when sel.c1 < 0), then the map shrinks.
// Returns the screen drawn after the shrinking.
std::vector<unsigned char> shrinkunder(const shrinker &s, const tempfolder &dir, const std::vector<frame> &first,
                                       cells sel)
{
    resetall();
    numbered();
    mapsizex = 12;
    mapsizey = 8;
    std::vector<frame> shrinking = s.prepare(dir);
    EXPECT_EQ(mapsizex, 12);
    EXPECT_EQ(mapsizey, 8);
    scrollx = 2;
    scrolly = 3;
    if (!first.empty()) runmap(first);
    if (sel.c1 >= 0)
        runmap(dragcells(sel));
    else
        dropselection();
    EXPECT_EQ(selvalid, sel.c1 >= 0);
    // The pointer rests in the view's bottom right corner for the last frames.
    shrinking = shrinking + std::vector<frame>{mouse(316, 156), idle(), idle(), idle()};
    std::vector<unsigned char> shot;
    int last = static_cast<int>(shrinking.size());
    runmap(shrinking, [&](int f) {
        if (f == last) shot.assign(gfx_vbuffer, gfx_vbuffer + 320 * 200);
    });
    EXPECT_EQ(shot.size(), 320u * 200) << "the mode drew the frames after the shrinking";
    EXPECT_EQ(mapsizex, 10);
    EXPECT_EQ(mapsizey, 7);
    return shot;
}

std::vector<unsigned char> mapbytes() { return {mapdata, mapdata + MAPBYTES}; }

// Keys that act on the selection after the shrinking.
struct selaction {
    const char *what;
    std::vector<frame> keys;
    int fill;        // the block the selection's cells become; -1 unchanged
    bool copies;     // the clipboard holds the selection afterwards
};

// Ctrl+V, and a click that puts the stamp's top left corner on cell (0, 2)
// wherever the view is (an undo also brings back the view of its step).
std::vector<frame> pasteat02()
{
    int x = (0 - scrollx) * 32 + 5, y = (2 - scrolly) * 32 + 5;
    return {ctrl('v'), held(0), mouse(x, y, 0), mouse(x, y, 1), mouse(x, y, 0), press(KEY_ESCAPE)};
}

TEST_F(Selection, ShrinkingTheMapCutsTheSelectionToIt)
{
    const selaction actions[] = {
        {"f", {press('f')}, 200, false},
        {"Delete", {press(KEY_DELETE)}, 0, false},
        {"Ctrl+X", {ctrl('x'), held(0)}, 0, true},
        {"Ctrl+C", {ctrl('c'), held(0)}, -1, true},
    };
    // Past the new edges by two columns and a row, and by one of each.
    const cells wholes[] = {{8, 5, 11, 7}, {8, 5, 10, 7}}, inside = {8, 5, 9, 6};
    tempfolder dir;
    for (auto &s : shrinkers)
        for (auto whole : wholes) {
            SCOPED_TRACE(testing::Message() << s.what << ", cells to " << whole.c2 << "," << whole.r2);
            // Drawn as the selection of its part inside the map.
            std::vector<unsigned char> cut = shrinkunder(s, dir, {}, whole);
            EXPECT_EQ(cut, shrinkunder(s, dir, {}, inside)) << "the frame and its size show the cut selection";
            for (auto &a : actions) {
                SCOPED_TRACE(a.what);
                shrinkunder(s, dir, {}, whole);
                blocknum = 200;
                std::vector<unsigned char> before = mapbytes(), want = before;
                if (a.fill >= 0)
                    for (int r = inside.r1; r <= inside.r2; r++)
                        for (int c = inside.c1; c <= inside.c2; c++) want[r * 255 + c] = static_cast<unsigned char>(a.fill);
                runmap(a.keys);
                ASSERT_EQ(mapbytes(), want) << "only the cells of the cut selection changed";
                if (!a.copies) continue;
                // The clipboard is the 2 x 2 cut part, as it was before the keys.
                for (int r = 0; r < 2; r++)
                    for (int c = 0; c < 2; c++) want[(2 + r) * 255 + c] = before[(5 + r) * 255 + 8 + c];
                runmap(pasteat02());
                EXPECT_EQ(mapbytes(), want) << "the paste placed the 2 x 2 cut part and nothing else";
            }
        }
}

// A selection wholly beyond the new edges is none: nothing is drawn, f,
// Delete, cut and copy do nothing, and the clipboard keeps what it held.
TEST_F(Selection, ASelectionWhollyOutsideTheShrunkMapIsNone)
{
    const struct {
        const char *what;
        std::vector<frame> keys;
    } actions[] = {
        {"f", {press('f')}},
        {"Delete", {press(KEY_DELETE)}},
        {"Ctrl+X", {ctrl('x'), held(0)}},
        {"Ctrl+C", {ctrl('c'), held(0)}},
    };
    const cells outside[] = {{10, 5, 11, 6}, {10, 4, 10, 4}, {8, 7, 9, 7}, {10, 7, 11, 7}};
    // Cell (3, 3) copied first: the clipboard that must survive.
    const std::vector<frame> copy33 = dragcells({3, 3, 3, 3}) + std::vector<frame>{ctrl('c'), held(0)};
    tempfolder dir;
    for (auto &s : shrinkers) {
        SCOPED_TRACE(s.what);
        std::vector<unsigned char> none = shrinkunder(s, dir, copy33, {-1, 0, 0, 0});
        for (auto sel : outside) {
            SCOPED_TRACE(testing::Message() << "cells " << sel.c1 << "," << sel.r1 << " to " << sel.c2 << "," << sel.r2);
            EXPECT_EQ(shrinkunder(s, dir, copy33, sel), none) << "no selection is drawn";
            for (auto &a : actions) {
                SCOPED_TRACE(a.what);
                shrinkunder(s, dir, copy33, sel);
                blocknum = 200;
                std::vector<unsigned char> before = mapbytes(), want = before;
                runmap(a.keys);
                ASSERT_EQ(mapbytes(), want) << "nothing changed";
                want[2 * 255] = before[3 * 255 + 3];
                runmap(pasteat02());
                EXPECT_EQ(mapbytes(), want) << "the paste placed the old 1 x 1 clipboard";
            }
        }
    }
}

} // namespace
