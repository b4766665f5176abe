// The level workshop keys of every mode, driven frame by frame through the
// real modes on SDL's dummy driver in a folder of their own: the level list
// (Ctrl+O: order, typing to jump, scrolling, loading as F9, taking a tile
// set, reading the folder again when it changed), the new level (Ctrl+N),
// the quick save (Ctrl+S) and the question before a save replaces another
// level's files.
#include "modetest.h"

#include "levelpicture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using levelfile::fileid;

class Workshop : public ::testing::Test {
protected:
    tempfolder dir{"levelsmith-workshop"};
    std::string home;
    void SetUp() override
    {
        starteditor();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        resetall();
    }
    void TearDown() override
    {
        resetall();
        EXPECT_EQ(chdir(home.c_str()), 0);
    }
};

// A level on disk with a map of w x h blocks, its chars, colours, info bits
// and blocks filled from tile, one actor; the editor's level is new again
// afterwards.
void makelevel(const char *name, int w, int h, unsigned char tile)
{
    newlevel();
    mapsizex = w;
    mapsizey = h;
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(tile + i);
    for (int i = 0; i < NUMCHARS; i++) charcolor[i] = static_cast<unsigned char>((tile + i) & 15);
    for (int i = 0; i < NUMCHARS; i++) charinfo[i] = static_cast<unsigned char>(tile ^ i);
    for (int i = 0; i < 64; i++) blockdata[i] = static_cast<unsigned char>(tile + i);
    for (int i = 0; i < w; i++) mapdata[i] = static_cast<unsigned char>(1 + i % 3);
    acttype[0] = tile;
    actx[0] = 3;
    ASSERT_EQ(savelevel(name), 1);
    newlevel();
}

std::vector<std::string> names(const std::vector<levelentry> &levels)
{
    std::vector<std::string> n;
    for (const levelentry &e : levels) n.push_back(e.base);
    return n;
}

// The eight files of a level, byte for byte (empty for a missing one).
std::vector<std::vector<unsigned char>> levelfiles(const std::string &base)
{
    std::vector<std::vector<unsigned char>> files;
    for (const char *ext : levelextensions()) files.push_back(readbytes(base + ext));
    return files;
}

// The files the editor would write for its level as it is now.
std::vector<std::vector<unsigned char>> filesofeditorlevel()
{
    countblocks();
    std::vector<std::vector<unsigned char>> files;
    for (int f = 0; f < levelfile::numfiles; f++) files.push_back(levelfile::writebytes(editorarrays(), fileid(f)));
    return files;
}

bool istilepart(int part)
{
    return part == levelfile::part_chars || part == levelfile::part_colours || part == levelfile::part_info ||
           part == levelfile::part_blocks;
}

// The level bytes of the tile parts taken from tiles, the rest from rest.
std::vector<unsigned char> mixed(const std::vector<unsigned char> &tiles, const std::vector<unsigned char> &rest)
{
    std::vector<unsigned char> out;
    size_t at = 0;
    for (const levelarray &a : levelarrays) {
        const std::vector<unsigned char> &from = istilepart(a.part) ? tiles : rest;
        out.insert(out.end(), from.begin() + at, from.begin() + at + a.size);
        at += a.size;
    }
    return out;
}

// F10's prompt with its offered name replaced by name.
std::vector<frame> f10as(const std::string &name, const char *offered)
{
    std::vector<frame> s{press(KEY_F10)};
    for (size_t i = 0; i < std::strlen(offered); i++) s.push_back(press(KEY_BACKSPACE));
    return s + typed(name);
}

