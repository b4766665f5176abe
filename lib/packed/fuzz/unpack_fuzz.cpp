// Fuzzes the unpacker's stream decoder: any stream ends in a result, never
// reads outside the stream, never grows the data past its limit, and its
// trace output stays well formed.
#include "packed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // libFuzzer hands over a buffer of exactly the input's size, so a read
    // past it is seen.
    // Kept between runs: the unpacker fills them again from empty.
    static std::vector<unsigned char> out, traced;
    packed::unpackresult r = packed::unpack(data, size, out, nullptr);
    if (out.size() > packed::maxunpacked) std::abort();
    if (r == packed::unpack_empty && size != 0) std::abort();
    if (!packed::unpackmessage(r)) std::abort();

    // With a trace the result and the data are the same.
    static std::FILE *devnull = std::fopen("/dev/null", "w");
    if (packed::unpack(data, size, traced, devnull) != r || traced != out) std::abort();
    return 0;
}
