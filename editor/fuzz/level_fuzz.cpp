// Fuzzes the whole-level loader: the eight level files of one base name, then
// one drawn frame of every mode. Input: six control bytes (current zone,
// current block, map view column and row, mouse column and row in 8-pixel
// steps, so that the actor mode shows the actor under it), then the files in
// the order
// .lvz .lva .lvd .chr .chi .blk .chc .map, each as a 16-bit length (low byte
// first; 65535 = the file is missing) and that many bytes. Files past the end
// of the input are missing.
#include "editorfuzz.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    editorfuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    size_t at = 6;
    for (const levelfile::filelayout &file : levelfile::files) {
        std::string name = std::string("fuzz") + file.extension;
        std::remove(name.c_str());
        if (size - at < 2) continue;
        size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length == 65535) continue;
        if (length > size - at) length = size - at;
        fuzz_writefile(name, data + at, length);
        at += length;
    }
    mapsizex = 100;
    mapsizey = 20;
    zonenum = 0;
    scrollx = scrolly = 0;
    if (!initlevel()) std::abort();
    loadlevel("fuzz");
    editorfuzz_state(data[0], data[1], data[2], data[3]);
    editorfuzz_drawmodes(data[4] % 40 * 8 + 4, data[5] % 25 * 8 + 4);
    return 0;
}
