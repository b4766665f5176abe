// Undo and redo through real SDL input: every kind of change in every mode
// is one step that Ctrl+Z takes back exactly and Ctrl+Y (or Ctrl+Shift+Z)
// does again; a mouse stroke is one step; a new change drops the redo steps;
// the history keeps the newest 1,000 steps; the derived images and the view
// follow. Also Ctrl and Alt combinations, which never reach the plain keys.
#include "modetest.h"

#include <sys/resource.h>
#include <unistd.h>

// Alt+Return opens the screen again; the window system keeps a few small
// allocations of every video mode until the process ends. They are its own.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}

namespace {

std::vector<unsigned char> derivedstate()
{
    std::vector<unsigned char> v(charsheet, charsheet + CHARSHEETBYTES);
    v.insert(v.end(), blockimage, blockimage + BLOCKIMAGEBYTES);
    v.insert(v.end(), charinuse, charinuse + NUMCHARS);
    v.push_back(static_cast<unsigned char>(blocksinuse));
    return v;
}

// A level with something in every group, so that every operation changes it.
void filllevel()
{
    for (int i = 0; i < 64; i++) chardata[i] = static_cast<unsigned char>(i * 37 + 1);
    for (int c = 0; c < 8; c++) charcolor[c] = static_cast<unsigned char>(c & 1 ? 5 : 13);
    std::memcpy(chardata + 7 * 8, chardata + 3 * 8, 8);   // a duplicate for the optimiser
    std::memset(chardata + 20 * 8, 0xff, 8);              // a char no block uses
    for (int i = 0; i < 32; i++) blockdata[i] = static_cast<unsigned char>(i % 12);
    for (int i = 0; i < 40; i++) mapdata[i] = static_cast<unsigned char>(i & 1);
    acttype[0] = 3;
    actx[0] = 1;
    acty[0] = 1;
    actparam[0] = 255;
    doordest[0] = 0;
    doorx[0] = 2;
    doory[0] = 2;
    renderall();
    undoreset();
}

// Runs the mode with the script and returns the message line as the last
// scripted frame left it.
std::string runmessage(void (*mode)(), const std::vector<frame> &s)
{
    std::string seen;
    size_t last = s.size();
    runmode(mode, s, [&](int n) {
        if (static_cast<size_t>(n) == last) seen = messagetext;
    });
    return seen;
}

class Undo : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        filllevel();
    }
};

struct kind {
    const char *name;
    int mode;
    std::vector<frame> script;
    const char *label;   // what the message names, "" when not checked
};

std::vector<frame> seq(std::vector<frame> s) { return s; }

// Shift+left drag: a map selection (no change of the level by itself).
std::vector<frame> select(int x1, int y1, int x2, int y2)
{
    return {held(MOD_SHIFT, mouse(x1, y1, 0)), mouse(x1, y1, 1), mouse(x2, y2), held(0, mouse(x2, y2, 0))};
}

