// Level files: the eight layouts to the byte, the commands behind their
// prompts, short and hostile files.
#include "editortest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <set>

namespace {

class LevelFiles : public ::testing::Test {
protected:
    tempfolder dir;
    void SetUp() override
    {
        startscreen();
        resetscript();
        newlevel();
        levelname[0] = 0;
    }
    void TearDown() override { EXPECT_FALSE(scriptoverrun) << "a prompt waited for more keys"; }
    std::string at(const std::string &name) const { return dir.file(name); }
};

std::vector<unsigned char> repeat(size_t n, unsigned char v)
{
    return std::vector<unsigned char>(n, v);
}

std::vector<unsigned char> concat(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST_F(LevelFiles, NewLevelSavesAsEightExactFiles)
{
    typekeys(at("lev") + "\r");
    saveall();
    EXPECT_STREQ(levelname, at("lev").c_str());

    std::vector<unsigned char> zones = concat({repeat(16, 0), repeat(16, 1), repeat(16, 0), repeat(16, 1),
                                               repeat(16, 0), repeat(16, 11), repeat(16, 12), repeat(16, 0)});
    std::vector<unsigned char> header = {100, 20, 0, 7, 208};
    struct {
        const char *ext;
        std::vector<unsigned char> bytes;
    } files[] = {
        {".lvz", zones},
        {".lva", repeat(1024, 0)},
        {".lvd", concat({repeat(84, 0), repeat(42, 255)})},
        {".chr", repeat(2040, 0)},
        {".chi", repeat(256, 0)},
        {".blk", concat({{0, 0, 16}, repeat(16, 0)})},
        {".chc", repeat(256, 9)},
        {".map", concat({header, repeat(2000, 0)})},
    };
    for (auto &f : files) {
        std::string name = at(std::string("lev") + f.ext);
        EXPECT_EQ(readbytes(name), f.bytes) << f.ext;
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0) << f.ext;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.ext;
    }
}

TEST_F(LevelFiles, SavingOverALongerFileTruncatesIt)
{
    writebytes(at("m"), repeat(70000, 0xee));
    typekeys(at("m") + "\r");
    savemap();
    EXPECT_EQ(readbytes(at("m")).size(), 2005u);
}

TEST_F(LevelFiles, FullSizeMapHeader)
{
    mapsizex = 255;
    mapsizey = 255;
    mapdata[MAPBYTES - 1] = 42;
    mapdata[255] = 7;  // cell (0, 1)
    ASSERT_EQ(savemapfile(at("big.map").c_str()), 1);
    auto bytes = readbytes(at("big.map"));
    ASSERT_EQ(bytes.size(), 5u + 65025u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5),
              (std::vector<unsigned char>{255, 255, 0, 254, 1}));
    EXPECT_EQ(bytes[5 + 255], 7);
    EXPECT_EQ(bytes.back(), 42);
}

TEST_F(LevelFiles, MapRowsUseTheMapWidthInTheFile)
{
    mapsizex = 12;
    mapsizey = 7;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 12; c++) mapdata[r * 255 + c] = static_cast<unsigned char>(r * 16 + c);
    mapdata[12] = 99;  // column 12 is outside the map
    ASSERT_EQ(savemapfile(at("m").c_str()), 1);
    auto bytes = readbytes(at("m"));
    ASSERT_EQ(bytes.size(), 5u + 84u);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 84);
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 12; c++) ASSERT_EQ(bytes[5 + r * 12 + c], r * 16 + c);
}

