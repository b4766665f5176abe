// packed.cpp - packer, unpacker and whole-file helpers of the packed format.
#include "packed.h"

#include <algorithm>

namespace packed {

bool programfits(unsigned loadaddress, std::size_t size)
{
    return size <= maxunpacked && loadaddress + size <= maxunpacked;
}

//---------------------------------------------------------------------------
// Packer
//---------------------------------------------------------------------------

// Longest earlier match for pos. The scan skips over the bytes of every
// match of 2 or more, which keeps long runs cheap; the skipped candidates are
// never looked at, so the result is fixed by this exact walk.
static void findmatch(const unsigned char* data, std::size_t size, std::size_t pos,
                      std::size_t& bestlen, std::size_t& bestcand)
{
    bestlen = 0;
    bestcand = 0;
    std::size_t maxlen = std::min({pos, std::size_t(255), size - pos});
    std::size_t cand = pos > 256 ? pos - 256 : 0;
    const unsigned char first = data[pos];
    while (cand < pos) {
        if (data[cand] != first) {
            cand++;
            continue;
        }
        std::size_t len = 1;
        while (len < maxlen && data[cand + len] == data[pos + len]) len++;
        if (len > bestlen) {
            bestlen = len;
            bestcand = cand;
        }
        cand += len >= 2 ? len : 1;
    }
}

void pack(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out,
          std::FILE* progress)
{
    unsigned char group[1 + 8 * 2];
    std::size_t groupsize = 1;  // flag byte first
    int items = 0;
    unsigned groups = 0;
    group[0] = 0;

    auto flushgroup = [&]() {
        out.insert(out.end(), group, group + groupsize);
        groups++;
        if (progress) {
            if (groups % 8 == 0) std::fputc('.', progress);
            std::fflush(progress);
        }
        group[0] = 0;
        groupsize = 1;
        items = 0;
    };

    std::size_t pos = 0;
    while (pos < size) {
        std::size_t len = 0, cand = 0;
        if (pos >= 3) findmatch(data, size, pos, len, cand);
        if (len >= 3) {
            group[0] |= (unsigned char)(1u << items);
            group[groupsize++] = (unsigned char)((cand + 256 - pos) & 255);
            group[groupsize++] = (unsigned char)len;
            pos += len;
        } else {
            group[groupsize++] = data[pos];
            pos++;
        }
        if (++items == 8) flushgroup();
    }
    if (items > 0) flushgroup();
}

//---------------------------------------------------------------------------
// Unpacker
//---------------------------------------------------------------------------

const char* unpackmessage(unpackresult r)
{
    switch (r) {
    case unpack_ok: return "";
    case unpack_empty: return "Packed data is empty!";
    case unpack_cutoff: return "Packed data cut off in the middle of an item!";
    case unpack_before: return "Copy reaches before the start of the data!";
    case unpack_toolong: return "Unpacked data longer than 65536 bytes!";
    }
    return "Bad packed data!";
}

unpackresult unpack(const unsigned char* stream, std::size_t size, std::vector<unsigned char>& out,
                    std::FILE* trace)
{
    out.clear();
    if (size == 0) return unpack_empty;
    // Written by index into room for the longest result, then cut to what
    // was written: no per-byte growth checks.
    out.resize(maxunpacked);
    std::size_t n = 0;
    auto finish = [&](unpackresult r) {
        out.resize(n);
        return r;
    };
    // The trace shows a dot line for every 8th byte written.
    auto dots = [&](std::size_t before) {
        if (trace)
            for (std::size_t d = n / 8 - before / 8; d > 0; d--) std::fputs(".\n", trace);
    };

    std::size_t i = 0;
    for (;;) {
        unsigned flags = stream[i++];
        if (i == size) return finish(unpack_ok);
        for (int bit = 0; bit < 8; bit++) {
            if (!(flags & (1u << bit))) {
                if (n >= maxunpacked) return finish(unpack_toolong);
                out[n++] = stream[i++];
                dots(n - 1);
            } else {
                if (size - i < 2) return finish(unpack_cutoff);
                unsigned offset = stream[i], len = stream[i + 1];
                i += 2;
                long from = long(n) - 256 + long(offset);
                if (trace) std::fprintf(trace, "String of pos %ld len %u\n", from, len);
                if (from < 0) return finish(unpack_before);
                if (n + len > maxunpacked) return finish(unpack_toolong);
                // One byte at a time: a short distance repeats bytes just written.
                unsigned char* dest = out.data() + n;
                const unsigned char* src = out.data() + from;
                for (unsigned k = 0; k < len; k++) dest[k] = src[k];
                n += len;
                dots(n - len);
            }
            if (i == size) return finish(unpack_ok);
        }
    }
}

}  // namespace packed
