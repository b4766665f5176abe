// The screens of the four modes in a known state, compared byte for byte with
// golden pictures of the virtual screen (palette indices, as PGM files in
// tests/golden). Any change of what a mode draws shows up here.
// LEVELSMITH_UPDATE_GOLDEN=1 rewrites the pictures after an intended change.
//
// A few layout facts are checked directly as well: the map view and the block
// view are straight copies of the block images, the char sheet of the sheet.
#include "modetest.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Beside this source file.
const std::string goldendir = (std::filesystem::path(__FILE__).parent_path() / "golden").string() + "/";

std::vector<unsigned char> screen() { return {gfx_vbuffer, gfx_vbuffer + 320 * 200}; }

std::vector<unsigned char> readpgm(const std::string &name)
{
    std::vector<unsigned char> file = readbytes(name);
    const std::string header = "P5\n320 200\n255\n";
    if (file.size() != header.size() + 64000 || std::string(file.begin(), file.begin() + header.size()) != header) return {};
    return {file.begin() + header.size(), file.end()};
}

void writepgm(const std::string &name, const std::vector<unsigned char> &pixels)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << "P5\n320 200\n255\n";
    out.write(reinterpret_cast<const char *>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

void expectgolden(const std::string &name, const std::vector<unsigned char> &got)
{
    std::string path = goldendir + name + ".pgm";
    if (std::getenv("LEVELSMITH_UPDATE_GOLDEN")) {
        writepgm(path, got);
        return;
    }
    std::vector<unsigned char> want = readpgm(path);
    ASSERT_EQ(want.size(), 64000u) << path << " is missing or damaged";
    int differ = 0, first = -1;
    for (int i = 0; i < 64000; i++)
        if (want[i] != got[i]) {
            if (first < 0) first = i;
            differ++;
        }
    if (differ) {
        // Kept for a person to look at: named after this run's process.
        std::string actual = (std::filesystem::temp_directory_path() /
                              (name + "-actual-" + std::to_string(getpid()) + ".pgm"))
                                 .string();
        writepgm(actual, got);
        ADD_FAILURE() << name << ": " << differ << " pixels differ, the first at (" << first % 320 << ", "
                      << first / 320 << "); this run's screen is in " << actual
                      << " (after an intended drawing change, LEVELSMITH_UPDATE_GOLDEN=1 rewrites the pictures)";
    }
}

// Screen as it stands after the given frames (the mode draws each frame).
std::vector<unsigned char> screenafter(void (*mode)(), const std::vector<frame> &s)
{
    std::vector<unsigned char> shot;
    runmode(mode, s, [&](int f) {
        if (f == static_cast<int>(s.size())) shot = screen();
    });
    return shot;
}

// A small level with something of everything.
void knownlevel()
{
    resetall();
    for (int c = 1; c < 40; c++) {
        for (int i = 0; i < 8; i++) chardata[c * 8 + i] = static_cast<unsigned char>((c * 37 + i * 11) ^ (i << 4));
        charcolor[c] = static_cast<unsigned char>(c % 16);
        charinfo[c] = static_cast<unsigned char>(c * 5);
    }
    for (int b = 1; b < 12; b++)
        for (int k = 0; k < 16; k++) blockdata[b * 16 + k] = static_cast<unsigned char>((b * 3 + k) % 40);
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 100; c++) mapdata[r * 255 + c] = static_cast<unsigned char>((r + c) % 12);
    zonebg[0] = 6;
    zonemc1[0] = 14;
    zonemc2[0] = 3;
    static char guard[] = "GUARD", ammo[] = "AMMO BOX", pistol[] = "PISTOL", armour[] = "ARMOURED",
                patrol[] = "PATROL", idlename[] = "WAITS";
    actornames[1] = ammo;
    actornames[2] = guard;
    weaponnames[1] = pistol;
    attrnames[3] = armour;
    midfieldnames[1] = patrol;
    lowfieldnames[2] = idlename;
    renderall();
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        knownlevel();
    }
};

TEST_F(Screens, CharAndBlockEditor)
{
    editmode = 1;
    charnum = 21;
    blocknum = 5;
    paintcolor = 1;
    auto shot = screenafter(blockmode, {mouse(250, 100), idle()});
    expectgolden("mode1", shot);
    // The block view and the char sheet are copies of the caches.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(shot[y * 320 + 170 + x], blockimage[5 * 1024 + y * 32 + x]);
    int differ = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 256; x++) differ += shot[(128 + y) * 320 + 32 + x] != charsheet[y * 256 + x];
    EXPECT_GT(differ, 0) << "the blinking frame on char 21";
    EXPECT_LE(differ, 28) << "and nothing else";
}

