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
        resetinput();
    }
    void TearDown() override { kbd_uninit(); }
};

// Queues an SDL key-down event carrying the given character, where 0 means the key types nothing.
// Nothing reaches the keyboard state until win_checkmessages takes the queue in.
void press(int sym, int unicode = 0) { testsdl_key(sym, true, unicode); }
void release(int sym) { testsdl_key(sym, false); }

// Keys are pressed in the order letter, Escape, F1, but kbd_getkey hands pending keys back by
// ascending code, not by arrival. Each call clears the one pending flag it returns, and 0 means
// none is left.
TEST_F(Kbd, PendingKeysComeLowestCodeFirst)
{
    press('a', 'a');
    press(SDLK_ESCAPE, KEY_ESCAPE);
    press(SDLK_F1);
    win_checkmessages();
    EXPECT_EQ(kbd_getkey(), KEY_ESCAPE);
    EXPECT_EQ(kbd_getkey(), 'a');
    EXPECT_EQ(kbd_getkey(), KEY_F1);
    EXPECT_EQ(kbd_getkey(), 0);
    // Reading a pending key clears only its pending flag. The state table still shows the key as
    // held until a release arrives.
    EXPECT_EQ(win_keystate['a'], 1);   // held keys stay held
}

// Press and release both land in one win_checkmessages pass, so the pending flag is never left
// set. The character is still recorded, and a second read returns 0.
TEST_F(Kbd, AKeyReleasedBeforeTheNextLookIsMissedButItsCharacterStays)
{
    press('x', 'x');
    release('x');
    win_checkmessages();
    EXPECT_EQ(kbd_getkey(), 0);
    EXPECT_EQ(kbd_getascii(), 'x');
    EXPECT_EQ(kbd_getascii(), 0);
}

// Characters typed between two passes queue up and come out one per kbd_getascii call. Shift adds
// no entry because its event carries no character.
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
    // Zeroing win_asciikey directly discards 'y', which is still waiting behind it. The next read
    // finds nothing, and a later 'z' starts a fresh queue.
    win_asciikey = 0;
    EXPECT_EQ(kbd_getascii(), 0);
    press('z', 'z');
    win_checkmessages();
    EXPECT_EQ(kbd_getascii(), 'z');
    EXPECT_EQ(kbd_getascii(), 0);
}

// kbd_checkkey returns 1 only for a pending code inside the table and clears just that code. Codes
// past the table or below zero, and keys never pressed, return 0.
TEST_F(Kbd, CheckKeyConsumesOnlyThatKey)
{
    press(SDLK_RETURN, KEY_RETURN);
    press(SDLK_SPACE, ' ');
    win_checkmessages();
    struct Step {
        int key, result;
    } steps[] = {{600, 0},        {KEY_TABLESIZE, 0}, {-1, 0},    {-100000, 0}, {KEY_RETURN, 1},
                 {KEY_RETURN, 0}, {'b', 0},           {KEY_SPACE, 1}, {KEY_SPACE, 0}};
    for (const Step &s : steps) EXPECT_EQ(kbd_checkkey(s.key), s.result) << s.key;
    // A second press of a held key (a repeat) makes it pending again, and a release never does.
    // Once kbd_checkkey has taken Return, kbd_getkey finds nothing.
    press(SDLK_RETURN, KEY_RETURN);   // repeat
    release(SDLK_SPACE);
    win_checkmessages();
    EXPECT_EQ(kbd_checkkey(KEY_RETURN), 1);
    EXPECT_EQ(kbd_getkey(), 0);
}

// Codes at and past the end of the key table name no key, even while the
// entries at both ends of the tables are set. (Reading one entry past the
// table is reported by the sanitizer build.)
TEST_F(Kbd, CheckKeyStopsAtTheEndOfTheTable)
{
    // The tables are written directly, with no events. If an out-of-range code wrapped or clamped
    // onto entry 0 or the last entry, the checks below would see 1 or consume those entries.
    win_keytable[0] = win_keystate[0] = 1;
    win_keytable[KEY_TABLESIZE - 1] = win_keystate[KEY_TABLESIZE - 1] = 1;
    for (int key : {KEY_TABLESIZE + 0, KEY_TABLESIZE + 1, KEY_TABLESIZE * 2}) EXPECT_EQ(kbd_checkkey(key), 0) << key;
    EXPECT_EQ(win_keystate[0], 1) << "nothing past the table was consumed";
    // Both edge entries are still pending here, so none of the out-of-range calls above cleared
    // anything.
    EXPECT_EQ(kbd_checkkey(KEY_TABLESIZE - 1), 1);
    EXPECT_EQ(kbd_checkkey(0), 1);
}

// Each reader has its own slot. The key symbol 'q' and the shifted character 'Q' are cleared
// independently by their own getters, and the pending flag is untouched by either.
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

