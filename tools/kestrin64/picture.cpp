// IFF picture loading: the FORM chunk walk, the bitmap header, ByteRun1 and
// the planar and chunky bodies.

#include "picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

//----------------------------------------------------------------------------
// File and chunks
//----------------------------------------------------------------------------

bool readfile(const std::string &name, std::vector<unsigned char> &data)
{
    std::FILE *f = std::fopen(name.c_str(), "rb");
    if (!f)
        return false;
    data.clear();
    unsigned char chunk[65536];
    bool ok = true;
    try {
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            data.insert(data.end(), chunk, chunk + got);
        ok = !std::ferror(f);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    std::fclose(f);
    return ok;
}

static uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static unsigned be16(const unsigned char *p)
{
    return (unsigned)p[0] << 8 | p[1];
}

// A chunk's data as far as the file holds it.
struct chunk {
    size_t offset = 0;
    size_t size = 0;
};

// Walks the chunks from offset 12 while inside the form (and the file) and
// finds the first one named `id`. A chunk of size 0 counts as absent. Every
// step moves forward by at least 8 bytes, so the walk always ends.
static bool findchunk(const std::vector<unsigned char> &file, const char *id, chunk &found)
{
    uint64_t formend = (uint64_t)be32(&file[4]) + 8;
    uint64_t pos = 12;
    while (pos < formend && pos + 8 <= file.size()) {
        uint64_t size = be32(&file[pos + 4]);
        if (std::memcmp(&file[pos], id, 4) == 0) {
            if (size == 0)
                return false;
            found.offset = (size_t)pos + 8;
            found.size = (size_t)std::min<uint64_t>(size, file.size() - found.offset);
            return true;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}

//----------------------------------------------------------------------------
// ByteRun1
//----------------------------------------------------------------------------

// Decodes from src[pos..srcsize) until `want` bytes are in `out`, moving
// `pos` past what was used. Fails when the input runs out first. A run
// that would overfill `out` fails when `strict`; otherwise only what fits
// is written (the end of a stream needs no more).
static bool byterun1(const unsigned char *src, size_t srcsize, size_t &pos,
                     unsigned char *out, size_t want, bool strict)
{
    size_t done = 0;
    while (done < want) {
        if (pos >= srcsize)
            return false;
        int n = (signed char)src[pos++];
        if (n == -128)
            continue;
        size_t count = n >= 0 ? (size_t)n + 1 : (size_t)(1 - n);
        if (count > want - done) {
            if (strict)
                return false;
            count = want - done;
        }
        if (n >= 0) {
            if (srcsize - pos < count)
                return false;
            std::memcpy(out + done, src + pos, count);
            pos += count;
        } else {
            if (pos >= srcsize)
                return false;
            std::memset(out + done, src[pos++], count);
        }
        done += count;
    }
    return true;
}

// ByteRun1 turns two input bytes into at most 128 output bytes, so a body
// can never hold more than this many times its size. Pictures claiming
// more are refused before any buffer for them is made.
static const uint64_t MAXEXPANSION = 64;

static bool bodycanhold(uint64_t need, size_t bodysize, bool compressed)
{
    return need <= (compressed ? MAXEXPANSION * bodysize : (uint64_t)bodysize);
}

//----------------------------------------------------------------------------
// Bodies
//----------------------------------------------------------------------------

// Planar: per picture row one row of whole 16-bit words for every plane,
// plane 0 first, then a mask row when masking is 1. Bits past the width
// fill the words and are not pixels.
static bool decodeilbm(const unsigned char *body, size_t bodysize, int planes, bool mask,
                       bool compressed, picture &pic)
{
    size_t rowbytes = ((size_t)pic.width + 15) / 16 * 2;
    size_t rowsperline = (size_t)planes + (mask ? 1 : 0);
    uint64_t need = (uint64_t)pic.height * rowsperline * rowbytes;
    if (!bodycanhold(need, bodysize, compressed))
        return false;

    std::vector<unsigned char> planar;
    const unsigned char *rows = body;
    if (compressed) {
        planar.resize((size_t)need);
        size_t pos = 0;
        if (!byterun1(body, bodysize, pos, planar.data(), planar.size(), false))
            return false;
        rows = planar.data();
    }
    pic.pixels.assign((size_t)pic.width * (size_t)pic.height, 0);
    if (pic.pixels.empty())
        return true;
    for (size_t y = 0; y < (size_t)pic.height; y++) {
        unsigned char *line = &pic.pixels[y * (size_t)pic.width];
        for (int p = 0; p < planes; p++) {
            const unsigned char *row = rows + (y * rowsperline + (size_t)p) * rowbytes;
            for (size_t x = 0; x < (size_t)pic.width; x++)
                if (row[x >> 3] & (0x80 >> (x & 7)))
                    line[x] |= (unsigned char)(1 << p);
        }
    }
    return true;
}

// Chunky: per picture row `width` colour indices; with compression every
// row is a ByteRun1 stream of its own, and a run may not spill into the
// next row.
static bool decodepbm(const unsigned char *body, size_t bodysize, bool compressed, picture &pic)
{
    uint64_t need = (uint64_t)pic.width * (uint64_t)pic.height;
    if (!bodycanhold(need, bodysize, compressed))
        return false;
    pic.pixels.assign((size_t)need, 0);
    if (need == 0)
        return true;  // no pixels, nothing to read
    if (!compressed) {
        std::memcpy(pic.pixels.data(), body, (size_t)need);
        return true;
    }
    size_t pos = 0;
    for (size_t y = 0; y < (size_t)pic.height; y++)
        if (!byterun1(body, bodysize, pos, &pic.pixels[y * (size_t)pic.width],
                      (size_t)pic.width, true))
            return false;
    return true;
}

//----------------------------------------------------------------------------
// Picture
//----------------------------------------------------------------------------

bool loadpicture(const std::vector<unsigned char> &file, picture &pic)
{
    pic = picture();
    if (file.size() < 12 || std::memcmp(&file[0], "FORM", 4) != 0)
        return false;
    bool ilbm = std::memcmp(&file[8], "ILBM", 4) == 0;
    if (!ilbm && std::memcmp(&file[8], "PBM ", 4) != 0)
        return false;

    chunk bmhd, body;
    if (!findchunk(file, "BMHD", bmhd) || !findchunk(file, "BODY", body))
        return false;
    if (bmhd.size < 11)  // up to and including the compression byte
        return false;
    const unsigned char *h = &file[bmhd.offset];
    pic.width = (int)be16(h);
    pic.height = (int)be16(h + 2);
    int planes = h[8];
    bool mask = h[9] == 1;
    bool compressed = h[10] != 0;

    bool ok;
    try {
        if (ilbm)
            ok = planes >= 1 && planes <= 8 &&
                 decodeilbm(&file[body.offset], body.size, planes, mask, compressed, pic);
        else
            ok = decodepbm(&file[body.offset], body.size, compressed, pic);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok)
        pic = picture();
    return ok;
}
