// Helpers for the kestrin64 tests: running programs, files in a scratch
// folder, hand-built IFF files and pictures made by netpbm's ppmtoilbm.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "runprogram.h"

// A fresh folder per test.
using scratch = scratchtest;

//----------------------------------------------------------------------------
// Pictures as colour indices
//----------------------------------------------------------------------------

struct indexpicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // row by row
    unsigned char &at(int x, int y) { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

inline indexpicture blankpicture(int width, int height, unsigned char fill = 0)
{
    indexpicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign((size_t)width * (size_t)height, fill);
    return p;
}

// Indices below `colors` in no visible order, the same on every run.
inline indexpicture noisepicture(int width, int height, int colors, uint32_t seed)
{
    indexpicture p = blankpicture(width, height);
    for (unsigned char &px : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        px = (unsigned char)((seed >> 16) % (uint32_t)colors);
    }
    return p;
}

//----------------------------------------------------------------------------
// Hand-built IFF files
//----------------------------------------------------------------------------

inline std::string be16(unsigned v)
{
    return {(char)(v >> 8), (char)v};
}

inline std::string be32(uint32_t v)
{
    return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// Identifier, size, data and the pad byte after odd sizes.
inline std::string iffchunk(const std::string &id, const std::string &data)
{
    std::string c = id + be32((uint32_t)data.size()) + data;
    if (data.size() & 1)
        c += '\0';
    return c;
}

inline std::string iffform(const std::string &type, const std::string &chunks)
{
    return "FORM" + be32((uint32_t)(4 + chunks.size())) + type + chunks;
}

struct bitmapheader {
    unsigned width, height;
    int planes = 8;
    int masking = 0;
    int compression = 0;
};

inline std::string bmhddata(const bitmapheader &h)
{
    return be16(h.width) + be16(h.height) + be16(0) + be16(0) + (char)h.planes +
           (char)h.masking + (char)h.compression + std::string(1, '\0') + be16(0) +
           (char)10 + (char)11 + be16(h.width) + be16(h.height);
}

// Plane rows of whole 16-bit words, plane 0 first, then `maskrow` as the
// mask row when given. Bits past the width are set to `padbits` (1 or 0).
inline std::string planarbody(const indexpicture &p, int planes, const std::string *maskrow = nullptr,
                              bool padbits = false)
{
    size_t rowbytes = ((size_t)p.width + 15) / 16 * 2;
    std::string body;
    for (int y = 0; y < p.height; y++) {
        for (int pl = 0; pl < planes; pl++) {
            std::string row(rowbytes, '\0');
            for (size_t x = 0; x < rowbytes * 8; x++) {
                bool bit = x < (size_t)p.width
                               ? (p.pixels[(size_t)y * (size_t)p.width + x] >> pl) & 1
                               : padbits;
                if (bit)
                    row[x >> 3] = (char)(row[x >> 3] | (0x80 >> (x & 7)));
            }
            body += row;
        }
        if (maskrow)
            body += *maskrow;
    }
    return body;
}

inline std::string chunkybody(const indexpicture &p)
{
    return std::string(p.pixels.begin(), p.pixels.end());
}

// A plain ByteRun1 packer: repeats of three or more become runs, the rest
// literal blocks of up to 128 bytes.
inline std::string byterun1(const std::string &raw)
{
    std::string out;
    size_t i = 0;
    while (i < raw.size()) {
        size_t run = 1;
        while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i])
            run++;
        if (run >= 3) {
            out += (char)(1 - (int)run);
            out += raw[i];
            i += run;
            continue;
        }
        size_t start = i, len = 0;
        while (i < raw.size() && len < 128) {
            if (i + 2 < raw.size() && raw[i] == raw[i + 1] && raw[i] == raw[i + 2])
                break;
            i++;
            len++;
        }
        out += (char)(len - 1);
        out.append(raw, start, len);
    }
    return out;
}

//----------------------------------------------------------------------------
// Pictures made by netpbm
//----------------------------------------------------------------------------

// Colour i of a test palette; every index its own colour.
inline void palettecolor(int i, int rgb[3])
{
    rgb[0] = i;
    rgb[1] = (i * 37) & 255;
    rgb[2] = 255 - i;
}

inline std::string plainppm(const indexpicture &p)
{
    std::string s = "P3\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (unsigned char px : p.pixels) {
        int rgb[3];
        palettecolor(px, rgb);
        s += std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) + "\n";
    }
    return s;
}

// An ILBM of `p` written by ppmtoilbm with a colour map of `colors`
// entries in index order, so the file holds exactly the indices of `p`.
inline std::string netpbmilbm(const fs::path &dir, const indexpicture &p, int colors, bool compress)
{
    indexpicture pal = blankpicture(colors, 1);
    for (int i = 0; i < colors; i++)
        pal.pixels[(size_t)i] = (unsigned char)i;
    spit(dir / "palette.ppm", plainppm(pal));
    spit(dir / "picture.ppm", plainppm(p));
    runresult r = run({PPMTOILBM_PATH, "-quiet", "-maxplanes", "8", "-map", (dir / "palette.ppm").string(),
                       compress ? "-compress" : "-nocompress", (dir / "picture.ppm").string()});
    EXPECT_EQ(r.status, 0) << "ppmtoilbm failed";
    return r.out;
}
