// Fuzzes names.txt: the editor's reader of the five name lists, on the
// input bytes as the file. Every entry must be the default or a text that
// fits its 80-byte buffer. (leveldraw_fuzz draws the names in the modes.)
#include "level.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// A list of nothing but default entries, as long as the longest list.
static const char *defaults[256];

// Checks every named entry and sets it back to the default, which leaves
// the lists as resetnames does for the next input (one untraced pass: the
// editor's own loops, traced for comparisons, would cost more than the
// reading). A list is named from its start, so the pass stops at the first
// default entry; one comparison then makes sure no entry after it is named.
static void checkandclear(const char **list, int count)
{
    int i = 0;
    for (; i < count && list[i] != defaultname; i++) {
        if (!list[i] || !std::memchr(list[i], 0, TEXTBYTES)) std::abort();
        list[i] = defaultname;
    }
    if (std::memcmp(list + i, defaults, sizeof *list * (size_t)(count - i)) != 0) std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (const char *&d : defaults) d = defaultname;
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
