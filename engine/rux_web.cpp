// rux_web: what differs when the engine runs in a web browser (built with
// Emscripten). Natively this file is empty and rux_internal.h makes every
// function a no-op or a pass-through, so the rest of the engine keeps one
// code path.
//
// The browser differs in five ways:
//   - its SDL layer reports keys as browser codes (scan code | 1024 for keys
//     without a character), not as SDL 1.2 key symbols;
//   - its SDL layer makes an 8-bit screen only when asked in its own way;
//   - the page only draws the canvas and delivers events while the program
//     waits, so every frame must hand control back at least once, and an
//     idle wait sleeps until the page hands it input;
//   - the page delivers events in bursts: a key tapped between two frames
//     arrives pressed and released in one take-in;
//   - files live in memory until the page stores them in the browser.
// (Its SDL layer also cannot peek at the event queue; rux_win asks it
// differently there. Alt+Return does not toggle full screen and Ctrl+= and
// Ctrl+- do not change the size: the page has a button and a size choice
// for those.)
#include "rux_internal.h"

#ifdef __EMSCRIPTEN__

#include <SDL.h>
#include <emscripten.h>

#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Key codes
//-----------------------------------------------------------------------------

enum { WEB_SCANKEY = 1024 };

// Scan code (of a browser key without a character) to SDL 1.2 key symbol.
struct webkey {
    short scan, sym;
};
static const webkey web_keys[] = {
    {82, 273}, {81, 274}, {79, 275}, {80, 276},                  // up, down, right, left
    {73, 277}, {74, 278}, {77, 279}, {75, 280}, {78, 281},       // insert, home, end, page up/down
    {58, 282}, {59, 283}, {60, 284}, {61, 285}, {62, 286}, {63, 287},   // F1-F6
    {64, 288}, {65, 289}, {66, 290}, {67, 291}, {68, 292}, {69, 293},   // F7-F12
    {104, 294}, {105, 295}, {106, 296},                           // F13-F15
    {83, 300}, {57, 301},                                         // num lock, caps lock
    {229, 303}, {225, 304}, {228, 305}, {224, 306},               // right/left shift, right/left ctrl
    {230, 307}, {226, 308}, {231, 309}, {227, 311},               // right/left alt, right meta, left super
    {101, 319},                                                   // menu
    {98, 256}, {89, 257}, {90, 258}, {91, 259}, {92, 260}, {93, 261},   // keypad 0-5
    {94, 262}, {95, 263}, {96, 264}, {97, 265},                         // keypad 6-9
    {99, 266}, {84, 267}, {85, 268}, {86, 269}, {87, 270},        // keypad . / * - +
};

int web_keysym(int sym)
{
    if (sym < WEB_SCANKEY) return sym;
    for (const webkey &k : web_keys)
        if (k.scan == sym - WEB_SCANKEY) return k.sym;
    return 0;   // a key SDL 1.2 has no symbol for
}

// The browser's layer fills the character of a key without one with its
// code; SDL 1.2 gives 0 there.
int web_keychar(int sym, int unicode)
{
    return sym >= WEB_SCANKEY ? 0 : unicode;
}

//-----------------------------------------------------------------------------
// [SECTION] Events
//-----------------------------------------------------------------------------

// A release of a key or mouse button pressed within the same take-in would
// undo the press before the program saw it. Such a release is held back and
// ends the take-in; it is the first event of the next one, so a tap shows
// as pressed in one frame and released in the next, whatever its length.
// Events after it stay queued in order behind it.
//
// A program reads one key a frame, the lowest code first, so of two keys
// tapped within one frame the second is still unread when its release comes
// up in the next take-in. A key's release therefore also waits while the
// key is unread in the key table, for at most WEB_UNREADTAKEINS take-ins (a
// program that reads no keys for a while still gets its releases). Shift,
// Ctrl, Alt and the lock keys wait only as taps: a program reads them as
// held, and a screen that takes any key must not see them as presses.
enum { WEB_UNREADTAKEINS = 4, WEB_FIRSTMODIFIER = 300, WEB_LASTMODIFIER = 313 };
static SDL_Event web_held;
static bool web_holding = false;
static int web_heldtakeins = 0;                    // take-ins the held release has waited
static unsigned char web_pressed[KEY_TABLESIZE];   // keys pressed in this take-in
static int web_pressedbuttons = 0;                  // mouse buttons 1-3 likewise

