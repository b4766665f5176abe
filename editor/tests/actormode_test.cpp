// Modes 3 and 4 driven through real SDL input: actors (place, move, delete,
// property keys), doors (place, remove, destination stepping) and zones
// (selection, music, corners).
#include "modetest.h"

#include <set>
#include <string>

namespace {

class ActorMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 3;
    }
};

// Mouse position of pixel (px, py) inside view cell (vc, vr).
frame at(int vc, int vr, int px, int py, int buttons = -1) { return mouse(32 * vc + px, 32 * vr + py, buttons); }

TEST_F(ActorMode, PlacingUsesTheLowestFreeSlotAndTypeDefaults)
{
    acttype[0] = 9;  // slot 0 taken elsewhere
    actx[0] = 50;
    scrollx = 4;
    scrolly = 1;
    runmode(actormode, {at(2, 3, 9, 17, 1), at(2, 3, 9, 17, 0), press('x'), at(5, 0, 0, 0, 1), at(5, 0, 0, 0, 0)});
    EXPECT_EQ(acttype[1], 1);
    EXPECT_EQ(actx[1], 6);
    EXPECT_EQ(acty[1], 4);
    EXPECT_EQ(actfine[1], 6 + 16 * 8) << "middle of char column 1, top of char row 2";
    EXPECT_EQ(actweapon[1], 1);
    EXPECT_EQ(actparam[1], 0);
    EXPECT_EQ(placetype, 2);
    EXPECT_EQ(acttype[2], 2);
    EXPECT_EQ(actx[2], 9);
    EXPECT_EQ(acty[2], 1);
    EXPECT_EQ(actfine[2], 2);
    EXPECT_EQ(actweapon[2], 0);
    EXPECT_EQ(actparam[2], 255);
}

TEST_F(ActorMode, HoldingTheButtonPlacesOnceThenMoves)
{
    runmode(actormode, {at(1, 1, 0, 0, 1), at(1, 1, 31, 31), at(1, 1, 31, 31, 0), at(2, 1, 0, 0)});
    EXPECT_EQ(acttype[0], 1);
    EXPECT_EQ(acttype[1], 0) << "only one actor";
    EXPECT_EQ(actfine[0], 14 + 16 * 12) << "moved to the last char cell of its block";
    EXPECT_EQ(actx[0], 1) << "never changes block";
}

TEST_F(ActorMode, RightButtonDeletesAndTheNextClickTakesTheLowestFreeSlot)
{
    for (int i = 0; i < 3; i++) {
        acttype[i] = 4;
        actx[i] = static_cast<unsigned char>(i);
    }
    runmode(actormode, {at(1, 0, 5, 5, 2), at(1, 0, 5, 5, 0), at(3, 0, 5, 5, 1)});
    EXPECT_EQ(acttype[1], 1) << "slot 1 was freed and reused for the new actor";
    EXPECT_EQ(actx[1], 3);
    EXPECT_EQ(acttype[3], 0);
    // Deleting clears all eight fields.
    runmode(actormode, {at(3, 0, 5, 5, 2)});
    for (auto *a : {actx, acty, actfine, acttype, actparam, actflags, actweapon, actattr}) EXPECT_EQ(a[1], 0);
}

TEST_F(ActorMode, PlaceTypeZeroNeitherPlacesNorMovesAndFullSlotsPlaceNothing)
{
    placetype = 1;
    acttype[0] = 3;
    actfine[0] = 0;
    runmode(actormode, {press('1'), at(0, 0, 20, 20, 1), at(4, 4, 0, 0, 1)});
    EXPECT_EQ(placetype, 0);
    EXPECT_EQ(actfine[0], 0);
    EXPECT_EQ(acttype[1], 0);

    resetall();
    editmode = 3;
    for (int i = 0; i < NUMACTORS; i++) {
        acttype[i] = 2;
        actx[i] = 200;
    }
    auto before = snapshot();
    runmode(actormode, {at(0, 0, 5, 5, 1)});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ActorMode, PlaceTypeKeysWrapAsBytes)
{
    struct { int key, before, after; } cases[] = {
        {'1', 0, 255}, {'z', 1, 0}, {'2', 255, 0}, {'x', 7, 8}, {'3', 5, 245}, {'4', 250, 10},
    };
    for (auto &c : cases) {
        resetall();
        editmode = 3;
        placetype = static_cast<unsigned char>(c.before);
        runmode(actormode, {mouse(10, 190), press(c.key)});
        EXPECT_EQ(placetype, c.after) << c.key;
    }
}

