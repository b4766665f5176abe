// Fuzzes names.txt: the editor's reader of the five name lists, on the
// input bytes as the file. Every entry must be the default or a text that
// fits its 80-byte buffer. (leveldraw_fuzz draws the names in the modes.)
#include "level.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Checks every named entry and sets it back to the default, which leaves
// the lists as resetnames does for the next input (one untraced pass: the
// editor's own loops, traced for comparisons, would cost more than the
// reading).
static void checkandclear(const char **list, int count)
{
    for (int i = 0; i < count; i++) {
        if (list[i] == defaultname) continue;
        if (!list[i] || !std::memchr(list[i], 0, TEXTBYTES)) std::abort();
        list[i] = defaultname;
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    resetnames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // libFuzzer hands over a buffer of exactly the input's size, so a read
    // past it is seen.
    readnamesfrom(data, size);
    checkandclear(actornames, 256);
    checkandclear(weaponnames, 256);
    checkandclear(lowfieldnames, 8);
    checkandclear(attrnames, 128);
    checkandclear(midfieldnames, 4);
    return 0;
}
