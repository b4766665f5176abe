// The screens over the modes through real SDL input: a key or button that
// closes a screen (the block chooser, the map overview, the help page, a
// stamp, a prompt, the quit question) reaches nothing until it is released,
// so leaving a screen never changes the level; and each screen's answer to
// the undo keys.
#include "modetest.h"

namespace {

class ScreenLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
    }
};

// Blocks 1 .. 11 in use, so the chooser shows 13 of them at full size, and
// a char with pixels to paint or erase.
void busylevel()
{
    for (int b = 1; b < 12; b++) blockdata[b * 16 + b % 16] = static_cast<unsigned char>(b);
    chardata[0] = 0xff;
    charcolor[0] = 1;
    renderall();
}

std::vector<frame> seq(std::initializer_list<frame> f) { return f; }

// A button pressed at (x, y) and held for three frames, then released.
std::vector<frame> holdbutton(int x, int y, int button)
{
    return {mouse(x, y, button), mouse(x, y, button), mouse(x, y, button), mouse(x, y, 0), idle()};
}

// A one-cell selection at map cell (1, 1), copied and made a stamp.
std::vector<frame> openstamp()
{
    return {held(MOD_SHIFT, mouse(40, 40, 0)), mouse(40, 40, 1), mouse(40, 40, 0), held(0), ctrl('c'), held(0),
            ctrl('v'), held(0)};
}

struct closing {
    const char *screen;
    int mode;
    std::vector<frame> open;     // with the pointer already at (x, y)
    int x, y;                    // over what the mode would change with a held button
    int button;
    std::vector<frame> close;    // what ends the screen; empty: the button does
};

// Every screen, left by a click or with a button held as a key closes it:
// the button never reaches the mode below. The mode runs on afterwards (Tab
// switches it), and the level is exactly as it was.
TEST_F(ScreenLoop, WhatClosesAScreenChangesNothingInTheLevel)
{
    const closing cases[] = {
        // Over the block view, where a held button drops the current char.
        {"chooser", MODE_BLOCKS, {press('k')}, 180, 10, MOUSE_RIGHT, {}},
        {"chooser", MODE_BLOCKS, {press('k')}, 180, 10, MOUSE_LEFT, {}},
        // Over the map view, where a held button paints the current block.
        {"chooser", MODE_MAP, {press('b')}, 40, 40, MOUSE_RIGHT, {}},
        {"chooser", MODE_MAP, {press('b')}, 40, 40, MOUSE_LEFT, {}},
        {"overview", MODE_MAP, {press('v')}, 160, 80, MOUSE_RIGHT, {}},
        {"overview", MODE_MAP, {press('v')}, 160, 80, MOUSE_LEFT, {}},
        {"stamp", MODE_MAP, openstamp(), 100, 100, MOUSE_RIGHT, {}},
        {"help page", MODE_BLOCKS, {press('h')}, 180, 10, MOUSE_RIGHT, {}},
        {"help page", MODE_BLOCKS, {press('h')}, 10, 10, MOUSE_LEFT, {}},  // the zoom grid
        {"help page", MODE_MAP, {press('h')}, 40, 40, MOUSE_RIGHT, {}},
        {"help page", MODE_MAP, {press('h')}, 40, 40, MOUSE_MIDDLE, {}},
        {"help page", MODE_ACTORS, {press('h')}, 40, 40, MOUSE_RIGHT, {}},  // would delete the actor
        {"help page", MODE_ACTORS, {press('h')}, 100, 40, MOUSE_LEFT, {}},  // would place one
        {"help page", MODE_ZONES, {press('h')}, 100, 100, MOUSE_RIGHT, {}},  // would set a corner
        {"help page", MODE_ZONES, {press('h')}, 100, 100, MOUSE_LEFT, {}},
        // Closed by a key while the button is held.
        {"help page by a key", MODE_MAP, {press('h')}, 40, 40, MOUSE_LEFT, {press('a')}},
        {"chooser by Escape", MODE_BLOCKS, {press('k')}, 180, 10, MOUSE_LEFT, {press(KEY_ESCAPE)}},
        {"overview by v", MODE_MAP, {press('v')}, 160, 80, MOUSE_MIDDLE, {press('v')}},
        {"stamp by Escape", MODE_MAP, openstamp(), 100, 100, MOUSE_MIDDLE, {press(KEY_ESCAPE)}},
        {"prompt", MODE_MAP, {press(KEY_F1)}, 40, 40, MOUSE_LEFT, {press(KEY_ESCAPE)}},
        {"prompt", MODE_BLOCKS, {press(KEY_F3)}, 180, 10, MOUSE_RIGHT, {press(KEY_ESCAPE)}},
        {"quit question", MODE_MAP, {press(KEY_ESCAPE)}, 40, 40, MOUSE_RIGHT, {press('a')}},
        {"quit question", MODE_BLOCKS, {press(KEY_ESCAPE)}, 180, 10, MOUSE_LEFT, {press('a')}},
        {"level list", MODE_MAP, {ctrl('o')}, 40, 40, MOUSE_RIGHT, {}},
        {"level list by Escape", MODE_MAP, {ctrl('o')}, 40, 40, MOUSE_LEFT, {press(KEY_ESCAPE)}},
        {"level list by Escape", MODE_BLOCKS, {ctrl('o')}, 180, 10, MOUSE_LEFT, {press(KEY_ESCAPE)}},
        {"new level question", MODE_MAP, {ctrl('n')}, 40, 40, MOUSE_RIGHT, {press('a')}},
        {"new level question by Escape", MODE_ACTORS, {ctrl('n')}, 100, 40, MOUSE_LEFT, {press(KEY_ESCAPE)}},
    };
    for (const closing &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " over mode " << c.mode << ", button " << c.button);
        resetall();
        busylevel();
        editmode = c.mode;
        blocknum = 7;
        charnum = 9;
        acttype[0] = 2;  // an actor on map cell (1, 1)
        actx[0] = acty[0] = 1;
        mapdata[200] = 5;  // an unsaved change: Escape asks the question
        std::vector<unsigned char> before = levelbytes();
        std::vector<frame> s = {mouse(c.x, c.y, 0)};
        s = s + c.open + seq({mouse(c.x, c.y, 0)});
        if (c.close.empty()) {
            s = s + holdbutton(c.x, c.y, c.button);
        } else {
            frame closekey = c.close[0];
            closekey.x = c.x;
            closekey.y = c.y;
            s = s + seq({mouse(c.x, c.y, c.button)}) + seq({closekey}) + holdbutton(c.x, c.y, c.button);
        }
        s.push_back(press(KEY_TAB));
        runmode(modefunction(c.mode), s);
        EXPECT_EQ(editmode, nextmode(c.mode)) << "the mode ran on after the screen";
        EXPECT_TRUE(levelbytes() == before) << "the level changed";
    }
}

