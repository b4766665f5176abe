// squeezer - packs a C64 program file (or raw data) into the packed format.
#include "packed.h"

#include <cstdio>

static bool israwswitch(const char* arg)
{
    return (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'r' || arg[1] == 'R');
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::puts("Usage: squeezer <inprg> <outprg> <switches>");
        std::puts("NOTE! These can be the same file!");
        std::puts("Use /r switch for raw data (no start address)");
        return 1;
    }
    // Every argument counts, the file names too.
    bool raw = false;
    for (int k = 1; k < argc; k++)
        if (israwswitch(argv[k])) raw = true;

    std::vector<unsigned char> file;
    if (!packed::readfile(argv[1], file)) {
        std::puts("Can't open source!");
        return 1;
    }
    size_t skip = raw ? 0 : 2;
    if (file.size() < skip) {
        std::puts("Out of memory!");
        return 1;
    }

    // The source is read and closed; now the destination may be the same file.
    // Opened for appending first, which keeps its contents, so that a
    // destination that cannot be written is reported before any packing.
    std::vector<unsigned char> stream;
    std::FILE* probe = std::fopen(argv[2], "ab");
    if (!probe) {
        std::puts("Can't open destination!");
        return 1;
    }
    std::fclose(probe);
    packed::pack(file.data() + skip, file.size() - skip, stream, stdout);
    packed::writeresult w = packed::writefile(argv[2], file.data(), skip, stream.data(), stream.size());
    if (w != packed::write_ok) {
        std::puts(w == packed::write_noopen ? "\nCan't open destination!" : "\nCan't write destination!");
        return 1;
    }
    std::printf("\nOriginal size:%d Packed size:%d\n", int(file.size() - skip), int(stream.size()));
    return 0;
}
