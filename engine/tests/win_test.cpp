// Window module: events into the input tables, Alt+Return, frame pacing,
// the mouse cursor and the choice of video driver and render path.
#include "rux_internal.h"
#include "testsdl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The display of SDL's dummy video driver.
enum { DISPLAYXSIZE = 1024, DISPLAYYSIZE = 768 };

class Win : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsdl_start();
        win_fullscreen = 0;
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
        resetinput();
    }
    void TearDown() override { win_fullscreen = 0; }
};

//-----------------------------------------------------------------------------
// Keyboard events
//-----------------------------------------------------------------------------

TEST_F(Win, KeyEventsFillTheTables)
{
    struct Step {
        int sym;
        bool down;
        int unicode;
        int table, state;          // entries of the masked code afterwards
        int ascii, virtualkey;
    } steps[] = {
        {'a', true, 'a', 1, 1, 'a', 'a'},
        {SDLK_UP, true, 0, 1, 1, 'a', SDLK_UP},        // no character: the typed one stays
        {'a', false, 0, 0, 0, 'a', SDLK_UP},           // release clears both tables
        {'b', true, 0x20ac, 1, 1, 'a', 'b'},           // waits behind the unread 'a'
        {SDLK_F15, true, 'x', 1, 1, 'a', SDLK_F15},
        {SDLK_F15, false, 0, 0, 0, 'a', SDLK_F15},   // a release changes neither
    };
    for (const Step &s : steps) {
        testsdl_key(s.sym, s.down, s.unicode);
        win_checkmessages();
        SCOPED_TRACE(s.sym);
        EXPECT_EQ(win_keytable[s.sym & (KEY_TABLESIZE - 1)], s.table);
        EXPECT_EQ(win_keystate[s.sym & (KEY_TABLESIZE - 1)], s.state);
        EXPECT_EQ(win_asciikey, s.ascii);
        EXPECT_EQ(win_virtualkey, s.virtualkey);
    }
    EXPECT_EQ(win_keytable[SDLK_UP], 1);   // still pending: never released
    // The characters come out in the order typed, low bytes only.
    EXPECT_EQ(kbd_getascii(), 'a');
    EXPECT_EQ(kbd_getascii(), 0xac);
    EXPECT_EQ(kbd_getascii(), 'x');
    EXPECT_EQ(kbd_getascii(), 0);
}

TEST_F(Win, ConsumedKeysComeBackWithRepeatedPresses)
{
    testsdl_key('q', true, 'q');
    win_checkmessages();
    win_keytable['q'] = 0;    // consumed by a keyboard function
    EXPECT_EQ(win_keystate['q'], 1);
    EXPECT_EQ(win_keyrepeat['q'], 0);
    testsdl_key('q', true, 'q');   // key repeat sends another press
    win_checkmessages();
    EXPECT_EQ(win_keytable['q'], 1);
    EXPECT_EQ(win_keyrepeat['q'], 1);
    testsdl_key('q', false);       // released and pressed again within one look
    testsdl_key('q', true, 'q');
    win_checkmessages();
    EXPECT_EQ(win_keyrepeat['q'], 0);
}

TEST_F(Win, AltReturnTogglesFullScreenAndIsNoKeyPress)
{
    struct Case {
        int alt;               // 0 none, else the Alt key held
        int fullafter;
    } cases[] = {{SDLK_LALT, 1}, {SDLK_RALT, 0}, {0, 0}, {SDLK_LALT, 1}, {SDLK_LALT, 0}};
    for (const Case &c : cases) {
        if (c.alt) testsdl_key(c.alt, true);
        testsdl_key(SDLK_RETURN, true, 13);
        win_checkmessages();
        SCOPED_TRACE(c.alt);
        EXPECT_EQ(win_fullscreen, c.fullafter);
        EXPECT_EQ(gfx_fullscreen, c.fullafter);   // the screen was opened again
        EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, c.fullafter != 0);
        // Full screen takes the whole display; the window comes back doubled.
        EXPECT_EQ(gfx_windowxsize, c.fullafter ? DISPLAYXSIZE : 640);
        EXPECT_EQ(gfx_virtualxsize, 320);
        // Return alone is a key press; with Alt it belongs to the window.
        EXPECT_EQ(win_keytable[SDLK_RETURN], c.alt ? 0 : 1);
        EXPECT_EQ(win_asciikey, c.alt ? 0 : 13);
        EXPECT_EQ(win_keystate[SDLK_RETURN], 1);
        kbd_getascii();
        testsdl_key(SDLK_RETURN, false);
        if (c.alt) testsdl_key(c.alt, false);
        win_checkmessages();
    }
}

