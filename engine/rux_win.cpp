// rux_win: starts the window system, turns its events into the global input
// tables that the keyboard, mouse and joystick modules read, and paces a
// program's frame loop.
//
// This module owns every input table: keys, mouse, joystick values and the
// open joystick devices; rux_kbd, rux_mou and rux_joy have no state of their
// own. It only records what the events ask of the screen (Alt+Return flips
// win_fullscreen, Ctrl+= and Ctrl+- ask for a larger or smaller window, an
// expose asks for a repaint) and hands that to the graphics core's handler
// once the pending events are taken in: the window module never touches the
// screen itself.
//
// Everything runs in the caller's thread: events are only taken in when
// win_checkmessages or win_waitframe runs. A program that declares idle
// frames sleeps in win_waitframe until input arrives on the display
// connection (in a browser: until the page hands it input) or its frames
// are up.
#include "rux_internal.h"

#include <SDL.h>

// On X11 an idle wait sleeps on the display connection itself.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <poll.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Globals
//-----------------------------------------------------------------------------

unsigned char win_keytable[KEY_TABLESIZE];
unsigned char win_keystate[KEY_TABLESIZE];
unsigned char win_keyrepeat[KEY_TABLESIZE];
unsigned char win_asciikey = 0;
int win_virtualkey = 0;
int win_mousexpos = 0, win_mouseypos = 0;
int win_mousexrel = 0, win_mouseyrel = 0;
int win_mousebuttons = 0;
int win_mousewheel = 0;
int win_fullscreen = 0;
int win_quitted = 0;
int win_mousemode = MOUSE_WINDOWED;
short joyx[JOY_MAXSTICKS], joyy[JOY_MAXSTICKS];
int joybuttons[JOY_MAXSTICKS];
SDL_Joystick *joy[JOY_MAXSTICKS];
void (*win_screenhandler)(int requests, int scalesteps) = nullptr;

static bool win_started = false;
static int win_screenrequests = 0;   // recorded by the events of one win_checkmessages
static int win_scalesteps = 0;       // scale key presses among them, + larger
static int win_screenfull = 0;       // the screen opened last is full screen
static bool win_windowgrab = false;  // the window's mouse grab, kept over full screen

// Frame pacing: tick count of the previous measurement and the carried
// remainder, both in the units below (tenths of a millisecond for the rest).
static uint32_t win_prevticks = 0;
static uint64_t win_remainder = 0;

static uint32_t win_realticks() { return SDL_GetTicks(); }
#ifdef __EMSCRIPTEN__
static void win_realdelay(uint32_t ms) { web_sleep(ms); }
static int win_pollevent(SDL_Event *ev) { return web_pollevent(ev); }
#else
static void win_realdelay(uint32_t ms) { SDL_Delay(ms); }
static int win_pollevent(SDL_Event *ev) { return SDL_PollEvent(ev); }
#endif
static uint32_t (*win_getticks)() = win_realticks;
static void (*win_delay)(uint32_t) = win_realdelay;

//-----------------------------------------------------------------------------
// [SECTION] Starting the window system
//-----------------------------------------------------------------------------

// Without a GPU the default path sends every frame through software OpenGL;
// the plain software renderer is several times cheaper and just as fast on
// a desktop with a GPU for a 256-colour screen. A user's own setting wins.
static void win_chooserenderpath()
{
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

// Drivers that start without a display and show nothing. Falling back to
// one of them would leave a program running that nobody can see or close.
static bool win_invisibledriver()
{
    char name[64] = {};
    if (!SDL_VideoDriverName(name, sizeof name)) return true;
    return strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0;
}

static bool win_startsdl()
{
    win_chooserenderpath();
    bool named = getenv("SDL_VIDEODRIVER") && *getenv("SDL_VIDEODRIVER");
    // Sound and joysticks are welcome but not required: a machine without
    // them must still be able to run the window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) < 0) {
        if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    }
    if (!named && win_invisibledriver()) {
        SDL_Quit();
        return false;
    }
    return true;
}

