// Fuzzes bankgrab's whole run on memory dumps of any length, with bank
// numbers and sprite colours of every form. Input: one control byte, then
// the dump. Control bits 0-2 pick the bank argument, bits 3-5 the colour
// argument. A finished run writes exactly one 16 KB bank.
#include "fuzzkit.h"

#define main bankgrab_main
#include "../bankgrab.cpp"
#undef main

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const std::string src = fuzz_path("dump.bin"), dst = fuzz_path("bank.bin");
    fuzz_writefile(src, data + 1, size - 1);
    std::remove(dst.c_str());
    static const char *const banks[] = {"0", "1", "2", "3", "-1", "99999999999999999999", "x", ""};
    static const char *const colours[] = {"8", "0", "255", "256", "-1", "12a", "+", nullptr};
    std::string bank = banks[data[0] & 7];
    const char *colour = colours[(data[0] >> 3) & 7];
    std::string col = colour ? colour : "";
    char arg0[] = "bankgrab";
    std::string s = src, d = dst;
    char *argv[] = {arg0, s.data(), bank.data(), d.data(), colour ? col.data() : nullptr, nullptr};
    int status = bankgrab_main(colour ? 5 : 4, argv);
    if (status == 0 && fuzz_readfile(dst).size() != BANKSIZE) std::abort();
    return 0;
}