std::vector<frame> downs(int n) { return std::vector<frame>(n, press(KEY_DOWN)); }
std::vector<frame> keys(const std::string &text)
{
    std::vector<frame> s;
    for (char c : text) s.push_back(press(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------------------
// The list of the folder
// ---------------------------------------------------------------------------
TEST_F(Workshop, ListsMapFilesSortedIgnoringCaseWithTheirSizes)
{
    makelevel("beta", 20, 10, 1);
    makelevel("Alpha", 30, 12, 2);
    writebytes("gamma.map", {40, 7, 0, 0, 0});          // a map file alone is a level
    writebytes("short.map", {9});                        // no size to read
    writebytes("notes.txt", {1, 2, 3});
    writebytes(".map", {1, 1, 0, 0, 0});                 // no base name
    ASSERT_EQ(mkdir("folder.map", 0700), 0);             // not plain files: left out
    ASSERT_EQ(mkfifo("pipe.map", 0600), 0);
    std::vector<levelentry> levels = listlevels(".");
    EXPECT_EQ(names(levels), (std::vector<std::string>{"Alpha", "beta", "gamma", "short"}));
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0].width, 30);
    EXPECT_EQ(levels[0].height, 12);
    EXPECT_EQ(levels[2].width, 40);
    EXPECT_EQ(levels[2].height, 7);
    EXPECT_EQ(levels[3].width, -1);
}

// The picture beside the list is the level's picture (as key p draws it)
// scaled down: each of its pixels is the level picture's pixel at the same
// place of the map, in the colours of the zone there. Zone 1 ends before
// column 10 and row 6 (its right and bottom edges are exclusive).
TEST_F(Workshop, ThePictureIsTheLevelPictureScaledDown)
{
    mapsizex = 40;
    mapsizey = 12;
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(i * 37);
    for (int i = 0; i < NUMCHARS; i++) charcolor[i] = static_cast<unsigned char>(i & 7);
    for (int i = 0; i < 64; i++) blockdata[i] = static_cast<unsigned char>(i * 5);
    for (int r = 0; r < 12; r++)
        for (int c = 0; c < 40; c++) mapdata[r * 255 + c] = static_cast<unsigned char>((c + r) % 4);
    zonex1[1] = 0;
    zoney1[1] = 0;
    zonex2[1] = 10;
    zoney2[1] = 6;
    zonebg[1] = 6;
    zonebg[0] = 2;
    ASSERT_EQ(savelevel("zoned"), 1);
    // The level as its files hold it (the char file has no char 255).
    newlevel();
    ASSERT_EQ(loadlevel("zoned"), 1);
    auto l = std::make_unique<levelfile::level>();
    levelfile::copylevel(editorarrays(), l->view());
    levelpicture::picture full = levelpicture::drawmap(*l, -1);
    newlevel();
    std::vector<unsigned char> shot;
    runmode(mapmode, {mouse(2, 190), ctrl('o'), held(0), idle(), idle(), press(KEY_ESCAPE)}, [&](int f) {
        if (f == 4) shot = std::vector<unsigned char>(gfx_vbuffer, gfx_vbuffer + 320 * 200);
    });
    ASSERT_EQ(shot.size(), 320u * 200);
    const screenregion &pr = screenregions[RGN_LEVELPICTURE];
    const int w = pr.w, h = 384 * pr.w / 1280;  // 1280 x 384 pixels, fitted to the width
    const int x0 = pr.x + (pr.w - w) / 2, y0 = pr.y + (pr.h - h) / 2;
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += shot[(y0 + y) * 320 + x0 + x] != full.pixels[(y * 384 / h) * 1280 + x * 1280 / w];
    EXPECT_EQ(wrong, 0);
}

TEST_F(Workshop, KeysMoveAndTypingJumps)
{
    for (const char *n : {"Alpha", "alpine", "beta", "gamma"}) writebytes(std::string(n) + ".map", {10, 6, 0, 0, 0});
    struct {
        const char *what;
        std::vector<frame> keys;
        const char *loads;
    } cases[] = {
        {"the first", {}, "Alpha"},
        {"down twice", downs(2), "beta"},
        {"down past the end", downs(9), "gamma"},
        {"down, then up", downs(3) + std::vector<frame>{press(KEY_UP)}, "beta"},
        {"page down", {press(KEY_PAGEDOWN)}, "gamma"},
        {"the wheel", {wheel(1)}, "alpine"},
        {"typed, any case", keys("B"), "beta"},
        {"typed further", keys("alpi"), "alpine"},
        {"backspace takes one back", keys("alpi") + std::vector<frame>{press(KEY_BACKSPACE), press(KEY_BACKSPACE)},
         "Alpha"},
        {"no name starts so: stays", keys("gz"), "gamma"},
    };
    for (auto &c : cases) {
        resetall();
        runmode(mapmode, std::vector<frame>{ctrl('o')} + c.keys + std::vector<frame>{press(KEY_RETURN)});
        EXPECT_STREQ(levelname, c.loads) << c.what;
    }
}

TEST_F(Workshop, ScrollsWhenTheLevelsDoNotFit)
{
    for (int i = 0; i < 30; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "l%02d", i);
        writebytes(std::string(name) + ".map", {10, 6, 0, 0, 0});
    }
    const screenregion &r = screenregions[RGN_LEVELLIST];
    int rows = r.h / r.rowpitch;
    ASSERT_LT(rows, 30);
    // After a page down the highlight is on the last row shown: the first row
    // shown is level 1. A double click there loads it.
    int x = r.x + 10, y = regionrow(RGN_LEVELLIST, 0) + 2;
    runmode(mapmode, {ctrl('o'), press(KEY_PAGEDOWN), mouse(x, y, 0), mouse(x, y, 1), mouse(x, y, 0), mouse(x, y, 1),
                      mouse(x, y, 0)});
    EXPECT_STREQ(levelname, "l01");
    // Page down twice and End reach the last level.
    resetall();
    runmode(mapmode, {ctrl('o'), press(KEY_PAGEDOWN), press(KEY_PAGEDOWN), press(KEY_RETURN)});
    EXPECT_STREQ(levelname, "l29");
}

