// The value panel of mode 3 driven through real SDL input: Return over an
// actor or a door, arrows to a field, typed digits and Backspace, range
// refusals with their message, Return keeping and Escape dropping the
// values, and one undo step per kept panel.
#include "modetest.h"

#include <set>
#include <string>

namespace {

// The actor under test: slot 2 on map cell (1, 1), shown in view cell (1, 1).
enum { SLOT = 2, DOOR = 5 };

class ValuePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 3;
        acttype[0] = 4;  // another actor elsewhere: the panel must not touch it
        actx[0] = 6;
        acty[0] = 3;
        acttype[SLOT] = 5;
        actx[SLOT] = 1;
        acty[SLOT] = 1;
        actfine[SLOT] = levelfile::makefine(2, 4);
        actparam[SLOT] = 40;
        actweapon[SLOT] = 3;
        actflags[SLOT] = 0x60 | levelfile::withmidfield(0, 1) | levelfile::withlowfield(0, 2);  // bits 5-6 spare
        actattr[SLOT] = 9;
        undoreset();
    }
    void adddoor(int cellx, int celly, int dest)
    {
        doorx[DOOR] = static_cast<unsigned char>(cellx);
        doory[DOOR] = static_cast<unsigned char>(celly);
        doordest[DOOR] = static_cast<unsigned char>(dest);
        undoreset();
    }
};

frame overactor() { return mouse(32 + 5, 32 + 5); }

// Return over the actor, `downs` presses of the down arrow, the keys.
std::vector<frame> panelscript(int downs, const std::string &keys, int close = KEY_RETURN)
{
    std::vector<frame> s = {overactor(), press(KEY_RETURN)};
    for (int i = 0; i < downs; i++) s.push_back(press(KEY_DOWN));
    for (char c : keys) s.push_back(c == '<' ? press(KEY_BACKSPACE) : press(c));
    s.push_back(press(close));
    return s;
}

// Every message shown during a run.
std::set<std::string> messagesof(const std::vector<frame> &s)
{
    std::set<std::string> seen;
    runmode(actormode, s, [&seen](int) {
        if (messagetext[0]) seen.insert(messagetext);
    });
    return seen;
}

// ---------------------------------------------------------------------------
// Each field: its row, a typed value, and the level byte that must take it.
// Nothing else in the level may change.
struct fieldcase {
    const char *name;
    int downs;
    const char *keys;
    unsigned char *array;
    unsigned char expected;
};

