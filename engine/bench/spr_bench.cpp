// Sprite and tile drawing: a line of text-sized sprites through a colour
// table, large sprites cut by the screen edges, and raw and coded tiles.
#include "rux.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes v's low byte, then the next: 300 gives 44 and 1.
void put16(Bytes &b, int v)
{
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}

void put32(Bytes &b, unsigned v)
{
    for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// Codes one sprite of w x h from a pixel function (-1 = empty).
template <class F>
Bytes code(int w, int h, F pixel)
{
    // Rows are runs ended by 255, and 0 ends the sprite: an empty run is 128 plus its length, a
    // filled run its length then its pixels.
    Bytes out;
    for (int y = 0; y < h; y++) {
        int x = 0;
        while (x < w) {
            int n = 0;
            // Runs are capped at 126 empty or 127 filled, so a run byte is never 255 and a filled
            // count never reaches 128.
            if (pixel(x, y) < 0) {
                while (x + n < w && pixel(x + n, y) < 0 && n < 126) n++;
                // An empty run ending the row is left out: 8 wide, filled at 1 and 2, gives 129,
                // 2, two pixels, 255.
                if (x + n < w) out.push_back((unsigned char)(128 + n));
            } else {
                while (x + n < w && pixel(x + n, y) >= 0 && n < 127) n++;
                out.push_back((unsigned char)n);
                for (int i = 0; i < n; i++) out.push_back((unsigned char)pixel(x + i, y));
            }
            x += n;
        }
        out.push_back(255);
    }
    out.push_back(0);
    return out;
}

// Sprites 1-59: 8x9 glyph-like shapes (two strokes and a shadow per row);
// sprite 60: a 64x64 picture with holes.
Bytes spritefile()
{
    std::vector<Bytes> coded;
    for (int k = 0; k < 59; k++)
        coded.push_back(code(8, 9, [k](int x, int y) {
            // Row 0 is empty; colour 16 strokes at a and b get a 0 shadow on their left: for k 0,
            // y 1, columns 2 and 5 are 16, 1 and 4 are 0.
            if (y == 0) return -1;
            int a = 1 + (k + y) % 3, b = 5 + (k * y) % 2;
            return x == a || x == b ? 16 : x == a - 1 || x == b - 1 ? 0 : -1;
        }));
    // Every fourth diagonal of 8x8 squares is empty; the rest take colours 0 to 31.
    coded.push_back(code(64, 64, [](int x, int y) { return (x / 8 + y / 8) % 4 == 3 ? -1 : (x ^ y) & 31; }));
    Bytes file;
    put32(file, (unsigned)coded.size());
    // Each record holds width, height, two zero words and an offset counted from the first coded
    // byte, which follows the last record.
    unsigned offset = 0;
    for (size_t i = 0; i < coded.size(); i++) {
        int size = i < 59 ? 8 : 64, h = i < 59 ? 9 : 64;
        put16(file, size);
        put16(file, h);
        put16(file, 0);
        put16(file, 0);
        put32(file, offset);
        offset += (unsigned)coded[i].size();
    }
    for (const Bytes &c : coded) file.insert(file.end(), c.begin(), c.end());
    return file;
}

// Tile 1 raw 16x16, tile 2 the same coded.
Bytes tilefile()
{
    auto pixel = [](int x, int y) { return (x * 7 + y * 3) & 15; };
    Bytes raw;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) raw.push_back((unsigned char)pixel(x, y));
    Bytes coded = code(16, 16, pixel);
    Bytes file;
    put32(file, 2);
    put32(file, 16);
    put32(file, 16);
    put32(file, 1);
    put32(file, 0);
    put32(file, 0);
    put32(file, (unsigned)raw.size());
    file.insert(file.end(), raw.begin(), raw.end());
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
}

Bytes image;

bool setup()
{
    // The first call's result is kept: later calls return it, and a failed start is not retried.
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    // The 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Bytes spr = spritefile(), til = tilefile();
    image = {'D', 'A', 'T', '!'};
    put32(image, 2);
    // Tag and count take 8 bytes, each record 21 (offset, length, 13-byte name), so the first data
    // starts at 50.
    unsigned at = 8 + 2 * 21;
    const char *names[2] = {"BENCH.SPR", "BENCH.TIL"};
    const Bytes *files[2] = {&spr, &til};
    for (int i = 0; i < 2; i++) {
        put32(image, at);
        put32(image, (unsigned)files[i]->size());
        char name[13] = {};
        for (int k = 0; names[i][k]; k++) name[k] = names[i][k];
        image.insert(image.end(), name, name + 13);
        at += (unsigned)files[i]->size();
    }
    for (const Bytes *f : files) image.insert(image.end(), f->begin(), f->end());
    ok = io_openlinkeddatafile(image.data(), image.size()) && win_openwindow("spr bench", nullptr) &&
         gfx_init(320, 200, 70, GFX_SCALE1) && gfx_loadsprites(1, "bench.spr") && gfx_loadtiles("bench.til");
    return ok;
}

const unsigned FONT = 1u << 16;

void BM_TextLine60Glyphs(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("engine did not start");
    unsigned char table[17] = {};
    // Glyph pixels are only 16 and their shadow's 0: 16 becomes 7, 0 stays 0.
    table[16] = 7;
    for (auto _ : state) {
        // 40 glyphs on row 100 and 20 on row 110; i % 59 draws glyph 1 twice.
        for (int i = 0; i < 60; i++) gfx_drawspritex((i % 40) * 8, 100 + (i / 40) * 10, FONT + 1 + i % 59, table);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextLine60Glyphs);

void BM_LargeSpriteWhole(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("engine did not start");
    for (auto _ : state) {
        gfx_drawsprite(100, 50, FONT + 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LargeSpriteWhole);

// Cut on the left and at the top: rows above are scanned, runs cut.
void BM_LargeSpriteCutLeftTop(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("engine did not start");
    for (auto _ : state) {
        // Only the lower right 24x24 of the 64x64 sprite is on the screen.
        gfx_drawsprite(-40, -40, FONT + 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LargeSpriteCutLeftTop);

void BM_Tiles(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("engine did not start");
    unsigned number = (unsigned)state.range(0);
    for (auto _ : state) {
        // 100 tiles, 20 across and 5 down, cover the top 320x80 of the screen.
        for (int i = 0; i < 100; i++) gfx_drawtile((i % 20) * 16, (i / 20) * 16, number);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tiles)->Arg(1)->Arg(2)->ArgName("raw1_coded2");

}  // namespace
