// Fuzzes the single-file loaders (map, block and char files) over a loaded
// level, then one drawn frame of every mode. Input: a control byte (bits 0-1
// pick the loader: 0 map, 1 blocks, 2 and 3 chars), the char number chars
// load at, the current zone, the current block, then the file.
#include "editorfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    editorfuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    fuzz_writefile("fuzz.bin", data + 4, size - 4);
    mapsizex = 100;
    mapsizey = 20;
    zonenum = 0;
    scrollx = scrolly = 0;
    if (!initlevel()) std::abort();
    editorfuzz_state(data[2], data[3], 0, 0);
    int opened = 0;
    switch (data[0] & 3) {
    case 0: opened = loadmapfile("fuzz.bin"); break;
    case 1: opened = loadblockfile("fuzz.bin"); break;
    default: opened = loadcharfile("fuzz.bin", data[1]); break;
    }
    if (!opened) std::abort();  // the file is there: it must be read
    // A loaded map moves the view's limits.
    scrollx = scrolly = 255;
    clampscroll();
    editorfuzz_drawmodes();
    return 0;
}