// Levels written while the list shows (in the browser: saved by another tab)
// are listed once the folder is said to have changed; the highlight stays on
// the level it was on.
TEST_F(Workshop, ReadsTheFolderAgainWhenItChanged)
{
    for (const char *n : {"alpha", "beta", "delta"}) writebytes(std::string(n) + ".map", {10, 6, 0, 0, 0});
    struct {
        const char *what;
        std::vector<frame> then;
        const char *loads;
    } cases[] = {
        {"a new level, typed", keys("carl"), "carl"},
        {"the highlight, kept on its name", {}, "beta"},
        {"a new level, stepped to", downs(1), "carl"},
    };
    for (auto &c : cases) {
        resetall();
        auto written = [](int frameno) {
            if (frameno != 4) return;
            for (const char *n : {"aaron", "carl"}) writebytes(std::string(n) + ".map", {10, 6, 0, 0, 0});
            folderchanged = 1;
        };
        runmode(mapmode,
                std::vector<frame>{ctrl('o'), press(KEY_DOWN), idle(), idle(), idle(), idle()} + c.then +
                    std::vector<frame>{press(KEY_RETURN)},
                written);
        EXPECT_STREQ(levelname, c.loads) << c.what;
        EXPECT_EQ(folderchanged, 0) << c.what;
        for (const char *n : {"aaron.map", "carl.map"}) ASSERT_EQ(unlink(n), 0);
    }
}

TEST_F(Workshop, EmptyFolderChangesNothing)
{
    EXPECT_TRUE(listlevels(".").empty());
    std::vector<unsigned char> before = snapshot();
    for (auto choose : {press(KEY_RETURN), ctrl('t')}) {
        runmode(mapmode, {ctrl('o'), choose, press(KEY_ESCAPE)});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(undosteps(), 0);
        EXPECT_STREQ(levelname, "");
    }
}