TEST_F(LevelFiles, ShortActorFileFillsWhatItHolds)
{
    std::memset(acttype, 0x77, sizeof acttype);
    std::memset(actattr, 0x66, sizeof actattr);
    std::vector<unsigned char> bytes(500);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    writebytes(at("lev.lva"), bytes);
    loadlevel(at("lev").c_str());
    for (int i = 0; i < 128; i++) {
        ASSERT_EQ(actx[i], bytes[i]);
        ASSERT_EQ(acty[i], bytes[128 + i]);
        ASSERT_EQ(actfine[i], bytes[256 + i]);
    }
    for (int i = 0; i < 116; i++) ASSERT_EQ(acttype[i], bytes[384 + i]);
    for (int i = 116; i < 128; i++) ASSERT_EQ(acttype[i], 0x77);
    for (int i = 0; i < 128; i++) ASSERT_EQ(actattr[i], 0x66);
}

TEST_F(LevelFiles, WholeLoadWithOnlyAMapResetsActorsZonesDoors)
{
    for (int i = 0; i < 128; i++) acttype[i] = 3;
    zonebg[4] = 5;
    zonex2[9] = 40;
    doordest[2] = 7;
    chardata[17] = 0x3c;
    charinfo[2] = 8;
    charcolor[2] = 1;
    blockdata[16] = 2;
    writebytes(at("lev.map"), {10, 6, 0, 0, 60, 5, 5});
    loadlevel(at("lev").c_str());
    for (int i = 0; i < 128; i++) ASSERT_EQ(acttype[i], 0);
    EXPECT_EQ(zonebg[4], 0);
    EXPECT_EQ(zonex2[9], 1);
    EXPECT_EQ(doordest[2], 255);
    EXPECT_EQ(chardata[17], 0x3c);
    EXPECT_EQ(charinfo[2], 8);
    EXPECT_EQ(charcolor[2], 1);
    EXPECT_EQ(blockdata[16], 2);
    EXPECT_EQ(mapsizex, 10);
    EXPECT_EQ(mapsizey, 6);
    EXPECT_EQ(mapdata[0], 5);
    EXPECT_EQ(mapdata[1], 5);
    // renderall ran: block 1 is in use and shows char 2
    EXPECT_EQ(blocksinuse, 2);
    EXPECT_EQ(charinuse[2], 1);
}

TEST_F(LevelFiles, SaveAllThenLoadAllRestoresTheLevel)
{
    std::mt19937 rng(7);
    auto fill = [&](unsigned char *p, size_t n) {
        for (size_t i = 0; i < n; i++) p[i] = static_cast<unsigned char>(rng());
    };
    fill(chardata, CHARBYTES);
    fill(charcolor, 256);
    fill(charinfo, 256);
    fill(blockdata, BLOCKBYTES);
    fill(mapdata, MAPBYTES);
    fill(actx, 128); fill(acttype, 128); fill(actattr, 128);
    fill(zonex1, 16); fill(zonemusic, 16);
    fill(doorx, 42); fill(doordest, 42);
    mapsizex = 77;
    mapsizey = 33;
    std::vector<unsigned char> chars(chardata, chardata + CHARBYTES), blocks(blockdata, blockdata + BLOCKBYTES);
    std::vector<unsigned char> map(mapdata, mapdata + MAPBYTES);
    std::vector<unsigned char> colours(charcolor, charcolor + 256), attrs(actattr, actattr + 128);
    std::vector<unsigned char> music(zonemusic, zonemusic + 16), dests(doordest, doordest + 42);

    typekeys(at("full") + "\r");
    saveall();
    newlevel();
    chardata[255 * 8] = 0x5a;  // char 255 is not stored and stays as it is
    mapdata[200] = 0xab;       // outside 77 x 33: stays as it is
    typekeys("\r");            // the base name is offered from the save
    loadall();

    EXPECT_TRUE(std::equal(chars.begin(), chars.begin() + 255 * 8, chardata));
    EXPECT_EQ(chardata[255 * 8], 0x5a);
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), blockdata));
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), charcolor));
    EXPECT_TRUE(std::equal(attrs.begin(), attrs.end(), actattr));
    EXPECT_TRUE(std::equal(music.begin(), music.end(), zonemusic));
    EXPECT_TRUE(std::equal(dests.begin(), dests.end(), doordest));
    EXPECT_EQ(mapsizex, 77);
    EXPECT_EQ(mapsizey, 33);
    for (int r = 0; r < 33; r++)
        for (int c = 0; c < 77; c++) ASSERT_EQ(mapdata[r * 255 + c], map[r * 255 + c]);
    EXPECT_EQ(mapdata[200], 0xab);
}

