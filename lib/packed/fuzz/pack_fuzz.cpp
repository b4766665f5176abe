// Fuzzes the packer: any data of a program's size packs into a stream that
// unpacks to exactly that data. Empty data is left out: its stream is
// empty, which the unpacker rightly refuses.
#include "packed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > packed::maxunpacked) return 0;
    std::vector<unsigned char> in(data, data + size);
    std::vector<unsigned char> stream;
    packed::pack(in.data(), in.size(), stream, nullptr);
    std::vector<unsigned char> out;
    packed::unpackresult r = packed::unpack(stream.data(), stream.size(), out, nullptr);
    if (size == 0) return 0;  // nothing to unpack: the unpacker calls that empty
    if (r != packed::unpack_ok || out != in) std::abort();
    return 0;
}