static int web_keyindex(const SDL_Event &ev)
{
    return web_keysym(ev.key.keysym.sym) & (KEY_TABLESIZE - 1);
}

static int web_buttonbit(const SDL_Event &ev)
{
    int b = ev.button.button;
    return b >= SDL_BUTTON_LEFT && b <= SDL_BUTTON_RIGHT ? 1 << b : 0;
}

void web_takeinstarts()
{
    memset(web_pressed, 0, sizeof web_pressed);
    web_pressedbuttons = 0;
}

// The key of a release is still unread by the program.
static bool web_unread(const SDL_Event &ev)
{
    int k = web_keyindex(ev);
    return win_keytable[k] && (k < WEB_FIRSTMODIFIER || k > WEB_LASTMODIFIER);
}

int web_pollevent(SDL_Event *ev)
{
    if (web_holding) {
        if (web_held.type == SDL_KEYUP && web_unread(web_held) && web_heldtakeins < WEB_UNREADTAKEINS) {
            web_heldtakeins++;
            return 0;
        }
        *ev = web_held;
        web_holding = false;
        return 1;
    }
    if (!SDL_PollEvent(ev)) return 0;
    switch (ev->type) {
    case SDL_KEYDOWN:
        web_pressed[web_keyindex(*ev)] = 1;
        break;
    case SDL_MOUSEBUTTONDOWN:
        web_pressedbuttons |= web_buttonbit(*ev);
        break;
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP: {
        bool hold = ev->type == SDL_KEYUP ? web_pressed[web_keyindex(*ev)] != 0 || web_unread(*ev)
                                          : (web_pressedbuttons & web_buttonbit(*ev)) != 0;
        if (!hold) break;
        web_held = *ev;
        web_holding = true;
        web_heldtakeins = 0;
        return 0;
    }
    default:
        break;
    }
    return 1;
}

