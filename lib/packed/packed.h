// packed.h - the packed program format shared by squeezer, unsqueezer and
// crunchstub.
//
// A packed stream is a run of groups. A group is a flag byte followed by up
// to eight items; bit i of the flag (bit 0 first) marks item i as a copy (1)
// or a literal (0). A literal is the data byte itself. A copy is two bytes,
// offset O and length L: append L bytes taken one by one from 256 - O bytes
// back in the unpacked data. The stream ends with the file; there is no end
// marker and no length field.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

namespace packed {

// Largest unpacked program: the whole C64 address space.
constexpr std::size_t maxunpacked = 65536;
// Largest program file: a load address and the whole address space.
constexpr std::size_t maxprogramfile = 2 + maxunpacked;
// Largest stream the packer makes (of maxunpacked bytes, all literals: one
// flag byte per eight of them), and the largest packed program file.
constexpr std::size_t maxstream = maxunpacked + maxunpacked / 8;
constexpr std::size_t maxpackedfile = 2 + maxstream;

// True when `size` data bytes loaded at `loadaddress` end at $FFFF or
// before, so that the unpacked program fits the address space.
bool programfits(unsigned loadaddress, std::size_t size);

//---------------------------------------------------------------------------
// Packer
//---------------------------------------------------------------------------

// Packs size bytes of data into a stream appended to out. When progress is
// not null, a "." is written to it after every 8th group and it is flushed
// after every group, so the dots show as packing proceeds.
void pack(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out,
          std::FILE* progress);

//---------------------------------------------------------------------------
// Unpacker
//---------------------------------------------------------------------------

enum unpackresult {
    unpack_ok = 0,
    unpack_empty,       // no bytes at all in the stream
    unpack_cutoff,      // an item lies partly or wholly beyond the stream's end
    unpack_before,      // a copy reaches before the start of the data
    unpack_toolong,     // the data would grow beyond maxunpacked bytes
};

// Unpacks a stream into out (cleared first; never grows past maxunpacked).
// When trace is not null, every copy prints "String of pos %d len %d" and
// every 8th unpacked byte prints a line holding "." alone. On an error, out
// holds what was unpacked before it.
unpackresult unpack(const unsigned char* stream, std::size_t size, std::vector<unsigned char>& out,
                    std::FILE* trace);

// One-line message for an unpack error.
const char* unpackmessage(unpackresult r);

}  // namespace packed
