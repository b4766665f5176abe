// Text in the editor font, line editing, the prompt screen, per-frame input.
#include "editortest.h"
#include "modes.h"

#include "data/editordata.h"

#include <cstring>

namespace {

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startscreen();
        ASSERT_EQ(io_openlinkeddatafile(editordatafile, sizeof editordatafile), 1);
        ASSERT_EQ(gfx_loadsprites(1, "editfont.spr"), 1);
    }
    // typekeys scripts keys for a test, and resetscript clears that script before each test so
    // none reaches the next.
    void SetUp() override { resetscript(); }
    void TearDown() override { EXPECT_FALSE(scriptoverrun) << "a prompt waited for more keys"; }
};

// Bounding box of every pixel that is not the background 17.
struct box {
    // The starting values lie outside the 320x200 screen, so the first drawn pixel replaces them;
    // a box with nothing drawn keeps x1 = -1 and count 0.
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1, count = 0;
};

// Scans rows ytop..ybottom inclusive across all 320 columns, so drawn(90, 98) covers nine rows;
// any pixel other than 17 counts as drawn.
box drawn(int ytop = 0, int ybottom = 199)
{
    box b;
    for (int y = ytop; y <= ybottom; y++)
        for (int x = 0; x < 320; x++)
            if (gfx_vbuffer[y * 320 + x] != 17) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
                b.count++;
            }
    return b;
}

std::vector<unsigned char> screencopy()
{
    // Copies all 64000 bytes, so drawing done after the call cannot change a result that is being
    // compared.
    return std::vector<unsigned char>(gfx_vbuffer, gfx_vbuffer + 320 * 200);
}

std::vector<unsigned char> shown(const char *text, int table = 0)
{
    // Every caller compares against 17 as the background, so these checks rely on BGCOLOR filling
    // with 17.
    gfx_fillscreen(BGCOLOR);
    printtext(text, 20, 30, table);
    return screencopy();
}

// Feeds one typed character to inputtext, as a frame would.
int typeone(char *buffer, int limit, int c)
{
    // Capitals are pushed with the lower-case key code but keep their case as ASCII: 'Q' gives key
    // 'q' and ASCII 'Q', and the line editor keeps 'Q'.
    pushkey(c >= 'A' && c <= 'Z' ? c + 32 : c, c);
    // Runs one frame's message pass so the pushed key is current before inputtext reads it.
    win_checkmessages();
    return inputtext(buffer, limit);
}

} // namespace

TEST(Glyphs, CharacterCodesToFontSprites)
{
    // Each pair is a character code and the sprite glyphsprite must return for it. Lower case
    // shares its capital's sprite ('a' and 'A' both give 34), and code 10 gives a negative number
    // rather than being clamped.
    const int cases[][2] = {
        {' ', 1}, {'!', 2}, {'0', 17}, {'9', 26}, {'@', 33}, {'A', 34}, {'Z', 59},
        {'a', 34}, {'z', 59}, {'`', 33}, {'_', 32}, {'?', 32},
        {31, 0}, {91, 60}, {94, 63}, {'{', 60}, {127, 64}, {255, 192}, {10, -53},
    };
    for (auto &c : cases) EXPECT_EQ(glyphsprite(c[0]), c[1]) << c[0];
}

TEST(Glyphs, ColourTables)
{
    // The two tables differ only in entry 0 (0 against 12); entries 1..16 map to themselves. The
    // shadow test relies on this.
    EXPECT_EQ(textcolortables[0][0], 0);
    EXPECT_EQ(textcolortables[1][0], 12);
    for (int p = 1; p <= 16; p++) {
        EXPECT_EQ(textcolortables[0][p], p);
        EXPECT_EQ(textcolortables[1][p], p);
    }
}

TEST_F(Screen, TextWidths)
{
    const struct {
        const char *text;
        int width;
    } cases[] = {
        {"SAVE MAPFILE:", 104},
        {"", 0},
        {"{", 0},
        {"a{b", 16},
        {"ab_`", 32},
        {"\x01\x1f\x7f\xe9", 0},
        {"[\\]^", 0},
    };
    // A drawn character is 8 pixels wide: "SAVE MAPFILE:" has 13 characters, and 13 * 8 = 104.
    // Characters that draw nothing add no width, so "a{b" is 16.
    for (auto &c : cases) EXPECT_EQ(textwidth(c.text), c.width) << c.text;
}

