// Fuzzes kestrin64's whole run: IFF ILBM and PBM pictures through the
// loader and the sprite conversion, with the grid and colour switches taken
// from the input. Input: four control bytes, then the picture file.
//   byte 0, 1  sprites across and down (0-7; bit 7 makes the count negative)
//   byte 2     bit 0 raw save, bit 1 single colour, bits 4-7 background colour
//   byte 3     multicolour 1 (low nybble) and 2 (high nybble)
// A finished run must have written exactly the grid's sprite data.
#include "fuzzkit.h"

#define main kestrin64_main
#include "../kestrin64.cpp"
#undef main

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quietstdout();
    return 0;
}

// The settings as at program start: the run is one process per picture.
static void resetsettings()
{
    spritesacross = 4;
    spritesdown = 3;
    bgcolor = multicolor1 = multicolor2 = 0;
    startaddress = 0xa000;
    rawsave = singlecolor = sourcegiven = destgiven = false;
    sourcename.clear();
    destname.clear();
}

static int count(uint8_t b)
{
    return (b & 0x80) ? -int(b & 7) - 1 : int(b & 7);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    static const std::string src = fuzz_path("pic.lbm"), dst = fuzz_path("sprites.prg");
    fuzz_writefile(src, data + 4, size - 4);
    std::remove(dst.c_str());

    int across = count(data[0]), down = count(data[1]);
    std::string w = "/w" + std::to_string(across), h = "/h" + std::to_string(down);
    std::string b = "/b" + std::to_string(data[2] >> 4), m = "/m" + std::to_string(data[3] & 15),
                n = "/n" + std::to_string(data[3] >> 4);
    std::vector<std::string> args = {"kestrin64", w, h, b, m, n, "/s0801"};
    if (data[2] & 1) args.push_back("/r");
    if (data[2] & 2) args.push_back("/1");
    // The scratch paths start with '/', which would make them switches.
    args.insert(args.end(), {"--", src, dst});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    resetsettings();
    int status = kestrin64_main(int(args.size()), argv.data());
    if (status == 0) {
        if (across < 0 || down < 0) std::abort();
        size_t expect = size_t(across * down * SPRITEBYTES) + ((data[2] & 1) ? 0 : 2);
        if (fuzz_readfile(dst).size() != expect) std::abort();
    }
    return 0;
}