TEST_F(Win, HeldAltReturnTogglesAgainWithEveryRepeat)
{
    testsdl_key(SDLK_LALT, true);
    for (int i = 1; i <= 3; i++) {
        testsdl_key(SDLK_RETURN, true, 13);
        win_checkmessages();
        EXPECT_EQ(win_fullscreen, i & 1);
    }
    testsdl_key(SDLK_RETURN, false);
    testsdl_key(SDLK_LALT, false);
    win_checkmessages();
}

//-----------------------------------------------------------------------------
// Window scale keys
//-----------------------------------------------------------------------------

// Presses sym with the given modifier held (0 none) and releases both.
void pressheld(int modifier, int sym, int unicode)
{
    if (modifier) testsdl_key(modifier, true);
    testsdl_key(sym, true, unicode);
    win_checkmessages();
    testsdl_key(sym, false);
    if (modifier) testsdl_key(modifier, false);
}

TEST_F(Win, CtrlPlusAndMinusStepTheWindowScaleAndAreNoKeyPresses)
{
    gfx_fillscreen(0);
    gfx_vbuffer[50 * 320 + 100] = 7;   // the virtual screen outlives every step
    gfx_setclipregion(10, 10, 20, 20);
    struct Step {
        int modifier, sym, unicode;
        int scale;        // afterwards
        bool delivered;   // the press reached the key table
    } steps[] = {
        {SDLK_LCTRL, SDLK_EQUALS, 0, 3, false},   {SDLK_LCTRL, SDLK_KP_PLUS, 0, 4, false},
        {SDLK_RCTRL, SDLK_EQUALS, 0, 4, false},   // at the top already: still the window's
        {SDLK_LCTRL, SDLK_MINUS, 0, 3, false},    {SDLK_RCTRL, SDLK_KP_MINUS, 0, 2, false},
        {SDLK_LCTRL, SDLK_MINUS, 0, 1, false},    {SDLK_LCTRL, SDLK_KP_MINUS, 0, 1, false},
        {SDLK_LCTRL, SDLK_PLUS, 0, 2, false},     // layouts with a + key of its own
        {0, SDLK_EQUALS, '=', 2, true},           {0, SDLK_MINUS, '-', 2, true},
        {0, SDLK_KP_PLUS, '+', 2, true},          {SDLK_LSHIFT, SDLK_EQUALS, '+', 2, true},
        {SDLK_LALT, SDLK_MINUS, 0, 2, true},
    };
    for (const Step &s : steps) {
        resetinput();
        pressheld(s.modifier, s.sym, s.unicode);
        SCOPED_TRACE(std::to_string(s.modifier) + "+" + std::to_string(s.sym));
        EXPECT_EQ(gfx_scale, s.scale);
        EXPECT_EQ(gfx_windowxsize, 320 * s.scale);
        EXPECT_EQ(gfx_windowysize, 200 * s.scale);
        EXPECT_EQ(SDL_GetVideoSurface()->w, 320 * s.scale);
        EXPECT_EQ(SDL_GetVideoSurface()->h, 200 * s.scale);
        EXPECT_EQ(win_keytable[s.sym], s.delivered ? 1 : 0);
        EXPECT_EQ(win_virtualkey, s.delivered ? s.sym : s.modifier);   // the last key that reached the tables
        EXPECT_EQ(kbd_getascii(), s.delivered ? s.unicode : 0);
        // The new window shows the screen it kept, at once.
        SDL_Surface *w = SDL_GetVideoSurface();
        const unsigned char *p = (const unsigned char *)w->pixels;
        EXPECT_EQ(p[(50 * s.scale) * w->pitch + 100 * s.scale], 7);
        EXPECT_EQ(p[(50 * s.scale + s.scale - 1) * w->pitch + 100 * s.scale + s.scale - 1], 7);
        EXPECT_EQ(p[(50 * s.scale) * w->pitch + 100 * s.scale + s.scale], 0);
    }
    EXPECT_EQ(gfx_vbuffer[50 * 320 + 100], 7);
    EXPECT_EQ(gfx_clipleft, 10u);
    EXPECT_EQ(gfx_clipbottom, 20u);
}