TEST_F(Screen, CentredCaptionSpansItsWidth)
{
    gfx_fillscreen(BGCOLOR);
    printtextcentered("SAVE MAPFILE:", 90, 0);
    box b = drawn();
    // A caption 104 wide, centred in 320, starts at (320 - 104) / 2 = 108 and ends at 211.
    EXPECT_GE(b.x0, 108);
    EXPECT_LE(b.x1, 211);
    EXPECT_GE(b.y0, 90);
    EXPECT_LE(b.y1, 98);
    EXPECT_LE(b.x0, 110);  // "S" starts at the left edge of its cell
    EXPECT_GE(b.x1, 205);  // ":" lies near the right end
}

TEST_F(Screen, LowerCaseAndFoldedCharactersShowAsTheirCapitals)
{
    EXPECT_EQ(shown("save"), shown("SAVE"));
    EXPECT_EQ(shown("a_b"), shown("A?B"));
    EXPECT_EQ(shown("x`y"), shown("X@Y"));
    // '{' takes no width, so "a{b" draws exactly as "AB", with no gap.
    EXPECT_EQ(shown("a{b"), shown("AB"));
    gfx_fillscreen(BGCOLOR);
    printtext("{|}~", 20, 30, 0);
    EXPECT_EQ(drawn().count, 0);
}

TEST_F(Screen, TablesChooseTheShadowColour)
{
    auto normal = shown("HELLO", 0);
    auto highlight = shown("HELLO", 1);
    int letters = 0, shadows = 0;
    for (size_t i = 0; i < normal.size(); i++) {
        // With table 0, letters draw in 16 and shadows in 0. Table 1 keeps 16 and turns each 0
        // into 12, matching textcolortables[1][0].
        if (normal[i] == 16) {
            letters++;
            EXPECT_EQ(highlight[i], 16);
        } else if (normal[i] == 0) {
            shadows++;
            EXPECT_EQ(highlight[i], 12);
        } else {
            EXPECT_EQ(normal[i], 17);
            EXPECT_EQ(highlight[i], 17);
        }
    }
    EXPECT_GT(letters, 0);
    EXPECT_GT(shadows, 0);
}

struct editcase {
    const char *what;
    std::string start;
    int limit;
    int key;
    int result;
    std::string after;
};

TEST_F(Screen, LineEditing)
{
    // 79 characters fill the 80-byte buffer up to its terminator, so one more key must be dropped.
    const std::string full79(79, 'n');
    const editcase cases[] = {
        {"letter is kept as typed", "ab", 80, 'x', 0, "abx"},
        {"capital kept", "", 80, 'Q', 0, "Q"},
        {"nothing typed", "ab", 80, 0, 0, "ab"},
        {"Escape", "ab", 80, 27, -1, "ab"},
        {"Return", "ab", 80, 13, 1, "ab"},
        {"Backspace", "ab", 80, 8, 0, "a"},
        {"Backspace on empty", "", 80, 8, 0, ""},
        {"other control codes ignored", "ab", 80, 9, 0, "ab"},
        {"high bytes accepted", "", 80, 0xe9, 0, "\xe9"},
        {"80th character ignored", full79, 80, 'z', 0, full79},
        {"fifth digit ignored", "1234", 5, '5', 0, "1234"},
        {"any character in a number field", "12", 5, 'k', 0, "12k"},
    };
    for (const editcase &c : cases) {
        // Zeroed so the start text is terminated after memcpy.
        char buffer[80] = {};
        std::memcpy(buffer, c.start.data(), c.start.size());
        int r;
        if (c.key) {
            r = typeone(buffer, c.limit, c.key);
        } else {
            // With no key, a frame still runs, and the check below expects keyascii to be 0.
            win_checkmessages();
            kbd_getascii();
            r = inputtext(buffer, c.limit);
        }
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(std::string(buffer), c.after) << c.what;
        // The & 255 makes the 0xe9 case compare as an unsigned byte.
        EXPECT_EQ(keyascii, c.key & 255) << c.what;
    }
}

