// Helpers for the tests that drive the editing modes: the real editor start-up
// on SDL's dummy driver, and scripted input fed frame by frame.
//
// A script is a list of frames. Each frame gives the keys pressed and the
// mouse state during that frame; the events go into SDL's own queue and are
// taken in by the mode's win_waitframe exactly as a person's would be. The
// seam is the engine's replaceable clock: the mode asks it for the time once
// per frame, and that call advances the clock by one frame period, lets the
// test look at the state, and queues the input of the next frame. When the
// script has run out, Escape is typed every frame, which ends any mode or
// prompt.
#ifndef LEVELSMITH_MODETEST_H
#define LEVELSMITH_MODETEST_H

#include "data/editordata.h"
#include "editortest.h"
#include "level.h"
#include "modes.h"
#include "rux.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct frame {
    int key = 0;            // key code pressed in this frame, 0 = none
    int ascii = 0;          // its typed character
    int x = -1, y = -1;     // mouse position in virtual-screen pixels, -1 = unchanged
    int buttons = -1;       // held buttons (bit 0 left, 1 right, 2 middle), -1 = unchanged
    int wheel = 0;          // wheel notches this frame, + down, - up (SDL queues 128 events: up to 50)
    int mods = -1;          // held keys (MOD_SHIFT, MOD_CTRL, MOD_SPACE), -1 = unchanged
    std::vector<int> hold;  // keys held through this frame only (Ctrl, Alt, Shift), pressed first
    bool repeat = false;    // the key is still held from the frame before: a key repeat
};

// Keys that a frame can hold down over several frames.
enum { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_SPACE = 4 };

inline frame press(int key, int ascii = -1)
{
    frame f;
    f.key = key;
    // Letters, digits and punctuation type their own character.
    f.ascii = ascii >= 0 ? ascii : (key < 128 ? key : 0);
    return f;
}
inline frame mouse(int x, int y, int buttons = -1)
{
    frame f;
    f.x = x;
    f.y = y;
    f.buttons = buttons;
    return f;
}
inline frame withkey(frame f, int key)
{
    f.key = key;
    f.ascii = key < 128 ? key : 0;
    return f;
}
inline frame idle() { return frame{}; }
// The frame with the modifier keys mods held down (from this frame on).
inline frame held(int mods, frame f = frame{})
{
    f.mods = mods;
    return f;
}
inline frame wheel(int notches)
{
    frame f;
    f.wheel = notches;
    return f;
}

// A key pressed with modifiers held in this frame only, e.g.
// withmods(press('z'), {KEY_LCTRL}).
inline frame withmods(frame f, std::vector<int> mods)
{
    f.hold = std::move(mods);
    return f;
}
inline frame ctrl(int key)
{
    frame f = withmods(press(key), {KEY_LCTRL});
    f.ascii = key >= 'a' && key <= 'z' ? key & 31 : 0;  // the control character it types
    return f;
}
// The same key again without a release in between, as key repeat sends it.
inline frame repeated(int key, int ascii = -1)
{
    frame f;
    f.key = key;
    f.ascii = ascii >= 0 ? ascii : (key < 128 ? key : 0);
    f.repeat = true;
    return f;
}

// Typed text followed by Return, one character a frame (a prompt field).
inline std::vector<frame> typed(const std::string &text)
{
    std::vector<frame> s;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        s.push_back(press(u >= 'A' && u <= 'Z' ? u + 32 : u, u));  // shifted letters
    }
    s.push_back(press(KEY_RETURN));
    return s;
}