TEST_F(Win, EveryScalePressWithinOneLookCounts)
{
    testsdl_key(SDLK_LCTRL, true);
    testsdl_key(SDLK_EQUALS, true);
    testsdl_key(SDLK_EQUALS, true);   // key repeat
    testsdl_key(SDLK_EQUALS, false);
    win_checkmessages();
    EXPECT_EQ(gfx_scale, 4);
    for (int i = 0; i < 3; i++) testsdl_key(SDLK_MINUS, true);
    win_checkmessages();
    EXPECT_EQ(gfx_scale, 1);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 320);
    testsdl_key(SDLK_LCTRL, false);
    win_checkmessages();
}

// Full screen has a scale of its own: the keys do nothing there, and the
// window comes back at the scale it had, with its cursor and mouse grab.
TEST_F(Win, FullScreenKeepsTheWindowScaleCursorAndGrab)
{
    auto altreturn = [] { pressheld(SDLK_LALT, SDLK_RETURN, 13); };
    pressheld(SDLK_LCTRL, SDLK_EQUALS, 0);
    ASSERT_EQ(gfx_scale, 3);
    for (SDL_GrabMode grab : {SDL_GRAB_ON, SDL_GRAB_OFF}) {
        SDL_WM_GrabInput(grab);
        win_setmousemode(MOUSE_WINDOWED);
        altreturn();
        ASSERT_EQ(gfx_fullscreen, 1);
        EXPECT_EQ(gfx_windowxsize, DISPLAYXSIZE);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 0);
        pressheld(SDLK_LCTRL, SDLK_MINUS, 0);
        pressheld(SDLK_LCTRL, SDLK_KP_PLUS, 0);
        pressheld(SDLK_LCTRL, SDLK_KP_PLUS, 0);
        EXPECT_EQ(gfx_scale, 3);
        EXPECT_EQ(gfx_windowxsize, DISPLAYXSIZE);
        EXPECT_EQ(SDL_GetVideoSurface()->w, DISPLAYXSIZE);
        EXPECT_EQ(win_keytable[SDLK_KP_PLUS], 0);
        altreturn();
        ASSERT_EQ(gfx_fullscreen, 0);
        EXPECT_EQ(SDL_GetVideoSurface()->w, 960);
        EXPECT_EQ(SDL_GetVideoSurface()->h, 600);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 1);
        EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), grab);
    }
    // Ctrl+= in the same look as Alt+Return is meant for the window, which
    // comes back at the larger scale.
    testsdl_key(SDLK_LCTRL, true);
    testsdl_key(SDLK_EQUALS, true);
    testsdl_key(SDLK_LCTRL, false);
    testsdl_key(SDLK_LALT, true);
    testsdl_key(SDLK_RETURN, true, 13);
    win_checkmessages();
    EXPECT_EQ(gfx_fullscreen, 1);
    EXPECT_EQ(gfx_scale, 4);
    testsdl_key(SDLK_RETURN, true, 13);
    win_checkmessages();
    EXPECT_EQ(SDL_GetVideoSurface()->w, 1280);
}

//-----------------------------------------------------------------------------
// Mouse, joystick and other events
//-----------------------------------------------------------------------------

TEST_F(Win, MouseMotionIsAbsoluteAndSummed)
{
    testsdl_motion(10, 20, 3, -4);
    testsdl_motion(15, 12, 5, -8);
    testsdl_motion(639, 399, -100, 200);
    win_checkmessages();
    EXPECT_EQ(win_mousexpos, 639);
    EXPECT_EQ(win_mouseypos, 399);
    EXPECT_EQ(win_mousexrel, -92);
    EXPECT_EQ(win_mouseyrel, 188);
}

TEST_F(Win, MouseButtonsMapToTheirBits)
{
    struct Step {
        int button;
        bool down;
        int mask;
    } steps[] = {
        {SDL_BUTTON_LEFT, true, 1},   {SDL_BUTTON_RIGHT, true, 3}, {SDL_BUTTON_MIDDLE, true, 7},
        {SDL_BUTTON_WHEELUP, true, 7}, {SDL_BUTTON_WHEELDOWN, false, 7},
        {SDL_BUTTON_RIGHT, false, 5}, {SDL_BUTTON_LEFT, false, 4}, {SDL_BUTTON_MIDDLE, false, 0},
        {200, true, 0},
    };
    for (const Step &s : steps) {
        testsdl_button(s.button, s.down);
        win_checkmessages();
        EXPECT_EQ(win_mousebuttons, s.mask) << s.button << (s.down ? " down" : " up");
    }
}

