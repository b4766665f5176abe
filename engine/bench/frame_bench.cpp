// One editor-like frame on SDL's dummy video driver: fill the screen, copy
// 50 32x32 block images into it, draw 60 font glyphs through a colour table
// and the mouse pointer, and show it doubled in a 640x400 window.
//
// Goal: the engine's own part of a frame costs at most 0.2 ms. The frame
// with gfx_showscreen includes the window system's own work for a shown
// frame; BM_WindowFlipOnly measures that part alone for a whole frame, so
// the engine's share is BM_EditorFrameWhole minus BM_WindowFlipOnly. Only
// the band of rows that changed is sent: a moving pointer (BM_EditorFrame)
// or a blinking marker (BM_EditorFrameBlink) costs a fraction of a whole
// frame. BM_WaitFrame is the frame pacing's own work for one frame on a
// clock that needs no sleep: taking in the events once and reading the clock.
//
// The shown frames run at every window scale (the argument, 1 to 4; 2 is the
// editor's start) and in full screen on the dummy display (1024x768, the
// picture tripled with black borders): only the conversion into the window
// grows with the scale, the compare that finds an unchanged frame does not.
// show_bench measures the engine's share of showing a frame without the
// window system's present.
#include "rux.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void putword(Bytes &b, int v)
{
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}

void putlong(Bytes &b, unsigned v)
{
    for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// Run-length codes one sprite given as rows of pixel values, -1 transparent.
Bytes encodesprite(const std::vector<std::vector<int>> &rows)
{
    Bytes out;
    for (const auto &row : rows) {
        size_t x = 0;
        while (x < row.size()) {
            size_t run = x;
            if (row[x] < 0) {
                while (run < row.size() && row[run] < 0 && run - x < 126) run++;
                out.push_back((unsigned char)(128 + (run - x)));
            } else {
                while (run < row.size() && row[run] >= 0 && run - x < 127) run++;
                out.push_back((unsigned char)(run - x));
                for (size_t i = x; i < run; i++) out.push_back((unsigned char)row[i]);
            }
            x = run;
        }
        out.push_back(255);
    }
    out.push_back(0);
    return out;
}

// 59 glyphs of 8x9 (letter pixels 16 with a shadow of 0 down and left) and
// an 11x16 arrow pointer as sprite 60.
Bytes makespritefile()
{
    std::vector<std::vector<std::vector<int>>> sprites;
    for (int g = 0; g < 59; g++) {
        std::vector<std::vector<int>> rows(9, std::vector<int>(8, -1));
        for (int y = 0; y < 7; y++)
            for (int x = 1; x < 7; x++)
                if (((g * 37 + y * 11 + x * 5) % 7) < 3) {
                    rows[y][x] = 16;
                    if (rows[y + 1][x - 1] < 0) rows[y + 1][x - 1] = 0;
                }
        sprites.push_back(rows);
    }
    std::vector<std::vector<int>> arrow(16, std::vector<int>(11, -1));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x <= y && x < 11; x++) arrow[y][x] = (x == 0 || x == y) ? 0 : 2;
    sprites.push_back(arrow);

    Bytes head, data;
    putlong(head, (unsigned)sprites.size());
    for (const auto &s : sprites) {
        putword(head, (int)s[0].size());
        putword(head, (int)s.size());
        putword(head, 0);
        putword(head, 0);
        putlong(head, (unsigned)data.size());
        Bytes coded = encodesprite(s);
        data.insert(data.end(), coded.begin(), coded.end());
    }
    head.insert(head.end(), data.begin(), data.end());
    return head;
}

Bytes makedatafile(const char *name, const Bytes &file)
{
    Bytes img = {'D', 'A', 'T', '!'};
    putlong(img, 1);
    putlong(img, 8 + 21);
    putlong(img, (unsigned)file.size());
    char field[13] = {};
    strncpy(field, name, 12);
    img.insert(img.end(), field, field + 13);
    img.insert(img.end(), file.begin(), file.end());
    return img;
}

struct Scene {
    Bytes image;
    std::vector<Bytes> blocks;          // the editor's block image cache
    unsigned char textcolours[256];
};

