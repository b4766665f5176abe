// Fuzzes the editor's single-file loads (map, block and char files) on the
// file held in memory, over a fresh level. Input: a control byte (bits 0-1
// pick the loader: 0 map, 1 blocks, 2 and 3 chars), the char number chars
// load at, two bytes unused, then the file. The map must stay within its
// limits and the view within the map; a char file changes only the chars
// from its place on.
#include "level.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!initlevel()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    const uint8_t *file = data + 4;
    size_t filesize = size - 4;
    clearlevel();  // no input sees what an earlier one left
    static unsigned char charsbefore[levelfile::charbytes];
    std::memcpy(charsbefore, chardata, sizeof charsbefore);
    levelfile::arrays a = editorarrays();
    switch (data[0] & 3) {
    case 0: {
        size_t n = std::min(filesize, size_t(levelfile::files[levelfile::mapfile].readlimit));
        levelfile::readbytes(a, levelfile::mapfile, file, n);
        break;
    }
    case 1: {
        size_t n = std::min(filesize, size_t(levelfile::files[levelfile::blockfile].readlimit));
        levelfile::readblocks(a, file, n);
        break;
    }
    default: {
        int at = data[1];
        placechars(file, filesize, at);
        if (std::memcmp(chardata, charsbefore, size_t(at) * 8) != 0) std::abort();
        size_t placed = std::min(filesize, size_t(256 - at) * 8);
        if (placed && std::memcmp(chardata + at * 8, file, placed) != 0) std::abort();
        break;
    }
    }
    if (mapsizex < 0 || mapsizex > levelfile::mapmaxx || mapsizey < 0 || mapsizey > levelfile::mapmaxy)
        std::abort();
    // A loaded map moves the view's limits.
    scrollx = scrolly = 255;
    clampscroll();
    if (scrollx < 0 || scrolly < 0 || scrollx > 255 || scrolly > 255) std::abort();
    return 0;
}
