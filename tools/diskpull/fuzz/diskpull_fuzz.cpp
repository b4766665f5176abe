// Fuzzes diskpull's whole run on D64 images (input layout in d64fuzz.h):
// directory search, chain walk and extraction into a file. A finished run
// must have written exactly the file's data; a failed one must leave the
// image as it was.
#include "d64fuzz.h"

#define main diskpull_main
#include "../diskpull.cpp"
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
    static std::string imagepath = fuzz_path("pull.d64"), outpath = fuzz_path("pull.prg");
    fuzz_writefile(imagepath, c.image.data(), c.image.size());
    std::remove(outpath.c_str());
    std::string dest = (c.control & 0x40) ? imagepath : outpath;
    std::string name = c.underscorename;
    char arg0[] = "diskpull", skip[] = "-h";
    char *argv[] = {arg0, imagepath.data(), name.data(), dest.data(), (c.control & 1) ? skip : nullptr, nullptr};
    int argc = (c.control & 1) ? 5 : 4;
    int status = diskpull_main(argc, argv);

    std::string after = fuzz_readfile(imagepath);
    if (after.size() != c.image.size() || std::memcmp(after.data(), c.image.data(), after.size()) != 0)
        std::abort();  // the image is only ever read
    if (status == 0) {
        // Re-walk the file the way the tool must have and compare the bytes.
        long entry = 0;
        d64_status found = d64_findprogram(c.image, name.c_str(), d64_underscorenames, &entry);
        d64_chain chain;
        if (found.result != d64_ok) std::abort();
        found = d64_walkfile(c.image, c.image[entry + d64_startoffset], c.image[entry + d64_startoffset + 1],
                             c.control & 1, chain);
        if (found.result != d64_ok) std::abort();
        std::string expect;
        for (size_t i = 0; i < chain.sectors.size(); i++) {
            int from = ((c.control & 1) && i == 0) ? 4 : 2;
            int to = i + 1 == chain.sectors.size() ? chain.lastoffset : d64_sectorsize - 1;
            for (int k = from; k <= to; k++) expect += char(c.image[chain.sectors[i] + k]);
        }
        if (fuzz_readfile(outpath) != expect) std::abort();
    }
    return 0;
}