TEST_F(Win, JoystickEventsOfSixteenJoysticksAreStored)
{
    for (int j = 0; j < 16; j++) joyx[j] = joyy[j] = 0, joybuttons[j] = 0;
    auto axis = [](int which, int axisnum, int value) {
        SDL_Event ev{};
        ev.type = SDL_JOYAXISMOTION;
        ev.jaxis.which = (Uint8)which;
        ev.jaxis.axis = (Uint8)axisnum;
        ev.jaxis.value = (Sint16)value;
        testsdl_push(ev);
    };
    auto button = [](int which, int b, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        ev.jbutton.which = (Uint8)which;
        ev.jbutton.button = (Uint8)b;
        ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        testsdl_push(ev);
    };
    axis(0, 0, -32768);
    axis(0, 1, 32767);
    axis(15, 1, 123);
    axis(3, 2, 999);      // axis 2: ignored
    axis(16, 0, 555);     // joystick 16: not stored
    button(2, 0, true);
    button(2, 31, true);
    button(2, 5, true);
    button(2, 5, false);
    button(2, 32, true);  // past the 32-bit mask: not stored
    button(200, 1, true);
    SDL_Event hat{};
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.which = 4;
    hat.jhat.value = SDL_HAT_LEFTUP;
    testsdl_push(hat);
    SDL_Event ball{};
    ball.type = SDL_JOYBALLMOTION;
    ball.jball.which = 5;
    ball.jball.xrel = 10;
    ball.jball.yrel = -10;
    testsdl_push(ball);
    win_checkmessages();
    EXPECT_EQ(joyx[0], -32768);
    EXPECT_EQ(joyy[0], 32767);
    EXPECT_EQ(joyy[15], 123);
    for (int j = 3; j < 15; j++) {   // axis 2, hats and balls change nothing
        EXPECT_EQ(joyx[j], 0) << j;
        EXPECT_EQ(joyy[j], 0) << j;
    }
    EXPECT_EQ(joyx[15], 0);
    EXPECT_EQ((unsigned)joybuttons[2], 0x80000001u);
    for (int j = 0; j < 16; j++) EXPECT_EQ(joybuttons[j], j == 2 ? (int)0x80000001u : 0) << j;
}

TEST_F(Win, QuitIsRememberedAndResizeShowsTheScreen)
{
    gfx_fillscreen(9);
    gfx_showscreen();
    SDL_Surface *s = SDL_GetVideoSurface();
    memset(s->pixels, 0xee, (size_t)s->pitch * s->h);
    SDL_Event ev{};
    ev.type = SDL_VIDEORESIZE;
    ev.resize.w = 640;
    ev.resize.h = 400;
    testsdl_push(ev);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    testsdl_push(quit);
    win_checkmessages();
    EXPECT_EQ(win_quitted, 1);
    EXPECT_EQ(((unsigned char *)s->pixels)[0], 9);
    win_checkmessages();
    EXPECT_EQ(win_quitted, 1);   // never cleared
}

//-----------------------------------------------------------------------------
// Frame pacing on a simulated clock
//-----------------------------------------------------------------------------

// A clock that only moves when the pacing sleeps. A sleep of 0 ms still
// lets the next millisecond arrive, as a real one does; extra models a
// system that wakes a sleeper late.
uint32_t clocknow;
uint32_t clockextra;
std::vector<uint32_t> sleeps;
uint32_t faketicks() { return clocknow; }
void fakedelay(uint32_t ms)
{
    sleeps.push_back(ms);
    clocknow += (ms ? ms : 1) + clockextra;
}

class Pacing : public Win {
protected:
    void SetUp() override
    {
        Win::SetUp();
        clocknow = 0;
        clockextra = 0;
        sleeps.clear();
        win_settimesource(faketicks, fakedelay);
    }
    void TearDown() override
    {
        win_settimesource(nullptr, nullptr);
        Win::TearDown();
    }
};

