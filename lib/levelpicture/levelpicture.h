// levelpicture - a level drawn one C64 pixel a picture pixel, and pictures
// written as 8-bit indexed PNG files in the 16 colours of a C64 palette. Shared by the
// editor (key p) and levelport; links the level file library, libpng and
// zlib, nothing of rux. The drawing (levelpicture_draw) links the level
// file library alone; encodepng comes with the library levelpicture.
#ifndef LEVELPICTURE_H
#define LEVELPICTURE_H

#include "levelfile.h"

#include <string>
#include <vector>

namespace levelpicture {

using bytes = std::vector<unsigned char>;

// A picture of C64 colour numbers (0-15), one byte a pixel, row after row.
struct picture {
    int width = 0, height = 0;
    bytes pixels;
};

// The whole map, one C64 pixel a picture pixel. zone -1 draws each cell in
// the colours of the first zone whose rectangle holds it (zone 0 when none
// does); 0-15 draws everything in that zone's colours.
picture drawmap(const levelfile::level &l, int zone);
picture drawchars(const levelfile::level &l, int zone);   // 256 x 128: 16 x 16 chars
picture drawblocks(const levelfile::level &l, int zone);  // 512 x 512: 16 x 16 blocks

// Why the level cannot be drawn (a colour byte above 15), or empty.
std::string checkcolours(const levelfile::level &l);

// An 8-bit indexed PNG with the 16 C64 colours of the palette (the
// editor's unless another is given); every pixel repeated scale x scale
// times. The image data is compressed in horizontal strips side by side:
// strips 0 chooses one a processor for large pictures (and one for small
// ones), 1 keeps to the calling thread. On failure the result is empty and
// why says what went wrong.
bytes encodepng(const picture &p, int scale, int strips, std::string &why,
                const levelfile::c64palette &palette = levelfile::c64palettes[0]);

}  // namespace levelpicture

#endif
