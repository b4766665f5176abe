// squeezer - packs a C64 program file (or raw data) into the packed format.
//
// The source is read whole before the destination is touched, and the
// destination is replaced only by a completely written file, so packing a
// file onto itself never loses it.
#include "squeezer.h"

#include "fileio.h"
#include "packed.h"

#include <cstdio>
#include <new>

static bool israwswitch(const char *arg)
{
    return (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'r' || arg[1] == 'R');
}

static int squeeze(int argc, char **argv)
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

    // Raw data must unpack again, so it is held to the unpacker's limit too.
    std::size_t skip = raw ? 0 : 2;
    std::vector<unsigned char> file;
    switch (fileio::readfile(argv[1], skip + packed::maxunpacked, file)) {
    case fileio::read_ok: break;
    case fileio::read_noopen: std::puts("Can't open source!"); return 1;
    case fileio::read_toobig:
        std::printf("Source is longer than %d bytes!\n", int(skip + packed::maxunpacked));
        return 1;
    case fileio::read_nomemory: std::puts("Out of memory!"); return 1;
    case fileio::read_failed: std::puts("Can't read source!"); return 1;
    }
    if (file.size() < skip) {
        // The fixed message for a source too short to hold a load address.
        std::puts("Out of memory!");
        return 1;
    }
    if (!raw) {
        unsigned load = file[0] | file[1] << 8;
        if (!packed::programfits(load, file.size() - skip)) {
            std::printf("Program at $%04x of %d bytes ends beyond $ffff!\n", load, int(file.size() - skip));
            return 1;
        }
    }

    // The source is read and closed; now the destination may be the same
    // file. Opening it before packing reports an unwritable one at once.
    fileio::output out;
    if (!fileio::openoutput(out, argv[2])) {
        std::puts("Can't open destination!");
        return 1;
    }
    std::vector<unsigned char> stream;
    packed::pack(file.data() + skip, file.size() - skip, stream, stdout);
    fileio::writeoutput(out, file.data(), skip);
    fileio::writeoutput(out, stream.data(), stream.size());
    if (!fileio::commitoutput(out)) {
        std::puts("\nCan't write destination!");
        return 1;
    }
    std::printf("\nOriginal size:%d Packed size:%d\n", int(file.size() - skip), int(stream.size()));
    return 0;
}

int squeezer_run(int argc, char **argv)
{
    try {
        return squeeze(argc, argv);
    } catch (const std::bad_alloc &) {
        std::puts("Out of memory!");
        return 1;
    }
}
