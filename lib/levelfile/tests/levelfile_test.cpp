// The level file layouts, their readers and checks, char decoding, the
// actor field encodings and the palette.
#include "levelfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace levelfile;

using bytes = std::vector<unsigned char>;

static std::unique_ptr<level> newlevel() { return std::make_unique<level>(); }

// A level with every array filled from a seeded generator.
static std::unique_ptr<level> busylevel(unsigned seed)
{
    auto l = newlevel();
    std::mt19937 rng(seed);
    for (auto &b : l->map) b = static_cast<unsigned char>(rng());
    for (auto &b : l->chars) b = static_cast<unsigned char>(rng());
    for (auto &b : l->colours) b = static_cast<unsigned char>(rng() & 15);
    for (auto &b : l->info) b = static_cast<unsigned char>(rng());
    for (auto &b : l->blocks) b = static_cast<unsigned char>(rng());
    for (auto &z : l->zone) for (auto &b : z) b = static_cast<unsigned char>(rng());
    for (auto &s : l->actor) for (auto &b : s) b = static_cast<unsigned char>(rng());
    for (auto &d : l->door) for (auto &b : d) b = static_cast<unsigned char>(rng());
    l->mapwidth = 37;
    l->mapheight = 211;
    return l;
}

// ---------------------------------------------------------------------------
// The file table and the writers
// ---------------------------------------------------------------------------
TEST(LevelFileTable, ExtensionsInSaveOrder)
{
    const char *expected[numfiles] = {".lvz", ".lva", ".lvd", ".chr", ".chi", ".blk", ".chc", ".map"};
    for (int f = 0; f < numfiles; f++) EXPECT_STREQ(files[f].extension, expected[f]) << f;
}

// A new level writes the eight files the editor writes for it, byte for byte.
TEST(LevelFileTable, NewLevelFiles)
{
    auto l = newlevel();
    arrays a = l->view();
    bytes zones;
    for (unsigned char v : {0, 1, 0, 1, 0, 11, 12, 0}) zones.insert(zones.end(), 16, v);
    bytes doors(84, 0);
    doors.insert(doors.end(), 42, 255);
    bytes blocks = {0, 0, 16};
    blocks.insert(blocks.end(), 16, 0);
    bytes map = {100, 20, 0, 7, 208};
    map.insert(map.end(), 2000, 0);
    const bytes expected[numfiles] = {zones,          bytes(1024, 0), doors,          bytes(2040, 0),
                                      bytes(256, 0),  blocks,         bytes(256, 9),  map};
    for (int f = 0; f < numfiles; f++) {
        bytes got = writebytes(a, static_cast<fileid>(f));
        EXPECT_EQ(got, expected[f]) << files[f].extension;
        EXPECT_EQ(checkbytes(static_cast<fileid>(f), got.data(), got.size()), "") << files[f].extension;
        if (files[f].size) {
            EXPECT_EQ(got.size(), static_cast<size_t>(files[f].size)) << files[f].extension;
        }
        EXPECT_LE(got.size(), static_cast<size_t>(files[f].readlimit)) << files[f].extension;
    }
}

TEST(LevelFileTable, FullSizeMapAndAllBlocks)
{
    auto l = busylevel(1);
    l->mapwidth = l->mapheight = 255;
    l->blocks[4095] = 1;
    bytes map = writebytes(l->view(), mapfile), blk = writebytes(l->view(), blockfile);
    ASSERT_EQ(map.size(), 5u + 65025);
    EXPECT_EQ(bytes(map.begin(), map.begin() + 5), (bytes{255, 255, 0, 254, 1}));
    EXPECT_EQ(map.back(), l->map[65024]);
    ASSERT_EQ(blk.size(), 3u + 4096);
    EXPECT_EQ(bytes(blk.begin(), blk.begin() + 3), (bytes{0, 16, 0}));
    EXPECT_EQ(map.size(), static_cast<size_t>(files[mapfile].readlimit));
    EXPECT_EQ(blk.size(), static_cast<size_t>(files[blockfile].readlimit));
}

// The map file holds rows of the map's width (the memory stride is 255).
TEST(LevelFileTable, MapRowsUseTheMapWidth)
{
    auto l = newlevel();
    l->mapwidth = 3;
    l->mapheight = 2;
    l->map[0] = 1, l->map[2] = 3, l->map[255] = 4, l->map[257] = 6, l->map[3] = 99;
    EXPECT_EQ(writebytes(l->view(), mapfile), (bytes{3, 2, 0, 0, 6, 1, 0, 3, 4, 0, 6}));
}

