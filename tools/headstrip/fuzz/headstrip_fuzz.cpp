// Fuzzes headstrip's whole run on files of any length with strip amounts of
// every form. Input: one control byte, then the file. The control byte picks
// the amount argument. A finished run writes exactly the file's tail; a
// failed one leaves an existing destination as it was.
#include "fuzzkit.h"

#define main headstrip_main
#include "../headstrip.cpp"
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
    static const std::string src = fuzz_path("in.prg"), dst = fuzz_path("out.bin");
    fuzz_writefile(src, data + 1, size - 1);
    static const char old[] = "old destination";
    fuzz_writefile(dst, old, sizeof old - 1);
    static const char *const amounts[] = {"2", "0", "1", "-1", "x", " 7", "99999999999999999999999", "+3"};
    unsigned pick = data[0] & 15;
    std::string amount = pick < 8 ? amounts[pick] : std::to_string(pick * 3);
    bool given = !(data[0] & 0x80);
    char arg0[] = "headstrip";
    std::string s = src, d = dst;
    char *argv[] = {arg0, s.data(), d.data(), given ? amount.data() : nullptr, nullptr};
    int status = headstrip_main(given ? 4 : 3, argv);

    std::string out = fuzz_readfile(dst);
    if (status != 0) {
        if (out != old) std::abort();
        return 0;
    }
    // Only a plain number strips its own amount here; the rest fall back to
    // the default or are huge, and huge ones fail above.
    unsigned long long strip = 2;
    if (given) {
        char *end = nullptr;
        long long v = std::strtoll(amount.c_str(), &end, 10);
        if (end != amount.c_str()) strip = (unsigned long long)v;
    }
    if (strip > size - 1 || out != std::string((const char *)data + 1 + strip, size - 1 - strip)) std::abort();
    return 0;
}