Scene *scene;

bool setup()
{
    if (scene) return true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    scene = new Scene;
    scene->image = makedatafile("BENCH.SPR", makespritefile());
    for (int b = 0; b < 50; b++) {
        Bytes img(32 * 32);
        for (int i = 0; i < 32 * 32; i++) img[i] = (unsigned char)((b + i / 97) & 15);
        scene->blocks.push_back(img);
    }
    for (int i = 0; i < 256; i++) scene->textcolours[i] = (unsigned char)i;
    scene->textcolours[16] = 1;
    return io_openlinkeddatafile(scene->image.data(), scene->image.size()) &&
           win_openwindow("frame bench", nullptr) && gfx_init(320, 200, 70, GFX_SCALE2) && gfx_loadsprites(0, "bench.spr");
}

void drawframe(int pointerx)
{
    gfx_fillscreen(17);
    for (int b = 0; b < 50; b++) {
        unsigned char *dest = gfx_vbuffer + (b / 10) * 32 * 320 + (b % 10) * 32;
        const unsigned char *src = scene->blocks[b].data();
        for (int y = 0; y < 32; y++) memcpy(dest + y * 320, src + y * 32, 32);
    }
    for (int i = 0; i < 60; i++)
        gfx_drawspritex((i % 40) * 8, 170 + (i / 40) * 10, 1 + i % 59, scene->textcolours);
    gfx_drawsprite(pointerx, 100, 60);
}

// The window at the benchmark's scale, or the full screen for scale 0.
bool openscale(benchmark::State &state)
{
    if (!setup()) return false;
    int scale = (int)state.range(0);
    win_fullscreen = scale == 0;
    if (!gfx_init(320, 200, 70, GFX_SCALE2)) return false;
    if (scale) gfx_setscale(scale);
    win_fullscreen = 0;
    return gfx_scale == (scale ? scale : 2);
}

// Window scales 1 to 4, then 0 for the full screen.
void scales(benchmark::internal::Benchmark *b)
{
    for (int scale : {1, 2, 3, 4, 0}) b->Arg(scale);
}

void BM_EditorFrame(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        drawframe(i++ % 300);   // the pointer moves: its rows are shown
        gfx_showscreen();
    }
}
BENCHMARK(BM_EditorFrame)->Apply(scales)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameWhole(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        drawframe(50);
        // A change in the first and the last row: the whole frame is sent.
        gfx_vbuffer[0] = gfx_vbuffer[320 * 200 - 1] = (unsigned char)(i++ & 1);
        gfx_showscreen();
    }
}
BENCHMARK(BM_EditorFrameWhole)->Apply(scales)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameBlink(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        drawframe(50);
        if (i++ & 1) gfx_drawsprite(32, 128, 60);   // a marker that comes and goes
        gfx_showscreen();
    }
}
BENCHMARK(BM_EditorFrameBlink)->Apply(scales)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameUnchanged(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    for (auto _ : state) {
        drawframe(50);          // the same picture: nothing is sent
        gfx_showscreen();
    }
}
BENCHMARK(BM_EditorFrameUnchanged)->Apply(scales)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameDrawing(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        drawframe(i++ % 300);
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_EditorFrameDrawing)->Unit(benchmark::kMicrosecond);

// The window system's own part of a shown frame, for subtraction.
void BM_WindowFlipOnly(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    SDL_Surface *s = SDL_GetVideoSurface();
    for (auto _ : state) SDL_Flip(s);
}
BENCHMARK(BM_WindowFlipOnly)->Apply(scales)->Unit(benchmark::kMicrosecond);

// A clock that has always moved on by one frame when it is read.
uint32_t frameclock;
uint32_t nextframe() { return frameclock += 15; }
void nosleep(uint32_t) {}

void BM_WaitFrame(benchmark::State &state)
{
    if (!setup()) return state.SkipWithError("the screen did not open");
    win_settimesource(nextframe, nosleep);
    for (auto _ : state) benchmark::DoNotOptimize(win_waitframe(70));
    win_settimesource(nullptr, nullptr);
}
BENCHMARK(BM_WaitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
