// Helpers of the engine's fuzz harnesses: headless start-up on SDL's dummy
// driver, and a file handed to the engine as the one entry of a "DAT!" data
// image in memory, the way the engine's programs read their resources.
#ifndef ENGINEFUZZ_H
#define ENGINEFUZZ_H

#include "rux.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The window system keeps a few small allocations of every video mode until
// the process ends; they are its own, not the engine's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\nleak:libSDL-1.2.so\n";
}

// Opens the window system and a screen (320 x 200 unless given; the width
// is cut to a multiple of 16) once per process.
inline void enginefuzz_startscreen(int xsize = 320, int ysize = 200)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!win_openwindow("rux fuzz", nullptr) || !gfx_init(xsize, ysize, 70, GFX_SCALE1)) std::abort();
}

// Name of the one entry of the image made by enginefuzz_linkone.
inline const char *enginefuzz_name = "FUZZ.BIN";

// Builds a data image whose only entry "FUZZ.BIN" holds the given bytes and
// opens it as the engine's data file. The image must outlive its use.
inline void enginefuzz_linkone(std::vector<unsigned char> &image, const uint8_t *data, size_t size)
{
    const size_t header = 8 + 21;
    image.assign(header + size, 0);
    std::memcpy(image.data(), "DAT!", 4);
    image[4] = 1;
    unsigned offset = (unsigned)header, length = (unsigned)size;
    for (int i = 0; i < 4; i++) {
        image[8 + i] = (unsigned char)(offset >> (8 * i));
        image[12 + i] = (unsigned char)(length >> (8 * i));
    }
    std::memcpy(&image[16], enginefuzz_name, std::strlen(enginefuzz_name));
    if (size) std::memcpy(&image[header], data, size);
    if (!io_openlinkeddatafile(image.data(), image.size())) std::abort();
}

// The clip rectangle the drawing harnesses draw into: small, so a draw
// costs little however large the file says its images are, and away from
// the screen edges, so a fault in clipping writes outside it (and the
// harness's check sees it) before it writes outside the screen.
struct EnginefuzzClip {
    int left, top, right, bottom;
};
inline constexpr EnginefuzzClip enginefuzz_clip = {100, 50, 108, 58};

// Sets the small clip rectangle. The screen around it stays as the start
// left it (all colour 0), which enginefuzz_checkaround checks.
inline void enginefuzz_setclip()
{
    const EnginefuzzClip &c = enginefuzz_clip;
    gfx_setclipregion(c.left, c.top, c.right, c.bottom);
}

// Aborts when a draw wrote into the band of 2 pixels around the clip
// rectangle: clipping one row or column off lands there.
inline void enginefuzz_checkaround()
{
    const EnginefuzzClip &c = enginefuzz_clip;
    for (int y = c.top - 2; y < c.bottom + 2; y++) {
        const unsigned char *row = gfx_vbuffer + y * gfx_virtualxsize;
        if (y < c.top || y >= c.bottom) {
            for (int x = c.left - 2; x < c.right + 2; x++)
                if (row[x] != 0) std::abort();
        } else if (row[c.left - 2] | row[c.left - 1] | row[c.right] | row[c.right + 1]) {
            std::abort();
        }
    }
}

#endif