// The browser's SDL cannot peek; asking without an event leaves it queued.
bool web_eventwaiting()
{
    return web_holding || SDL_PollEvent(nullptr) > 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Screen
//-----------------------------------------------------------------------------

// The browser's SDL gives an 8-bit surface only with SDL_HWPALETTE; without
// it the surface holds 32-bit pixels. Locking then need not read the canvas
// back (every frame rewrites all of it) nor make it opaque (every palette
// colour is).
unsigned web_videoflags()
{
    EM_ASM({
        SDL.defaults.discardOnLock = true;
        SDL.defaults.opaqueFrontBuffer = false;
    });
    return SDL_HWPALETTE;
}

//-----------------------------------------------------------------------------
// [SECTION] Frames
//-----------------------------------------------------------------------------

// The page may watch the frame loop. Module.ruxsleep(true) is called when
// the program starts to wait and Module.ruxsleep(false) when it runs again.
// At the end of every wait Module.ruxframes counts one more wait,
// Module.ruxperiods adds the frame periods it let pass, and
// Module.ruxframe(waits), when present, is called: the program has taken in
// every event that arrived before, and the canvas shows the frame drawn
// after the previous wait.
static bool web_yielded = false;   // the page had control since the last wait ended

void web_sleep(uint32_t ms)
{
    EM_ASM({ if (Module['ruxsleep']) Module['ruxsleep'](true); });
    emscripten_sleep(ms);
    EM_ASM({ if (Module['ruxsleep']) Module['ruxsleep'](false); });
    web_yielded = true;
}

// Input the program takes in arrives through listeners of the browser's SDL
// layer on the canvas, the keyboard's element and the window (which turns a
// lost focus into key releases). Listeners beside them wake a sleeping wait
// once the event has been dispatched, so SDL has queued it by then.
EM_JS(void, web_addwakers, (), {
    var wake = function() {
        setTimeout(function() { if (Module["ruxwake"]) Module["ruxwake"](); }, 0);
    };
    var canvas = Module["canvas"];
    var keys = Module["keyboardListeningElement"] || document;
    var mouse = ["mousedown", "mouseup", "mousemove", "mouseout", "wheel", "touchstart", "touchmove", "touchend"];
    if (canvas) mouse.forEach(function(t) { canvas.addEventListener(t, wake, true); });
    keys.addEventListener("keydown", wake);
    keys.addEventListener("keyup", wake);
    window.addEventListener("blur", wake);
    document.addEventListener("visibilitychange", wake);
});

// The listeners are added at the first idle wait, once SDL has its own.
static void web_watchinput()
{
    static bool watching = false;
    if (watching) return;
    watching = true;
    web_addwakers();
}

// Resolves 1 when the listeners above wake it, 0 when the time is up. Like
// Emscripten's own sleep (whose helpers it uses: emscripten_sleep brings
// them in) it keeps the runtime alive while it sleeps and resumes the
// program as a user callback, so that a program that ends after it ends
// the runtime too (Module.onExit). The link names it an asynchronous import.
EM_JS(int, web_sleepuntilwoken, (int ms), {
    return Asyncify.handleSleep(function(wakeUp) {
        runtimeKeepalivePush();
        var timer = 0;
        var finish = function(woke) {
            clearTimeout(timer);
            Module["ruxwake"] = null;
            runtimeKeepalivePop();
            callUserCallback(function() { wakeUp(woke); });
        };
        timer = setTimeout(function() { finish(0); }, ms);
        Module["ruxwake"] = function() { finish(1); };
    });
});

// Sleeps until input arrives or ms milliseconds have passed: the browser
// does no work for the program meanwhile. 1 when input arrived.
int web_sleepuntilinput(uint32_t ms)
{
    web_watchinput();
    EM_ASM({ if (Module['ruxsleep']) Module['ruxsleep'](true); });
    int woke = web_sleepuntilwoken((int)(ms > 0x7fffffff ? 0x7fffffff : ms));
    EM_ASM({ if (Module['ruxsleep']) Module['ruxsleep'](false); });
    web_yielded = true;
    return woke || web_eventwaiting();
}

// A wait that found its frame already due has not let the page draw or
// deliver events: it yields once before the program goes on. Events that
// arrive in that yield belong to the next wait, so the count goes first.
void web_endframe(int frames)
{
    EM_ASM({
        Module['ruxframes'] = (Module['ruxframes'] || 0) + 1;
        Module['ruxperiods'] = (Module['ruxperiods'] || 0) + $0;
        if (Module['ruxframe']) Module['ruxframe'](Module['ruxframes']);
    }, frames);
    if (!web_yielded) web_sleep(0);
    web_yielded = false;
}

//-----------------------------------------------------------------------------
// [SECTION] Storage
//-----------------------------------------------------------------------------

// Asks the page to store the files just written (they live in memory until
// then) and returns when that is done, so that a saved file survives the
// page being closed at once. The page provides Module.ruxsync(done); without
// it nothing is kept.
void web_syncfiles()
{
    int pending = EM_ASM_INT({
        if (!Module['ruxsync']) return 0;
        Module['ruxsyncing'] = true;
        Module['ruxsync'](function() { Module['ruxsyncing'] = false; });
        return 1;
    });
    if (!pending) return;
    // Storage answers within a few frames; waiting yields to the browser.
    // Should it never answer, the editor goes on after half a minute with
    // the files only in memory.
    for (int waited = 0; waited < 30000; waited += 5) {
        if (!EM_ASM_INT({ return Module['ruxsyncing'] ? 1 : 0; })) return;
        emscripten_sleep(5);
    }
}

#endif
