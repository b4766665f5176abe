// unsqueezer - unpacks a packed program file back into the C64 program file.
//
// Every step that can fail runs before the destination is opened, so a
// failure never destroys a file that is both source and destination.
#include "packed.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::puts("Usage: unsqueezer <inprg> <outprg>");
        std::puts("NOTE! These can be the same file!");
        return 1;
    }
    std::vector<unsigned char> file;
    if (!packed::readfile(argv[1], file)) {
        std::puts("Can't open source!");
        return 1;
    }
    if (file.size() < 2) {
        std::puts("Out of memory - source!");
        return 1;
    }
    std::puts("Fucking up...");
    std::vector<unsigned char> data;
    packed::unpackresult r = packed::unpack(file.data() + 2, file.size() - 2, data, stdout);
    if (r != packed::unpack_ok) {
        std::puts(packed::unpackmessage(r));
        return 1;
    }
    packed::writeresult w = packed::writefile(argv[2], file.data(), 2, data.data(), data.size());
    if (w != packed::write_ok) {
        std::puts(w == packed::write_noopen ? "Can't open destination!" : "Can't write destination!");
        return 1;
    }
    std::printf("\nPacked size:%d Original size:%d\n", int(file.size() - 2), int(data.size()));
    return 0;
}