TEST_F(ActorMode, PropertyKeysOfTheSelectedActor)
{
    struct { int key; unsigned char *field; int before, after; } cases[] = {
        {'a', actflags, 0x98 | 0x40, 0x80 | 0x40},  // middle field 3 wraps to 0
        {'a', actflags, 0x07, 0x0F},
        {'d', actflags, 0x18, 0x98},
        {'g', actflags, 0x1F, 0x18},                // low field 7 wraps to 0
        {'5', actparam, 0, 255},
        {',', actparam, 7, 6},
        {'6', actparam, 255, 0},
        {'.', actparam, 7, 8},
        {'7', actweapon, 0, 255},
        {'c', actweapon, 3, 2},
        {'q', actweapon, 3, 2},
        {'8', actweapon, 255, 0},
        {'v', actweapon, 3, 4},
        {'w', actweapon, 3, 4},
        {'n', actattr, 127, 0},
        {'i', actattr, 5, 6},
        {'m', actattr, 0, 127},
        // A loaded attribute byte above 127 steps back into 0-127.
        {'n', actattr, 200, 73},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(c.key) << " from " << c.before);
        resetall();
        editmode = 3;
        acttype[5] = 2;
        actx[5] = 1;
        acty[5] = 1;
        c.field[5] = static_cast<unsigned char>(c.before);
        runmode(actormode, {withkey(at(1, 1, 3, 3), c.key)});
        EXPECT_EQ(c.field[5], c.after);
        EXPECT_EQ(selactorvalid, 1);
        EXPECT_EQ(selactor, 5);
    }
}

TEST_F(ActorMode, NoSelectionNoPropertyChangesAndSelectionSurvivesLeavingTheView)
{
    acttype[0] = 2;
    actx[0] = 1;
    actparam[0] = 10;
    runmode(actormode, {at(1, 0, 1, 1), at(1, 0, 1, 1), withkey(mouse(100, 180), '6'), withkey(at(5, 0, 1, 1), '6')});
    EXPECT_EQ(actparam[0], 10) << "6 outside the view or on an empty block changes nothing";
    runmode(actormode, {at(1, 0, 1, 1), mouse(100, 180)}, [](int f) {
        if (f == 2) {
            EXPECT_EQ(selactorvalid, 1);
            EXPECT_EQ(selactor, 0);
        }
    });
}

// ---------------------------------------------------------------------------
// Doors
TEST_F(ActorMode, DoorPlaceRemoveAndPlaceAgain)
{
    doordest[0] = 3;
    doorx[0] = 9;
    doory[0] = 9;
    runmode(actormode, {withkey(at(0, 0, 1, 1), 'e')});
    EXPECT_EQ(doordest[1], 1) << "a new door leads to its own slot";
    EXPECT_EQ(doorx[1], 0);
    EXPECT_EQ(doory[1], 0);
    runmode(actormode, {withkey(at(0, 0, 1, 1), 'e')});
    EXPECT_EQ(doordest[1], 255) << "E on a door removes it";
    runmode(actormode, {withkey(at(0, 0, 1, 1), 'e'), at(0, 0, 1, 1)});
    EXPECT_EQ(doordest[1], 1) << "and E again places one";
    EXPECT_EQ(doordest[0], 3);

    resetall();
    editmode = 3;
    for (int i = 0; i < NUMDOORS; i++) doordest[i] = 7;
    auto before = snapshot();
    runmode(actormode, {withkey(at(3, 3, 1, 1), 'e')});
    EXPECT_EQ(snapshot(), before) << "all 42 in use";
}

TEST_F(ActorMode, DoorDestinationSkips255)
{
    struct { int key, before, after; } cases[] = {
        {',', 0, 254}, {'5', 0, 254}, {'.', 254, 0}, {'6', 254, 0}, {',', 10, 9}, {'.', 10, 11},
    };
    for (auto &c : cases) {
        resetall();
        editmode = 3;
        doorx[4] = 2;
        doory[4] = 3;
        doordest[4] = static_cast<unsigned char>(c.before);
        runmode(actormode, {withkey(at(2, 3, 0, 0), c.key)});
        EXPECT_EQ(doordest[4], c.after) << c.key << " from " << c.before;
    }
}

TEST_F(ActorMode, SharedKeysActOnActorAndDoorInOneFrame)
{
    acttype[0] = 2;
    actx[0] = 2;
    actparam[0] = 50;
    doorx[0] = 2;
    doordest[0] = 20;
    runmode(actormode, {withkey(at(2, 0, 0, 0), '.'), withkey(at(2, 0, 0, 0), '5')}, nullptr);
    EXPECT_EQ(actparam[0], 50);
    EXPECT_EQ(doordest[0], 20);
    runmode(actormode, {withkey(at(2, 0, 0, 0), '6')});
    EXPECT_EQ(actparam[0], 51);
    EXPECT_EQ(doordest[0], 21);
}