struct charsavecase {
    const char *first, *count;
    int fromchar, chars;
};

TEST_F(LevelFiles, CharRangeClamps)
{
    for (int n = 0; n < NUMCHARS; n++) chardata[n * 8] = static_cast<unsigned char>(n);
    const charsavecase cases[] = {
        {"250", "10", 250, 6},
        {"-3", "0", 0, 1},
        {"300", "5", 255, 1},
        {" 12x", "3", 12, 3},   // "%d": leading blanks, stops at a non-digit
        {"", "abc", 0, 1},      // no number reads as 0
        {"+7", "-9", 7, 1},
        {"0", "9999", 0, 256},
    };
    for (const charsavecase &c : cases) {
        std::string name = at("c.chr");
        typekeys(name + "\r" + c.first + "\r" + c.count + "\r");
        savechars();
        auto bytes = readbytes(name);
        ASSERT_EQ(bytes.size(), static_cast<size_t>(c.chars) * 8) << c.first << "/" << c.count;
        EXPECT_EQ(bytes[0], c.fromchar) << c.first << "/" << c.count;
        std::filesystem::remove(name);
    }
}

TEST_F(LevelFiles, LoadCharsAtStopsAtChar255)
{
    std::vector<unsigned char> bytes(2048);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<unsigned char>(i / 8 + 1);
    writebytes(at("set.chr"), bytes);
    chardata[199 * 8] = 0xee;
    charcolor[200] = 3;
    typekeys(at("set.chr") + "\r200\r");
    loadchars();
    EXPECT_EQ(chardata[199 * 8], 0xee);
    for (int n = 200; n < 256; n++) ASSERT_EQ(chardata[n * 8 + 7], n - 199) << n;
    EXPECT_EQ(charcolor[200], 3);
}