TEST_F(Pacing, FirstCallCountsFromTickZero)
{
    struct Case {
        uint32_t now;
        int frames;
    } cases[] = {{1000, 70}, {15, 1}, {142, 10}, {100000, 7042}};
    for (const Case &c : cases) {
        win_settimesource(faketicks, fakedelay);   // back to tick 0
        clocknow = c.now;
        sleeps.clear();
        EXPECT_EQ(win_waitframe(70), c.frames) << c.now;
        EXPECT_TRUE(sleeps.empty());
    }
}

TEST_F(Pacing, TenSecondsAtRateSeventyGive704Or705Frames)
{
    std::vector<int> totals;
    for (uint32_t start : {0u, 1u, 7u, 13u, 99u, 12345u, 4294960000u}) {
        win_settimesource(faketicks, fakedelay);
        clocknow = start;
        win_waitframe(70);
        uint32_t t0 = clocknow;
        int total = 0;
        for (;;) {
            int frames = win_waitframe(70);
            if (clocknow - t0 > 10000) break;   // this one ended after the 10 s
            total += frames;
        }
        EXPECT_TRUE(total == 704 || total == 705) << "start " << start << ": " << total;
        totals.push_back(total);
    }
    // Which of the two depends on the remainder carried in.
    EXPECT_NE(std::count(totals.begin(), totals.end(), 704), 0);
    EXPECT_NE(std::count(totals.begin(), totals.end(), 705), 0);
}

TEST_F(Pacing, LateWakeUpsLoseNoFrames)
{
    for (uint32_t extra : {1u, 3u, 20u}) {
        win_settimesource(faketicks, fakedelay);
        clocknow = 1000;
        clockextra = extra;
        win_waitframe(70);
        uint32_t t0 = clocknow;
        long long total = 0;
        while (clocknow - t0 < 100000) total += win_waitframe(70);
        // Every 14.2 ms that passed is counted once, whatever the sleeps did.
        long long due = (long long)(clocknow - t0) * 10 / 142;
        EXPECT_GE(total, due - 1) << extra;
        EXPECT_LE(total, due + 1) << extra;
    }
}

TEST_F(Pacing, KeepingUpGivesOneFrameAndLatenessMore)
{
    clocknow = 5000;
    win_waitframe(70);
    for (int i = 0; i < 200; i++) ASSERT_EQ(win_waitframe(70), 1) << i;
    // Every wait sleeps instead of spinning: the sleeps of one frame add up
    // to about one period, and none of them is a 0 ms sleep that only yields.
    EXPECT_LE(sleeps.size(), 400u);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 0u), 0);
    clocknow += 50;   // the caller was 50 ms late
    int late = win_waitframe(70);
    EXPECT_GE(late, 3);
    EXPECT_LE(late, 4);
}

TEST_F(Pacing, RatesAreKeptInRange)
{
    struct Case {
        int rate;
        uint32_t now;
        int frames;
    } cases[] = {{10000, 7, 70}, {20000, 7, 70}, {1, 1000, 1}, {0, 1000, 1}, {-5, 2999, 2}};
    for (const Case &c : cases) {
        win_settimesource(faketicks, fakedelay);
        clocknow = c.now;
        EXPECT_EQ(win_waitframe(c.rate), c.frames) << c.rate;
    }
}

TEST_F(Pacing, WaitingTakesInEvents)
{
    clocknow = 1000;
    testsdl_key('z', true, 'z');
    win_waitframe(70);
    EXPECT_EQ(win_keytable['z'], 1);
}

//-----------------------------------------------------------------------------
// Idle frames on the simulated clock: the wait sleeps frame by frame through
// the delay function and looks into SDL's queue after each sleep.
//-----------------------------------------------------------------------------

// An event that arrives when the simulated clock first reaches a time.
uint32_t arrivalms;
std::function<void()> arrival;
void arrivingdelay(uint32_t ms)
{
    fakedelay(ms);
    if (arrival && clocknow >= arrivalms) {
        arrival();
        arrival = nullptr;
    }
}