TEST_F(ValuePanel, EachFieldTakesATypedValueAndNothingElseChanges)
{
    const fieldcase cases[] = {
        {"type", 0, "12", acttype, 12},
        {"type to 255", 0, "255", acttype, 255},
        {"weapon", 1, "200", actweapon, 200},
        {"hit points to 0", 2, "0", actparam, 0},
        {"direction left", 3, "1", actflags, 0x80 | 0x60 | (1 << 3) | 2},
        {"middle field", 4, "3", actflags, 0x60 | (3 << 3) | 2},
        {"low field", 5, "7", actflags, 0x60 | (1 << 3) | 7},
        {"attribute", 6, "127", actattr, 127},
        {"fine x", 7, "15", actfine, levelfile::makefine(15, 4)},
        {"fine y", 8, "09", actfine, levelfile::makefine(2, 9)},
        {"below the last field", 20, "3", actfine, levelfile::makefine(2, 3)},
    };
    for (const fieldcase &c : cases) {
        SetUp();
        unsigned char before = c.array[SLOT];
        c.array[SLOT] = c.expected;
        std::vector<unsigned char> expected = levelbytes();
        c.array[SLOT] = before;
        runmode(actormode, panelscript(c.downs, c.keys));
        EXPECT_EQ(c.array[SLOT], c.expected) << c.name;
        EXPECT_EQ(levelbytes(), expected) << c.name << ": another byte changed";
        EXPECT_EQ(undosteps(), 1) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Digits that would leave a field's range are refused with a message naming
// the range; the digits before them stay.
struct rangecase {
    const char *name;
    int downs;
    const char *keys;
    unsigned char *array;
    int expected;           // the byte afterwards
    const char *message;
};

TEST_F(ValuePanel, OutOfRangeDigitsAreRefusedWithAMessage)
{
    const rangecase cases[] = {
        {"type 256", 0, "256", acttype, 25, "TYPE MUST BE 1-255"},
        {"weapon 4 digits", 1, "2550", actweapon, 255, "WEAPON MUST BE 0-255"},
        {"hit points 300", 2, "300", actparam, 30, "HP MUST BE 0-255"},
        {"direction 2", 3, "2", actflags, 0x60 | (1 << 3) | 2, "DIRECTION MUST BE 0-1"},
        {"middle 4", 4, "4", actflags, 0x60 | (1 << 3) | 2, "MIDDLE MUST BE 0-3"},
        {"low 8", 5, "8", actflags, 0x60 | (1 << 3) | 2, "LOW MUST BE 0-7"},
        {"attribute 128", 6, "128", actattr, 12, "ATTRIBUTE MUST BE 0-127"},
        {"fine x 16", 7, "16", actfine, levelfile::makefine(1, 4), "FINE X MUST BE 0-15"},
        {"fine y 20", 8, "20", actfine, levelfile::makefine(2, 2), "FINE Y MUST BE 0-15"},
    };
    for (const rangecase &c : cases) {
        SetUp();
        std::set<std::string> seen = messagesof(panelscript(c.downs, c.keys));
        EXPECT_EQ(c.array[SLOT], c.expected) << c.name;
        EXPECT_TRUE(seen.count(c.message)) << c.name;
    }
}

TEST_F(ValuePanel, TypeZeroIsRefusedAndThePanelStaysOpenOnTheField)
{
    // 0 alone can't be a type; Return and the arrows stay on the field
    // until it is mended.
    std::vector<frame> s = {overactor(), press(KEY_RETURN), press('0'), press(KEY_RETURN), press(KEY_DOWN),
                            press('7'), press(KEY_RETURN), press('x')};
    std::set<std::string> seen = messagesof(s);
    EXPECT_TRUE(seen.count("TYPE MUST BE 1-255"));
    EXPECT_EQ(acttype[SLOT], 7) << "07 is type 7, typed into the type field";
    EXPECT_EQ(actweapon[SLOT], 3);
    EXPECT_EQ(placetype, 2) << "x after the panel reaches the mode";
}

TEST_F(ValuePanel, BackspaceEditsTheValue)
{
    // From the value shown: 200 becomes 20; on typed digits it takes the last.
    actweapon[SLOT] = 200;
    undoreset();
    runmode(actormode, panelscript(1, "<"));
    EXPECT_EQ(actweapon[SLOT], 20);

    SetUp();
    runmode(actormode, panelscript(1, "123<"));
    EXPECT_EQ(actweapon[SLOT], 12);

    // An emptied field keeps the value it had when the panel opened.
    SetUp();
    runmode(actormode, panelscript(1, "9<<"));
    EXPECT_EQ(actweapon[SLOT], 3);
    EXPECT_EQ(undosteps(), 0) << "nothing changed, no step";
}

// ---------------------------------------------------------------------------
TEST_F(ValuePanel, AKeptPanelIsOneUndoStep)
{
    std::vector<frame> s = {overactor(), press(KEY_RETURN), press('9'), press(KEY_DOWN), press('4'),
                            press(KEY_DOWN), press('7'), press('7'), press(KEY_RETURN)};
    std::vector<unsigned char> before = levelbytes();
    runmode(actormode, s);
    EXPECT_EQ(acttype[SLOT], 9);
    EXPECT_EQ(actweapon[SLOT], 4);
    EXPECT_EQ(actparam[SLOT], 77);
    EXPECT_EQ(undosteps(), 1) << "three fields, one step";
    EXPECT_TRUE(messagesof({ctrl('z')}).count("UNDO: ACTOR VALUES"));
    EXPECT_EQ(levelbytes(), before) << "one undo takes the whole panel back";
    runmode(actormode, {ctrl('y')});
    EXPECT_EQ(actparam[SLOT], 77);
}

TEST_F(ValuePanel, EscapeDropsTheTypedValuesAndStaysInTheMode)
{
    std::vector<unsigned char> before = levelbytes();
    runmode(actormode, panelscript(0, "9", KEY_ESCAPE) + std::vector<frame>{press(KEY_DOWN), press('x')});
    EXPECT_EQ(levelbytes(), before);
    EXPECT_EQ(undosteps(), 0);
    EXPECT_EQ(placetype, 2) << "the Escape closed the panel, not the editor";
}

TEST_F(ValuePanel, UndoKeysWaitWhileThePanelShows)
{
    actweapon[SLOT] = 8;  // a step the undo key could take back
    undocommit();
    std::vector<frame> s = {overactor(), press(KEY_RETURN), ctrl('z'), press(KEY_ESCAPE)};
    runmode(actormode, s);
    EXPECT_EQ(actweapon[SLOT], 8) << "Ctrl+Z in the panel undid nothing";
    EXPECT_EQ(undosteps(), 1);
}

TEST_F(ValuePanel, DoorDestinationAloneAndBesideAnActor)
{
    // A door alone on a block: its destination is the only field.
    adddoor(4, 2, 10);
    std::vector<frame> s = {mouse(4 * 32 + 3, 2 * 32 + 3), press(KEY_RETURN), press('2'), press('5'),
                            press('5'), press(KEY_RETURN)};
    std::set<std::string> seen = messagesof(s);
    EXPECT_TRUE(seen.count("DEST MUST BE 0-254")) << "255 marks a free slot";
    EXPECT_EQ(doordest[DOOR], 25);

    s = {mouse(4 * 32 + 3, 2 * 32 + 3), press(KEY_RETURN), press('2'), press('5'), press('4'), press(KEY_RETURN)};
    runmode(actormode, s);
    EXPECT_EQ(doordest[DOOR], 254);

    // A door on the actor's block: its destination follows the actor's fields.
    SetUp();
    adddoor(1, 1, 10);
    runmode(actormode, panelscript(9, "0"));
    EXPECT_EQ(doordest[DOOR], 0);
    EXPECT_EQ(actfine[SLOT], levelfile::makefine(2, 4));
    EXPECT_EQ(undosteps(), 1);
    EXPECT_TRUE(messagesof({ctrl('z')}).count("UNDO: DOOR")) << "only the door changed";
    EXPECT_EQ(doordest[DOOR], 10);
}

// A panel opens on the field picked when the last panel of its kind (with
// an actor, or a door alone) closed; a field the panel lacks gives its first.
TEST_F(ValuePanel, APanelOpensOnTheFieldPickedLastInItsKind)
{
    const frame overother = mouse(6 * 32 + 5, 3 * 32 + 5);  // actor slot 0
    // Hit points of a first actor, then a second one: no arrow presses.
    runmode(actormode, panelscript(2, "10") +
                           std::vector<frame>{overother, press(KEY_RETURN), press('2'), press('5'), press(KEY_RETURN)});
    EXPECT_EQ(actparam[SLOT], 10);
    EXPECT_EQ(actparam[0], 25);
    EXPECT_EQ(acttype[0], 4);

    // Escape remembers the field too (two rows down from the hit points),
    // and a door's panel between two actors' leaves the actors' field as it
    // was.
    adddoor(4, 2, 10);
    runmode(actormode, panelscript(2, "", KEY_ESCAPE) +
                           std::vector<frame>{mouse(4 * 32 + 3, 2 * 32 + 3), press(KEY_RETURN), press('7'),
                                              press(KEY_RETURN), overother, press(KEY_RETURN), press('2'),
                                              press(KEY_RETURN)});
    EXPECT_EQ(doordest[DOOR], 7);
    EXPECT_EQ(levelfile::midfield(actflags[0]), 2) << "the middle field, picked in the panel that Escape closed";

    // The destination picked beside an actor: an actor alone has none, so
    // its panel opens on the type.
    SetUp();
    adddoor(1, 1, 10);
    runmode(actormode, panelscript(9, "3") +
                           std::vector<frame>{overother, press(KEY_RETURN), press('9'), press(KEY_RETURN)});
    EXPECT_EQ(doordest[DOOR], 3);
    EXPECT_EQ(acttype[0], 9);
}

TEST_F(ValuePanel, ReturnOverNothingOpensNoPanel)
{
    std::vector<unsigned char> before = levelbytes();
    runmode(actormode, {mouse(150, 100), press(KEY_RETURN), press('2')});
    EXPECT_EQ(placetype, 2) << "2 reached the mode's type key";
    EXPECT_EQ(levelbytes(), before);
}

TEST_F(ValuePanel, HelpPageListsThePanelKeys)
{
    bool panelkey = false;
    for (const helpline *h = modeof(MODE_ACTORS).help; h->keys; h++)
        if (std::string(h->keys) == "RETURN" && std::string(h->does) == "VALUE PANEL") panelkey = true;
    EXPECT_TRUE(panelkey);
}

} // namespace
