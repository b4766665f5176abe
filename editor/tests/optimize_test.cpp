// Char optimiser: the duplicate test, merging, packing, unused chars, and the
// promise behind it all: no run changes how any block looks.
#include "editortest.h"

#include <cstring>
#include <random>

namespace {

void setchar(int n, std::initializer_list<int> bytes, int colour, int info = 0)
{
    int y = 0;
    for (int b : bytes) chardata[n * 8 + y++] = static_cast<unsigned char>(b);
    while (y < 8) chardata[n * 8 + y++] = 0;
    charcolor[n] = static_cast<unsigned char>(colour);
    charinfo[n] = static_cast<unsigned char>(info);
}

bool charzero(int n)
{
    for (int y = 0; y < 8; y++)
        if (chardata[n * 8 + y]) return false;
    return true;
}

// Distinct zone colours, so any colour mix-up shows in the images.
void distinctzone()
{
    zonebg[zonenum] = 6;
    zonemc1[zonenum] = 13;
    zonemc2[zonenum] = 14;
}

std::vector<unsigned char> images()
{
    renderall();
    return std::vector<unsigned char>(blockimage, blockimage + BLOCKIMAGEBYTES);
}

struct equalcase {
    const char *what;
    std::initializer_list<int> bytesj, bytesi;
    int colourj, colouri, infoj, infoi;
    int equal;
};

} // namespace

TEST(CharsEqual, DuplicateTest)
{
    const equalcase cases[] = {
        {"same single colour", {1, 2, 3}, {1, 2, 3}, 4, 4, 0, 0, 1},
        {"single colours differ", {1, 2, 3}, {1, 2, 3}, 2, 5, 0, 0, 0},
        {"bytes differ", {1, 2, 3}, {1, 2, 4}, 4, 4, 0, 0, 0},
        {"info differs", {1, 2, 3}, {1, 2, 3}, 4, 4, 1, 0, 0},
        {"empty, any colours", {}, {}, 2, 9, 0, 0, 1},
        {"empty, info differs", {}, {}, 2, 2, 0, 8, 0},
        {"multicolour without 11, own colours differ", {0x12, 0x24}, {0x12, 0x24}, 9, 14, 0, 0, 1},
        {"multicolour with 11, own colours differ", {0x13}, {0x13}, 9, 14, 0, 0, 0},
        {"multicolour with 11, same colour", {0xc0}, {0xc0}, 10, 10, 0, 0, 1},
        // A multicolour char never looks like a single-colour char with the
        // same non-empty bytes: the pairs are drawn two pixels wide.
        {"multicolour later, single colour earlier", {0x12, 0x24}, {0x12, 0x24}, 9, 1, 0, 0, 0},
        {"single colour later, multicolour earlier", {0x12}, {0x12}, 1, 9, 0, 0, 0},
    };
    for (const equalcase &c : cases) {
        newlevel();
        setchar(9, c.bytesj, c.colourj, c.infoj);
        setchar(3, c.bytesi, c.colouri, c.infoi);
        EXPECT_EQ(charsequal(9, 3), c.equal) << c.what;
    }
}

TEST(MoveChar, RewritesEveryBlockByte)
{
    newlevel();
    setchar(20, {1, 2, 3, 4, 5, 6, 7, 8}, 3, 0x44);
    charcolor[7] = 12;
    for (int i = 0; i < BLOCKBYTES; i += 5) blockdata[i] = 20;
    blockdata[BLOCKBYTES - 1] = 20;  // block 255, far beyond blocksinuse
    movechar(20, 7);
    for (int i = 0; i < BLOCKBYTES; i++) ASSERT_NE(blockdata[i], 20) << i;
    EXPECT_EQ(blockdata[0], 7);
    EXPECT_EQ(blockdata[BLOCKBYTES - 1], 7);
    EXPECT_EQ(chardata[7 * 8 + 7], 8);
    EXPECT_TRUE(charzero(20));
    EXPECT_EQ(charinfo[7], 0x44);
    EXPECT_EQ(charcolor[7], 3);
    EXPECT_EQ(charinfo[20], 0);
    EXPECT_EQ(charcolor[20], 3);  // the vacated char keeps its colour byte
}

TEST(Optimize, MergesIntoTheLowestDuplicate)
{
    newlevel();
    setchar(3, {0x18, 0x3c}, 5, 2);
    setchar(9, {0x18, 0x3c}, 5, 2);
    setchar(1, {0xff}, 1);
    setchar(2, {0x7e}, 1);
    for (int n = 4; n < 9; n++) setchar(n, {n}, 1);
    blockdata[0] = 9;
    blockdata[17] = 3;
    blockdata[40] = 9;
    optimizechars();
    EXPECT_EQ(blockdata[0], 3);
    EXPECT_EQ(blockdata[17], 3);
    EXPECT_EQ(blockdata[40], 3);
    EXPECT_EQ(chardata[3 * 8 + 1], 0x3c);
    EXPECT_EQ(charinfo[3], 2);
    EXPECT_TRUE(charzero(9));
    EXPECT_EQ(charinfo[9], 0);
}

TEST(Optimize, DifferentSingleColoursStaySeparate)
{
    newlevel();
    for (int n = 1; n < 9; n++) setchar(n, {n}, 1);
    setchar(3, {0x18}, 2);
    setchar(9, {0x18}, 5);
    optimizechars();
    EXPECT_EQ(chardata[3 * 8], 0x18);
    EXPECT_EQ(chardata[9 * 8], 0x18);
    EXPECT_EQ(charcolor[3], 2);
    EXPECT_EQ(charcolor[9], 5);
}

