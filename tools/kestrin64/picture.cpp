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

// A ByteRun1 stream read piece by piece: a run may carry over from one
// piece into the next.
struct runreader {
    const unsigned char *src;
    size_t size;
    size_t pos = 0;
    size_t left = 0;         // bytes still due from the current run
    bool literal = false;    // copying bytes (true) or repeating `value`
    unsigned char value = 0;
};

// Produces the next `want` bytes; the first `keep` of them go to `out`, the
// rest are dropped unstored. Fails when the input runs out first. `strict`
// refuses a run that would go past `want` (every piece starts a fresh run).
static bool runread(runreader &r, unsigned char *out, size_t keep, size_t want, bool strict)
{
    size_t done = 0;
    while (done < want) {
        if (r.left == 0) {
            if (r.pos >= r.size)
                return false;
            int n = (signed char)r.src[r.pos++];
            if (n == -128)
                continue;
            size_t count = n >= 0 ? (size_t)n + 1 : (size_t)(1 - n);
            if (strict && count > want - done)
                return false;
            r.literal = n >= 0;
            if (!r.literal) {
                if (r.pos >= r.size)
                    return false;
                r.value = r.src[r.pos++];
            }
            r.left = count;
        }
        size_t take = std::min(r.left, want - done);
        // Only the bytes used must be there: the stream may end inside the
        // last literal run.
        if (r.literal && r.size - r.pos < take)
            return false;
        if (done < keep) {
            size_t stored = std::min(take, keep - done);
            if (r.literal)
                std::memcpy(out + done, r.src + r.pos, stored);
            else
                std::memset(out + done, r.value, stored);
        }
        if (r.literal)
            r.pos += take;
        r.left -= take;
        done += take;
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

    size_t keptwidth = (size_t)pic.keptwidth, keptheight = (size_t)pic.keptheight;
    size_t keptbytes = (keptwidth + 7) / 8;  // of a plane row
    pic.pixels.assign(keptwidth * keptheight, 0);
    runreader reader{body, bodysize};
    std::vector<unsigned char> rowbuffer(compressed ? keptbytes : 0);
    for (size_t y = 0; y < keptheight; y++) {
        unsigned char *line = pic.pixels.data() + y * keptwidth;
        for (size_t r = 0; r < rowsperline; r++) {
            const unsigned char *row = body + (y * rowsperline + r) * rowbytes;
            if (compressed) {
                if (!runread(reader, rowbuffer.data(), keptbytes, rowbytes, false))
                    return false;
                row = rowbuffer.data();
            }
            if (r >= (size_t)planes)
                continue;  // the mask row
            for (size_t x = 0; x < keptwidth; x++)
                if (row[x >> 3] & (0x80 >> (x & 7)))
                    line[x] |= (unsigned char)(1 << r);
        }
    }
    // The rows below are not kept, but must be in the stream all the same.
    if (compressed && !runread(reader, nullptr, 0, (size_t)(need - keptheight * rowsperline * rowbytes), false))
        return false;
    return true;
}

// Chunky: per picture row `width` colour indices; with compression every
// row is a ByteRun1 stream of its own, and a run may not spill into the
// next row.
static bool decodepbm(const unsigned char *body, size_t bodysize, bool compressed, picture &pic)
{
    size_t width = (size_t)pic.width;
    uint64_t need = (uint64_t)pic.width * (uint64_t)pic.height;
    if (!bodycanhold(need, bodysize, compressed))
        return false;
    size_t keptwidth = (size_t)pic.keptwidth, keptheight = (size_t)pic.keptheight;
    pic.pixels.assign(keptwidth * keptheight, 0);
    if (!compressed) {
        for (size_t y = 0; y < keptheight && keptwidth > 0; y++)
            std::memcpy(pic.pixels.data() + y * keptwidth, body + y * width, keptwidth);
        return true;
    }
    runreader reader{body, bodysize};
    for (size_t y = 0; y < (size_t)pic.height; y++) {
        unsigned char *line = y < keptheight ? pic.pixels.data() + y * keptwidth : nullptr;
        if (!runread(reader, line, line ? keptwidth : 0, width, true))
            return false;
    }
    return true;
}

//----------------------------------------------------------------------------
// Picture
//----------------------------------------------------------------------------

bool loadpicture(const std::vector<unsigned char> &file, picture &pic, long long maxwidth,
                 long long maxheight)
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
    pic.keptwidth = (int)std::clamp<long long>(maxwidth, 0, pic.width);
    pic.keptheight = (int)std::clamp<long long>(maxheight, 0, pic.height);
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