TEST_F(Screen, MouseButtonsKeepOneFrameOfHistory)
{
    // Cleared so the first pollinput starts from an empty history.
    mousebuttons = 0;
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_PRESSED;
    SDL_PushEvent(&ev);
    win_checkmessages();
    // Each pollinput moves the current buttons into prevmousebuttons, so the second call reports
    // the press as held.
    pollinput();
    EXPECT_EQ(mousebuttons, 1);
    EXPECT_EQ(prevmousebuttons, 0);  // a fresh press
    pollinput();
    EXPECT_EQ(mousebuttons, 1);
    EXPECT_EQ(prevmousebuttons, 1);  // held
    ev.type = SDL_MOUSEBUTTONUP;
    ev.button.type = SDL_MOUSEBUTTONUP;
    ev.button.state = SDL_RELEASED;
    SDL_PushEvent(&ev);
    win_checkmessages();
    pollinput();
    EXPECT_EQ(mousebuttons, 0);
    EXPECT_EQ(prevmousebuttons, 1);
}

TEST_F(Screen, FrameInputReadsKeysAndAdvancesTheBlink)
{
    // 30 + 1 + 1 = 32, which wraps to 0 modulo 32. frameinput(0) then leaves the counter at 0.
    blinkcounter = 30;
    typekeys("k");
    frameinput(1);  // the key arrives during this frame's tick
    frameinput(1);
    EXPECT_EQ(blinkcounter, 0);  // 30 + 1 + 1, modulo 32
    EXPECT_EQ(keycode, 'k');
    EXPECT_EQ(keyascii, 'k');
    frameinput(0);
    EXPECT_EQ(blinkcounter, 0);
    EXPECT_EQ(keycode, 0);
    EXPECT_EQ(keyascii, 0);
}

struct layoutcase {
    int fields;
    std::vector<int> rows;  // caption y, input y of each field
};

TEST_F(Screen, PromptLayouts)
{
    // Each caption sits 10 pixels above its input line, and fields are 25 pixels apart. The whole
    // block moves up as fields are added: one field at 90, three starting at 60.
    const layoutcase cases[] = {
        {1, {90, 100}},
        {2, {70, 80, 95, 105}},
        {3, {60, 70, 85, 95, 110, 120}},
    };
    const char *captions[3] = {"FIRST:", "SECOND:", "THIRD:"};
    for (const layoutcase &c : cases) {
        char a[80] = "", b[5] = "", d[5] = "";
        char *const buffers[3] = {a, b, d};
        const int limits[3] = {80, 5, 5};
        std::string keys;
        // Each field gets one "W" and a Return, so the last Return ends the prompt with 1.
        for (int f = 0; f < c.fields; f++) keys += "W\r";
        typekeys(keys);
        ASSERT_EQ(textprompt(c.fields, captions, buffers, limits), 1);
        // The last frame shows every field: each text line sits at its row.
        int total = 0;
        for (int y : c.rows) {
            box b = drawn(y, y + 8);
            EXPECT_GT(b.count, 0) << c.fields << " fields, row " << y;
            total += b.count;
        }
        // The rows are nine lines tall and do not overlap, so their counts summing to the whole
        // screen's count proves nothing is drawn elsewhere.
        EXPECT_EQ(total, drawn().count) << c.fields << " fields: text outside its rows";
        for (int f = 0; f < c.fields; f++) EXPECT_STREQ(buffers[f], "W");
    }
}

TEST_F(Screen, PromptShowsOnlyFieldsUpToTheActiveOne)
{
    const char *captions[3] = {"NAME:", "FROM:", "COUNT:"};
    char a[80] = "", b[5] = "", d[5] = "";
    char *const buffers[3] = {a, b, d};
    const int limits[3] = {80, 5, 5};
    // Escape in the second field returns 0, so the third field's rows below 103 stay empty.
    typekeys("X\r\x1b");  // Escape in the second field
    EXPECT_EQ(textprompt(3, captions, buffers, limits), 0);
    EXPECT_GT(drawn(60, 78).count, 0);
    EXPECT_GT(drawn(85, 103).count, 0);
    EXPECT_EQ(drawn(104, 199).count, 0);
}

TEST_F(Screen, PromptStartsFromTheGivenTextAndTakesOneCharacterPerFrame)
{
    const char *captions[1] = {"SAVE ALL LEVELDATA:"};
    char a[80] = "LEVEL";
    char *const buffers[1] = {a};
    const int limits[1] = {80};
    // Backspace removes the last 'L' of "LEVEL", then '2' is added and Return ends the prompt,
    // giving "LEVE2". The empty script shows all three keys were used.
    typekeys("\b2\r");
    ASSERT_EQ(textprompt(1, captions, buffers, limits), 1);
    EXPECT_STREQ(a, "LEVE2");
    EXPECT_TRUE(keyscript.empty());
}