// ---------------------------------------------------------------------------
// Parts
// ---------------------------------------------------------------------------
// The parts of a record are its arrays and sizes: apart from each other,
// inside the record, and together all of it but the alignment padding after
// the map (so an array added to the record without a part shows here).
TEST(LevelParts, CoverTheRecord)
{
    auto l = newlevel();
    arrays view = l->view();
    const unsigned char *start = reinterpret_cast<const unsigned char *>(l.get());
    std::vector<std::pair<const unsigned char *, int>> ranges;
    int total = 0;
    for (int p = 0; p < numparts; p++) {
        const unsigned char *b = partbytes(view, p);
        ASSERT_NE(b, nullptr) << p;
        ASSERT_GE(b, start) << p;
        ASSERT_LE(b + partsize(p), start + sizeof(level)) << p;
        ranges.push_back({b, partsize(p)});
        total += partsize(p);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); i++) EXPECT_LE(ranges[i - 1].first + ranges[i - 1].second, ranges[i].first);
    EXPECT_EQ(total, wholelevelbytes);
    EXPECT_LT(sizeof(level) - wholelevelbytes, 2 * alignof(level));
    EXPECT_EQ(partbytes(view, -1), nullptr);
    EXPECT_EQ(partbytes(view, numparts), nullptr);
}

// A view pointed part by part at a record's parts is that record's view.
TEST(LevelParts, SetPartBuildsAView)
{
    auto l = newlevel();
    arrays view = l->view(), built{};
    for (int p = 0; p < numparts; p++) setpart(built, p, partbytes(view, p));
    EXPECT_EQ(std::memcmp(&built, &view, sizeof view), 0);
    EXPECT_EQ(built.mapwidth, &l->mapwidth);
    EXPECT_EQ(built.zone[zone_music], l->zone[zone_music]);
    EXPECT_EQ(built.door[door_dest], l->door[door_dest]);
}

TEST(LevelParts, CopyLevelCopiesEveryPart)
{
    auto from = busylevel(3);
    auto to = newlevel();
    copylevel(from->view(), to->view());
    for (int p = 0; p < numparts; p++)
        EXPECT_EQ(std::memcmp(partbytes(to->view(), p), partbytes(from->view(), p), partsize(p)), 0) << p;
    EXPECT_EQ(to->mapheight, 211);
}

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------
TEST(LevelFileRead, EveryFileRoundTrips)
{
    auto from = busylevel(7);
    auto to = newlevel();
    for (int f = 0; f < numfiles; f++) {
        bytes b = writebytes(from->view(), static_cast<fileid>(f));
        readbytes(to->view(), static_cast<fileid>(f), b.data(), b.size());
    }
    EXPECT_EQ(std::memcmp(to->chars.data(), from->chars.data(), storedchars * 8), 0);
    EXPECT_EQ(to->chars[2047], 0) << "char 255 is not stored";
    EXPECT_EQ(to->colours, from->colours);
    EXPECT_EQ(to->info, from->info);
    int used = countblocks(from->blocks.data()) * 16;
    EXPECT_EQ(std::memcmp(to->blocks.data(), from->blocks.data(), used), 0);
    EXPECT_EQ(std::memcmp(to->zone, from->zone, sizeof to->zone), 0);
    EXPECT_EQ(std::memcmp(to->actor, from->actor, sizeof to->actor), 0);
    EXPECT_EQ(std::memcmp(to->door, from->door, sizeof to->door), 0);
    EXPECT_EQ(to->mapwidth, 37);
    EXPECT_EQ(to->mapheight, 211);
    for (int r = 0; r < 255; r++)
        for (int c = 0; c < 255; c++)
            ASSERT_EQ(to->map[r * 255 + c], c < 37 && r < 211 ? from->map[r * 255 + c] : 0) << c << "," << r;
}

// A short file fills the start of its arrays in file order and leaves the rest.
TEST(LevelFileRead, ShortFilesFillWhatTheyHold)
{
    auto l = busylevel(3);
    auto keep = busylevel(3);
    bytes actors(500, 0xEE);
    readbytes(l->view(), actorfile, actors.data(), actors.size());
    for (int i = 0; i < 128; i++) {
        EXPECT_EQ(l->actor[actor_x][i], 0xEE);
        EXPECT_EQ(l->actor[actor_fine][i], 0xEE);
        EXPECT_EQ(l->actor[actor_type][i], i < 116 ? 0xEE : keep->actor[actor_type][i]) << i;
        EXPECT_EQ(l->actor[actor_param][i], keep->actor[actor_param][i]);
    }
    // The map header alone sets the size; its cells keep their contents.
    bytes header = {120, 30, 0};
    readbytes(l->view(), mapfile, header.data(), header.size());
    EXPECT_EQ(l->mapwidth, 120);
    EXPECT_EQ(l->mapheight, 30);
    EXPECT_EQ(l->map, keep->map);
    // One byte sets the width only.
    bytes one = {9};
    readbytes(l->view(), mapfile, one.data(), one.size());
    EXPECT_EQ(l->mapwidth, 9);
    EXPECT_EQ(l->mapheight, 30);
}