std::vector<kind> kinds(const std::string &dir)
{
    return {
        {"map stroke", 2, {mouse(5, 5, 1), mouse(40, 5), mouse(70, 40), mouse(70, 40, 0)}, "MAP"},
        {"map wider", 2, {press('k')}, "MAP SIZE"},
        {"map higher", 2, {press('m')}, "MAP SIZE"},
        {"map narrower", 2, {press('j')}, "MAP SIZE"},
        {"map lower", 2, {press('i')}, "MAP SIZE"},
        {"clear char", 1, {press('c')}, "CHARS"},
        {"invert", 1, {press('r')}, "CHARS"},
        {"shift left", 1, {press(KEY_LEFT)}, ""},
        {"shift right", 1, {press(KEY_RIGHT)}, ""},
        {"roll up", 1, {press(KEY_UP)}, ""},
        {"roll down", 1, {press(KEY_DOWN)}, ""},
        {"swap pairs", 1, {press('b')}, ""},
        {"multicolour", 1, {press('m')}, "CHAR COLORS"},
        {"info bit", 1, {press('1')}, "CHAR INFO"},
        {"char paste", 1, {press('.'), press('p'), press(','), press('t')}, ""},
        {"block paste", 1, {press('x'), press('q'), press('z'), press('w')}, "BLOCKS"},
        {"char into block", 1, {press('.'), press('.'), mouse(180, 20, 1), mouse(180, 20, 0)}, "BLOCKS"},
        {"pixel stroke", 1, {mouse(1, 1, 1), mouse(30, 30), mouse(30, 30, 0)}, "CHARS"},
        {"colour step", 1, {mouse(225, 52, 1), mouse(225, 52, 0)}, "ZONES"},
        {"optimise", 1, {press('o')}, ""},
        {"remove unused", 1, {press('u')}, ""},
        {"private begin", 1, {press(KEY_RETURN)}, ""},
        {"actor placed", 3, {mouse(200, 100, 1), mouse(200, 100, 0)}, "ACTORS"},
        {"actor moved", 3, {mouse(40, 40, 1), mouse(40, 40, 0)}, "ACTORS"},
        {"actor deleted", 3, {mouse(40, 40, 2), mouse(40, 40, 0)}, "ACTORS"},
        {"actor property", 3, {mouse(40, 40), press('a')}, ""},
        {"door placed", 3, {mouse(200, 100), press('e')}, "DOORS"},
        {"door destination", 3, {mouse(70, 70), press('.')}, "DOORS"},
        {"zone corner", 4, {mouse(100, 100, 1), mouse(100, 100, 0)}, "ZONES"},
        {"zone key corner", 4, {mouse(100, 100), press('l')}, "ZONES"},
        {"zone music", 4, {press('m')}, "ZONES"},
        {"selection filled", 2, select(5, 5, 70, 40) + seq({press('x'), press('f')}), "MAP"},
        {"selection deleted", 2, select(5, 5, 70, 40) + seq({press(KEY_DELETE)}), "MAP"},
        {"selection cut", 2, select(5, 5, 70, 40) + seq({ctrl('x')}), "MAP"},
        {"stamp placed", 2, select(5, 5, 40, 40) + seq({ctrl('c'), ctrl('v'), mouse(200, 100, 1), mouse(200, 100, 0)}), "MAP"},
        {"flood fill", 2, {press('x'), mouse(100, 100), press('l')}, "MAP"},
        {"whole load", 2, seq({press(KEY_F9)}) + typed(dir + "/lev"), ""},
        {"map load", 2, seq({press(KEY_F1)}) + typed(dir + "/lev.map"), ""},
        {"block load", 1, seq({press(KEY_F3)}) + typed(dir + "/lev.blk"), ""},
        {"char load", 1, seq({press(KEY_F1)}) + typed(dir + "/lev.chr") + typed("3"), ""},
    };
}

// A level unlike the test level, saved as <dir>/lev.*
void savedifferentlevel(const tempfolder &dir)
{
    std::vector<unsigned char> keep = levelbytes();
    for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(i % 7);
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(i % 11);
    for (int i = 0; i < 64; i++) blockdata[i] = static_cast<unsigned char>(i % 13 + 1);
    mapsizex = 120;
    mapsizey = 30;
    savelevel(dir.file("lev").c_str());
    setlevelbytes(keep.data());
}

TEST_F(Undo, EveryKindOfChangeIsOneStepUndoneAndRedoneExactly)
{
    tempfolder dir;
    savedifferentlevel(dir);
    for (const kind &k : kinds(dir.path.string())) {
        SCOPED_TRACE(k.name);
        resetall();
        filllevel();
        editmode = k.mode;
        std::vector<unsigned char> before = levelbytes(), images = derivedstate();
        runmode(modefunction(k.mode), k.script);
        // The modes refresh only the images they show; every image is
        // rebuilt after an undo or redo.
        renderall();
        std::vector<unsigned char> after = levelbytes(), afterimages = derivedstate();
        ASSERT_NE(after, before) << "the script changes the level";
        editmode = k.mode;
        std::string message = runmessage(modefunction(k.mode), {ctrl('z')});
        EXPECT_EQ(undosteps(), 0) << "one step";
        EXPECT_EQ(levelbytes(), before);
        EXPECT_EQ(derivedstate(), images) << "images rebuilt";
        if (*k.label) {
            EXPECT_EQ(message, std::string("UNDO: ") + k.label);
        }
        message = runmessage(modefunction(k.mode), {ctrl('y')});
        EXPECT_EQ(levelbytes(), after);
        EXPECT_EQ(derivedstate(), afterimages);
        if (*k.label) {
            EXPECT_EQ(message, std::string("REDO: ") + k.label);
        }
        runmode(modefunction(k.mode), {ctrl('z'), withmods(press('z'), {KEY_RCTRL, KEY_LSHIFT})});
        EXPECT_EQ(levelbytes(), after) << "Ctrl+Shift+Z redoes";
    }
}