class Idle : public Pacing {
protected:
    void SetUp() override
    {
        Pacing::SetUp();
        arrival = nullptr;
        win_settimesource(faketicks, arrivingdelay);
        clocknow = 1000;
        wait();   // the clock is running
        sleeps.clear();
    }
    // Frames counted since tick 0: every wait adds the frames it returned.
    int counted = 0;
    int wait(int allowed = 0)
    {
        win_setidleframes(allowed);
        int frames = win_waitframe(70);
        counted += frames;
        return frames;
    }
    // Frame boundaries that passed on the clock: what the counts must add up to.
    int due() const { return (int)((uint64_t)clocknow * 10 / 142); }
};

TEST_F(Idle, SleepsThroughTheAllowedFramesAndCountsThemAll)
{
    for (int allowed : {2, 16, 100, 1000}) {
        EXPECT_EQ(wait(allowed), allowed);
        EXPECT_EQ(counted, due()) << "the wait ended at the frame boundary";
        EXPECT_EQ(wait(), 1) << "the allowance held for one wait";
        EXPECT_EQ(counted, due());
    }
}

TEST_F(Idle, OrdinaryAllowancesAndHeldInputGiveOneFrame)
{
    for (int allowed : {-5, 0, 1}) EXPECT_EQ(wait(allowed), 1) << allowed;
    struct Held {
        const char *what;
        std::function<void()> press, release;
    } held[] = {
        {"key", [] { testsdl_key(SDLK_LSHIFT, true); }, [] { testsdl_key(SDLK_LSHIFT, false); }},
        {"mouse button", [] { testsdl_button(SDL_BUTTON_RIGHT, true); },
         [] { testsdl_button(SDL_BUTTON_RIGHT, false); }},
    };
    for (const Held &h : held) {
        h.press();
        wait();
        for (int i = 0; i < 3; i++) EXPECT_EQ(wait(16), 1) << h.what << " held";
        h.release();
        EXPECT_EQ(wait(16), 1) << h.what << " released: the frame that takes in the release";
        EXPECT_EQ(wait(16), 1) << h.what << " released: input comes in runs, one more frame";
        EXPECT_EQ(wait(16), 16) << h.what << " released";
    }
    EXPECT_EQ(counted, due());
}

// Input ends the wait with the frame it arrived in, and the frames counted
// are every period that passed, as frame-by-frame waits would count them.
TEST_F(Idle, InputEndsTheWaitWithItsFrame)
{
    struct Case {
        const char *what;
        int quiet;          // whole frames that pass before the input arrives
        std::function<void()> send;
        std::function<bool()> seen;
    } cases[] = {
        {"key in the first frame", 0, [] { testsdl_key('k', true, 'k'); }, [] { return win_keytable['k'] == 1; }},
        {"key", 3, [] { testsdl_key('k', true, 'k'); }, [] { return win_keytable['k'] == 1; }},
        {"motion", 14, [] { testsdl_motion(33, 44, 1, 1); },
         [] { return win_mousexpos == 33 && win_mouseypos == 44; }},
        {"button", 7, [] { testsdl_button(SDL_BUTTON_LEFT, true); }, [] { return win_mousebuttons == 1; }},
        {"quit", 40, [] { SDL_Event q{}; q.type = SDL_QUIT; testsdl_push(q); }, [] { return win_quitted == 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetinput();
        wait();   // the frame after the last case's input
        // The input arrives 7 ms into the frame after the quiet ones.
        arrivalms = (uint32_t)((uint64_t)(counted + c.quiet) * 142 / 10 + 7);
        arrival = c.send;
        EXPECT_EQ(wait(WIN_IDLEUNTILINPUT), c.quiet + 1);
        EXPECT_TRUE(c.seen());
        EXPECT_EQ(counted, due());
    }
    resetinput();
}

TEST_F(Idle, InputWaitingBeforeTheWaitEndsItAfterOneFrame)
{
    testsdl_key('w', true, 'w');
    testsdl_key('w', false);
    EXPECT_EQ(wait(16), 1);
    EXPECT_EQ(counted, due());
}

// Idle waits mixed into a long run lose and add no frame.
TEST_F(Idle, LongRunsCountEveryFrameOnce)
{
    for (int allowed : {3, 16, 32}) {
        uint32_t t0 = clocknow;
        int waits = 0, before = counted;
        while (clocknow - t0 < 10000) wait(waits++ % 3 ? allowed : 0);
        EXPECT_EQ(counted, due()) << allowed;
        EXPECT_LT(waits, counted - before) << allowed;
    }
}

// Events are taken in after the sleep, so the input of the whole frame is
// seen when the wait returns.
TEST_F(Pacing, EventsArrivingDuringTheSleepAreTakenIn)
{
    clocknow = 1000;
    win_waitframe(70);
    win_settimesource(faketicks, arrivingdelay);
    clocknow = 1000;
    win_waitframe(70);
    arrivalms = clocknow + 5;
    arrival = [] { testsdl_key('e', true, 'e'); };
    EXPECT_EQ(win_waitframe(70), 1);
    EXPECT_FALSE(sleeps.empty());
    EXPECT_EQ(win_keytable['e'], 1);
    resetinput();
}

//-----------------------------------------------------------------------------
// Mouse cursor
//-----------------------------------------------------------------------------

TEST_F(Win, MouseModeShowsOrHidesTheCursor)
{
    struct Case {
        int mode, fullscreen, shown;
    } cases[] = {{MOUSE_SHOWN, 0, 1},    {MOUSE_SHOWN, 1, 1},  {MOUSE_WINDOWED, 0, 1},
                 {MOUSE_WINDOWED, 1, 0}, {MOUSE_HIDDEN, 0, 0}, {MOUSE_HIDDEN, 1, 0}};
    for (const Case &c : cases) {
        ASSERT_EQ(gfx_init(320, 200, 70, c.fullscreen ? GFX_FULLSCREEN | GFX_SCALE2 : GFX_SCALE2), 1);
        win_setmousemode(c.mode);
        EXPECT_EQ(win_mousemode, c.mode);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.shown) << c.mode << " " << c.fullscreen;
    }
    // An unknown mode is remembered and changes nothing; opening the screen
    // applies the remembered mode again.
    win_setmousemode(MOUSE_SHOWN);
    win_setmousemode(9);
    EXPECT_EQ(win_mousemode, 9);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 1);
    win_setmousemode(MOUSE_WINDOWED);
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_FULLSCREEN | GFX_SCALE2), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 0);
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), 1);
}