// The editor's very first frame: a new level, nothing picked, the pointer at
// the top left corner. The web page's test compares its canvas with this too.
TEST_F(Screens, FirstFrameOfANewLevel)
{
    resetall();
    auto shot = screenafter(blockmode, {idle()});
    expectgolden("startup", shot);
}

TEST_F(Screens, CharAndBlockEditorPrivate)
{
    editmode = 1;
    blocknum = 5;
    charnum = 7;
    runmode(blockmode, {press(KEY_RETURN)});
    ASSERT_EQ(privateedit, 1);
    auto shot = screenafter(blockmode, {mouse(100, 50), idle()});
    expectgolden("mode1-private", shot);
}

TEST_F(Screens, Map)
{
    editmode = 2;
    scrollx = 1;
    scrolly = 2;
    blocknum = 9;
    auto shot = screenafter(mapmode, {mouse(100, 70), idle()});
    expectgolden("mode2", shot);
    for (int row = 0; row < 5; row++)
        for (int col = 0; col < 10; col++) {
            int b = mapdata[(2 + row) * 255 + 1 + col];
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++)
                    if (!(col == 3 && row == 2)) {  // the pointer sits there
                        ASSERT_EQ(shot[(32 * row + y) * 320 + 32 * col + x], blockimage[b * 1024 + y * 32 + x]);
                    }
        }
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(shot[(160 + y) * 320 + 288 + x], blockimage[9 * 1024 + y * 32 + x]);
}

// Four actors (one out of view) and two doors.
void actorsanddoors()
{
    struct { int x, y, fine, type, param, flags, weapon, attr; } actors[] = {
        {1, 1, 0x00, 2, 255, 0x8A, 1, 3}, {3, 2, 0x77, 1, 0, 0, 1, 0}, {6, 3, 0xEE, 2, 40, 0, 0, 0}, {50, 5, 0, 2, 1, 0, 0, 0},
    };
    for (int i = 0; i < 4; i++) {
        actx[i + 2] = static_cast<unsigned char>(actors[i].x);
        acty[i + 2] = static_cast<unsigned char>(actors[i].y);
        actfine[i + 2] = static_cast<unsigned char>(actors[i].fine);
        acttype[i + 2] = static_cast<unsigned char>(actors[i].type);
        actparam[i + 2] = static_cast<unsigned char>(actors[i].param);
        actflags[i + 2] = static_cast<unsigned char>(actors[i].flags);
        actweapon[i + 2] = static_cast<unsigned char>(actors[i].weapon);
        actattr[i + 2] = static_cast<unsigned char>(actors[i].attr);
    }
    doorx[0] = 8;
    doory[0] = 1;
    doordest[0] = 4;
    doorx[4] = 2;
    doory[4] = 4;
    doordest[4] = 0;
    doordest[7] = 255;  // free: neither drawn nor counted
}

TEST_F(Screens, ActorsAndDoors)
{
    editmode = 3;
    placetype = 2;
    actorsanddoors();
    auto shot = screenafter(actormode, {mouse(40, 40), idle()});
    expectgolden("mode3", shot);
    auto pickup = screenafter(actormode, {mouse(110, 80), idle()});
    expectgolden("mode3-pickup", pickup);
    blinkcounter = 15;  // the next frame counts 16: markers off
    auto dark = screenafter(actormode, {mouse(300, 190), idle()});
    expectgolden("mode3-blinkoff", dark);
}

// The value panel over mode 3: an actor and a door on one block, the weapon
// field picked with a digit typed into it, names beside the values.
TEST_F(Screens, ValuePanel)
{
    editmode = 3;
    actx[2] = 1;
    acty[2] = 1;
    actfine[2] = 0x35;
    acttype[2] = 2;
    actparam[2] = 255;
    actflags[2] = 0x8A;
    actweapon[2] = 1;
    actattr[2] = 3;
    doorx[4] = 1;
    doory[4] = 1;
    doordest[4] = 9;
    auto shot = screenafter(actormode, {mouse(40, 40), press(KEY_RETURN), press(KEY_DOWN), press('1'), idle()});
    expectgolden("valuepanel", shot);
}

