// Input layout of the whole-level harnesses: six control bytes (current
// zone, current block, map view column and row, mouse column and row in
// 8-pixel steps), then the eight level files in the file table's order
// (.lvz .lva .lvd .chr .chi .blk .chc .map), each as a 16-bit length (low
// byte first; 65535 = the file is missing) and that many bytes. Files past
// the end of the input are missing.
#ifndef LEVELINPUT_H
#define LEVELINPUT_H

#include "level.h"

#include <cstdint>
#include <vector>

struct levelinput {
    std::vector<unsigned char> bytes[levelfile::numfiles];
    const std::vector<unsigned char> *files[levelfile::numfiles];  // null: missing
};

// Splits an input (at least 6 bytes) into its files.
inline void levelinput_split(const uint8_t *data, size_t size, levelinput &in)
{
    size_t at = 6;
    for (int f = 0; f < levelfile::numfiles; f++) {
        in.files[f] = nullptr;
        in.bytes[f].clear();
        if (size - at < 2) continue;
        size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length == 65535) continue;
        if (length > size - at) length = size - at;
        in.bytes[f].assign(data + at, data + at + length);
        in.files[f] = &in.bytes[f];
        at += length;
    }
}

// The level of a fresh start, loaded over with the input's files (so no
// input sees what an earlier one left).
inline void levelinput_load(const levelinput &in)
{
    zonenum = 0;
    scrollx = scrolly = 0;
    clearlevel();
    loadlevelbytes(in.files);
}

#endif