TEST_F(Workshop, EscapeAndRightClickLeaveWithoutLoading)
{
    makelevel("only", 20, 10, 1);
    std::vector<unsigned char> before = snapshot();
    runmode(mapmode, {ctrl('o'), press(KEY_ESCAPE), idle(), ctrl('o'), mouse(40, 40, 2), mouse(40, 40, 0)});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(undosteps(), 0);
}

TEST_F(Workshop, ReturnLoadsExactlyAsF9)
{
    makelevel("first", 12, 8, 3);
    makelevel("second", 30, 9, 5);
    for (int m = MODE_BLOCKS; m <= NUMMODES; m++) {
        resetall();
        mapdata[0] = 7;  // an edit before the load
        runmode(modefunction(m), std::vector<frame>{press(KEY_F9)} + typed("second"));
        std::vector<unsigned char> byf9 = levelbytes();
        int stepsf9 = undosteps();
        resetall();
        mapdata[0] = 7;
        std::vector<unsigned char> before = levelbytes();
        runmode(modefunction(m), {ctrl('o'), press(KEY_DOWN), press(KEY_RETURN)});
        EXPECT_EQ(levelbytes(), byf9) << "mode " << m;
        EXPECT_STREQ(levelname, "second");
        EXPECT_EQ(undosteps(), stepsf9);
        EXPECT_EQ(levelunsaved(), 0);
        EXPECT_EQ(undo(), 1);
        EXPECT_EQ(levelbytes(), before) << "one undo step gives back the level";
    }
}

TEST_F(Workshop, CtrlTTakesOnlyTheTileSet)
{
    makelevel("tiles", 30, 9, 5);
    std::vector<unsigned char> disk;
    ASSERT_EQ(loadlevel("tiles"), 1);
    disk = levelbytes();
    resetall();
    // The level being edited: its own map size, map, actor, door and zone.
    mapsizex = 50;
    mapdata[3] = 2;
    acttype[1] = 9;
    doordest[0] = 1;
    zonex2[0] = 7;
    std::strcpy(levelname, "mine");
    undoreset();
    std::vector<unsigned char> before = levelbytes();
    runmode(mapmode, {ctrl('o'), ctrl('t')});
    EXPECT_EQ(levelbytes(), mixed(disk, before));
    EXPECT_STREQ(levelname, "mine");
    EXPECT_EQ(undosteps(), 1);
    // The block images follow the new blocks.
    std::vector<unsigned char> images(blockimage, blockimage + BLOCKIMAGEBYTES);
    renderall();
    EXPECT_TRUE(std::equal(images.begin(), images.end(), blockimage));
    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(levelbytes(), before);
}

// ---------------------------------------------------------------------------
// New level
// ---------------------------------------------------------------------------
TEST_F(Workshop, NewLevelAsksAndIsOneUndoStep)
{
    std::vector<unsigned char> startup = levelbytes();
    struct {
        int key;
        bool changes, keepstiles;
    } cases[] = {{'y', true, true}, {'n', true, false}, {KEY_ESCAPE, false, false}};
    for (auto &c : cases) {
        resetall();
        makelevel("old", 30, 9, 5);
        ASSERT_EQ(loadlevel("old"), 1);
        std::strcpy(levelname, "old");
        undoreset();
        std::vector<unsigned char> before = levelbytes();
        for (int m = MODE_BLOCKS; m <= NUMMODES; m++) {
            setlevelbytes(before.data());
            renderall();
            std::strcpy(levelname, "old");
            undoreset();
            runmode(modefunction(m), {ctrl('n'), press(c.key)});
            if (!c.changes) {
                EXPECT_EQ(levelbytes(), before) << "Escape, mode " << m;
                EXPECT_STREQ(levelname, "old");
                EXPECT_EQ(undosteps(), 0);
                continue;
            }
            EXPECT_EQ(levelbytes(), c.keepstiles ? mixed(before, startup) : startup) << "key " << c.key;
            EXPECT_STREQ(levelname, "") << "a new level has no name";
            EXPECT_EQ(undosteps(), 1);
            EXPECT_EQ(undo(), 1);
            EXPECT_EQ(levelbytes(), before);
        }
    }
}