TEST(Optimize, SurvivorTakesTheLaterColourByte)
{
    struct {
        std::initializer_list<int> bytes;
        int colour3, colour9;
    } cases[] = {
        {{}, 2, 9},             // empty chars
        {{0x12, 0x24}, 9, 14},  // multicolour without pair 11
    };
    for (auto &c : cases) {
        newlevel();
        for (int n = 1; n < 9; n++) setchar(n, {0x40 + n}, 1);
        setchar(3, c.bytes, c.colour3);
        setchar(9, c.bytes, c.colour9);
        blockdata[5] = 9;
        optimizechars();
        // Empty char 3 is merged into char 0 first when char 0 is empty too;
        // either way the survivor of 9 carries colour byte colour9.
        int survivor = blockdata[5];
        EXPECT_LT(survivor, 9);
        EXPECT_EQ(charcolor[survivor], c.colour9);
    }
}

TEST(Optimize, MergeThenPackWalkthrough)
{
    newlevel();
    // Chars 0 and 1 identical and not empty, 2 empty, 3 unique; the rest
    // empty.
    setchar(0, {0x55}, 1);
    setchar(1, {0x55}, 1);
    setchar(2, {}, 1);
    setchar(3, {0x99, 0x99}, 1);
    blockdata[0] = 1;
    blockdata[1] = 2;
    blockdata[2] = 3;
    distinctzone();
    auto before = images();
    optimizechars();
    EXPECT_EQ(blockdata[0], 0);
    EXPECT_EQ(blockdata[1], 1);  // the empty char now lives at 1
    EXPECT_EQ(blockdata[2], 2);  // char 3 packed down to 2
    EXPECT_TRUE(charzero(1));
    EXPECT_EQ(chardata[2 * 8], 0x99);
    EXPECT_TRUE(charzero(3));
    for (int n = 3; n < NUMCHARS; n++) ASSERT_TRUE(charzero(n)) << n;
    EXPECT_EQ(before, images());
}

TEST(Optimize, PackingMovesAHighCharToTheFirstFreeNumber)
{
    newlevel();
    for (int n = 0; n <= 5; n++) setchar(n, {0x3c}, 1);  // 1..5 merge into 0
    // Empty chars with an info bit never merge into the vacated numbers.
    for (int n = 6; n < NUMCHARS; n++) charinfo[n] = 1;
    setchar(200, {0xc3}, 1);
    blockdata[7] = 200;
    optimizechars();
    EXPECT_EQ(blockdata[7], 1);
    EXPECT_EQ(chardata[8], 0xc3);
    EXPECT_TRUE(charzero(200));
}

TEST(Optimize, MulticolourWithoutPair11KeepsItsSingleColourTwin)
{
    newlevel();
    setchar(4, {0x12, 0x24, 0x48}, 1);   // single colour, white
    setchar(5, {0x12, 0x24, 0x48}, 10);  // multicolour, same bytes, no pair 11
    blockdata[0] = 4;
    blockdata[1] = 5;
    distinctzone();
    auto before = images();
    optimizechars();
    EXPECT_EQ(before, images());
    EXPECT_NE(blockdata[0], blockdata[1]);
}

TEST(Optimize, RemoveUnusedCharsBlanksAndMerges)
{
    newlevel();
    for (int n = 0; n < NUMCHARS; n++) setchar(n, {n + 1, 0x81}, n % 16, n & 3);
    for (int i = 0; i < 10; i++) blockdata[i] = static_cast<unsigned char>(i);  // block 0 uses 0..9
    removeunusedchars();
    for (int n = 0; n < 10; n++) EXPECT_EQ(chardata[n * 8], n + 1) << n;
    EXPECT_TRUE(charzero(10));
    EXPECT_EQ(charinfo[10], 0);
    for (int n = 11; n < NUMCHARS; n++) {
        ASSERT_TRUE(charzero(n)) << n;
        ASSERT_EQ(charinfo[n], 0) << n;
    }
    for (int i = 0; i < 10; i++) EXPECT_EQ(blockdata[i], i);
}

// The optimiser's one promise, checked over many random levels built to
// contain many duplicates: empty chars, chars that differ only in colour,
// info or pair 11, single-colour and multicolour twins.
TEST(Optimize, NeverChangesHowAnyBlockLooks)
{
    std::mt19937 rng(1234);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const unsigned char patterns[] = {0x00, 0x12, 0x24, 0x48, 0x1b, 0xc0, 0x55, 0xaa, 0xff, 0x81};
    for (int round = 0; round < 60; round++) {
        newlevel();
        zonenum = pick(16);
        zonebg[zonenum] = 6;
        zonemc1[zonenum] = 13;
        zonemc2[zonenum] = 14;
        int variety = 1 + pick(10);  // small alphabets give many duplicates
        for (int n = 0; n < NUMCHARS; n++) {
            if (pick(4) == 0) {
                std::memset(chardata + n * 8, 0, 8);
            } else {
                for (int y = 0; y < 8; y++)
                    chardata[n * 8 + y] = patterns[pick(variety) % 10] & (y < 2 ? 0xff : 0x3f);
            }
            const int colours[] = {1, 2, 9, 10, 8, 15};
            charcolor[n] = static_cast<unsigned char>(colours[pick(round % 2 ? 6 : 3)]);
            charinfo[n] = static_cast<unsigned char>(pick(5) == 0 ? 1 : 0);
        }
        int blocks = 1 + pick(256);
        for (int i = 0; i < blocks * 16; i++) blockdata[i] = static_cast<unsigned char>(pick(256));
        auto before = images();
        if (round % 3 == 2) removeunusedchars();
        else optimizechars();
        auto after = images();
        // Only blocks in use keep their meaning through removeunusedchars.
        size_t compare = round % 3 == 2 ? static_cast<size_t>(blocks) * 1024 : before.size();
        ASSERT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(compare), after.begin()))
            << "round " << round;
    }
    zonenum = 0;
}