TEST_F(LevelFiles, LoadCharsClampsAndTakesPartialChars)
{
    writebytes(at("p.chr"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    chardata[8 + 3] = 0xcc;
    ASSERT_EQ(loadcharfile(at("p.chr").c_str(), -20), 1);  // clamps to char 0
    EXPECT_EQ(chardata[0], 1);
    EXPECT_EQ(chardata[10], 11);
    EXPECT_EQ(chardata[11], 0xcc);
    ASSERT_EQ(loadcharfile(at("p.chr").c_str(), 999), 1);  // clamps to char 255
    EXPECT_EQ(chardata[255 * 8], 1);
    EXPECT_EQ(chardata[255 * 8 + 7], 8);
}

TEST_F(LevelFiles, BlockFileThroughBothLoaders)
{
    std::vector<unsigned char> file = {0, 0, 32};
    for (int i = 0; i < 32; i++) file.push_back(static_cast<unsigned char>(i + 1));
    writebytes(at("b.blk"), file);
    writebytes(at("lev.blk"), file);

    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = 0x40;
    typekeys(at("b.blk") + "\r");
    loadblocks();
    EXPECT_EQ(blockdata[0], 1);
    EXPECT_EQ(blockdata[31], 32);
    for (int i = 32; i < BLOCKBYTES; i++) ASSERT_EQ(blockdata[i], 0x40) << i;
    EXPECT_EQ(blocksinuse, 256);

    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = 0x40;
    loadlevel(at("lev").c_str());
    EXPECT_EQ(blockdata[31], 32);
    for (int i = 32; i < BLOCKBYTES; i++) ASSERT_EQ(blockdata[i], 0) << i;
    EXPECT_EQ(blocksinuse, 2);
}

TEST_F(LevelFiles, SaveBlocksWritesTheBlocksInUse)
{
    blockdata[2 * 16 + 15] = 9;
    blocksinuse = 1;  // a stale count must not cut the file short
    typekeys(at("s.blk") + "\r");
    saveblocks();
    auto bytes = readbytes(at("s.blk"));
    ASSERT_EQ(bytes.size(), 3u + 48u);
    EXPECT_EQ(bytes[2], 48);
    EXPECT_EQ(bytes.back(), 9);
}

TEST_F(LevelFiles, MapFileSetsSizeAndRows)
{
    std::vector<unsigned char> file = {120, 30, 0, 14, 16};
    for (int i = 0; i < 3600; i++) file.push_back(static_cast<unsigned char>(i % 251));
    writebytes(at("w.map"), file);
    std::memset(mapdata, 0xfe, MAPBYTES);
    typekeys(at("w.map") + "\r");
    loadmap();
    EXPECT_EQ(mapsizex, 120);
    EXPECT_EQ(mapsizey, 30);
    for (int r = 0; r < 30; r++)
        for (int c = 0; c < 120; c++) ASSERT_EQ(mapdata[r * 255 + c], (r * 120 + c) % 251);
    EXPECT_EQ(mapdata[120], 0xfe);
    EXPECT_EQ(mapdata[30 * 255], 0xfe);
}

TEST_F(LevelFiles, MissingFileChangesNothingAndRendersNothing)
{
    chardata[0] = 0xff;  // not rendered yet
    mapsizex = 50;
    typekeys(at("nothere") + "\r");
    loadmap();
    EXPECT_EQ(mapsizex, 50);
    EXPECT_EQ(charsheet[0], 0);  // no renderall
    typekeys(at("nothere") + "\r");
    loadblocks();
    typekeys(at("nothere") + "\r7\r");
    loadchars();
    EXPECT_EQ(charsheet[0], 0);
    EXPECT_EQ(chardata[0], 0xff);
}

TEST_F(LevelFiles, EscapeCancelsEveryCommand)
{
    std::strcpy(levelname, "keep");
    struct {
        void (*command)();
        std::string keys;
    } cases[] = {
        {saveall, at("x") + "\x1b"},
        {loadall, "\x1b"},
        {savemap, at("x") + "\x1b"},
        {saveblocks, at("x") + "\x1b"},
        {savechars, at("x") + "\r1\r\x1b"},  // Escape in the third field
        {loadchars, at("x") + "\r\x1b"},
    };
    for (auto &c : cases) {
        typekeys(c.keys);
        c.command();
        EXPECT_TRUE(keyscript.empty());
    }
    EXPECT_STREQ(levelname, "keep");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST_F(LevelFiles, LevelNameIsOfferedAgain)
{
    std::string base = at("again");
    typekeys(base + "\r");
    saveall();
    EXPECT_EQ(std::string(levelname), base);
    std::filesystem::remove(base + ".map");
    typekeys("\r");  // the offered name as it stands
    saveall();
    EXPECT_TRUE(std::filesystem::exists(base + ".map"));
    typekeys("\b\b\b\b\bz\r");  // edit the offered name: "ag" + "z"
    saveall();
    EXPECT_EQ(std::string(levelname), at("z"));
}

// An empty or blank name (or a folder with no name after it) is refused by
// every save and load with a message: nothing written, nothing loaded, the
// level name kept.
TEST_F(LevelFiles, EmptyOrBlankNamesAreRefused)
{
    char *old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // Files a careless load could pick up: ".map" is a level's map file
    // under the empty name.
    std::filesystem::create_directory(at("sub"));
    writebytes(at(".map"), {50, 10, 0, 1, 244});
    writebytes(at(" "), std::vector<unsigned char>(64, 0xff));
    std::set<std::string> before;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) before.insert(e.path().filename().string());
    struct blank {
        void (*command)();
        std::string keys;
        const char *message;
    } cases[] = {
        {saveall, "\r", "NO LEVEL NAME GIVEN"},
        {saveall, "   \r", "NO LEVEL NAME GIVEN"},
        {saveall, "sub/\r", "NO LEVEL NAME GIVEN"},
        {saveall, "sub/  \r", "NO LEVEL NAME GIVEN"},
        {loadall, "\r", "NO LEVEL NAME GIVEN"},
        {loadall, " \r", "NO LEVEL NAME GIVEN"},
        {savemap, "\r", "NO FILE NAME GIVEN"},
        {savemap, "  \r", "NO FILE NAME GIVEN"},
        {loadmap, " \r", "NO FILE NAME GIVEN"},
        {saveblocks, " \r", "NO FILE NAME GIVEN"},
        {loadblocks, "\r", "NO FILE NAME GIVEN"},
        {savechars, " \r0\r1\r", "NO FILE NAME GIVEN"},
        {loadchars, " \r0\r", "NO FILE NAME GIVEN"},
    };
    std::strcpy(levelname, "");
    std::vector<unsigned char> level = levelbytes();
    for (const blank &c : cases) {
        SCOPED_TRACE(c.keys);
        typekeys(c.keys);
        c.command();
        EXPECT_STREQ(messagetext, c.message);
        EXPECT_EQ(levelbytes(), level);
        EXPECT_STREQ(levelname, "");
        EXPECT_EQ(chardata[0], 0) << "the file named \" \" was not loaded";
    }
    std::set<std::string> after;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before) << "nothing written";
    EXPECT_TRUE(std::filesystem::is_empty(at("sub")));
    ASSERT_EQ(chdir(old), 0);
    std::free(old);
}

// A typed name that matches no file exactly loads the one level whose
// files match it ignoring case, and says so; the level is named as its files
// are. A save writes the name as typed.
TEST_F(LevelFiles, ANameInOtherCaseLoadsTheOneLevelItMeans)
{
    mapsizex = 33;
    acttype[4] = 7;
    ASSERT_EQ(savelevel(at("demo").c_str()), 1);
    writebytes(at("Other.png"), {1});  // not a level file
    struct meant {
        std::string typed;
        int loads;
        const char *message;
    } cases[] = {
        {"Demo", 1, "LOADED demo (FOR Demo)"},
        {"DEMO", 1, "LOADED demo (FOR DEMO)"},
        {"demo", 1, "LOADED demo"},
        {"other", 0, "NO LEVEL FILES NAMED other"},
        {"dem", 0, "NO LEVEL FILES NAMED dem"},
    };
    for (const meant &c : cases) {
        SCOPED_TRACE(c.typed);
        newlevel();
        std::strcpy(levelname, "before");
        typekeys(std::string(6, '\b') + at(c.typed) + "\r");
        loadall();
        EXPECT_STREQ(messagetext, c.message);
        EXPECT_EQ(mapsizex, c.loads ? 33 : 100);
        EXPECT_EQ(acttype[4], c.loads ? 7 : 0);
        EXPECT_EQ(std::string(levelname), c.loads ? at("demo") : "before");
    }
    // Saved as typed: "Demo" is a level of its own now, and "dEMO" matches
    // two levels, so it loads neither.
    newlevel();
    levelname[0] = 0;
    typekeys(at("Demo") + "\r");
    saveall();
    EXPECT_STREQ(messagetext, "SAVED Demo (8 FILES)");
    for (const char *ext : levelextensions()) EXPECT_TRUE(std::filesystem::exists(at(std::string("Demo") + ext))) << ext;
    EXPECT_EQ(readbytes(at("demo.map")).size(), 5u + 33 * 20) << "demo untouched";
    typekeys(std::string(at("Demo").size(), '\b') + at("dEMO") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "NO LEVEL FILES NAMED dEMO: 2 LEVELS DIFFER ONLY IN CASE");
    EXPECT_EQ(std::string(levelname), at("Demo"));
    // Exactly named, each loads itself.
    typekeys(std::string(at("Demo").size(), '\b') + at("demo") + "\r");
    loadall();
    EXPECT_EQ(mapsizex, 33);
}

// Files of any length and content load without leaving a buffer; whatever
// map size they give, the view stays inside mapdata.
TEST_F(LevelFiles, AnyFileLoadsSafely)
{
    std::mt19937 rng(99);
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 127, 500, 2039, 2041, 4099, 4100, 65029, 65031, 70000};
    const std::vector<const char *> exts = levelextensions();
    for (size_t len : lengths) {
        std::vector<unsigned char> bytes(len);
        for (auto &b : bytes) b = static_cast<unsigned char>(rng());
        for (const char *e : exts) writebytes(at(std::string("h") + e), bytes);
        writebytes(at("single"), bytes);
        loadlevel(at("h").c_str());
        loadmapfile(at("single").c_str());
        loadblockfile(at("single").c_str());
        loadcharfile(at("single").c_str(), static_cast<int>(len % 256));
        ASSERT_GE(mapsizex, 0);
        ASSERT_LE(mapsizex, 255);
        ASSERT_GE(mapsizey, 0);
        ASSERT_LE(mapsizey, 255);
        scrollx = scrolly = 250;
        clampscroll();
        for (int r = 0; r < VIEWBLOCKSY; r++)
            for (int c = 0; c < VIEWBLOCKSX; c++) {
                int at = (scrolly + r) * MAPSTRIDE + scrollx + c;
                ASSERT_GE(at, 0);
                ASSERT_LT(at, MAPBYTES);
            }
        // the whole set can be saved again
        savelevel(at("again").c_str());
    }
}

