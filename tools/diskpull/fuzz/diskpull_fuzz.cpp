// Fuzzes diskpull's search, chain walk and extraction on D64 images held in
// memory (input layout in d64fuzz.h). A found file must give exactly the
// data bytes of its sector chain; a refused one must name a fault.
#include "d64fuzz.h"
#include "diskpull.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static d64fuzz_case c;
    d64fuzz_decode(data, size, c);
    bool skip = c.control & 1;
    long entry = 0;
    d64_chain chain;
    d64_status found = diskpull_find(c.image, c.underscorename.c_str(), skip, chain, &entry);
    if (found.result != d64_ok) {
        char line[96];
        if (found.result == d64_noopen || !*d64_message(found, line, sizeof line)) std::abort();
        return 0;
    }
    if (chain.sectors.empty() || entry < 0 || entry >= d64_imagesize) std::abort();
    static std::vector<unsigned char> out;
    diskpull_copy(c.image, chain, skip, out, nullptr);

    // Every sector gives bytes 2-255, the last up to its offset, the first
    // without the load address when it is skipped.
    size_t at = 0;
    for (size_t i = 0; i < chain.sectors.size(); i++) {
        bool last = i + 1 == chain.sectors.size();
        if (last != (c.image[chain.sectors[i]] == 0)) std::abort();
        int from = (skip && i == 0) ? 4 : 2;
        int to = last ? chain.lastoffset : d64_sectorsize - 1;
        for (int k = from; k <= to; k++)
            if (at >= out.size() || out[at++] != c.image[chain.sectors[i] + k]) std::abort();
    }
    if (at != out.size()) std::abort();
    return 0;
}