// Names of 79 characters make "%s (%s)" and "WEAP: %s" longer than the
// 80-byte line buffer, and a loaded attribute byte may lie beyond the 128
// attribute names: the panel cuts the line and reads attribute & 127.
TEST_F(Screens, LongNamesAndAnAttributeBeyondTheListStayInBounds)
{
    static char longactor[80], longattr[80], longweapon[80];
    std::memset(longactor, 'A', 79);
    std::memset(longattr, 'B', 79);
    std::memset(longweapon, 'W', 79);
    longattr[0] = 'Q';
    actornames[2] = longactor;
    attrnames[200 & 127] = longattr;
    weaponnames[7] = longweapon;
    editmode = 3;
    acttype[0] = 2;
    actx[0] = 1;
    acty[0] = 1;
    actattr[0] = 200;
    actweapon[0] = 7;
    runmode(actormode, {mouse(40, 40), idle()}, [&](int f) {
        if (f == 1) {
            EXPECT_EQ(selactorvalid, 1);
            EXPECT_LT(std::strlen(textbuffer), sizeof textbuffer);
            EXPECT_EQ(std::string(textbuffer, 6), "WEAP: ");
        }
    });
}

// Long names are cut where the next column of the actor panel begins, so
// whatever lies right of a name looks the same however long the name is.
TEST_F(Screens, LongNamesNeverRunIntoTheNextColumn)
{
    editmode = 3;
    acttype[0] = 2;
    actx[0] = 1;
    acty[0] = 1;
    actflags[0] = 0x01;   // low field 1, middle field 0
    actattr[0] = 3;
    static char longname[80];
    std::memset(longname, 'M', 79);
    struct field { const char **entry; int right, top; } fields[] = {
        {&actornames[2], 240, 165}, {&attrnames[3], 240, 165}, {&midfieldnames[0], 160, 175},
        {&lowfieldnames[1], 240, 175}, {&weaponnames[0], 240, 185},
    };
    for (field &f : fields) *f.entry = "N";
    std::vector<unsigned char> shortnames = screenafter(actormode, {mouse(40, 40), idle()});
    for (field &f : fields) {
        SCOPED_TRACE(f.top * 1000 + f.right);
        *f.entry = longname;
        editmode = 3;  // the run before ended the mode
        std::vector<unsigned char> shot = screenafter(actormode, {mouse(40, 40), idle()});
        *f.entry = "N";
        EXPECT_NE(shot, shortnames);
        for (int y = f.top; y < f.top + 9; y++)
            for (int x = f.right; x < 320; x++) ASSERT_EQ(shot[y * 320 + x], shortnames[y * 320 + x]) << x << "," << y;
    }
}

TEST_F(Screens, Zones)
{
    editmode = 4;
    zonenum = 3;
    zonex1[3] = 2;
    zoney1[3] = 1;
    zonex2[3] = 7;
    zoney2[3] = 4;
    zonebg[3] = 9;
    zonemc1[3] = 10;
    zonemc2[3] = 15;
    zonemusic[3] = 0x1D;
    renderall();
    auto shot = screenafter(zonemode, {mouse(150, 120), idle()});
    expectgolden("mode4", shot);
    // Two-pixel corner frames in colour 1.
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(shot[32 * 320 + 64 + i], 1);
        EXPECT_EQ(shot[(32 + i) * 320 + 65], 1);
        EXPECT_EQ(shot[(96 + 31) * 320 + 192 + i], 1);
        EXPECT_EQ(shot[(96 + i) * 320 + 192 + 30], 1);
    }
}

// The screens over the map mode: the block chooser at both sizes, the
// overview, the help page, a selection and a stamp.
TEST_F(Screens, ChooserFullSize)
{
    editmode = 2;
    blocknum = 5;
    auto shot = screenafter(mapmode, {press('b'), mouse(100, 40), idle()});
    expectgolden("chooser", shot);
    // Block 3 at full size in the first row, the current block framed.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(shot[y * 320 + 96 + x], blockimage[3 * 1024 + y * 32 + x]);
    for (int i = 0; i < 32; i++) EXPECT_EQ(shot[160 + i], 1);
}

