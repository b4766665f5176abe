// Layout, names, directory search and chain walks of the d64 module, on
// small images laid out by hand: each shows one link or length that no disk
// drive writes.
#include "d64.h"
#include "d64_testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using d64test::sectoroffset;

namespace {

// An empty image; write() puts bytes at a track/sector.
struct handimage {
    std::vector<unsigned char> data = std::vector<unsigned char>(d64_imagesize, 0);

    void write(int track, int sector, int at, std::initializer_list<int> values)
    {
        long base = sectoroffset(track, sector) + at;
        for (int v : values) data[base++] = static_cast<unsigned char>(v);
    }
    void link(int track, int sector, int nexttrack, int nextsector)
    {
        write(track, sector, 0, {nexttrack, nextsector});
    }
    // A directory entry: type, first data sector and a name padded with 0xA0.
    void entry(int track, int sector, int slot, int type, int filetrack, int filesector,
               const std::string &name)
    {
        write(track, sector, slot * 32 + 2, {type, filetrack, filesector});
        long at = sectoroffset(track, sector) + slot * 32 + 5;
        for (int i = 0; i < 16; i++)
            data[at + i] = i < int(name.size()) ? static_cast<unsigned char>(name[i]) : 0xa0;
    }
};

}  // namespace

//-----------------------------------------------------------------------------
// Geometry
//-----------------------------------------------------------------------------