TEST_F(Undo, EachStrokeIsOneStepAndStepsGoBackInOrder)
{
    editmode = 2;
    blocknum = 4;
    std::vector<unsigned char> start = levelbytes();
    // Two strokes with the button up in between, then a key.
    runmode(mapmode, {mouse(5, 5, 1), mouse(40, 5), mouse(40, 5, 0), mouse(100, 100, 1), mouse(140, 100),
                      mouse(140, 100, 0), press('k')});
    EXPECT_EQ(undosteps(), 3);
    std::vector<unsigned char> states[4];
    states[3] = levelbytes();
    EXPECT_EQ(mapsizex, 101);
    runmode(mapmode, {ctrl('z')});
    states[2] = levelbytes();
    EXPECT_EQ(mapsizex, 100);
    EXPECT_EQ(mapdata[3 * 255 + 4], 4) << "second stroke still there";
    runmode(mapmode, {ctrl('z')});
    states[1] = levelbytes();
    EXPECT_EQ(mapdata[3 * 255 + 4], 0);
    EXPECT_EQ(mapdata[3 * 255 + 3], 0);
    EXPECT_EQ(mapdata[0 * 255 + 1], 4) << "first stroke still there";
    EXPECT_EQ(runmessage(mapmode, {ctrl('z'), ctrl('z')}), "NOTHING TO UNDO");
    EXPECT_EQ(levelbytes(), start);
    runmode(mapmode, {ctrl('y')});
    EXPECT_EQ(levelbytes(), states[1]);
    EXPECT_EQ(runmessage(mapmode, {ctrl('y'), ctrl('y'), ctrl('y')}), "NOTHING TO REDO");
    EXPECT_EQ(levelbytes(), states[3]);
}

TEST_F(Undo, ANewChangeDropsTheRedoSteps)
{
    editmode = 2;
    blocknum = 9;
    runmode(mapmode, {mouse(5, 5, 1), mouse(5, 5, 0), mouse(40, 5, 1), mouse(40, 5, 0), ctrl('z'), ctrl('z')});
    EXPECT_EQ(redosteps(), 2);
    EXPECT_EQ(runmessage(mapmode, {mouse(70, 5, 1), mouse(70, 5, 0), ctrl('y')}), "NOTHING TO REDO");
    EXPECT_EQ(redosteps(), 0);
    EXPECT_EQ(undosteps(), 1);
    EXPECT_EQ(mapdata[0], 0);
    EXPECT_EQ(mapdata[1], 1) << "the undone strokes stay undone";
    EXPECT_EQ(mapdata[2], 9);
}

TEST_F(Undo, TheHistoryKeepsTheNewestThousandSteps)
{
    editmode = 1;
    unsigned char first = chardata[0];
    // 1,005 inversions of char 0, each its own step.
    std::vector<frame> s(1005, press('r'));
    runmode(blockmode, s);
    EXPECT_EQ(undosteps(), UNDODEPTH);
    EXPECT_EQ(chardata[0], static_cast<unsigned char>(~first));
    EXPECT_LT(undomemory(), static_cast<size_t>(UNDODEPTH) * 1024) << "steps hold only what changed";
    runmode(blockmode, std::vector<frame>(UNDODEPTH, ctrl('z')));
    EXPECT_EQ(undosteps(), 0);
    EXPECT_EQ(chardata[0], static_cast<unsigned char>(~first)) << "the oldest five steps are gone";
    EXPECT_EQ(runmessage(blockmode, {ctrl('z')}), "NOTHING TO UNDO");
    EXPECT_EQ(chardata[0], static_cast<unsigned char>(~first));
    EXPECT_EQ(redosteps(), UNDODEPTH);
}

