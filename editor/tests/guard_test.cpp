// The guard on quitting, through real SDL input: what is unsaved, the
// question's answers (a fresh Escape, F10, any other key, never a held
// Escape), the window's close button, and the signals that end the editor
// with an autosave. Also typed text that arrives faster than one key a frame.
#include "modetest.h"

#include <csignal>
#include <unistd.h>

namespace {

class Guard : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

frame closerequest()
{
    frame f;
    f.key = -1;  // marks the frame for the hook below
    return f;
}

// Runs the mode; frames made by closerequest() send the window's close
// request (an SDL quit event) instead of a key.
int runwithclose(void (*mode)(), std::vector<frame> s)
{
    std::vector<size_t> closes;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i].key == -1) {
            closes.push_back(i);
            s[i] = idle();
        }
    return runmode(mode, s, [&](int n) {
        // Events sent from the hook of frame n arrive in frame n + 1.
        for (size_t c : closes)
            if (static_cast<size_t>(n) + 1 == c) {
                SDL_Event ev{};
                ev.type = SDL_QUIT;
                SDL_PushEvent(&ev);
            }
    });
}

TEST_F(Guard, WhatCountsAsUnsaved)
{
    tempfolder dir;
    EXPECT_EQ(levelunsaved(), 0) << "a new level";
    blocknum = 5;
    runmode(mapmode, {mouse(5, 5, 1), mouse(5, 5, 0), idle()});
    EXPECT_EQ(levelunsaved(), 1) << "painted";
    runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(levelunsaved(), 0) << "undone back to the saved state";
    runmode(mapmode, {ctrl('y')});
    EXPECT_EQ(levelunsaved(), 1);
    std::strcpy(levelname, dir.file("lev").c_str());
    runmode(mapmode, {press(KEY_F10), press(KEY_RETURN)});
    EXPECT_EQ(levelunsaved(), 0) << "saved";
    runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(levelunsaved(), 1) << "undone past the save";
    runmode(mapmode, {ctrl('y')});
    EXPECT_EQ(levelunsaved(), 0) << "redone up to the save";
    runmode(mapmode, {press('k'), ctrl('z'), press('j')});
    EXPECT_EQ(levelunsaved(), 1) << "another change";
    runmode(mapmode, {press(KEY_F9), press(KEY_RETURN)});
    EXPECT_EQ(levelunsaved(), 0) << "loaded as a whole level";
    EXPECT_EQ(mapsizex, 100);
    runmode(mapmode, {ctrl('z')});
    EXPECT_EQ(levelunsaved(), 1) << "the load undone";
    EXPECT_EQ(mapsizex, 99);
    runmode(mapmode, {press('k'), ctrl('z'), ctrl('z'), ctrl('z')});
    EXPECT_EQ(levelunsaved(), 1) << "the redo branch with the saved state is gone";
}

TEST_F(Guard, TheQuestionsAnswers)
{
    tempfolder dir;
    struct answer {
        const char *name;
        std::vector<frame> script;   // after the change and the first Escape
        int quits;                   // editmode 0 at the end of the script
        int blockafter;              // blocknum: 1 when 'x' reached the mode
    } answers[] = {
        {"a fresh Escape quits", {press(KEY_ESCAPE)}, 1, 0},
        {"a held Escape never answers", {repeated(KEY_ESCAPE), repeated(KEY_ESCAPE), repeated(KEY_ESCAPE), press('a'), press('x')}, 0, 1},
        {"another key goes back", {press('a'), press('x')}, 0, 1},
        {"a mode key goes back and does nothing", {press(KEY_F6), press('x')}, 0, 1},
        {"F10 saves, then quits", {press(KEY_F10), press(KEY_RETURN)}, 1, 0},
        {"F10 cancelled goes back", {press(KEY_F10), press(KEY_ESCAPE), press('x')}, 0, 1},
        {"the close button again asks again", {idle(), closerequest(), idle(), press('a'), press('x')}, 0, 1},
        {"the close button again, then Escape, quits", {closerequest(), idle(), press(KEY_ESCAPE)}, 1, 0},
    };
    for (const answer &a : answers) {
        SCOPED_TRACE(a.name);
        resetall();
        editmode = 2;
        std::strcpy(levelname, dir.file("answer").c_str());
        std::filesystem::remove(dir.file("answer.map"));
        std::vector<frame> s = {press('k'), press(KEY_ESCAPE)};
        s.insert(s.end(), a.script.begin(), a.script.end());
        runwithclose(mapmode, s);
        EXPECT_EQ(blocknum, a.blockafter);
        EXPECT_EQ(mapsizex, 101) << "the change is kept";
        bool saved = std::filesystem::exists(dir.file("answer.map"));
        EXPECT_EQ(saved, std::string(a.name).rfind("F10 saves", 0) == 0);
    }
}

