// PNG files put together chunk by chunk, for the tests and the benchmark of
// levelport's PNG reader: the hostile ones no encoder makes (a chunk that
// claims more bytes than the file has, image data running on far past the
// picture) and honest ones with extra chunks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hostilepng {

using bytes = std::vector<unsigned char>;

inline void put32(bytes &b, uint32_t v)
{
    for (int k = 3; k >= 0; k--) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// A whole chunk: length, name, data, CRC.
inline bytes chunk(const char *name, const bytes &data)
{
    bytes c;
    put32(c, static_cast<uint32_t>(data.size()));
    c.insert(c.end(), name, name + 4);
    c.insert(c.end(), data.begin(), data.end());
    put32(c, static_cast<uint32_t>(crc32(crc32(0, c.data() + 4, 4), data.data(), static_cast<uInt>(data.size()))));
    return c;
}

inline void append(bytes &to, const bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

// The signature, IHDR of an 8-bit palette picture and a PLTE of one entry,
// black.
inline bytes palettehead(uint32_t width, uint32_t height)
{
    bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    append(ihdr, {8, 3, 0, 0, 0});
    append(png, chunk("IHDR", ihdr));
    append(png, chunk("PLTE", {0, 0, 0}));
    return png;
}

// 201 bytes: a 32 x 32 picture's head, then a chunk of the given name whose
// length says 0x7fffffff, and 141 bytes of it.
inline bytes chunkbomb(const char *name)
{
    bytes png = palettehead(32, 32);
    put32(png, 0x7fffffff);
    png.insert(png.end(), name, name + 4);
    const char keyword[] = "Comment";
    png.insert(png.end(), keyword, keyword + sizeof keyword);
    png.resize(201, 'x');
    return png;
}

// Raw deflate of `zeros` zero bytes, flushed to a byte boundary and not
// final, so that copies of it can follow each other in one stream.
inline bytes deflatedzeros(size_t zeros)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    bytes in(zeros, 0), out(deflateBound(&z, zeros) + 64);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// A black palette picture whose image data runs on for `surplusmib` MiB of
// zeros past its rows (at about 1000 to 1 a copy of one deflated MiB after
// another, so 8 GiB take about 8 MB), with `extra` chunks before its IDAT.
inline bytes blackpicture(uint32_t width, uint32_t height, uint64_t surplusmib, const bytes &extra = {})
{
    bytes png = palettehead(width, height);
    append(png, extra);
    uint64_t rows = static_cast<uint64_t>(height) * (width + 1);  // filter byte 0, then entry 0
    bytes z = {0x78, 0xda};
    append(z, deflatedzeros(rows));
    bytes mib = deflatedzeros(1 << 20);
    z.reserve(z.size() + mib.size() * surplusmib + 8);
    for (uint64_t i = 0; i < surplusmib; i++) append(z, mib);
    append(z, {0x03, 0x00});  // an empty final block
    // Adler-32 of zeros only: the sum stays 1, the sum of sums counts them.
    uint64_t all = rows + (surplusmib << 20);
    put32(z, static_cast<uint32_t>((all % 65521) << 16 | 1));
    append(png, chunk("IDAT", z));
    append(png, chunk("IEND", {}));
    return png;
}

inline std::string text(const bytes &b) { return std::string(b.begin(), b.end()); }

}  // namespace hostilepng