TEST_F(ActorMode, MapAndLevelFileKeys)
{
    tempfolder dir;
    acttype[3] = 5;
    runmode(actormode, std::vector<frame>{press(KEY_F10)} + typed(dir.file("lev")));
    EXPECT_EQ(readbytes(dir.file("lev.lva")).size(), 1024u);
    acttype[3] = 0;
    runmode(actormode, {press(KEY_F9), press(KEY_RETURN)});  // the name is offered again
    EXPECT_EQ(acttype[3], 5);
    runmode(actormode, std::vector<frame>{press(KEY_F2)} + typed(dir.file("m.map")));
    mapsizex = 50;
    runmode(actormode, std::vector<frame>{press(KEY_F1)} + typed(dir.file("m.map")));
    EXPECT_EQ(mapsizex, 100);
}

// ---------------------------------------------------------------------------
// Actor copies
// Every message shown while the script runs.
std::set<std::string> actormessages(const std::vector<frame> &s)
{
    std::set<std::string> seen;
    runmode(actormode, s, [&seen](int) {
        if (messagetext[0]) seen.insert(messagetext);
    });
    return seen;
}

// The actor copied in the tests: slot 3 on map cell (1, 1), every field set.
void copiedactor()
{
    actx[3] = 1;
    acty[3] = 1;
    actfine[3] = levelfile::makefine(10, 12);
    acttype[3] = 5;
    actparam[3] = 40;
    actflags[3] = 0x9a;
    actweapon[3] = 3;
    actattr[3] = 9;
}

TEST_F(ActorMode, CtrlVPlacesTheCopiedActorInTheLowestFreeSlotAsOneUndoStep)
{
    acttype[0] = acttype[2] = 4;  // slot 1 is the lowest free one
    actx[0] = actx[2] = 60;
    copiedactor();
    scrollx = 4;
    scrolly = 1;
    actx[3] = 5;
    acty[3] = 2;
    undoreset();
    std::set<std::string> seen = actormessages({at(1, 1, 3, 3), ctrl('c')});
    EXPECT_TRUE(seen.count("ACTOR COPIED"));
    EXPECT_EQ(actweapon[3], 3) << "Ctrl+C is no weapon key";
    EXPECT_EQ(undosteps(), 0) << "a copy changes nothing";
    std::vector<unsigned char> before = levelbytes();

    runmode(actormode, {at(2, 3, 9, 17), ctrl('v')});
    EXPECT_EQ(actx[1], 6);
    EXPECT_EQ(acty[1], 4);
    EXPECT_EQ(actfine[1], levelfile::makefine(6, 8)) << "as a left click there: the pointer's char cell";
    EXPECT_EQ(acttype[1], 5);
    EXPECT_EQ(actparam[1], 40);
    EXPECT_EQ(actflags[1], 0x9a);
    EXPECT_EQ(actweapon[1], 3);
    EXPECT_EQ(actattr[1], 9);
    EXPECT_EQ(actfine[3], levelfile::makefine(10, 12)) << "the original stays as it was";
    EXPECT_EQ(actweapon[3], 3);
    for (int i = 4; i < NUMACTORS; i++) ASSERT_EQ(acttype[i], 0) << "one copy, slot " << i;

    // The copy stays: a second block takes the next free slot.
    runmode(actormode, {at(7, 0, 0, 0), ctrl('v')});
    EXPECT_EQ(acttype[4], 5);
    EXPECT_EQ(actx[4], 11);
    EXPECT_EQ(actfine[4], levelfile::makefine(2, 0));

    EXPECT_EQ(undosteps(), 2) << "one step a paste";
    undo();
    undo();
    EXPECT_EQ(levelbytes(), before);
}

