// unsqueezer - unpacks a packed program file back into the C64 program file.
//
// Every step that can fail runs before the destination is replaced, and it
// is replaced only by a completely written file, so a failure never destroys
// a file that is both source and destination.
#include "unsqueezer.h"

#include "fileio.h"
#include "packed.h"

#include <cstdio>
#include <new>

static int unsqueeze(int argc, char **argv)
{
    if (argc < 3) {
        std::puts("Usage: unsqueezer <inprg> <outprg>");
        std::puts("NOTE! These can be the same file!");
        return 1;
    }
    std::vector<unsigned char> file;
    switch (fileio::readfile(argv[1], packed::maxpackedfile, file)) {
    case fileio::read_ok: break;
    case fileio::read_noopen: std::puts("Can't open source!"); return 1;
    case fileio::read_toobig:
        std::printf("Source is longer than any packed program (%d bytes)!\n", int(packed::maxpackedfile));
        return 1;
    case fileio::read_nomemory: std::puts("Out of memory - source!"); return 1;
    case fileio::read_failed: std::puts("Can't read source!"); return 1;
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
    fileio::writeresult w = fileio::writefile(argv[2], file.data(), 2, data.data(), data.size());
    if (w != fileio::write_ok) {
        std::puts(w == fileio::write_noopen ? "Can't open destination!" : "Can't write destination!");
        return 1;
    }
    std::printf("\nPacked size:%d Original size:%d\n", int(file.size() - 2), int(data.size()));
    return 0;
}

int unsqueezer_run(int argc, char **argv)
{
    try {
        return unsqueeze(argc, argv);
    } catch (const std::bad_alloc &) {
        std::puts("Out of memory - destination!");
        return 1;
    }
}
