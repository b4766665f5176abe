// rux internals shared between the engine's own modules; not installed.
#ifndef RUX_INTERNAL_H
#define RUX_INTERNAL_H

#include "rux.h"

// Clip rectangle of the graphics core, half-open: a pixel (x, y) may be
// written when left <= x < right and top <= y < bottom. All 0 until gfx_init
// succeeds. Owned by rux_gfx, read by the sprite and tile drawing.
extern unsigned gfx_clipleft, gfx_cliptop, gfx_clipright, gfx_clipbottom;

// What the events taken in by win_checkmessages asked of the screen, handed
// on once at the end of the call: bits of the handler's first argument.
enum {
    WIN_REOPENSCREEN = 1,    // win_fullscreen was toggled: open the screen again
    WIN_REPAINTSCREEN = 2,   // the window lost its contents: send a whole frame
    WIN_RESCALESCREEN = 4    // the scale keys were pressed: the second argument says how often
};

// The graphics core installs its handler here when it first opens a screen;
// the window module calls it and knows nothing else of the graphics core.
// scalesteps: presses of the scale keys, +1 for each larger, -1 for each
// smaller. Owned by rux_win.
extern void (*win_screenhandler)(int requests, int scalesteps);

// Told by the graphics core just before it opens the screen (full screen or
// not) and each time it has opened it: the window module keeps the mouse
// grab a window had while the screen is full screen, and applies the mouse
// cursor mode and that grab to the new screen. Owned by rux_win.
void win_screenopening();
void win_screenopened(int fullscreen);

// Where the virtual screen sits in the window: its top left corner in
// window pixels and the whole factor it is enlarged by. In a window that is
// (0, 0) and gfx_scale; in full screen the largest factor that fits the
// display, centred. Owned by rux_gfx.
extern int gfx_picturexpos, gfx_pictureypos, gfx_picturescale;

// A window position (win_mousexpos, win_mouseypos) as a virtual-screen
// pixel, clamped to the screen; the position itself while graphics are not
// initialised. Owned by rux_gfx, used by the mouse module.
void gfx_windowtoscreen(int wx, int wy, int *x, int *y);

// Sizes of a file laid out as a fixed header, a table of records and a data
// area after them.
struct IoLayout {
    size_t tablebytes;   // the records
    size_t databytes;    // everything after them
};

// The one size check of every loader: false (a short file) unless headbytes
// of header and count records of recordbytes each fit in filesize bytes;
// else the sizes of the table and the data area. A count read from a file
// therefore never asks for more memory or reads than the file holds.
// Owned by rux_io, used by the sprite, tile and data-file loaders.
bool io_checklayout(long long filesize, unsigned headbytes, unsigned long long count, unsigned recordbytes,
                    IoLayout &layout);

// Length of an open file (or data-file entry), leaving the position at its
// start; -1 when it cannot be measured. Owned by rux_io.
int io_filesize(int handle);

// The rewrite order of a channel record that the mixer reads without a lock:
// snd_beginrewrite silences the channel and marks the record as being
// rewritten, snd_endrewrite marks it whole; a play then writes playflags
// last. snd_silencechannel is begin, sample = none, end. Owned by rux_mix,
// used by rux_smp.
void snd_beginrewrite(SNDCHANNEL &ch);
void snd_endrewrite(SNDCHANNEL &ch);
void snd_silencechannel(SNDCHANNEL &ch);

// The next character typed after the one in win_asciikey, 0 when none; with
// keep 0 the waiting characters are dropped. Owned by rux_win, called by the
// keyboard module when it consumes win_asciikey.
unsigned char win_nexttyped(int keep);

// What differs in a web browser (rux_web). Natively: key symbols and
// characters pass through, the screen needs no extra flags, sleeping is
// SDL's, nothing marks a frame and files need no copying to storage.
#ifdef __EMSCRIPTEN__
union SDL_Event;
int web_keysym(int sym);
int web_keychar(int sym, int unicode);
unsigned web_videoflags();
void web_sleep(uint32_t ms);
int web_sleepuntilinput(uint32_t ms);  // 1 when input arrived
void web_endframe(int frames);
void web_syncfiles();
// Event intake: web_pollevent is SDL_PollEvent, except that it holds back a
// release of a key or button pressed since web_takeinstarts (a tap between
// two frames) until the next take-in. web_eventwaiting: an event, held or
// queued, is ready to be taken in.
void web_takeinstarts();
int web_pollevent(SDL_Event *ev);
bool web_eventwaiting();
#else
inline int web_keysym(int sym) { return sym; }
inline int web_keychar(int, int unicode) { return unicode; }
inline unsigned web_videoflags() { return 0; }
inline void web_endframe(int) {}
inline void web_syncfiles() {}
#endif

#endif
