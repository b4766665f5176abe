// Fuzzes what headstrip reads: the amount argument in every form and the
// bounded whole-file reader, on streams of any length held in memory with
// limits below, at and above their length. Input: one control byte, then
// the file. The control byte picks the amount argument and the limit.
#include "fileio.h"
#include "headstrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t *file = data + 1;
    size_t filesize = size - 1;

    static const char *const amounts[] = {"2", "0", "1", "-1", "x", " 7", "99999999999999999999999", "+3"};
    unsigned pick = data[0] & 15;
    std::string amounttext = pick < 8 ? amounts[pick] : std::to_string(pick * 3);
    unsigned long long amount = 2;
    headstrip_amountresult parsed = headstrip_parseamount(amounttext.c_str(), &amount);
    char *end = nullptr;
    long long plain = std::strtoll(amounttext.c_str(), &end, 10);
    if ((parsed == HEADSTRIP_AMOUNT_NEGATIVE) != (end != amounttext.c_str() && plain < 0)) std::abort();
    if (parsed == HEADSTRIP_AMOUNT_OK && end != amounttext.c_str() && amount != (unsigned long long)plain)
        std::abort();

    // The limit is the length, one less, one more, or a small fixed one.
    size_t limits[] = {filesize, filesize ? filesize - 1 : 0, filesize + 1, 100};
    size_t limit = limits[(data[0] >> 4) & 3];
    static const uint8_t nothing = 0;
    std::FILE *f = fmemopen(const_cast<uint8_t *>(filesize ? file : &nothing), filesize ? filesize : 1, "rb");
    if (!f) std::abort();
    if (!filesize) std::fgetc(f);
    static std::vector<unsigned char> got;
    fileio::readresult r = fileio::readstream(f, limit, got);
    std::fclose(f);
    if (filesize > limit) {
        if (r != fileio::read_toobig || !got.empty()) std::abort();
        return 0;
    }
    if (r != fileio::read_ok || got.size() != filesize || (filesize && std::memcmp(got.data(), file, filesize)))
        std::abort();
    return 0;
}