TEST_F(Undo, TheViewAndCurrentCharFollowTheUndoneChange)
{
    editmode = 2;
    mapsizex = 200;
    scrollx = 30;
    scrolly = 5;
    blocknum = 3;
    runmode(mapmode, {mouse(5, 5, 1), mouse(5, 5, 0), press(KEY_LEFT), press(KEY_LEFT), press(KEY_UP), press('x')});
    EXPECT_EQ(scrollx, 28);
    runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(scrollx, 30);
    EXPECT_EQ(scrolly, 5);
    EXPECT_EQ(blocknum, 3);
    EXPECT_EQ(mapdata[5 * 255 + 30], 0);

    editmode = 1;
    runmode(blockmode, {press('.'), press('.'), press('c'), press('.')});
    EXPECT_EQ(charnum, 3);
    runmode(blockmode, {ctrl('z')});
    EXPECT_EQ(charnum, 2) << "the undone char is shown";
}

TEST_F(Undo, PrivateEditingBeginAndEndAreSteps)
{
    editmode = 1;
    blocknum = 0;
    std::vector<unsigned char> start = levelbytes();
    runmode(blockmode, {press(KEY_RETURN)});
    ASSERT_EQ(privateedit, 1);
    EXPECT_EQ(charnum, 240);
    runmode(blockmode, {ctrl('z')});
    EXPECT_EQ(privateedit, 0) << "undoing the begin ends private editing";
    EXPECT_EQ(charnum, 0);
    EXPECT_EQ(levelbytes(), start);
    runmode(blockmode, {ctrl('y')});
    EXPECT_EQ(privateedit, 1);
    EXPECT_EQ(charnum, 240);
    // A private char changed, then private editing ended: the merge is a
    // step that undo takes back into private editing.
    runmode(blockmode, {press('r')});
    std::vector<unsigned char> editing = levelbytes();
    runmode(blockmode, {press(KEY_RETURN)});
    ASSERT_EQ(privateedit, 0);
    EXPECT_NE(levelbytes(), editing);
    runmode(blockmode, {ctrl('z')});
    EXPECT_EQ(privateedit, 1);
    EXPECT_EQ(charnum, 240);
    EXPECT_EQ(levelbytes(), editing);
}

frame typing(frame f, int ascii)
{
    f.ascii = ascii;
    return f;
}

TEST_F(Undo, CtrlAndAltNeverTriggerPlainKeys)
{
    struct combo { int mode; frame f; } combos[] = {
        {1, ctrl('c')},                          // would clear the char
        {1, ctrl('v')},                          // would swap colour pairs
        {1, ctrl('r')},
        {1, ctrl('m')},                          // types Return
        {1, withmods(press('1'), {KEY_RCTRL})},
        {1, withmods(press('r'), {KEY_LALT})},
        {1, withmods(press('c'), {KEY_RALT})},
        {1, typing(withmods(press(KEY_RETURN), {KEY_LCTRL}), 13)},
        {2, ctrl('k')},
        {2, ctrl('x')},
        {2, withmods(press('m'), {KEY_LALT})},
        {2, typing(ctrl('['), 27)},               // types Escape
        {3, ctrl('e')},
        {4, ctrl('m')},
        {2, ctrl('z')},                          // nothing to undo
    };
    for (const combo &c : combos) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.f.key);
        resetall();
        filllevel();
        editmode = c.mode;
        std::vector<unsigned char> before = snapshot();
        frame f = c.f;
        f.x = 40;
        f.y = 40;
        int frames = runmode(modefunction(c.mode), {f, idle()});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(editmode, 0) << "only the closing Escape left the mode";
        EXPECT_GE(frames, 3);
    }
}

TEST_F(Undo, AltReturnOnlyTogglesFullScreen)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        resetall();
        filllevel();
        editmode = mode;
        std::vector<unsigned char> before = snapshot();
        int full = win_fullscreen;
        runmode(modefunction(mode), {withmods(press(KEY_RETURN), {KEY_LALT}), idle(), idle()});
        EXPECT_EQ(snapshot(), before) << "no optimiser, no private editing";
        EXPECT_EQ(win_fullscreen, !full);
        runmode(modefunction(mode), {withmods(press(KEY_RETURN), {KEY_RALT}), idle()});
        EXPECT_EQ(win_fullscreen, full);
        EXPECT_EQ(snapshot(), before);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The level name in the history, and the history's byte budget
