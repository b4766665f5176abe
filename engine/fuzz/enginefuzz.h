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

// Opens the window system and a 320 x 200 screen once per process.
inline void enginefuzz_startscreen()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!win_openwindow("rux fuzz", nullptr) || !gfx_init(320, 200, 70, GFX_SCALE1)) std::abort();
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

// Every pixel of the screen, summed: reading them all lets AddressSanitizer
// see the screen is whole after drawing.
inline unsigned enginefuzz_screensum()
{
    unsigned sum = 0;
    for (int i = 0; i < gfx_virtualxsize * gfx_virtualysize; i++) sum += gfx_vbuffer[i];
    return sum;
}

#endif