// Ctrl+V that places nothing says why and changes nothing.
TEST_F(ActorMode, CtrlVThatPlacesNothingSaysWhy)
{
    const std::vector<frame> copyactor = {at(1, 1, 3, 3), ctrl('c')};
    struct pastecase {
        const char *name;
        std::vector<frame> first;   // before Ctrl+V
        bool fullslots;             // all 128 slots in use
        frame target;               // where Ctrl+V is pressed
        const char *message;
    } cases[] = {
        {"nothing copied", {}, false, at(4, 2, 5, 5), "NOTHING COPIED"},
        {"Ctrl+C on an empty block copies nothing", {at(6, 4, 3, 3), ctrl('c')}, false, at(4, 2, 5, 5),
         "NOTHING COPIED"},
        {"all slots in use", copyactor, true, at(4, 2, 5, 5), "NO FREE ACTOR SLOT"},
        {"an actor on the block", copyactor, false, at(1, 1, 20, 20), "BLOCK HAS AN ACTOR"},
    };
    for (const pastecase &c : cases) {
        SCOPED_TRACE(c.name);
        resetall();
        editmode = 3;
        copiedactor();
        if (c.fullslots)
            for (int i = 0; i < NUMACTORS; i++)
                if (i != 3) {
                    acttype[i] = 2;
                    actx[i] = 200;
                }
        runmode(actormode, c.first);
        undoreset();
        auto before = snapshot();
        std::set<std::string> seen = actormessages({c.target, ctrl('v')});
        EXPECT_TRUE(seen.count(c.message));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(undosteps(), 0);
    }
}

// ---------------------------------------------------------------------------
// Zones
class ZoneMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 4;
    }
};

TEST_F(ZoneMode, SelectionWrapsAndRecolours)
{
    zonebg[15] = 6;
    blockdata[16] = 0;  // block 1 shows char 0: background only
    runmode(zonemode, {press('1')});
    EXPECT_EQ(zonenum, 15);
    EXPECT_EQ(blockimage[1024], 6) << "block images in the new zone's colours";
    EXPECT_EQ(charsheet[0], 6);
    runmode(zonemode, {press('2'), press('x'), press('z')});
    EXPECT_EQ(zonenum, 0);
    EXPECT_EQ(blockimage[1024], 0);
}

TEST_F(ZoneMode, MapAndLevelFileKeys)
{
    tempfolder dir;
    zonemusic[5] = 77;
    runmode(zonemode, std::vector<frame>{press(KEY_F10)} + typed(dir.file("lev")));
    zonemusic[5] = 0;
    runmode(zonemode, {press(KEY_F9), press(KEY_RETURN)});  // the name is offered again
    EXPECT_EQ(zonemusic[5], 77);
    runmode(zonemode, std::vector<frame>{press(KEY_F2)} + typed(dir.file("m.map")));
    mapsizey = 50;
    runmode(zonemode, std::vector<frame>{press(KEY_F1)} + typed(dir.file("m.map")));
    EXPECT_EQ(mapsizey, 20);
}

TEST_F(ZoneMode, MusicKeysWrapAsBytes)
{
    struct { int key, before, after; } cases[] = {
        {'v', 0, 248}, {'n', 0, 255}, {'m', 255, 0}, {'b', 250, 2}, {'m', 7, 8},
    };
    for (auto &c : cases) {
        resetall();
        editmode = 4;
        zonenum = 3;
        zonemusic[3] = static_cast<unsigned char>(c.before);
        runmode(zonemode, {press(c.key)});
        EXPECT_EQ(zonemusic[3], c.after) << c.key << " from " << c.before;
    }
}

TEST_F(ZoneMode, CornersByButtonOrKeyInAnyOrder)
{
    zonenum = 2;
    scrollx = 10;
    scrolly = 5;
    // Bottom right first, then a top left below and right of it: accepted.
    runmode(zonemode, {at(1, 1, 3, 3, 2), at(1, 1, 3, 3, 0), at(4, 3, 0, 0, 1), at(4, 3, 0, 0, 0)});
    EXPECT_EQ(zonex2[2], 12);
    EXPECT_EQ(zoney2[2], 7);
    EXPECT_EQ(zonex1[2], 14);
    EXPECT_EQ(zoney1[2], 8);
    runmode(zonemode, {withkey(at(0, 0, 0, 0), 'k'), withkey(at(9, 4, 0, 0), 'l')});
    EXPECT_EQ(zonex1[2], 10);
    EXPECT_EQ(zoney1[2], 5);
    EXPECT_EQ(zonex2[2], 20);
    EXPECT_EQ(zoney2[2], 10);
    // K with the right button down sets both corners in one frame.
    runmode(zonemode, {withkey(at(3, 2, 0, 0, 2), 'k')});
    EXPECT_EQ(zonex1[2], 13);
    EXPECT_EQ(zonex2[2], 14);
    // Both buttons, or outside the view, set nothing.
    auto before = snapshot();
    runmode(zonemode, {at(6, 2, 0, 0, 3), mouse(50, 170, MOUSE_LEFT), withkey(mouse(50, 170, 0), 'l')});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(zonenum, 2);
    for (int z = 0; z < 16; z++)
        if (z != 2) {
            EXPECT_EQ(zonex2[z], 1);
        }
}

} // namespace