int win_openwindow(const char *title, const char *icontitle)
{
    if (!win_started) {
        if (!win_startsdl()) return 0;
        atexit(SDL_Quit);
        win_started = true;
    }
    SDL_EnableKeyRepeat(500, 30);
    SDL_EnableUNICODE(1);
    SDL_WM_SetCaption(title, icontitle);
    return 1;
}

// A fatal message. There is no dialog of its own; it goes to standard error,
// so that a program that ends after it (a start without a display) says why
// in the terminal, the log of whoever started it, or the browser's console.
void win_messagebox(const char *text)
{
    if (!text) return;
    fprintf(stderr, "%s\n", text);
}

//-----------------------------------------------------------------------------
// [SECTION] Events
//-----------------------------------------------------------------------------

static int win_buttonbit(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
    default: return 0;
    }
}

// Characters typed while an earlier one is still unread in win_asciikey wait
// here in order, so that two keys within one frame lose nothing.
enum { WIN_TYPEDMAX = 64 };
static unsigned char win_typed[WIN_TYPEDMAX];
static int win_typedcount = 0;

static void win_typechar(unsigned char c)
{
    if (!c) return;  // a key without a character leaves typed ones alone
    if (!win_asciikey) {
        win_asciikey = c;
        win_typedcount = 0;
    } else if (win_typedcount < WIN_TYPEDMAX) {
        win_typed[win_typedcount++] = c;
    }
}

unsigned char win_nexttyped(int keep)
{
    if (!keep || !win_typedcount) {
        win_typedcount = 0;
        return 0;
    }
    unsigned char c = win_typed[0];
    memmove(win_typed, win_typed + 1, --win_typedcount);
    return c;
}

// The window scale keys: Ctrl with =, + or the keypad's + asks for a larger
// window (+1), Ctrl with - or the keypad's - for a smaller one (-1); 0 for
// any other key. Layouts differ in where + is, hence the three.
static int win_scalekey(int k)
{
    if (!win_keystate[KEY_LCTRL] && !win_keystate[KEY_RCTRL]) return 0;
    switch (k) {
    case KEY_EQUALS:
    case KEY_PLUS:
    case KEY_KPPLUS: return 1;
    case KEY_MINUS:
    case KEY_KPMINUS: return -1;
    default: return 0;
    }
}

static void win_keydown(const SDL_KeyboardEvent &key)
{
    int sym = web_keysym(key.keysym.sym);
    int k = sym & (KEY_TABLESIZE - 1);
    win_keyrepeat[k] = win_keystate[k];  // a press while held is key repeat
    win_keystate[k] = 1;
#ifndef __EMSCRIPTEN__  // a page cannot take the screen from a key; it has a button for that
    // Alt+Return belongs to the window: it toggles full screen and is not
    // also handed to the program as a Return.
    if (k == KEY_RETURN && (win_keystate[KEY_LALT] || win_keystate[KEY_RALT])) {
        win_fullscreen = !win_fullscreen;
        win_screenrequests |= WIN_REOPENSCREEN;
        return;
    }
#endif
    // The scale keys belong to the window too. A page has its own size
    // choice: there they do nothing, so a program sees the same keys.
    if (int step = win_scalekey(k)) {
#ifndef __EMSCRIPTEN__
        win_scalesteps += step;
        win_screenrequests |= WIN_RESCALESCREEN;
#endif
        return;
    }
    win_virtualkey = sym;
    win_keytable[k] = 1;
    win_typechar((unsigned char)(web_keychar(key.keysym.sym, key.keysym.unicode) & 0xff));
}

