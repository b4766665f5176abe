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

// Returns once the audio thread has finished the buffer it may be mixing;
// every later buffer sees the channel records as they are now. Owned by
// rux_mix, called by rux_smp before sample memory is released.
void snd_waitmixer();

// The next character typed after the one in win_asciikey, 0 when none; with
// keep 0 the waiting characters are dropped. Owned by rux_win, called by the
// keyboard module when it consumes win_asciikey.
unsigned char win_nexttyped(int keep);

#endif