// The whole-level block reader clears the blocks first; readblocks does not.
TEST(LevelFileRead, BlockReadersClearingAndNot)
{
    bytes file = {0, 0, 32};
    for (int i = 0; i < 32; i++) file.push_back(static_cast<unsigned char>(i + 1));
    auto l = busylevel(4);
    unsigned char before = l->blocks[40];
    readblocks(l->view(), file.data(), file.size());
    EXPECT_EQ(l->blocks[31], 32);
    EXPECT_EQ(l->blocks[40], before);
    readbytes(l->view(), blockfile, file.data(), file.size());
    EXPECT_EQ(l->blocks[0], 1);
    EXPECT_EQ(l->blocks[40], 0);
    EXPECT_EQ(countblocks(l->blocks.data()), 2);
}

// Any bytes at all are read without leaving the arrays (the sanitizers
// watch the level record).
TEST(LevelFileRead, AnyBytesReadSafely)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; round++) {
        bytes b(rng() % 70000);
        for (auto &v : b) v = static_cast<unsigned char>(rng());
        auto l = newlevel();
        for (int f = 0; f < numfiles; f++) {
            readbytes(l->view(), static_cast<fileid>(f), b.data(), b.size());
            checkbytes(static_cast<fileid>(f), b.data(), b.size());
        }
        EXPECT_LE(l->mapwidth, 255);
        EXPECT_LE(l->mapheight, 255);
    }
}

struct checkcase {
    const char *what;
    fileid file;
    bytes data;
    const char *problem;  // "" for a good file
};

static bytes withpayload(bytes header, size_t n)
{
    header.insert(header.end(), n, 0);
    return header;
}

TEST(LevelFileRead, CheckTellsGoodFromBad)
{
    const checkcase cases[] = {
        {"zones exact", zonefile, bytes(128), ""},
        {"zones short", zonefile, bytes(127), "127 bytes, expected 128"},
        {"actors long", actorfile, bytes(1025), "1025 bytes, expected 1024"},
        {"doors exact", doorfile, bytes(126), ""},
        {"chars of all 256", charfile, bytes(2048), "2048 bytes, expected 2040"},
        {"info exact", infofile, bytes(256), ""},
        {"colours empty", colourfile, bytes(), "0 bytes, expected 256"},
        {"blocks one", blockfile, withpayload({0, 0, 16}, 16), ""},
        {"blocks all", blockfile, withpayload({0, 16, 0}, 4096), ""},
        {"blocks header only", blockfile, bytes{0, 0}, "2 bytes, expected 19"},
        {"blocks first byte", blockfile, withpayload({1, 0, 16}, 16), "header byte 0 is 1, expected 0"},
        {"blocks none", blockfile, bytes{0, 0, 0}, "block data of 0 bytes (16 per block, 1 to 256 blocks)"},
        {"blocks uneven", blockfile, withpayload({0, 0, 17}, 17), "block data of 17 bytes (16 per block, 1 to 256 blocks)"},
        {"blocks too many", blockfile, withpayload({0, 16, 16}, 4112), "block data of 4112 bytes (16 per block, 1 to 256 blocks)"},
        {"blocks cut off", blockfile, withpayload({0, 0, 32}, 31), "34 bytes, expected 35"},
        {"map exact", mapfile, withpayload({10, 6, 0, 0, 60}, 60), ""},
        {"map full", mapfile, withpayload({255, 255, 0, 254, 1}, 65025), ""},
        {"map header cut", mapfile, bytes{10, 6, 0, 0}, "4 bytes, expected 6"},
        {"map no width", mapfile, bytes{0, 6, 0, 0, 0}, "map of 0 x 6 blocks"},
        {"map no height", mapfile, bytes{6, 0, 0, 0, 0}, "map of 6 x 0 blocks"},
        {"map byte 2", mapfile, withpayload({10, 6, 1, 0, 60}, 60), "header byte 2 is 1, expected 0"},
        {"map length disagrees", mapfile, withpayload({10, 6, 0, 0, 61}, 61), "header gives 61 map bytes for 10 x 6 blocks"},
        {"map rows missing", mapfile, withpayload({10, 6, 0, 0, 60}, 59), "64 bytes, expected 65"},
        {"map too long", mapfile, withpayload({10, 6, 0, 0, 60}, 61), "66 bytes, expected 65"},
    };
    for (const checkcase &c : cases)
        EXPECT_EQ(checkbytes(c.file, c.data.data(), c.data.size()), c.problem) << c.what;
}

