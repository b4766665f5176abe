// Input layout of the D64 fuzz harnesses.
//
// A whole image is 174848 bytes, but what a disk tool reads is the directory
// track and the tracks its files were written to, the low ones first on a
// fresh disk. So an input is a control byte followed by whole tracks in the
// order 18, 1, 2, ..., 17, 19, ..., 35; the image is zero past the end of
// the input. A real image is given as a seed in this order with its zero
// tail cut off (seeds.sh), which keeps seeds and mutations small. Control
// bits:
//   bit 0     skip the load address (diskpull -h)
//   bit 1     the image file is cut short by (second byte * 257 + 1) bytes
//   bits 2-4  which directory entry's name is asked for (7: a name no entry has)
//   bit 5     only a prefix of that name
//   bits 6-7  the new name (diskrelabel)
#ifndef D64FUZZ_H
#define D64FUZZ_H

#include "d64.h"

#include <cstdint>
#include <string>
#include <vector>

struct d64fuzz_case {
    std::vector<unsigned char> image;   // as written to the file
    unsigned control = 0;
    std::string underscorename;         // the asked name, blanks as '_'
    std::string storedname;             // the asked name as stored
};

// Track order of the input: the directory track, then all others.
inline std::vector<int> d64fuzz_trackorder()
{
    std::vector<int> order{d64_dirtrack};
    for (int t = 1; t <= d64_tracks; t++)
        if (t != d64_dirtrack) order.push_back(t);
    return order;
}

// Decodes into `c`, reusing its buffer: the harnesses run in memory, and
// a fresh 171 KB image per input would cost more than the tools' work.
inline void d64fuzz_decode(const uint8_t *data, size_t size, d64fuzz_case &c)
{
    c.image.assign(d64_imagesize, 0);
    c.control = 0;
    c.underscorename.clear();
    c.storedname.clear();
    if (size == 0) return;
    c.control = data[0];
    size_t at = 1;
    for (int track : d64fuzz_trackorder()) {
        long base = d64_offset(track, 0);
        size_t bytes = size_t(d64_sectorsontrack(track)) * d64_sectorsize;
        for (size_t i = 0; i < bytes && at < size; i++) c.image[base + i] = data[at++];
    }
    if (c.control & 2) {
        size_t cut = (size > 1 ? data[1] : 0) * 257u + 1;
        c.image.resize(c.image.size() - cut);
    }
    // The name of the chosen entry of the first directory sector.
    unsigned pick = (c.control >> 2) & 7;
    if (pick == 7) {
        c.underscorename = c.storedname = "NO_SUCH_FILE";
    } else {
        long entry = d64_offset(d64_dirtrack, d64_dirsector) + pick * d64_entrysize + d64_nameoffset;
        for (int i = 0; i < d64_namelength && entry + i < long(c.image.size()); i++) {
            unsigned char b = c.image[entry + i];
            if (b == 0xa0 || b == 0) break;
            c.storedname += char(b);
            c.underscorename += b == ' ' ? '_' : char(b);
        }
    }
    if (c.control & 0x20) {
        c.storedname = c.storedname.substr(0, 3);
        c.underscorename = c.underscorename.substr(0, 3);
    }
}

#endif
