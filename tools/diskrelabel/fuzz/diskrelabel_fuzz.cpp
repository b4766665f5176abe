// Fuzzes diskrelabel's directory search and renaming on D64 images held in
// memory (input layout in d64fuzz.h), with new names of every kind. The
// image may change only in the 16 name bytes of one directory entry, and
// only when the rename succeeds.
#include "d64fuzz.h"
#include "diskrelabel.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static d64fuzz_case c;
    d64fuzz_decode(data, size, c);
    static const char *const newnames[] = {"NEW_NAME", "", "SIXTEEN_CHARS_OK", "SEVENTEEN_CHARS_X", "A", "__"};
    // diskpull's control bits 0, 6 and 7 pick the new name here.
    const char *newname = newnames[((c.control & 1) | ((c.control >> 5) & 6)) % 6];
    static std::vector<unsigned char> image;
    image = c.image;
    long at = -1;
    d64_status renamed = diskrelabel_rename(image, c.storedname.c_str(), newname, &at);
    if (renamed.result != d64_ok) {
        if (image != c.image) std::abort();
        return 0;
    }
    if (at < 0 || at + d64_namelength > long(image.size())) std::abort();
    if (std::memcmp(image.data(), c.image.data(), size_t(at)) != 0 ||
        std::memcmp(image.data() + at + d64_namelength, c.image.data() + at + d64_namelength,
                    image.size() - size_t(at) - d64_namelength) != 0)
        std::abort();
    return 0;
}
