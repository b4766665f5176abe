// rux internals shared between the engine's own modules; not installed.
#ifndef RUX_INTERNAL_H
#define RUX_INTERNAL_H

#include "rux.h"

// Clip rectangle of the graphics core, half-open: a pixel (x, y) may be
// written when left <= x < right and top <= y < bottom. All 0 until gfx_init
// succeeds. Owned by rux_gfx, read by the sprite and tile drawing.
extern unsigned gfx_clipleft, gfx_cliptop, gfx_clipright, gfx_clipbottom;

// Shows the virtual screen again even when it did not change since it was
// last shown: the window lost its contents (expose, resize). Owned by rux_gfx,
// called by the window module.
void gfx_exposescreen();

// Returns once the audio thread has finished the buffer it may be mixing;
// every later buffer sees the channel records as they are now. Owned by
// rux_mix, called by rux_smp before sample memory is released.
void snd_waitmixer();

// The next character typed after the one in win_asciikey, 0 when none; with
// keep 0 the waiting characters are dropped. Owned by rux_win, called by the
// keyboard module when it consumes win_asciikey.
unsigned char win_nexttyped(int keep);

#endif
