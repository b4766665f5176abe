// Fuzzes tile files: loading, then drawing every tile (up to a limit) whole,
// cut by each screen edge and cut by a small clip rectangle.
#include "enginefuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen();
    return 0;
}

static void drawall(unsigned number)
{
    const int spots[][2] = {{0, 0}, {150, 90}, {-8, -8}, {312, 192}, {-100000, 5}, {5, 100000},
                            {-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}};
    for (const auto &s : spots) gfx_drawtile(s[0], s[1], number);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    if (!gfx_loadtiles(enginefuzz_name)) {
        if (rux_error == RUX_OK) std::abort();
        return 0;
    }
    gfx_fillscreen(0);
    for (unsigned n = 0; n <= 40; n++) {
        gfx_setclipregion(0, 0, 320, 200);
        drawall(n);
        gfx_setclipregion(100, 50, 140, 90);
        drawall(n);
    }
    gfx_setclipregion(0, 0, 320, 200);
    drawall(0xffffffffu);
    (void)enginefuzz_screensum();
    return 0;
}
