// Flips and the quarter turn of the current char in mode 1, driven through
// real SDL input: Ctrl+H (left-right), Ctrl+J (top-bottom), Ctrl+R (rotate
// clockwise) on single-colour and multicolour chars, one undo step each,
// and the refusal to rotate a multicolour char.
#include "modetest.h"

#include <array>
#include <set>
#include <string>

namespace {

using bytes8 = std::array<unsigned char, 8>;

void setchar(int n, bytes8 b, int colour)
{
    for (int i = 0; i < 8; i++) chardata[n * 8 + i] = b[i];
    charcolor[n] = static_cast<unsigned char>(colour);
}

bytes8 getchar(int n)
{
    bytes8 b;
    for (int i = 0; i < 8; i++) b[i] = chardata[n * 8 + i];
    return b;
}

enum { CHAR = 7 };

class CharFlip : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        charnum = CHAR;
        setchar(CHAR - 1, {1, 2, 3, 4, 5, 6, 7, 8}, 1);  // a neighbour that must stay
        setchar(CHAR + 1, {8, 7, 6, 5, 4, 3, 2, 1}, 9);
        undoreset();
    }
};

struct flipcase {
    const char *name;
    int key;
    int colour;
    bytes8 before, after;
};

const flipcase flipcases[] = {
    // Single colour: pixel by pixel.
    {"left-right single", 'h', 1, {0x80, 0x40, 0x01, 0xF0, 0x0F, 0xC3, 0x12, 0x00},
     {0x01, 0x02, 0x80, 0x0F, 0xF0, 0xC3, 0x48, 0x00}},
    {"left-right colour 7", 'h', 7, {0xC0, 0x1B, 0, 0, 0, 0, 0, 0}, {0x03, 0xD8, 0, 0, 0, 0, 0, 0}},
    // Multicolour: pair by pair, each pair keeping its value (01 stays 01).
    {"left-right multi", 'h', 9, {0x1B, 0x40, 0x80, 0xC0, 0x01, 0x55, 0x0F, 0x24},
     {0xE4, 0x01, 0x02, 0x03, 0x40, 0x55, 0xF0, 0x18}},
    {"left-right colour 8", 'h', 8, {0xC0, 0x1B, 0, 0, 0, 0, 0, 0}, {0x03, 0xE4, 0, 0, 0, 0, 0, 0}},
    {"top-bottom single", 'j', 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
    {"top-bottom multi", 'j', 12, {0x1B, 0, 0, 0, 0, 0, 0, 0xE4}, {0xE4, 0, 0, 0, 0, 0, 0, 0x1B}},
    // A quarter turn clockwise: the top line becomes the right column, the
    // left column the top line.
    {"rotate top and left edge", 'r', 1, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
     {0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
    {"rotate one corner pixel", 'r', 3, {0, 0, 0, 0, 0, 0, 0, 0x80}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"rotate a diagonal", 'r', 1, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
     {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
};

TEST_F(CharFlip, FlipsAndRotationGiveTheExpectedBytesAsOneUndoStep)
{
    for (const flipcase &c : flipcases) {
        SetUp();
        setchar(CHAR, c.before, c.colour);
        charinfo[CHAR] = 0x5A;
        undoreset();
        std::vector<unsigned char> level = levelbytes();
        runmode(blockmode, {ctrl(c.key)});
        EXPECT_EQ(getchar(CHAR), c.after) << c.name;
        EXPECT_EQ(charcolor[CHAR], c.colour) << c.name;
        EXPECT_EQ(charinfo[CHAR], 0x5A) << c.name << ": the info byte stays";
        EXPECT_EQ(getchar(CHAR - 1), (bytes8{1, 2, 3, 4, 5, 6, 7, 8})) << c.name;
        EXPECT_EQ(undosteps(), c.before == c.after ? 0 : 1) << c.name;
        runmode(blockmode, {ctrl('z')});
        EXPECT_EQ(levelbytes(), level) << c.name << ": one undo takes it back";
    }
}

TEST_F(CharFlip, EachFlipTwiceAndFourQuarterTurnsRestoreTheChar)
{
    const bytes8 odd = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    struct cycle {
        int key, colour, times;
    } cycles[] = {{'h', 1, 2}, {'h', 9, 2}, {'j', 1, 2}, {'j', 9, 2}, {'r', 1, 4}, {'r', 6, 4}};
    for (const cycle &c : cycles) {
        SetUp();
        setchar(CHAR, odd, c.colour);
        undoreset();
        std::vector<bytes8> seen;
        std::vector<frame> s;
        for (int i = 0; i < c.times; i++) s.push_back(ctrl(c.key));
        runmode(blockmode, s, [&seen](int) { seen.push_back(getchar(CHAR)); });
        EXPECT_EQ(getchar(CHAR), odd) << char(c.key) << " colour " << c.colour;
        EXPECT_EQ(std::set<bytes8>(seen.begin(), seen.end()).size(), size_t(c.times))
            << char(c.key) << ": every step in between is a different char";
        EXPECT_EQ(undosteps(), c.times);
    }
}

TEST_F(CharFlip, MulticolourRotationIsRefusedWithAMessage)
{
    for (int colour : {8, 9, 15}) {
        SetUp();
        setchar(CHAR, {0x1B, 0x40, 0x80, 0xC0, 0x01, 0x55, 0x0F, 0x24}, colour);
        undoreset();
        std::vector<unsigned char> level = levelbytes();
        std::set<std::string> messages;
        runmode(blockmode, {ctrl('r'), idle()}, [&messages](int) {
            if (messagetext[0]) messages.insert(messagetext);
        });
        EXPECT_EQ(levelbytes(), level) << colour;
        EXPECT_EQ(undosteps(), 0);
        EXPECT_TRUE(messages.count("MULTICOLOR CHARS DO NOT ROTATE")) << colour;
    }
}

TEST_F(CharFlip, HelpPageListsTheFlipKeys)
{
    std::set<std::string> keys;
    for (const helpline *h = modeof(MODE_BLOCKS).help; h->keys; h++) keys.insert(h->keys);
    for (const char *k : {"CTRL+H", "CTRL+J", "CTRL+R"}) EXPECT_TRUE(keys.count(k)) << k;
}

} // namespace