//-----------------------------------------------------------------------------
// Video driver and render path. Each case runs in a fresh copy of this
// program, so the window system starts there for the first time.
//-----------------------------------------------------------------------------

void freshprocess() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

int nodisplaychild()
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int first = win_openwindow("t", nullptr);
    int again = win_openwindow("t", nullptr);   // may be tried again
    return first == 0 && again == 0 ? 0 : 1;
}

int nameddriverchild(const char *driver)
{
    setenv("SDL_VIDEODRIVER", driver, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return win_openwindow("t", nullptr) == 1 && gfx_init(320, 200, 70, GFX_SCALE2) == 1 ? 0 : 1;
}

// Starts the window system with the render settings given (nullptr: not
// set) and tells whether it left them as expected.
int renderpathchild(const char *driver, const char *accel, const char *wantdriver, const char *wantaccel)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (driver) setenv("SDL_RENDER_DRIVER", driver, 1);
    else unsetenv("SDL_RENDER_DRIVER");
    if (accel) setenv("SDL_FRAMEBUFFER_ACCELERATION", accel, 1);
    else unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    if (win_openwindow("t", nullptr) != 1) return 2;
    const char *r = getenv("SDL_RENDER_DRIVER");
    const char *a = getenv("SDL_FRAMEBUFFER_ACCELERATION");
    return r && a && std::string(r) == wantdriver && std::string(a) == wantaccel ? 0 : 1;
}

TEST(WinStart, FallingBackToAnInvisibleDriverIsAFailure)
{
    if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has a console display";
    freshprocess();
    EXPECT_EXIT(exit(nodisplaychild()), ::testing::ExitedWithCode(0), "");
}

TEST(WinStart, ADriverNamedByTheUserIsUsedEvenIfInvisible)
{
    freshprocess();
    EXPECT_EXIT(exit(nameddriverchild("offscreen")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(nameddriverchild("dummy")), ::testing::ExitedWithCode(0), "");
}

TEST(WinStart, SoftwareRenderPathUnlessTheUserChoseOne)
{
    freshprocess();
    EXPECT_EXIT(exit(renderpathchild(nullptr, nullptr, "software", "0")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(renderpathchild("opengl", "1", "opengl", "1")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(renderpathchild("opengl", nullptr, "opengl", "0")), ::testing::ExitedWithCode(0), "");
}

}  // namespace