static void win_handleevent(const SDL_Event &ev)
{
    switch (ev.type) {
    case SDL_KEYDOWN:
        win_keydown(ev.key);
        break;
    case SDL_KEYUP:
        win_keytable[web_keysym(ev.key.keysym.sym) & (KEY_TABLESIZE - 1)] = 0;
        win_keystate[web_keysym(ev.key.keysym.sym) & (KEY_TABLESIZE - 1)] = 0;
        break;
    case SDL_MOUSEMOTION:
        win_mousexpos = ev.motion.x;
        win_mouseypos = ev.motion.y;
        win_mousexrel += ev.motion.xrel;
        win_mouseyrel += ev.motion.yrel;
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL 1.2 reports each wheel notch as a press and release of
        // button 4 (up) or 5 (down); the presses are counted.
        if (ev.button.button == SDL_BUTTON_WHEELUP) win_mousewheel--;
        if (ev.button.button == SDL_BUTTON_WHEELDOWN) win_mousewheel++;
        win_mousebuttons |= win_buttonbit(ev.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        win_mousebuttons &= ~win_buttonbit(ev.button.button);
        break;
    case SDL_JOYAXISMOTION:
        if (ev.jaxis.which >= JOY_MAXSTICKS) break;
        if (ev.jaxis.axis == 0) joyx[ev.jaxis.which] = ev.jaxis.value;
        if (ev.jaxis.axis == 1) joyy[ev.jaxis.which] = ev.jaxis.value;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // The masks hold 32 buttons of 16 joysticks; others are dropped.
        if (ev.jbutton.which >= JOY_MAXSTICKS || ev.jbutton.button >= 32) break;
        if (ev.type == SDL_JOYBUTTONDOWN)
            joybuttons[ev.jbutton.which] |= (int)(1u << ev.jbutton.button);
        else
            joybuttons[ev.jbutton.which] &= (int)~(1u << ev.jbutton.button);
        break;
    case SDL_QUIT:
        win_quitted = 1;
        break;
    case SDL_VIDEORESIZE:
    case SDL_VIDEOEXPOSE:
        win_screenrequests |= WIN_REPAINTSCREEN;
        break;
    default:
        break;
    }
}

static int win_takein();

void win_checkmessages()
{
    win_takein();
}

//-----------------------------------------------------------------------------
// [SECTION] Frame pacing
//-----------------------------------------------------------------------------

// Frames the program allows the next win_waitframe to let pass without
// input (win_setidleframes); 0 or 1 is an ordinary frame.
static int win_idleframes = 0;
// The previous win_waitframe found its frame already due at its first clock
// reading (the caller was late, or a test clock gives a whole frame at every
// reading). The next one then expects the same and takes in its events
// before reading the clock; otherwise it takes them in after its sleep. Each
// frame takes them in once, as late as it can.
static bool win_lastwaslate = true;
// The previous win_waitframe took in events. Input tends to come in runs
// (a moving mouse, typing), so the frame after one is an ordinary frame:
// looking for input before an idle sleep would cost a second take-in.
static bool win_lasthadinput = false;

// Longest single sleep of an idle wait; a longer allowance is slept in
// pieces with the events taken in between.
enum { WIN_LONGESTSLEEPMS = 1000 };

// Takes in every pending event, then hands what they asked of the screen to
// the graphics core, once; returns how many events there were.
static int win_takein()
{
    if (!win_started) return 0;
    SDL_Event ev;
    int n = 0;
    SDL_PumpEvents();
#ifdef __EMSCRIPTEN__
    web_takeinstarts();
#endif
    while (win_pollevent(&ev)) {
        win_handleevent(ev);
        n++;
    }
    int requests = win_screenrequests, scalesteps = win_scalesteps;
    win_screenrequests = 0;
    win_scalesteps = 0;
    if (requests && win_screenhandler) win_screenhandler(requests, scalesteps);
    return n;
}

// Input that is held keeps the frames coming: key repeat and the program's
// own repeats count frames, and an open joystick does not wake a sleeper.
static bool win_inputheld()
{
    if (win_mousebuttons) return true;
    for (unsigned char held : win_keystate)
        if (held) return true;
    if (!win_started) return false;
    for (int j = 0, n = SDL_NumJoysticks(); j < n; j++)
        if (SDL_JoystickOpened(j)) return true;
    return false;
}

// Events that arrived since the last take-in, without taking them in.
static bool win_eventwaiting()
{
    if (!win_started) return false;
#ifdef __EMSCRIPTEN__
    return web_eventwaiting();
#else
    SDL_Event ev;
    SDL_PumpEvents();
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
#endif
}

// How an idle sleep ended.
enum WinWake {
    WIN_WOKEBYINPUT,      // input arrived (or may have: a signal came)
    WIN_NOTHINGARRIVED,   // the time was up and nothing came in meanwhile
    WIN_SLEPTBLIND        // slept without watching for input
};

// Sleeps until input arrives or ms milliseconds have passed. checked: the
// events were just taken in, so none can be waiting unseen. Where the
// display connection cannot be waited on (and on a test clock) it sleeps
// only up to the next frame, slicems, and the caller looks again. In a
// browser the page wakes the sleeper when it hands over input.
static WinWake win_sleepuntilinput(uint32_t ms, uint32_t slicems, bool checked)
{
    if (!checked && win_eventwaiting()) return WIN_WOKEBYINPUT;
#ifdef __EMSCRIPTEN__
    if (win_delay == win_realdelay) {
        if (ms > WIN_LONGESTSLEEPMS) ms = WIN_LONGESTSLEEPMS;
        return web_sleepuntilinput(ms) ? WIN_WOKEBYINPUT : WIN_NOTHINGARRIVED;
    }
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (win_delay == win_realdelay && SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        pollfd conn = {ConnectionNumber(info.info.x11.display), POLLIN, 0};
        if (ms > WIN_LONGESTSLEEPMS) ms = WIN_LONGESTSLEEPMS;
        // An interrupted sleep counts as input: a signal may have queued a quit.
        return poll(&conn, 1, (int)ms) == 0 ? WIN_NOTHINGARRIVED : WIN_WOKEBYINPUT;
    }
#endif
    win_delay(slicems < ms ? slicems : ms);
    return WIN_SLEPTBLIND;
}

// Times in tenths of a millisecond. The remainder carried from call to call
// keeps the long-run rate at 10000 / period frames a second although every
// sleep is whole milliseconds.
static uint64_t win_measure(uint64_t period)
{
    uint32_t now = win_getticks();
    uint64_t total = (uint64_t)(uint32_t)(now - win_prevticks) * 10 + win_remainder;
    win_prevticks = now;
    uint64_t frames = total / period;
    win_remainder = total - frames * period;
    return frames;
}

// Whole milliseconds until the given number of frames have passed since the
// last measurement, rounded up: rounding down would leave the last fraction
// of a millisecond to a loop of 0 ms sleeps, which spins.
static uint32_t win_msuntil(uint64_t frames, uint64_t period)
{
    uint64_t ms = (frames * period - win_remainder + 9) / 10;
    return ms > 0xffffffffu ? 0xffffffffu : (uint32_t)ms;
}

int win_waitframe(int rate)
{
    if (rate < 1) rate = 1;
    if (rate > 10000) rate = 10000;
    uint64_t period = 10000 / rate;
    uint64_t allowed = win_idleframes > 1 ? (uint64_t)win_idleframes : 1;
    win_idleframes = 0;
    if (allowed > 1 && (win_lasthadinput || win_inputheld())) allowed = 1;

    bool input = false;   // events arrived: the wait ends with this frame
    bool fresh = false;   // events taken in since the last sleep
    if (win_lastwaslate) {
        input = win_takein() > 0;
        fresh = true;
    }
    uint64_t frames = win_measure(period);
    win_lastwaslate = frames > 0;
    while (frames == 0 || (!input && frames < allowed)) {
        if (allowed > 1 && !input) {
            uint32_t ms = win_msuntil(allowed - frames, period);
            WinWake woke = win_sleepuntilinput(ms, win_msuntil(1, period), fresh);
            if (woke == WIN_NOTHINGARRIVED) {
                // Nothing to take in: the tables are as fresh as a take-in
                // would leave them.
                fresh = true;
                frames += win_measure(period);
                continue;
            }
            if (woke == WIN_WOKEBYINPUT) {
                input = true;
                // Woken inside the first frame: look at the clock, and if
                // the frame is not over yet, sleep the rest of it below.
                if (frames == 0) {
                    fresh = false;
                    frames += win_measure(period);
                    continue;
                }
            }
        } else {
            win_delay(win_msuntil(1, period));
        }
        input |= win_takein() > 0;
        fresh = true;
        frames += win_measure(period);
    }
    if (!fresh) input |= win_takein() > 0;
    win_lasthadinput = input;
    int passed = frames > 0x7fffffff ? 0x7fffffff : (int)frames;
    web_endframe(passed);
    return passed;
}

void win_setidleframes(int frames)
{
    win_idleframes = frames;
}

void win_settimesource(uint32_t (*getticks)(), void (*delay)(uint32_t ms))
{
    win_getticks = getticks ? getticks : win_realticks;
    win_delay = delay ? delay : win_realdelay;
    win_prevticks = 0;
    win_remainder = 0;
    win_lastwaslate = true;
    win_lasthadinput = false;
    win_idleframes = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Mouse cursor
//-----------------------------------------------------------------------------

// Full screen grabs the mouse, and the window system turns a grabbed mouse
// whose cursor is hidden into one that reports only motion, not where it
// is. In full screen a hidden cursor is therefore a cursor without a single
// pixel that stays shown (where the window system makes no cursors, it is
// hidden after all).
#ifndef __EMSCRIPTEN__
static SDL_Cursor *win_systemcursor = nullptr;   // the window system's own
static SDL_Cursor *win_blankcursor = nullptr;
#endif

static void win_showcursor(bool shown)
{
#ifdef __EMSCRIPTEN__
    // A page makes no cursors, and its full screen is the browser's own.
    SDL_ShowCursor(shown ? 1 : 0);
#else
    if (!win_systemcursor) win_systemcursor = SDL_GetCursor();
    bool blank = !shown && win_screenfull && win_systemcursor;
    if (blank && !win_blankcursor) {
        static Uint8 nopixels[16 * 16 / 8];
        win_blankcursor = SDL_CreateCursor(nopixels, nopixels, 16, 16, 0, 0);
    }
    blank = blank && win_blankcursor;
    SDL_Cursor *cursor = blank ? win_blankcursor : win_systemcursor;
    if (cursor && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(shown || blank ? 1 : 0);
#endif
}

void win_setmousemode(int mode)
{
    win_mousemode = mode;
    if (!win_started) return;
    if (mode == MOUSE_SHOWN) win_showcursor(true);
    else if (mode == MOUSE_WINDOWED) win_showcursor(!win_screenfull);
    else if (mode == MOUSE_HIDDEN) win_showcursor(false);
}

// The mouse grab is the program's: a window opened anew starts without one,
// and the window system keeps a full screen grabbed whatever it is asked.
// The grab a window had (none unless the program set one) is asked for
// again on every screen that replaces it, so a window after full screen
// has it back and the mouse is free to leave a window that had none.
void win_screenopening()
{
    if (win_started && !win_screenfull && SDL_GetVideoSurface())
        win_windowgrab = SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON;
}

void win_screenopened(int fullscreen)
{
    win_screenfull = fullscreen;
    if (win_started) SDL_WM_GrabInput(win_windowgrab ? SDL_GRAB_ON : SDL_GRAB_OFF);
    win_setmousemode(win_mousemode);
}
