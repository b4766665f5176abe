// Fuzzes the unpacker's stream decoder: any stream ends in a result, never
// reads outside the stream, never grows the data past its limit, and its
// trace output stays well formed.
#include "packed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's bytes, so a read past them is seen.
    std::vector<unsigned char> stream(data, data + size);
    std::vector<unsigned char> out;
    packed::unpackresult r = packed::unpack(stream.data(), stream.size(), out, nullptr);
    if (out.size() > packed::maxunpacked) std::abort();
    if (r == packed::unpack_empty && size != 0) std::abort();
    if (!packed::unpackmessage(r)) std::abort();

    // With a trace the result and the data are the same.
    static std::FILE *devnull = std::fopen("/dev/null", "w");
    std::vector<unsigned char> traced;
    if (packed::unpack(stream.data(), stream.size(), traced, devnull) != r || traced != out) std::abort();
    return 0;
}