TEST(LevelFileRead, DefaultsOfEachGroup)
{
    auto l = busylevel(5);
    arrays a = l->view();
    for (int f = 0; f < numfiles; f++) setdefaults(a, static_cast<fileid>(f));
    auto fresh = newlevel();
    for (int f = 0; f < numfiles; f++)
        EXPECT_EQ(writebytes(a, static_cast<fileid>(f)), writebytes(fresh->view(), static_cast<fileid>(f)))
            << files[f].extension;
    EXPECT_EQ(l->zone[zone_mc1][15], 11);
    EXPECT_EQ(l->zone[zone_mc2][0], 12);
    EXPECT_EQ(l->zone[zone_x2][7], 1);
    EXPECT_EQ(l->door[door_dest][41], doorfree);
    EXPECT_EQ(l->colours[255], 9);
}

TEST(LevelFileRead, CountBlocks)
{
    struct {
        int index;  // byte set to 1, -1 for none
        int count;
    } cases[] = {{-1, 1}, {0, 1}, {15, 1}, {16, 2}, {4095, 256}, {4080, 256}, {100 * 16 + 7, 101}};
    for (auto c : cases) {
        std::array<unsigned char, blockbytes> blocks{};
        if (c.index >= 0) blocks[c.index] = 1;
        EXPECT_EQ(countblocks(blocks.data()), c.count) << c.index;
    }
}

// ---------------------------------------------------------------------------
// Chars
// ---------------------------------------------------------------------------
TEST(LevelFileChars, MulticolourIsAnyColourByteAbove7)
{
    struct {
        unsigned colour;
        bool multi;
        unsigned own;
        int width;
    } cases[] = {{0, false, 0, 1}, {7, false, 7, 1}, {8, true, 0, 2}, {9, true, 1, 2},
                 {15, true, 7, 2}, {16, true, 8, 2}, {255, true, 247, 2}};
    for (auto c : cases) {
        EXPECT_EQ(ismulticolour(c.colour), c.multi) << c.colour;
        EXPECT_EQ(owncolour(c.colour), c.own) << c.colour;
        EXPECT_EQ(pixelwidth(c.colour), c.width) << c.colour;
    }
}

struct decodecase {
    const char *what;
    unsigned char row;
    unsigned colour;
    bytes pixels;  // with bg 1, mc1 2, mc2 3
};

TEST(LevelFileChars, DecodeRows)
{
    const decodecase cases[] = {
        {"single colour 7", 0x81, 7, {7, 1, 1, 1, 1, 1, 1, 7}},
        {"single colour 0", 0x5A, 0, {1, 0, 1, 0, 0, 1, 0, 1}},
        {"multicolour own 0", 0x1B, 8, {1, 1, 2, 2, 3, 3, 0, 0}},
        {"multicolour own 7", 0xE4, 15, {7, 7, 3, 3, 2, 2, 1, 1}},
        {"same bytes colour 7", 0x1B, 7, {1, 1, 1, 7, 7, 1, 7, 7}},
    };
    for (const decodecase &c : cases) {
        unsigned char src[8] = {c.row, 0, 0, 0, 0, 0, 0, 0xFF};
        unsigned char cell[8 * 10];
        std::memset(cell, 200, sizeof cell);
        decodechar(src, c.colour, {1, 2, 3}, cell, 10);
        EXPECT_EQ(bytes(cell, cell + 8), c.pixels) << c.what;
        EXPECT_EQ(cell[8], 200) << c.what << ": wrote past the row";
        EXPECT_EQ(cell[10], 1) << c.what << ": row 1 is background";
        EXPECT_EQ(cell[70], owncolour(c.colour)) << c.what << ": row 7 all set";
    }
}

