// levelport - C64 char set files into a level.
#include "levelport.h"

#include <cstring>

namespace levelport {

using namespace levelfile;

int putchars(level &l, const bytes &data, bool loadaddress, int at)
{
    const size_t skip = loadaddress ? 2 : 0;
    const std::string after = loadaddress ? " after the 2-byte load address" : "";
    if (data.size() < skip) fail("too short for a 2-byte load address");
    size_t size = data.size() - skip;
    if (size == 0) fail("no char data" + after);
    if (size % charpixels != 0) {
        // A load address in front of raw data leaves two bytes over.
        std::string hint = !loadaddress && size % charpixels == 2
                               ? "; a file with a 2-byte load address in front needs --load-address"
                               : "";
        fail(std::to_string(size) + " bytes" + after + ", not a whole number of 8-byte chars" + hint);
    }
    size_t count = size / charpixels;
    if (at < 0 || at >= numchars || count > size_t(numchars - at))
        fail(std::to_string(count) + " chars from char " + std::to_string(at) + " run past char " +
             std::to_string(numchars - 1) + "; " + std::to_string(numchars - at) + " fit");
    std::memcpy(l.chars.data() + size_t(at) * charpixels, data.data() + skip, size);
    return static_cast<int>(count);
}

}  // namespace levelport
