// Fuzzes sprite files: loading, then drawing every sprite (up to a limit) in
// all three ways, whole, cut by each screen edge and cut by a small clip
// rectangle.
#include "enginefuzz.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen();
    return 0;
}

static const unsigned char table[256] = {1, 2, 3, 4, 5, 6, 7, 8};

static void drawall(unsigned id)
{
    gfx_getspriteinfo(id);
    int w = spr_xsize, h = spr_ysize;
    const int spots[][2] = {{0, 0}, {160, 100}, {-w / 2, -h / 2}, {319, 199}, {320 - w / 2, 200 - h / 2},
                            {-32768, 32767}, {spr_xhotspot, spr_yhotspot}};
    for (const auto &s : spots) {
        gfx_drawsprite(s[0], s[1], id);
        gfx_drawspritex(s[0], s[1], id, table);
        gfx_drawspritesolid(s[0], s[1], id, 7);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    if (!gfx_loadsprites(3, enginefuzz_name)) {
        if (rux_error == RUX_OK) std::abort();  // a failure must give its reason
        return 0;
    }
    gfx_fillscreen(0);
    for (unsigned n = 0; n <= 40; n++) {
        unsigned id = (3u << 16) | n;
        gfx_setclipregion(0, 0, 320, 200);
        drawall(id);
        gfx_setclipregion(100, 50, 140, 90);
        drawall(id);
    }
    gfx_setclipregion(0, 0, 320, 200);
    drawall((3u << 16) | 0xffff);  // beyond the file's sprites: draws nothing
    drawall(0xffffffffu);          // beyond the slots
    (void)enginefuzz_screensum();
    gfx_unloadsprites(3);
    return 0;
}