TEST_F(LevelFiles, SmallMapsFromFilesKeepTheViewInside)
{
    const unsigned char sizes[][2] = {{3, 2}, {0, 0}, {9, 4}, {255, 1}, {1, 255}};
    for (auto &s : sizes) {
        writebytes(at("s.map"), {s[0], s[1], 0, 0, 0});
        scrollx = 7;
        scrolly = 3;
        ASSERT_EQ(loadmapfile(at("s.map").c_str()), 1);
        EXPECT_EQ(mapsizex, s[0]);
        EXPECT_EQ(mapsizey, s[1]);
        clampscroll();
        EXPECT_GE(scrollx, 0);
        EXPECT_GE(scrolly, 0);
        EXPECT_LE(scrollx + VIEWBLOCKSX, MAPMAXX);
        EXPECT_LE(scrolly + VIEWBLOCKSY, MAPMAXY);
    }
}

TEST_F(LevelFiles, DirectoriesAndPipesDoNotLoad)
{
    std::filesystem::create_directory(at("d.map"));
    mapsizex = 44;
    EXPECT_EQ(loadmapfile(at("d.map").c_str()), 0);
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    EXPECT_EQ(loadblockfile(at("fifo").c_str()), 0);  // must not wait for a writer
    EXPECT_EQ(mapsizex, 44);
}

// The demo level of the sample folder is a level as the editor writes it:
// loading and saving it again gives the very same eight files.
TEST_F(LevelFiles, SampleLevelRoundTrips)
{
    const std::string sample = samplefile("demo");
    ASSERT_TRUE(std::filesystem::exists(sample + ".map"));
    loadlevel(sample.c_str());
    EXPECT_EQ(mapsizex, 40);
    EXPECT_EQ(mapsizey, 12);
    EXPECT_EQ(blocksinuse, 9);
    EXPECT_EQ(acttype[0], 2);
    EXPECT_EQ(doordest[0], 1);
    savelevel(at("demo").c_str());
    for (const char *e : levelextensions())
        EXPECT_EQ(readbytes(at(std::string("demo") + e)), readbytes(sample + e)) << e;
}