// Block b's chars go in four rows of four, each in its own colour byte.
TEST(LevelFileChars, DecodeBlock)
{
    auto l = newlevel();
    l->blocks[5 * 16 + 0] = 3;   // top left
    l->blocks[5 * 16 + 15] = 4;  // bottom right
    l->chars[3 * 8] = 0x80;      // first pixel of char 3
    l->colours[3] = 6;
    l->chars[4 * 8 + 7] = 0x03;  // last pair of char 4
    l->colours[4] = 13;
    std::vector<unsigned char> image(32 * 32, 99);
    decodeblock(l->view(), 5, {0, 11, 12}, image.data(), 32);
    EXPECT_EQ(image[0], 6);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[31 * 32 + 30], 5);
    EXPECT_EQ(image[31 * 32 + 31], 5);
    EXPECT_EQ(image[31 * 32 + 29], 0);
}

TEST(LevelFileChars, ZoneAtTakesTheFirstZoneInSlotOrder)
{
    auto l = newlevel();
    auto setzone = [&](int z, int x1, int y1, int x2, int y2) {
        l->zone[zone_x1][z] = static_cast<unsigned char>(x1);
        l->zone[zone_y1][z] = static_cast<unsigned char>(y1);
        l->zone[zone_x2][z] = static_cast<unsigned char>(x2);
        l->zone[zone_y2][z] = static_cast<unsigned char>(y2);
    };
    for (int z = 0; z < numzones; z++) setzone(z, 0, 0, 0, 0);  // empty rectangles
    setzone(3, 10, 5, 20, 8);
    setzone(2, 15, 6, 16, 7);
    setzone(9, 0, 0, 255, 255);
    struct {
        int c, r, zone;
    } cases[] = {{15, 6, 2}, {10, 5, 3}, {19, 7, 3}, {20, 7, 9}, {19, 8, 9}, {9, 5, 9}, {254, 254, 9}, {255, 0, 0}};
    arrays a = l->view();
    for (auto c : cases) EXPECT_EQ(zoneat(a, c.c, c.r), c.zone) << c.c << "," << c.r;
}

// ---------------------------------------------------------------------------
// Actor fields
// ---------------------------------------------------------------------------
TEST(LevelFileActors, FinePosition)
{
    struct {
        unsigned char fine;
        int x, y;
    } cases[] = {{0x00, 0, 0}, {0x0F, 15, 0}, {0xF0, 0, 15}, {0x8A, 10, 8}, {14 + 16 * 12, 14, 12}};
    for (auto c : cases) {
        EXPECT_EQ(finex(c.fine), c.x) << int(c.fine);
        EXPECT_EQ(finey(c.fine), c.y) << int(c.fine);
        EXPECT_EQ(makefine(c.x, c.y), c.fine) << int(c.fine);
    }
    EXPECT_EQ(finestep * 16, blockpixels);
}

TEST(LevelFileActors, FlagFields)
{
    struct {
        unsigned char flags;
        bool left;
        int mid, low;
    } cases[] = {{0x98, true, 3, 0}, {0x00, false, 0, 0}, {0x7F, false, 3, 7}, {0x0D, false, 1, 5}, {0xE2, true, 0, 2}};
    for (auto c : cases) {
        EXPECT_EQ(facingleft(c.flags), c.left) << int(c.flags);
        EXPECT_EQ(midfield(c.flags), c.mid) << int(c.flags);
        EXPECT_EQ(lowfield(c.flags), c.low) << int(c.flags);
    }
    // Setting one field keeps every other bit, bits 5 and 6 included; values
    // wrap within the field.
    EXPECT_EQ(withmidfield(0xE7, 2), 0xF7);
    EXPECT_EQ(withmidfield(0xFF, 4), 0xE7);
    EXPECT_EQ(withlowfield(0xF8, 5), 0xFD);
    EXPECT_EQ(withlowfield(0x67, 8), 0x60);
}

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------
TEST(LevelFilePalette, SixBitValuesAsShown)
{
    EXPECT_EQ(sixtoeight(0), 0);
    EXPECT_EQ(sixtoeight(63), 255);
    EXPECT_EQ(sixtoeight(32), 128);
    EXPECT_EQ(sixtoeight(21), 85);
    // Black and white, and every colour told apart from the others.
    EXPECT_EQ(bytes(c64rgb[0], c64rgb[0] + 3), (bytes{0, 0, 0}));
    EXPECT_EQ(bytes(c64rgb[1], c64rgb[1] + 3), (bytes{255, 255, 255}));
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < i; j++)
            EXPECT_NE(bytes(c64rgb[i], c64rgb[i] + 3), bytes(c64rgb[j], c64rgb[j] + 3)) << i << " " << j;
}
