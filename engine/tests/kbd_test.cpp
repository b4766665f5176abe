// Keyboard: pending keys, typed characters and key names, fed through SDL's
// own event queue.
#include "testsdl.h"

#include <map>
#include <string>

namespace {

class Kbd : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsdl_start();
        ASSERT_EQ(kbd_init(), 1);
        testsdl_clearinput();
    }
    void TearDown() override { kbd_uninit(); }
};

void press(int sym, int unicode = 0) { testsdl_key(sym, true, unicode); }
void release(int sym) { testsdl_key(sym, false); }

TEST_F(Kbd, PendingKeysComeLowestCodeFirst)
{
    press('a', 'a');
    press(SDLK_ESCAPE, 27);
    press(SDLK_F1);
    win_checkmessages();
    EXPECT_EQ(kbd_getkey(), 27);
    EXPECT_EQ(kbd_getkey(), 'a');
    EXPECT_EQ(kbd_getkey(), SDLK_F1);
    EXPECT_EQ(kbd_getkey(), 0);
    EXPECT_EQ(win_keystate['a'], 1);   // held keys stay held
}

TEST_F(Kbd, AKeyReleasedBeforeTheNextLookIsMissedButItsCharacterStays)
{
    press('x', 'x');
    release('x');
    win_checkmessages();
    EXPECT_EQ(kbd_getkey(), 0);
    EXPECT_EQ(kbd_getascii(), 'x');
    EXPECT_EQ(kbd_getascii(), 0);
}

TEST_F(Kbd, CharactersTypedBetweenTwoLooksComeOneByOneInOrder)
{
    // "ab", then Shift (no character) and "C", all before the program looks.
    press('a', 'a');
    release('a');
    press('b', 'b');
    press(SDLK_LSHIFT);
    press('c', 'C');
    win_checkmessages();
    EXPECT_EQ(kbd_getascii(), 'a');
    EXPECT_EQ(kbd_getascii(), 'b');
    EXPECT_EQ(kbd_getascii(), 'C');
    EXPECT_EQ(kbd_getascii(), 0);
    // A program that clears the character itself drops the waiting ones.
    press('x', 'x');
    press('y', 'y');
    win_checkmessages();
    win_asciikey = 0;
    EXPECT_EQ(kbd_getascii(), 0);
    press('z', 'z');
    win_checkmessages();
    EXPECT_EQ(kbd_getascii(), 'z');
    EXPECT_EQ(kbd_getascii(), 0);
}

TEST_F(Kbd, CheckKeyConsumesOnlyThatKey)
{
    press(SDLK_RETURN, 13);
    press(SDLK_SPACE, ' ');
    win_checkmessages();
    struct Step {
        int key, result;
    } steps[] = {{600, 0}, {512, 0}, {-1, 0}, {-100000, 0}, {13, 1}, {13, 0}, {'b', 0}, {32, 1}, {32, 0}};
    for (const Step &s : steps) EXPECT_EQ(kbd_checkkey(s.key), s.result) << s.key;
    press(SDLK_RETURN, 13);   // repeat
    release(SDLK_SPACE);
    win_checkmessages();
    EXPECT_EQ(kbd_checkkey(13), 1);
    EXPECT_EQ(kbd_getkey(), 0);
}

TEST_F(Kbd, CharacterAndKeyCodeAreConsumedOnRead)
{
    press('q', 'Q');
    win_checkmessages();
    EXPECT_EQ(kbd_getvirtualkey(), 'q');
    EXPECT_EQ(kbd_getvirtualkey(), 0);
    EXPECT_EQ(kbd_getascii(), 'Q');
    EXPECT_EQ(kbd_getascii(), 0);
    EXPECT_EQ(kbd_getkey(), 'q');   // the pending flag is separate
}

TEST_F(Kbd, WaitKeyTakesInEventsAndForgetsAnOldCharacter)
{
    press('m', 'm');
    win_checkmessages();
    release('m');
    win_checkmessages();           // pressed and released: not pending
    EXPECT_EQ(win_asciikey, 'm');
    press(SDLK_DOWN);
    EXPECT_EQ(kbd_waitkey(), SDLK_DOWN);
    EXPECT_EQ(kbd_getascii(), 0);

    press('k', 'k');
    win_checkmessages();
    EXPECT_EQ(kbd_waitkey(), 'k');  // already pending: returned at once
    EXPECT_EQ(kbd_getascii(), 0);   // its character was cleared first
    EXPECT_EQ(kbd_getkey(), 0);
}

TEST(KbdNames, EveryKeyHasItsNameAndOthersAreUnknown)
{
    std::map<int, std::string> names = {
        {8, "BACKSPACE"}, {9, "TAB"}, {13, "ENTER"}, {27, "ESC"}, {32, "SPACE"}, {127, "DELETE"},
        {273, "CRS. UP"}, {274, "CRS. DOWN"}, {275, "CRS. RIGHT"}, {276, "CRS. LEFT"},
        {277, "INSERT"}, {278, "HOME"}, {279, "END"}, {280, "PAGE UP"}, {281, "PAGE DOWN"},
        {300, "NUMLOCK"}, {301, "CAPSLOCK"}, {302, "SCR. LOCK"}, {303, "SHIFT"}, {304, "SHIFT"},
        {306, "CTRL"}, {308, "ALT"}, {311, "WINDOWS KEY"}, {312, "WINDOWS KEY"}, {319, "MENU KEY"},
        {45, "-"}, {61, "="}, {91, "["}, {93, "]"}, {59, ";"}, {39, "'"}, {96, "`"},
        {44, ","}, {46, "."}, {47, "/"}, {92, "\\"},
    };
    for (int c = 'a'; c <= 'z'; c++) names[c] = std::string(1, (char)(c - 'a' + 'A'));
    for (int c = '0'; c <= '9'; c++) names[c] = std::string(1, (char)c);
    for (int f = 1; f <= 12; f++) names[281 + f] = "F" + std::to_string(f);
    ASSERT_EQ(names.size(), 84u);
    for (int key = -5; key < 1100; key++) {
        auto it = names.find(key);
        const char *name = kbd_getkeyname(key);
        ASSERT_NE(name, nullptr) << key;
        EXPECT_EQ(std::string(name), it == names.end() ? "?" : it->second) << key;
    }
    EXPECT_STREQ(kbd_getkeyname(307), "?");   // right Alt
    EXPECT_STREQ(kbd_getkeyname(305), "?");   // right Ctrl
    EXPECT_STREQ(kbd_getkeyname(255), "?");
}

}  // namespace