inline std::vector<frame> operator+(std::vector<frame> a, const std::vector<frame> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------
namespace modetest {

inline std::vector<frame> script;
inline size_t next = 0;             // index of the frame whose input is queued next
inline int lastkey = 0;             // key held down since the previous frame
inline std::vector<int> heldmods;   // modifier keys held since the previous frame
inline int buttons = 0;             // buttons held as SDL knows them
inline int mods = 0;                // modifier keys held as SDL knows them
inline int framesrun = 0;
inline uint32_t ticks = 0;
inline std::function<void(int)> hook;

inline void push(SDL_Event ev) { SDL_PushEvent(&ev); }

inline void key(int sym, bool down, int unicode)
{
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = static_cast<SDLKey>(sym);
    ev.key.keysym.unicode = static_cast<Uint16>(unicode);
    push(ev);
}

// Window coordinates are doubled (320 x 200 screen in a 640 x 400 window).
inline void motion(int x, int y)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = static_cast<Uint16>(x * 2);
    ev.motion.y = static_cast<Uint16>(y * 2);
    push(ev);
}

inline void button(int bit, bool down)
{
    static const int sdlbutton[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = static_cast<Uint8>(sdlbutton[bit]);
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(ev);
}

// Queue the input of the next frame of the script (or Escape past its end).
inline void queuenext()
{
    frame f;
    if (next < script.size())
        f = script[next];
    else
        f = press(KEY_ESCAPE);
    next++;
    if (lastkey && !(f.repeat && f.key == lastkey)) key(lastkey, false, 0);
    lastkey = 0;
    for (int m : heldmods)
        if (std::find(f.hold.begin(), f.hold.end(), m) == f.hold.end()) key(m, false, 0);
    for (int m : f.hold)
        if (std::find(heldmods.begin(), heldmods.end(), m) == heldmods.end()) key(m, true, 0);
    heldmods = f.hold;
    if (f.x >= 0) motion(f.x, f.y);
    if (f.buttons >= 0)
        for (int b = 0; b < 3; b++) {
            bool want = (f.buttons >> b) & 1, have = (buttons >> b) & 1;
            if (want != have) button(b, want);
        }
    if (f.buttons >= 0) buttons = f.buttons;
    static const int modkey[3] = {SDLK_LSHIFT, SDLK_LCTRL, SDLK_SPACE};
    if (f.mods >= 0)
        for (int m = 0; m < 3; m++) {
            bool want = (f.mods >> m) & 1, have = (mods >> m) & 1;
            if (want != have) key(modkey[m], want, modkey[m] == SDLK_SPACE ? ' ' : 0);
        }
    if (f.mods >= 0) mods = f.mods;
    for (int n = 0; n < f.wheel || n < -f.wheel; n++) {
        // A notch is a press and release of button 4 (up) or 5 (down).
        SDL_Event ev{};
        ev.button.button = f.wheel > 0 ? SDL_BUTTON_WHEELDOWN : SDL_BUTTON_WHEELUP;
        ev.type = SDL_MOUSEBUTTONDOWN;
        push(ev);
        ev.type = SDL_MOUSEBUTTONUP;
        push(ev);
    }
    if (f.key) {
        key(f.key, true, f.ascii);
        lastkey = f.key;
    }
}

// The clock the engine reads once per frame. The reading for frame n is the
// first millisecond at or after n frame periods (14.2 ms), so every frame
// counts exactly one period.
inline uint32_t getticks()
{
    if (hook) hook(framesrun);
    framesrun++;
    queuenext();
    ticks = static_cast<uint32_t>((static_cast<uint64_t>(framesrun) * 142 + 9) / 10);
    return ticks;
}

inline void delay(uint32_t) {}

} // namespace modetest

// Starts the editor once per test program exactly as the program does, on
// SDL's dummy driver.
inline void starteditor()
{
    static bool started = false;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    io_openlinkeddatafile(editordatafile, sizeof editordatafile);
    ASSERT_EQ(win_openwindow("Quorl Background Editor", nullptr), 1);
    win_fullscreen = 0;
    resetnames();
    initeditor();
    gfx_setpalette();
    started = true;
}

// Forgets all input, queued or held.
inline void clearinput()
{
    resetinput();
    clearconsumedinput();
    keycode = keyascii = 0;
    mousex = mousey = mousebuttons = prevmousebuttons = mousewheel = 0;
    modetest::buttons = 0;
    modetest::mods = 0;
    modetest::lastkey = 0;
    modetest::heldmods.clear();
}

// A new level and every piece of editor state at its start value.
inline void resetall()
{
    newlevel();
    editmode = 1;
    charnum = 0;
    blocknum = 0;
    placetype = 1;
    paintcolor = 3;
    blinkcounter = 0;
    selactor = selactorvalid = seldoor = seldoorvalid = 0;
    privateedit = 0;
    privateblock = privatesavedchar = privatefrommap = 0;
    colorrepeat = 0;
    std::memset(charclip, 0, sizeof charclip);
    charclipcolor = 0;
    std::memset(blockclip, 0, sizeof blockclip);
    dropselection();
    forgetclipboard();
    forgetactorcopy();
    resetpanelfields();
    mapzoom = ZOOM_FULL;
    showgrid = 0;
    maplayers = 0;
    resetnames();
    clearinput();
}

// Every byte of the level and of the shared editing state, to show that an
// input changed nothing.
inline std::vector<unsigned char> snapshot()
{
    std::vector<unsigned char> v = levelbytes();
    auto add = [&v](const void *p, size_t n) {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        v.insert(v.end(), b, b + n);
    };
    const int state[] = {charnum, blocknum, zonenum, placetype, paintcolor,
                         scrollx, scrolly, privateedit, privateblock, privatesavedchar, privatefrommap};
    add(state, sizeof state);
    add(charclip, sizeof charclip);
    add(&charclipcolor, 1);
    add(blockclip, sizeof blockclip);
    return v;
}

// Runs one mode function with the script; hook (optional) is called at the
// start of every frame with its number, before that frame's input is handled.
// Returns the number of frames the mode ran.
inline int runmode(void (*mode)(), const std::vector<frame> &s, std::function<void(int)> hook = nullptr)
{
    modetest::script = s;
    modetest::next = 0;
    modetest::framesrun = 0;
    modetest::hook = std::move(hook);
    // Installing the clock also restarts the engine's frame measurement.
    win_settimesource(modetest::getticks, modetest::delay);
    modetest::queuenext();
    mode();
    win_settimesource(nullptr, nullptr);
    modetest::hook = nullptr;
    int n = modetest::framesrun;
    clearinput();
    return n;
}

// The frame loop of mode m.
inline void (*modefunction(int m))() { return modeof(m).run; }

#endif
