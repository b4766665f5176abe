// Fuzzes the editor's whole-level load on the eight files held in memory
// (input layout in levelinput.h). Whatever the files hold, the level must
// come out within its limits, and writing it as the editor saves and
// reading that back must give the same level. (leveldraw_fuzz draws it.)
#include "levelinput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!initlevel()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    static levelinput in;
    levelinput_split(data, size, in);
    levelinput_load(in);
    if (mapsizex < 0 || mapsizex > levelfile::mapmaxx || mapsizey < 0 || mapsizey > levelfile::mapmaxy)
        std::abort();
    scrollx = data[2];
    scrolly = data[3];
    clampscroll();
    if (scrollx < 0 || scrolly < 0 || scrollx > 255 || scrolly > 255) std::abort();

    // Saved and loaded again, the level is the same. Fixed buffers, as
    // allocations of this size per input would cost more than the load.
    static unsigned char before[LEVELBYTES], after[LEVELBYTES];
    static std::vector<unsigned char> saved[levelfile::numfiles];
    copylevelbytes(before);
    countblocks();
    const std::vector<unsigned char> *files[levelfile::numfiles];
    for (int f = 0; f < levelfile::numfiles; f++) {
        saved[f] = levelfile::writebytes(editorarrays(), levelfile::fileid(f));
        // A map file may give a size of 0, which is saved as it is although
        // the check calls such a map no editor file; every other file saved
        // must pass the check.
        bool emptymap = f == levelfile::mapfile && (mapsizex == 0 || mapsizey == 0);
        std::string why = levelfile::checkbytes(levelfile::fileid(f), saved[f].data(), saved[f].size());
        if (!emptymap && !why.empty()) {
            std::fprintf(stderr, "saved %s: %s\n", levelfile::files[f].extension, why.c_str());
            std::abort();
        }
        files[f] = &saved[f];
    }
    loadlevelbytes(files);
    copylevelbytes(after);
    if (std::memcmp(before, after, LEVELBYTES) != 0) std::abort();
    return 0;
}