// kbd_waitkey takes in queued events itself, which is why no win_checkmessages comes before it. It
// also clears the stored character before waiting.
TEST_F(Kbd, WaitKeyTakesInEventsAndForgetsAnOldCharacter)
{
    press('m', 'm');
    win_checkmessages();
    release('m');
    win_checkmessages();           // pressed and released: not pending
    EXPECT_EQ(win_asciikey, 'm');
    press(SDLK_DOWN);
    // The Down press is still in SDL's queue at this point, so kbd_waitkey must pump events to
    // find it.
    EXPECT_EQ(kbd_waitkey(), KEY_DOWN);
    EXPECT_EQ(kbd_getascii(), 0);

    press('k', 'k');
    win_checkmessages();
    EXPECT_EQ(kbd_waitkey(), 'k');  // already pending: returned at once
    EXPECT_EQ(kbd_getascii(), 0);   // its character was cleared first
    EXPECT_EQ(kbd_getkey(), 0);
}

// Runs without the fixture, so kbd_getkeyname needs no initialised keyboard. Every code from -5 to
// 1099 must give a string, never null, with "?" for any code outside the map.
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
    // The map holds 36 listed entries plus 26 letters, 10 digits and 12 function keys, 84 in all.
    // This count catches a generated entry silently overwriting a listed one.
    ASSERT_EQ(names.size(), 84u);
    for (int key = -5; key < 1100; key++) {
        auto it = names.find(key);
        const char *name = kbd_getkeyname(key);
        ASSERT_NE(name, nullptr) << key;
        EXPECT_EQ(std::string(name), it == names.end() ? "?" : it->second) << key;
    }
    // These codes and 255 have no name, even though some neighbouring codes do.
    EXPECT_STREQ(kbd_getkeyname(KEY_RALT), "?");
    EXPECT_STREQ(kbd_getkeyname(KEY_RCTRL), "?");
    EXPECT_STREQ(kbd_getkeyname(255), "?");
}

// The named key codes are the window system's own key symbols: a press of
// the real key arrives under the name.
TEST_F(Kbd, NamedKeysArriveUnderTheirNames)
{
    // Pairs of engine code and SDL symbol. Each symbol is pressed with no character and released,
    // and the virtual key read afterwards must equal the engine code.
    const int keys[][2] = {
        {KEY_BACKSPACE, SDLK_BACKSPACE}, {KEY_TAB, SDLK_TAB},       {KEY_RETURN, SDLK_RETURN},
        {KEY_ESCAPE, SDLK_ESCAPE},       {KEY_SPACE, SDLK_SPACE},   {KEY_DELETE, SDLK_DELETE},
        {KEY_KP0, SDLK_KP0},             {KEY_KP9, SDLK_KP9},       {KEY_KPPERIOD, SDLK_KP_PERIOD},
        {KEY_KPENTER, SDLK_KP_ENTER},    {KEY_KPEQUALS, SDLK_KP_EQUALS},
        {KEY_UP, SDLK_UP},               {KEY_DOWN, SDLK_DOWN},     {KEY_RIGHT, SDLK_RIGHT},
        {KEY_LEFT, SDLK_LEFT},           {KEY_INSERT, SDLK_INSERT}, {KEY_HOME, SDLK_HOME},
        {KEY_END, SDLK_END},             {KEY_PAGEUP, SDLK_PAGEUP}, {KEY_PAGEDOWN, SDLK_PAGEDOWN},
        {KEY_F1, SDLK_F1},               {KEY_F5, SDLK_F5},         {KEY_F10, SDLK_F10},
        {KEY_F12, SDLK_F12},             {KEY_F15, SDLK_F15},       {KEY_NUMLOCK, SDLK_NUMLOCK},
        {KEY_CAPSLOCK, SDLK_CAPSLOCK},   {KEY_SCROLLLOCK, SDLK_SCROLLOCK},
        {KEY_RSHIFT, SDLK_RSHIFT},       {KEY_LSHIFT, SDLK_LSHIFT}, {KEY_RCTRL, SDLK_RCTRL},
        {KEY_LCTRL, SDLK_LCTRL},         {KEY_RALT, SDLK_RALT},     {KEY_LALT, SDLK_LALT},
        {KEY_RMETA, SDLK_RMETA},         {KEY_LMETA, SDLK_LMETA},   {KEY_LSUPER, SDLK_LSUPER},
        {KEY_RSUPER, SDLK_RSUPER},       {KEY_MENU, SDLK_MENU},
    };
    for (const auto &k : keys) {
        press(k[1]);
        release(k[1]);
        win_checkmessages();
        EXPECT_EQ(kbd_getvirtualkey(), k[0]) << k[1];
        // Every named code must index inside the key table, so kbd_checkkey can reach it.
        ASSERT_LT(k[0], KEY_TABLESIZE);
    }
}

}  // namespace