// The same clicks without a screen do change the level: the cases above
// hold their buttons where they count.
TEST_F(ScreenLoop, TheSameButtonsWithoutAScreenChangeTheLevel)
{
    struct { int mode, x, y, button; } cases[] = {
        {MODE_BLOCKS, 180, 10, MOUSE_RIGHT}, {MODE_MAP, 40, 40, MOUSE_RIGHT}, {MODE_MAP, 160, 80, MOUSE_LEFT},
        {MODE_ACTORS, 40, 40, MOUSE_RIGHT},  {MODE_ZONES, 100, 100, MOUSE_RIGHT},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        resetall();
        busylevel();
        editmode = c.mode;
        blocknum = 7;
        charnum = 9;
        acttype[0] = 2;
        actx[0] = acty[0] = 1;
        std::vector<unsigned char> before = levelbytes();
        runmode(modefunction(c.mode), seq({mouse(c.x, c.y, 0)}) + holdbutton(c.x, c.y, c.button) +
                                          seq({press(KEY_TAB)}));
        EXPECT_FALSE(levelbytes() == before);
    }
}

// A key held when a screen closes repeats, but its repeats reach nothing
// until it is released: a held Escape that closed the help page does not
// then quit the editor, and a pressed-again key counts.
TEST_F(ScreenLoop, AKeyThatClosesAScreenIsNotSeenUntilReleased)
{
    editmode = MODE_MAP;
    runmode(mapmode, {press('h'), idle(), press(KEY_ESCAPE), repeated(KEY_ESCAPE), repeated(KEY_ESCAPE),
                      repeated(KEY_ESCAPE), press('x'), press(KEY_TAB)});
    EXPECT_EQ(editmode, MODE_ACTORS) << "Tab, not a repeated Escape, ended the mode";
    EXPECT_EQ(blocknum, 1);
    // Released and pressed again, Escape counts: the editor quits.
    resetall();
    editmode = MODE_MAP;
    runmode(mapmode, {press('h'), idle(), press(KEY_ESCAPE), idle(), press(KEY_ESCAPE), press('x'), idle()});
    EXPECT_EQ(editmode, MODE_QUIT);
    EXPECT_EQ(blocknum, 0);
    // The key that opened a screen counts as held too: its repeats do not
    // close the chooser it opened (b again would).
    resetall();
    busylevel();
    editmode = MODE_MAP;
    runmode(mapmode, std::vector<frame>{press('b'), repeated('b'), repeated('b'), mouse(40, 40, 0), mouse(40, 40, 1),
                                        mouse(40, 40, 0), press(KEY_TAB)});
    EXPECT_EQ(blocknum, 11) << "the chooser was still open for the click";
    EXPECT_EQ(mapdata[1 * 255 + 1], 0);
}

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z act where a screen says they do: in the
// chooser (as in the mode below), never on the help page, the overview, a
// prompt or the quit question. There the keys change nothing in the level.
TEST_F(ScreenLoop, TheUndoKeysActOnlyWhereTheScreenSaysSo)
{
    struct { const char *screen; int mode; std::vector<frame> open, close; bool acts; } cases[] = {
        {"chooser", MODE_MAP, {press('b')}, {press(KEY_ESCAPE)}, true},
        {"chooser", MODE_BLOCKS, {press('k')}, {press(KEY_ESCAPE)}, true},
        {"help page", MODE_MAP, {press('h')}, {}, false},
        {"help page", MODE_BLOCKS, {press('h')}, {}, false},
        {"overview", MODE_MAP, {press('v')}, {press(KEY_ESCAPE)}, false},
        {"prompt", MODE_MAP, {press(KEY_F1)}, {press(KEY_ESCAPE)}, false},
        {"quit question", MODE_MAP, {press(KEY_ESCAPE)}, {press('a')}, false},
        {"quit question", MODE_BLOCKS, {press(KEY_ESCAPE)}, {press('a')}, false},
        {"level list", MODE_MAP, {ctrl('o')}, {press(KEY_ESCAPE)}, false},
        {"new level question", MODE_MAP, {ctrl('n')}, {}, false},  // the key answers no
    };
    frame ctrlshiftz = withmods(press('z'), {KEY_LCTRL, KEY_LSHIFT});
    ctrlshiftz.ascii = 'z' & 31;
    const struct { const char *name; frame key; int redo; } keys[] = {
        {"Ctrl+Z", ctrl('z'), 0}, {"Ctrl+Y", ctrl('y'), 1}, {"Ctrl+Shift+Z", ctrlshiftz, 1}};
    for (auto &c : cases) {
        for (auto &k : keys) {
            int redo = k.redo;
            SCOPED_TRACE(testing::Message() << c.screen << " over mode " << c.mode << ", " << k.name);
            resetall();
            editmode = MODE_MAP;
            // Two painted cells: two steps to undo, one of them undone to redo.
            runmode(mapmode, {press('x'), mouse(5, 5, 1), mouse(5, 5, 0), press('x'), mouse(40, 5, 1),
                              mouse(40, 5, 0), idle(), press(KEY_TAB)});
            if (redo) runmode(mapmode, {ctrl('z'), press(KEY_TAB)});
            ASSERT_EQ(mapdata[1], redo ? 0 : 2);
            editmode = c.mode;
            std::vector<unsigned char> before = levelbytes();
            int undos = undosteps(), redos = redosteps();
            runmode(modefunction(c.mode), c.open + std::vector<frame>{k.key} + c.close + std::vector<frame>{press(KEY_TAB)});
            EXPECT_EQ(editmode, nextmode(c.mode));
            if (c.acts) {
                EXPECT_EQ(undosteps(), undos + (redo ? 1 : -1));
                EXPECT_EQ(mapdata[1], redo ? 2 : 0);
            } else {
                EXPECT_TRUE(levelbytes() == before);
                EXPECT_EQ(undosteps(), undos);
                EXPECT_EQ(redosteps(), redos);
            }
        }
    }
}

} // namespace