TEST(D64Geometry, OffsetsAtEveryZoneBoundary)
{
    struct { int track, sector; long offset; } cases[] = {
        {1, 0, 0},           {1, 20, 20 * 256},   {17, 20, 356 * 256}, {18, 0, 357 * 256},
        {18, 18, 375 * 256}, {24, 18, 489 * 256}, {25, 0, 490 * 256},  {30, 17, 597 * 256},
        {31, 0, 598 * 256},  {35, 16, 682 * 256},
        // no sector of the disk
        {0, 0, -1},   {36, 0, -1},  {255, 255, -1}, {-1, 0, -1}, {1, 21, -1}, {17, 21, -1},
        {18, 19, -1}, {24, 19, -1}, {25, 18, -1},   {30, 18, -1}, {31, 17, -1}, {35, 17, -1},
        {1, -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d64_offset(c.track, c.sector), c.offset) << c.track << "/" << c.sector;
}

TEST(D64Geometry, SectorCountsAndFirstSectorsCoverTheImage)
{
    long total = 0;
    for (int t = 1; t <= d64_tracks; t++) {
        EXPECT_EQ(d64_firstsector(t), total) << "track " << t;
        total += d64_sectorsontrack(t);
    }
    EXPECT_EQ(total, d64_totalsectors);
    EXPECT_EQ(d64_sectorsontrack(0), 0);
    EXPECT_EQ(d64_sectorsontrack(36), 0);
}

//-----------------------------------------------------------------------------
// Names
//-----------------------------------------------------------------------------

TEST(D64Names, PrefixMatchInBothStyles)
{
    // Stored names: "MY GAME" padded, and a full 16-byte name.
    const unsigned char mygame[16] = {'M', 'Y', ' ', 'G', 'A', 'M', 'E', 0xa0,
                                      0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0};
    const unsigned char full[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                    'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    struct {
        const unsigned char *stored;
        const char *given;
        d64_namestyle style;
        bool matches;
    } cases[] = {
        {mygame, "MY_GAME", d64_underscorenames, true},
        {mygame, "my_game", d64_underscorenames, true},
        {mygame, "my_g", d64_underscorenames, true},
        {mygame, "MY_GAME__", d64_underscorenames, true},   // padding reads as '_'
        {mygame, "MY GAME", d64_underscorenames, false},    // real blank never matches
        {mygame, "MY_GAMEX", d64_underscorenames, false},
        {mygame, "MY GAME", d64_storednames, true},
        {mygame, "my ga", d64_storednames, true},
        {mygame, "MY_GAME", d64_storednames, false},        // '_' is not a blank here
        {mygame, "", d64_storednames, true},
        {full, "ABCDEFGHIJKLMNOP", d64_storednames, true},  // all 16 bytes
        {full, "ABCDEFGHIJKLMNOPQ", d64_storednames, false}, // one past the name
        {full, "ABCDEFGHIJKLMNOPQ", d64_underscorenames, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d64_namematches(c.stored, c.given, c.style), c.matches)
            << "'" << c.given << "' style " << c.style;
}

TEST(D64Names, CaseIsIgnoredForAsciiLettersOnly)
{
    // 0xC1 is a shifted PETSCII letter; 'A' + 0x80 must not be taken for 'A'.
    const unsigned char shifted[16] = {0xc1, 'b', 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0,
                                       0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0};
    EXPECT_FALSE(d64_namematches(shifted, "AB", d64_storednames));
    EXPECT_FALSE(d64_namematches(shifted, "ab", d64_storednames));
    EXPECT_TRUE(d64_namematches(shifted, "\xc1" "B", d64_storednames));
    // '@' and '[' sit next to the letters and have no other case.
    const unsigned char signs[16] = {'@', '[', 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0,
                                     0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0};
    EXPECT_TRUE(d64_namematches(signs, "@[", d64_storednames));
    EXPECT_FALSE(d64_namematches(signs, "`{", d64_storednames));
}

TEST(D64Names, NewNameBytes)
{
    struct { const char *given; bool ok; const char *bytes; } cases[] = {
        {"NEW_ONE", true, "NEW ONE\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0"},
        {"", true, "\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0"},
        {"lower", true, "lower\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0"},
        {"SIXTEEN_CHARS_AB", true, "SIXTEEN CHARS AB"},
        {"SEVENTEEN_CHARS_X", false, nullptr},
    };
    for (const auto &c : cases) {
        unsigned char out[16];
        std::memset(out, 0x55, sizeof out);
        ASSERT_EQ(d64_makename(c.given, out), c.ok) << c.given;
        if (c.ok) EXPECT_EQ(std::memcmp(out, c.bytes, 16), 0) << c.given;
        else for (unsigned char b : out) EXPECT_EQ(b, 0x55) << "written for a refused name";
    }
}

TEST(D64Names, ClosedProgramTypes)
{
    struct { int type; bool program; } cases[] = {
        {0x82, true},  {0xc2, true},  // closed, locked or not
        {0x02, false}, {0x42, false}, // open
        {0x00, false}, {0x80, false}, {0x81, false}, {0x83, false}, {0x84, false},
        {0xa2, true},  // bits 2-5 other than the lock play no part
    };
    for (const auto &c : cases)
        EXPECT_EQ(d64_isclosedprogram(static_cast<unsigned char>(c.type)), c.program) << c.type;
}

//-----------------------------------------------------------------------------
// Directory search
//-----------------------------------------------------------------------------

TEST(D64Directory, FirstMatchInChainOrderAcrossSectors)
{
    handimage img;
    img.link(18, 1, 18, 7);
    img.link(18, 7, 0, 255);
    img.entry(18, 1, 0, 0x00, 1, 0, "GAME");    // deleted
    img.entry(18, 1, 3, 0x81, 1, 1, "GAME");    // sequential
    img.entry(18, 1, 7, 0x02, 1, 2, "GAME");    // open program
    img.entry(18, 7, 2, 0xc2, 2, 5, "GAMES");   // closed, locked: the one
    img.entry(18, 7, 5, 0x82, 3, 0, "GAME");
    long entry = -1;
    d64_status s = d64_findprogram(img.data, "game", d64_storednames, &entry);
    ASSERT_EQ(s.result, d64_ok);
    EXPECT_EQ(entry, sectoroffset(18, 7) + 2 * 32);
}

TEST(D64Directory, HostileChainsEndWithTheirPlace)
{
    struct {
        const char *what;
        std::vector<std::array<int, 4>> links;   // track, sector -> next track, sector
        d64_result result;
        int track, sector;
    } cases[] = {
        {"link to track 36", {{18, 1, 36, 0}}, d64_baddirlink, 36, 0},
        {"link to track 255", {{18, 1, 255, 1}}, d64_baddirlink, 255, 1},
        {"sector past track 18", {{18, 1, 18, 19}}, d64_baddirlink, 18, 19},
        {"sector past track 35", {{18, 1, 18, 4}, {18, 4, 35, 17}}, d64_baddirlink, 35, 17},
        {"sector loops on itself", {{18, 1, 18, 1}}, d64_dirloop, 18, 1},
        {"two sectors loop", {{18, 1, 18, 4}, {18, 4, 18, 1}}, d64_dirloop, 18, 1},
        {"loop back into the middle", {{18, 1, 18, 4}, {18, 4, 1, 0}, {1, 0, 18, 4}}, d64_dirloop, 18, 4},
        {"chain ends", {{18, 1, 18, 4}, {18, 4, 0, 0}}, d64_notfound, 0, 0},
    };
    for (const auto &c : cases) {
        handimage img;
        for (const auto &l : c.links) img.link(l[0], l[1], l[2], l[3]);
        long entry = -1;
        d64_status s = d64_findprogram(img.data, "X", d64_underscorenames, &entry);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.track, c.track) << c.what;
        EXPECT_EQ(s.sector, c.sector) << c.what;
        EXPECT_EQ(entry, -1) << c.what;
    }
}

TEST(D64Directory, ChainThroughEverySectorEnds)
{
    // The longest chain without a loop passes all 683 sectors; the last one
    // links back to the first.
    handimage img;
    int track = 18, sector = 1;
    for (int t = 1; t <= 35; t++)
        for (int s = 0; s < d64_sectorsontrack(t); s++) {
            if (t == 18 && s == 1) continue;
            img.link(track, sector, t, s);
            track = t;
            sector = s;
        }
    img.link(track, sector, 18, 1);
    long entry = -1;
    d64_status s = d64_findprogram(img.data, "X", d64_underscorenames, &entry);
    EXPECT_EQ(s.result, d64_dirloop);
    EXPECT_EQ(s.track, 18);
    EXPECT_EQ(s.sector, 1);
}

TEST(D64Directory, ShortBufferIsRefused)
{
    std::vector<unsigned char> small(1000, 0);
    long entry = -1;
    EXPECT_EQ(d64_findprogram(small, "X", d64_storednames, &entry).result, d64_tooshort);
    d64_chain chain;
    EXPECT_EQ(d64_walkfile(small, 1, 0, false, chain).result, d64_tooshort);
}

//-----------------------------------------------------------------------------
// File chains
//-----------------------------------------------------------------------------

TEST(D64Files, ChainsAndLastOffsets)
{
    struct {
        const char *what;
        int track, sector;                      // first data sector
        std::vector<std::array<int, 4>> links;  // track, sector -> byte 0, byte 1
        bool skip;
        d64_result result;
        int where_track, where_sector, value;
        size_t sectors;
    } cases[] = {
        {"one sector, 1 byte", 1, 0, {{1, 0, 0, 2}}, false, d64_ok, 1, 0, 0, 1},
        {"one sector, offset 1", 1, 0, {{1, 0, 0, 1}}, false, d64_badlastoffset, 1, 0, 1, 1},
        {"one sector, offset 0", 1, 0, {{1, 0, 0, 0}}, false, d64_badlastoffset, 1, 0, 0, 1},
        {"skip: address only", 1, 0, {{1, 0, 0, 3}}, true, d64_badlastoffset, 1, 0, 3, 1},
        {"skip: one byte after the address", 1, 0, {{1, 0, 0, 4}}, true, d64_ok, 1, 0, 0, 1},
        {"skip: half an address", 1, 0, {{1, 0, 0, 2}}, true, d64_badlastoffset, 1, 0, 2, 1},
        {"skip: later last sector may be short", 1, 0, {{1, 0, 1, 5}, {1, 5, 0, 2}}, true, d64_ok, 1, 5, 0, 2},
        {"three sectors across tracks", 17, 20, {{17, 20, 19, 0}, {19, 0, 35, 16}, {35, 16, 0, 255}}, false, d64_ok, 35, 16, 0, 3},
        {"start on track 0", 0, 0, {}, false, d64_badfilelink, 0, 0, 0, 0},
        {"start past the track", 31, 17, {}, false, d64_badfilelink, 31, 17, 0, 0},
        {"link to track 36", 1, 0, {{1, 0, 36, 0}}, false, d64_badfilelink, 36, 0, 0, 1},
        {"link past track 25", 1, 0, {{1, 0, 25, 18}}, false, d64_badfilelink, 25, 18, 0, 1},
        {"sector loops on itself", 2, 3, {{2, 3, 2, 3}}, false, d64_fileloop, 2, 3, 0, 1},
        {"loop back to the middle", 2, 3, {{2, 3, 2, 4}, {2, 4, 2, 5}, {2, 5, 2, 4}}, false, d64_fileloop, 2, 4, 0, 3},
    };
    for (const auto &c : cases) {
        handimage img;
        for (const auto &l : c.links) img.link(l[0], l[1], l[2], l[3]);
        d64_chain chain;
        d64_status s = d64_walkfile(img.data, c.track, c.sector, c.skip, chain);
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_EQ(s.track, c.where_track) << c.what;
        EXPECT_EQ(s.sector, c.where_sector) << c.what;
        EXPECT_EQ(s.value, c.value) << c.what;
        EXPECT_EQ(chain.sectors.size(), c.sectors) << c.what;
    }
}

TEST(D64Files, ChainListsSectorOffsetsInOrder)
{
    handimage img;
    img.link(17, 20, 19, 0);
    img.link(19, 0, 35, 16);
    img.link(35, 16, 0, 100);
    d64_chain chain;
    ASSERT_EQ(d64_walkfile(img.data, 17, 20, false, chain).result, d64_ok);
    EXPECT_EQ(chain.sectors, (std::vector<long>{sectoroffset(17, 20), sectoroffset(19, 0), sectoroffset(35, 16)}));
    EXPECT_EQ(chain.lastoffset, 100);
}

//-----------------------------------------------------------------------------
// Messages
//-----------------------------------------------------------------------------

TEST(D64Messages, OneLineEach)
{
    struct { d64_status status; const char *text; } cases[] = {
        {{d64_notfound, 0, 0, 0}, "File not found."},
        {{d64_nomemory, 0, 0, 0}, "No memory for d64 image."},
        {{d64_readerror, 0, 0, 0}, "Couldn't read d64 image."},
        {{d64_tooshort, 0, 0, 0}, "D64 image is shorter than 174848 bytes."},
        {{d64_baddirlink, 36, 2, 0}, "Bad directory link to track 36 sector 2."},
        {{d64_dirloop, 18, 1, 0}, "Directory chain loops at track 18 sector 1."},
        {{d64_badfilelink, 255, 255, 0}, "Bad file link to track 255 sector 255."},
        {{d64_fileloop, 2, 4, 0}, "File chain loops at track 2 sector 4."},
        {{d64_badlastoffset, 3, 9, 1}, "Bad last sector offset 1 on track 3 sector 9."},
        {{d64_nametoolong, 0, 0, 0}, "New name is longer than 16 characters."},
    };
    for (const auto &c : cases) {
        char line[96];
        EXPECT_STREQ(d64_message(c.status, line, sizeof line), c.text);
    }
}
