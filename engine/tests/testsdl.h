// Helpers for the engine's tests (include in one source file per program): start the window system headless on SDL's
// dummy driver and push events into SDL's own queue.
#ifndef RUX_TESTSDL_H
#define RUX_TESTSDL_H

#include "rux.h"
#include "testsupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

// The window system keeps a few small allocations of every video mode until
// the process ends; they are its own, not the engine's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}

// CTest names the dummy drivers; a test program run by hand gets them too.
inline void testsdl_start()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(win_openwindow("rux test", nullptr), 1);
}

inline void testsdl_push(SDL_Event ev)
{
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

inline void testsdl_key(int sym, bool down, int unicode = 0)
{
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = (SDLKey)sym;
    ev.key.keysym.unicode = (Uint16)unicode;
    testsdl_push(ev);
}

inline void testsdl_motion(int x, int y, int xrel, int yrel)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = (Uint16)x;
    ev.motion.y = (Uint16)y;
    ev.motion.xrel = (Sint16)xrel;
    ev.motion.yrel = (Sint16)yrel;
    testsdl_push(ev);
}

inline void testsdl_button(int button, bool down)
{
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = (Uint8)button;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    testsdl_push(ev);
}

#endif