TEST_F(Guard, EscapeQuitsInItsOwnFrameWhenNothingIsUnsaved)
{
    for (int mode = 1; mode <= 4; mode++) {
        SCOPED_TRACE(mode);
        resetall();
        editmode = mode;
        EXPECT_EQ(runmode(modefunction(mode), {press(KEY_ESCAPE)}), 1);
        EXPECT_EQ(editmode, 0);
    }
    // Undone back to the new level counts as nothing unsaved.
    resetall();
    editmode = 1;
    EXPECT_EQ(runmode(blockmode, {press('c'), press('r'), ctrl('z'), press(KEY_ESCAPE)}), 4);
    EXPECT_EQ(editmode, 0);
}

TEST_F(Guard, TheQuestionInEveryModeNeedsASecondEscape)
{
    for (int mode = 1; mode <= 4; mode++) {
        SCOPED_TRACE(mode);
        resetall();
        editmode = mode;
        mapdata[7] = 3;  // an unsaved change
        EXPECT_EQ(runmode(modefunction(mode), {press(KEY_ESCAPE), idle(), idle(), press(KEY_ESCAPE)}), 4)
            << "quit by the second Escape";
        EXPECT_EQ(editmode, 0);
    }
}

TEST_F(Guard, TheCloseButtonActsLikeEscape)
{
    // Nothing unsaved: the editor closes at once.
    EXPECT_EQ(runwithclose(mapmode, {idle(), closerequest(), idle(), idle()}), 2);
    EXPECT_EQ(editmode, 0);
    // Unsaved: the question; another key goes back to editing.
    resetall();
    editmode = 1;
    runwithclose(blockmode, {press('r'), closerequest(), idle(), press('a'), press('x')});
    EXPECT_EQ(blocknum, 1) << "back to editing after the question";
    EXPECT_EQ(editmode, 0);
}

// A signal ends the editor from inside a frame; the test watches it in a
// child process (the death-test fork) from a folder of its own.
void signalchild(int sig, bool change, const std::string &folder)
{
    if (chdir(folder.c_str()) != 0) std::exit(9);
    installquitsignals();
    if (change) {
        mapdata[255 + 3] = 42;
        charcolor[5] = 3;
    }
    std::raise(sig);
    runmode(mapmode, {idle(), idle()});
    std::exit(7);  // not reached: the signal ends the program
}

TEST_F(Guard, SignalsSaveUnsavedWorkUnderAFreeAutosaveName)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        tempfolder dir;
        writebytes(dir.file("autosave-1.chc"), {1, 2, 3});  // taken: overwrite nothing
        resetall();
        editmode = 2;
        EXPECT_EXIT(signalchild(sig, true, dir.path.string()), testing::ExitedWithCode(0), "");
        EXPECT_EQ(readbytes(dir.file("autosave-1.chc")), (std::vector<unsigned char>{1, 2, 3}));
        EXPECT_FALSE(std::filesystem::exists(dir.file("autosave-1.map")));
        // The saved level is the one the child had on screen.
        mapdata[255 + 3] = 42;
        charcolor[5] = 3;
        for (const char *ext : levelextensions())
            EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("autosave-2") + ext))) << ext;
        EXPECT_EQ(readbytes(dir.file("autosave-2.chc")), std::vector<unsigned char>(charcolor, charcolor + 256));
        std::vector<unsigned char> map = readbytes(dir.file("autosave-2.map"));
        ASSERT_EQ(map.size(), 2005u);
        EXPECT_EQ(map[5 + 100 + 3], 42);
    }
}

// The journal of an interrupted save takes its name too: the next load of
// that level finishes the save from it.
TEST_F(Guard, AnInterruptedSavesJournalTakesItsAutosaveName)
{
    tempfolder dir;
    writetext(dir.file("autosave-1.lvjournal"), "journal of an interrupted save\n");
    resetall();
    editmode = 2;
    EXPECT_EXIT(signalchild(SIGTERM, true, dir.path.string()), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("autosave-1.map")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("autosave-2.map")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("autosave-1.lvjournal")));
}

TEST_F(Guard, SignalsWithNothingUnsavedQuitAndWriteNothing)
{
    tempfolder dir;
    EXPECT_EXIT(signalchild(SIGTERM, false, dir.path.string()), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST_F(Guard, TypedTextNeverDropsACharacter)
{
    // Three characters arrive within one frame of the prompt.
    tempfolder dir;
    std::string base = dir.file("q");
    std::vector<frame> s = {press(KEY_F2)};
    for (char c : base) s.push_back(press(c));
    s.push_back(idle());
    s.push_back(idle());
    s.push_back(idle());
    s.push_back(idle());
    s.push_back(press(KEY_RETURN));
    size_t burst = base.size() + 1;
    runmode(mapmode, s, [&](int n) {
        if (static_cast<size_t>(n) != burst) return;
        for (char c : std::string("xyz")) {
            modetest::key(c, true, c);
            modetest::key(c, false, 0);
        }
    });
    EXPECT_TRUE(std::filesystem::exists(base + "xyz")) << "no character lost";
}

} // namespace