// ---------------------------------------------------------------------------
namespace {

class UndoName : public ::testing::Test {
protected:
    tempfolder dir;
    std::vector<unsigned char> levela, levelb, levelnew;
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
        levelnew = levelbytes();
        // Two levels unlike the new one and each other in every byte a
        // load sets (a map of 255 x 255, chars 0-254), saved as a and b.
        mapsizex = mapsizey = 255;
        for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(i % 7 + 1);
        for (int i = 0; i < CHARBYTES - 8; i++) chardata[i] = static_cast<unsigned char>(i % 11 + 1);
        ASSERT_EQ(savelevel(dir.file("a").c_str()), 1);
        levela = levelbytes();
        for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(i % 5 + 9);
        for (int i = 0; i < CHARBYTES - 8; i++) chardata[i] = static_cast<unsigned char>(i % 3 + 20);
        ASSERT_EQ(savelevel(dir.file("b").c_str()), 1);
        levelb = levelbytes();
        resetall();
        editmode = 2;
    }
    void TearDown() override { undobudget = UNDOBUDGET; }
    // F9 or F10 with the offered name replaced by <dir>/name ("" keeps it).
    std::vector<frame> command(int key, const std::string &name)
    {
        std::vector<frame> s = {press(key)};
        if (name.empty()) return s + typed("");
        s.insert(s.end(), TEXTBYTES, press(KEY_BACKSPACE, 8));
        return s + typed(dir.file(name));
    }
    std::vector<frame> load(const std::string &name) { return command(KEY_F9, name); }
    std::vector<frame> save(const std::string &name) { return command(KEY_F10, name); }
    // Which level is in memory: "a", "b", "new" or "other".
    std::string which()
    {
        std::vector<unsigned char> now = levelbytes();
        if (now == levela) return "a";
        if (now == levelb) return "b";
        return now == levelnew ? "new" : "other";
    }
    std::string name() const
    {
        std::string n = levelname;
        return n.rfind(dir.path.string() + "/", 0) == 0 ? n.substr(dir.path.string().size() + 1) : n;
    }
};

// Each line: what is done, then the level name (relative to the folder)
// and the level ("new", "a" or "b") it leaves.
TEST_F(UndoName, TheNameFollowsTheLoadsThatGaveIt)
{
    struct stage {
        const char *what;
        std::vector<frame> script;
        const char *name;
        const char *level;
    };
    auto run = [&](const std::vector<stage> &stages) {
        resetall();
        editmode = 2;
        for (const stage &st : stages) {
            SCOPED_TRACE(st.what);
            editmode = 2;
            runmode(mapmode, st.script);
            EXPECT_EQ(name(), st.name);
            EXPECT_EQ(which(), st.level);
        }
    };
    {
        SCOPED_TRACE("a load undone and redone");
        run({{"load a", load("a"), "a", "a"},
             {"undo", {ctrl('z')}, "", "new"},
             {"redo", {ctrl('y')}, "a", "a"},
             {"load b", load("b"), "b", "b"},
             {"undo", {ctrl('z')}, "a", "a"},
             {"undo", {ctrl('z')}, "", "new"}});
    }
    {
        SCOPED_TRACE("a save names the level as it is: no step");
        run({{"save x", save("x"), "x", "new"},
             {"load a", load("a"), "a", "a"},
             {"save c", save("c"), "c", "a"},
             {"undo the load", {ctrl('z')}, "x", "new"},
             {"redo", {ctrl('y')}, "c", "a"}});
    }
    {
        SCOPED_TRACE("a save after undoing a load: the undone name is never stale");
        run({{"load a", load("a"), "a", "a"},
             {"undo", {ctrl('z')}, "", "new"},
             {"save y", save("y"), "y", "new"},
             {"redo", {ctrl('y')}, "a", "a"},
             {"undo", {ctrl('z')}, "y", "new"}});
    }
    {
        SCOPED_TRACE("other steps keep the name");
        run({{"load a", load("a"), "a", "a"},
             {"paint", {mouse(5, 5, 1), mouse(5, 5, 0)}, "a", "other"},
             {"save d", save("d"), "d", "other"},
             {"undo the paint", {ctrl('z')}, "d", "a"},
             {"undo the load", {ctrl('z')}, "", "new"},
             {"redo both", {ctrl('y'), ctrl('y')}, "d", "other"}});
    }
    {
        SCOPED_TRACE("the same level under another name is a step");
        std::filesystem::copy_file(dir.file("a.map"), dir.file("twin.map"));
        for (const char *ext : levelextensions())
            std::filesystem::copy_file(dir.file(std::string("a") + ext), dir.file(std::string("twin") + ext),
                                       std::filesystem::copy_options::overwrite_existing);
        run({{"load a", load("a"), "a", "a"},
             {"load twin", load("twin"), "twin", "a"},
             {"undo", {ctrl('z')}, "a", "a"},
             {"reload a: no step", load("a"), "a", "a"},
             {"undo", {ctrl('z')}, "", "new"}});
    }
}

