// Fuzzes diskrelabel's whole run on D64 images (input layout in d64fuzz.h)
// with new names of every kind. The image file must keep its length and
// change, if at all, only in the 16 name bytes of one directory entry.
#include "d64fuzz.h"

#define main diskrelabel_main
#include "../diskrelabel.cpp"
#undef main

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    d64fuzz_case c = d64fuzz_decode(data, size);
    static std::string imagepath = fuzz_path("relabel.d64");
    fuzz_writefile(imagepath, c.image.data(), c.image.size());
    static const char *const newnames[] = {"NEW_NAME", "", "SIXTEEN_CHARS_OK", "SEVENTEEN_CHARS_X", "A", "__"};
    // diskpull's control bits 0, 6 and 7 pick the new name here.
    std::string newname = newnames[((c.control & 1) | ((c.control >> 5) & 6)) % 6];
    std::string oldname = c.storedname;
    char arg0[] = "diskrelabel";
    char *argv[] = {arg0, imagepath.data(), oldname.data(), newname.data(), nullptr};
    int status = diskrelabel_main(4, argv);

    std::string after = fuzz_readfile(imagepath);
    if (after.size() != c.image.size()) std::abort();
    size_t first = after.size(), last = 0;
    for (size_t i = 0; i < after.size(); i++)
        if ((unsigned char)after[i] != c.image[i]) {
            if (first == after.size()) first = i;
            last = i;
        }
    if (first == after.size()) return 0;
    if (status != 0 || last - first >= size_t(d64_namelength)) std::abort();
    return 0;
}