// ---------------------------------------------------------------------------
// Saving: Ctrl+S and the replace question
// ---------------------------------------------------------------------------
TEST_F(Workshop, CtrlSSavesUnderTheNameAtOnce)
{
    makelevel("room", 40, 12, 4);
    loadnamedlevel("room");
    ASSERT_STREQ(levelname, "room");
    mapdata[5] = 9;
    acttype[2] = 3;
    for (int m = MODE_BLOCKS; m <= NUMMODES; m++) {
        mapdata[6] = static_cast<unsigned char>(m);
        std::string message;
        runmode(modefunction(m), {ctrl('s')}, [&message](int n) {
            if (n == 1) message = messagetext;
        });
        EXPECT_TRUE(levelfiles("room") == filesofeditorlevel()) << "mode " << m;
        EXPECT_EQ(levelunsaved(), 0);
        EXPECT_EQ(message, "SAVED room (8 FILES)");
    }
}

TEST_F(Workshop, CtrlSWithoutANameAsksForOne)
{
    mapdata[5] = 9;
    runmode(mapmode, std::vector<frame>{ctrl('s')} + typed("fresh"));
    EXPECT_TRUE(levelfiles("fresh") == filesofeditorlevel());
    EXPECT_STREQ(levelname, "fresh");
    EXPECT_EQ(levelunsaved(), 0);
    // Escape at the prompt writes nothing.
    resetall();
    runmode(mapmode, {ctrl('s'), press(KEY_ESCAPE)});
    EXPECT_TRUE(listlevels(".").size() == 1);
}

TEST_F(Workshop, SavingOverAnotherLevelAsks)
{
    makelevel("other", 20, 10, 7);
    std::vector<std::vector<unsigned char>> otherfiles = levelfiles("other");
    struct {
        const char *what, *name;
        std::vector<frame> script;
        bool writes;
    } cases[] = {
        {"F10, N", "mine", f10as("other", "mine") + std::vector<frame>{press('n')}, false},
        {"F10, Escape", "mine", f10as("other", "mine") + std::vector<frame>{press(KEY_ESCAPE)}, false},
        {"F10, another key", "mine", f10as("other", "mine") + std::vector<frame>{press('a')}, false},
        {"F10, Y", "mine", f10as("other", "mine") + std::vector<frame>{press('y')}, true},
        {"Ctrl+S without a name, Y", "", std::vector<frame>{ctrl('s')} + typed("other") + std::vector<frame>{press('y')},
         true},
        {"Ctrl+S without a name, N", "", std::vector<frame>{ctrl('s')} + typed("other") + std::vector<frame>{press('n')},
         false},
    };
    for (auto &c : cases) {
        resetall();
        for (int f = 0; f < levelfile::numfiles; f++) writebytes(std::string("other") + levelextensions()[f], otherfiles[f]);
        mapdata[1] = 11;
        std::strcpy(levelname, c.name);
        runmode(mapmode, c.script);
        if (c.writes) {
            EXPECT_TRUE(levelfiles("other") == filesofeditorlevel()) << c.what;
            EXPECT_STREQ(levelname, "other");
        } else {
            EXPECT_TRUE(levelfiles("other") == otherfiles) << c.what;
            EXPECT_STREQ(levelname, c.name) << c.what;
        }
    }
}

TEST_F(Workshop, SavingOverItsOwnFilesDoesNotAsk)
{
    makelevel("mine", 20, 10, 7);
    for (const char *as : {"mine", "./mine"}) {
        resetall();
        ASSERT_EQ(loadlevel("mine"), 1);
        std::strcpy(levelname, "mine");
        mapdata[2] = 13;
        // Nothing follows the name: a question would wait for Escape and write nothing.
        runmode(mapmode, f10as(as, "mine"));
        EXPECT_TRUE(levelfiles("mine") == filesofeditorlevel()) << as;
    }
}

} // namespace