// Undoing a load and pressing F10 and Return saves the level that is back
// under the name it had, never over the files of the level undone.
TEST_F(UndoName, F10AfterUndoingALoadLeavesTheLoadedFilesAlone)
{
    std::vector<unsigned char> afiles = readbytes(dir.file("a.map"));
    EXPECT_EQ(runmessage(mapmode, load("a") + seq({ctrl('z')}) + save("")), "NO LEVEL NAME GIVEN");
    runmode(mapmode, save("x") + load("a") + seq({ctrl('z')}) + save(""));
    EXPECT_EQ(name(), "x");
    EXPECT_EQ(readbytes(dir.file("a.map")), afiles);
    EXPECT_EQ(readbytes(dir.file("x.map")).size(), 2005u) << "the new level, saved as x";
    EXPECT_EQ(levelunsaved(), 0);
}

// One whole-level load step holds about 144 KB: a budget of 1 MB keeps the
// newest few, all of them intact.
TEST_F(UndoName, TheHistoryKeepsWithinItsByteBudget)
{
    undobudget = 1 << 20;
    std::vector<frame> s;
    for (int i = 0; i < 12; i++) s = s + load(i % 2 ? "b" : "a");
    runmode(mapmode, s);
    EXPECT_LE(undomemory(), undobudget);
    int kept = undosteps();
    EXPECT_GE(kept, 5);
    EXPECT_LT(kept, 12);
    // The level before the oldest step kept is the load before it.
    for (int i = 0; i < kept; i++) runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(which(), (12 - kept) % 2 ? "a" : "b");
    EXPECT_EQ(runmessage(mapmode, {ctrl('z')}), "NOTHING TO UNDO");
    for (int i = 0; i < kept; i++) runmode(mapmode, {ctrl('y')});
    EXPECT_EQ(which(), "b");
    EXPECT_EQ(name(), "b");
    // A budget below one step still keeps the newest.
    undobudget = 1000;
    runmode(mapmode, load("a"));
    EXPECT_EQ(undosteps(), 1);
    runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(which(), "b");
    EXPECT_EQ(name(), "b");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under a memory limit a history without a byte budget sheds its oldest
// steps instead of ending the editor. In a child with 48 MB to spare, 600
// load steps (about 86 MB) are made.
void growinghistory(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    undobudget = ~size_t(0);
    installmemoryguard();
    struct rlimit limit = {addressspace() + (48 << 20), RLIM_INFINITY};
    limit.rlim_max = limit.rlim_cur;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
    for (int i = 0; i < 600; i++) {
        setlevelbytes(i % 2 ? b.data() : a.data());
        undolabel("LOAD LEVEL");
        undocommit();
    }
    if (undosteps() >= 600 || undosteps() < 1) std::exit(4);
    undo();
    if (levelbytes() != a) std::exit(5);
    std::exit(0);
}

TEST_F(UndoName, UnderAMemoryLimitTheHistoryShedsItsOldestSteps)
{
    EXPECT_EXIT(growinghistory(levela, levelb), testing::ExitedWithCode(0), "");
}
#endif

} // namespace