TEST_F(Screens, ChooserHalfSize)
{
    for (int b = 12; b < 120; b++) blockdata[b * 16 + 3] = static_cast<unsigned char>(b % 40);
    renderall();
    editmode = 2;
    blocknum = 33;
    auto shot = screenafter(mapmode, {press('b'), mouse(200, 90), idle()});
    expectgolden("chooser-half", shot);
    // Block 21 at (16, 16): every other pixel of every other line.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ASSERT_EQ(shot[(16 + y) * 320 + 16 + x], blockimage[21 * 1024 + 2 * y * 32 + 2 * x]);
}

TEST_F(Screens, Overview)
{
    editmode = 2;
    scrollx = 30;
    scrolly = 8;
    auto shot = screenafter(mapmode, {press('v'), mouse(250, 100), idle()});
    expectgolden("overview", shot);
}

TEST_F(Screens, HelpPages)
{
    for (int m = 1; m <= 4; m++) {
        editmode = m;
        auto shot = screenafter(modefunction(m), {press('h'), mouse(300, 190), idle()});
        expectgolden("help" + std::to_string(m), shot);
    }
}

TEST_F(Screens, SelectionAndStamp)
{
    editmode = 2;
    scrollx = 2;
    // Dragged to below the view: cells (3..5, 1..4), down to the view's last row.
    auto shot = screenafter(mapmode, {held(MOD_SHIFT, mouse(40, 40, 0)), mouse(40, 40, 1), held(0, mouse(100, 150)),
                                      mouse(100, 199), mouse(100, 199, 0), idle()});
    expectgolden("selection", shot);
    // The copy as a stamp with its corner on cell (9, 3): cut at the view's edge.
    editmode = 2;
    shot = screenafter(mapmode, {ctrl('c'), held(0), ctrl('v'), held(0), mouse(250, 120), idle()});
    expectgolden("stamp", shot);
}

// The grid between the cells of the half-size map view, the pointer below
// the view (no read-out).
TEST_F(Screens, MapGridAtHalfSize)
{
    editmode = 2;
    mapzoom = ZOOM_HALF;
    showgrid = 1;
    scrollx = 4;
    auto shot = screenafter(mapmode, {mouse(300, 196), idle()});
    expectgolden("grid-map-half", shot);
    // Every line is dotted black and white.
    for (int y = 0; y < 160; y++) EXPECT_EQ(shot[y * 320 + 16], (16 + y) & 1) << y;
    for (int x = 0; x < 300; x++) EXPECT_EQ(shot[16 * 320 + x], (16 + x) & 1) << x;
}

// Mode 1 with the grid over the block view and the zoom of a multicolour
// char (lines between pixel pairs), the pointer on the char sheet: the
// read-out names char 37 and its colour byte.
TEST_F(Screens, CharGridAndReadOut)
{
    editmode = 1;
    charnum = 21;
    charcolor[21] = 0x0D;
    renderall();
    blocknum = 5;
    showgrid = 1;
    auto shot = screenafter(blockmode, {mouse(32 + 5 * 8 + 3, 128 + 8 + 2), idle()});
    expectgolden("grid-readout-mode1", shot);
    // A message takes the foot line: no read-out under it.
    showgrid = 0;
    showmessage("SAVED", 0);
    auto message = screenafter(blockmode, {mouse(32 + 5 * 8 + 3, 128 + 8 + 2), idle()});
    clearmessage();
    auto plain = screenafter(blockmode, {mouse(0, 120), idle()});
    showmessage("SAVED", 0);
    auto messageonly = screenafter(blockmode, {mouse(0, 120), idle()});
    clearmessage();
    for (int y = 189; y < 200; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(message[y * 320 + x], messageonly[y * 320 + x]) << x << "," << y;
    EXPECT_NE(plain, messageonly);
}

// Mode 2 with both layers: actors, doors and zone corners at full and at
// quarter size, with the read-out of the cell under the pointer.
TEST_F(Screens, MapLayers)
{
    actorsanddoors();
    zonex1[1] = 2;
    zoney1[1] = 1;
    zonex2[1] = 7;
    zoney2[1] = 4;
    editmode = 2;
    auto shot = screenafter(mapmode, {ctrl('l'), held(0), ctrl('l'), held(0), ctrl('l'), held(0), mouse(100, 70), idle()});
    ASSERT_EQ(maplayers, LAYER_ACTORS | LAYER_ZONES);
    expectgolden("layers", shot);
    editmode = 2;
    mapzoom = ZOOM_QUARTER;
    shot = screenafter(mapmode, {mouse(100, 70), idle()});
    expectgolden("layers-quarter", shot);
}

} // namespace
