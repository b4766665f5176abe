// Helpers of the editor's fuzz harnesses: the editor started once per
// process exactly as the program starts (on SDL's dummy driver, in a scratch
// folder that holds the files it reads), and one drawn frame of every mode.
//
// A mode runs its own frame loop; the engine's replaceable clock is the seam.
// The mode asks it for the time once per frame: the first call lets the
// frame run without input (the mode draws it), and queues an Escape, which
// the next frame takes in and which ends every mode.
#ifndef EDITORFUZZ_H
#define EDITORFUZZ_H

#include "data/editordata.h"
#include "fuzzkit.h"
#include "level.h"
#include "modes.h"
#include "rux.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The window system keeps a few small allocations of every video mode until
// the process ends; they are its own, not the editor's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\nleak:libSDL-1.2.so\n";
}

inline int editorfuzz_frames = 0;
inline uint32_t editorfuzz_ticks = 0;

inline void editorfuzz_key(int sym, bool down)
{
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = static_cast<SDLKey>(sym);
    ev.key.keysym.unicode = down ? static_cast<Uint16>(sym) : 0;
    SDL_PushEvent(&ev);
}

// One frame period (and a little more) per call, so every call is one frame.
inline uint32_t editorfuzz_getticks()
{
    if (++editorfuzz_frames == 1) editorfuzz_key(27, true);
    editorfuzz_ticks += 15;
    return editorfuzz_ticks;
}

inline void editorfuzz_delay(uint32_t) {}

inline void editorfuzz_start()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(fuzz_dir().c_str()) != 0) std::abort();
    io_openlinkeddatafile(editordatafile, sizeof editordatafile);
    if (!win_openwindow("Quorl Background Editor", nullptr)) std::abort();
    win_fullscreen = 0;
    resetnames();
    initeditor();
    gfx_setpalette();
    win_settimesource(editorfuzz_getticks, editorfuzz_delay);
}

// Forgets all input, queued or held.
inline void editorfuzz_clearinput()
{
    win_checkmessages();
    for (int k = 0; k < 512; k++) win_keytable[k] = win_keystate[k] = 0;
    win_asciikey = 0;
    win_virtualkey = 0;
    win_mousexpos = win_mouseypos = win_mousexrel = win_mouseyrel = win_mousebuttons = 0;
    clearconsumedinput();
    keycode = keyascii = 0;
    mousex = mousey = mousebuttons = prevmousebuttons = 0;
}

// The editing state of a fresh start, with the current zone and block and
// the map view as given (the view is clamped as the editor's keys do).
inline void editorfuzz_state(int zone, int block, int sx, int sy)
{
    editmode = MODE_BLOCKS;
    charnum = 0;
    blocknum = block & 255;
    zonenum = zone & 15;
    placetype = 1;
    paintcolor = 3;
    blinkcounter = 0;
    selactor = selactorvalid = seldoor = seldoorvalid = 0;
    privateedit = 0;
    privateblock = privatesavedchar = privatefrommap = 0;
    scrollx = sx;
    scrolly = sy;
    clampscroll();
}

// Moves the mouse to (x, y) of the screen (the window is twice as large).
inline void editorfuzz_mouse(int x, int y)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = static_cast<Uint16>(x * 2);
    ev.motion.y = static_cast<Uint16>(y * 2);
    SDL_PushEvent(&ev);
}

// Runs every mode for one drawn frame, the mouse at (x, y) of the screen.
inline void editorfuzz_drawmodes(int x = 0, int y = 0)
{
    // The level as loaded counts as saved, so the Escape that ends each mode
    // quits at once instead of asking about unsaved work.
    undoreset();
    for (int m = MODE_BLOCKS; m <= NUMMODES; m++) {
        editorfuzz_clearinput();
        editorfuzz_mouse(x, y);
        editmode = m;
        editorfuzz_frames = 0;
        modeof(m).run();
        editorfuzz_key(27, false);
        if (editorfuzz_frames < 2) std::abort();  // the mode must have run its frame
    }
    editorfuzz_clearinput();
}

#endif
