// Fuzzes bankgrab's reading of memory dumps of any length, read front to
// back from a stream as from a pipe, with bank numbers and sprite colours of
// every form. Input: one control byte, then the dump. Control bits 0-2 pick
// the bank argument, bits 3-5 the colour argument. The bank read must be
// the dump's bytes at the bank's offset, zero past the dump's end.
#include "bankgrab.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const char *const banks[] = {"0", "1", "2", "3", "-1", "99999999999999999999", "x", ""};
    static const char *const colours[] = {"8", "0", "255", "256", "-1", "12a", "+", "-300"};
    unsigned bank = 0, colour = 8;
    if (!bankgrab_parsenumber(banks[data[0] & 7], 4, &bank)) return 0;
    if (!bankgrab_parsenumber(colours[(data[0] >> 3) & 7], 256, &colour)) return 0;
    if (bank > 3 || colour > 255) std::abort();

    const uint8_t *dump = data + 1;
    size_t dumpsize = size - 1;
    // fmemopen cannot open an empty buffer; one byte read as none does.
    static const uint8_t nothing = 0;
    std::FILE *f = fmemopen(const_cast<uint8_t *>(dumpsize ? dump : &nothing), dumpsize ? dumpsize : 1, "rb");
    if (!f) std::abort();
    if (!dumpsize) std::fgetc(f);
    static bankgrab_bank got;
    bool ok = bankgrab_read(f, bank, got);
    std::fclose(f);
    if (!ok) std::abort();

    // What the bank must hold: the dump's bytes at its offset, then zeros,
    // and the colour in the last byte of every slot but the last.
    static bankgrab_bank want;
    want.fill(0);
    size_t offset = size_t(bankgrab_offset(bank));
    if (offset < dumpsize) std::memcpy(want.data(), dump + offset, std::min(want.size(), dumpsize - offset));
    if (std::memcmp(got.data(), want.data(), got.size()) != 0) std::abort();
    bankgrab_stamp(got, colour);
    for (int slot = 0; slot < 255; slot++) want[size_t(slot) * 64 + 63] = (unsigned char)colour;
    if (std::memcmp(got.data(), want.data(), got.size()) != 0) std::abort();
    return 0;
}
