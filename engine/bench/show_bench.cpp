// The engine's own work of showing a frame (gfx_showscreen) at every window
// scale and in full screen: finding the rows that changed and converting
// them into the window's surface. The window system's present is left out:
// this program brings its own SDL_Flip and SDL_UpdateRect, which do nothing,
// so what is measured is the engine's share alone (frame_bench measures the
// whole frame with the window system's part).
//
// Goal: converting a whole frame stays cheap at every scale (it grows with
// the pixels written, scale x scale times the virtual screen), and an
// unchanged frame costs the same compare at every scale.
//
// The argument is the window scale, 1 to 4, or 0 for full screen on the
// dummy display (1024x768: the picture tripled, centred with borders).
#include "rux.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

extern "C" int SDL_Flip(SDL_Surface *)
{
    return 0;
}

extern "C" void SDL_UpdateRect(SDL_Surface *, Sint32, Sint32, Uint32, Uint32)
{
}

namespace {

bool openscale(benchmark::State &state)
{
    static bool started = false;
    if (!started) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!win_openwindow("show bench", nullptr)) return false;
        started = true;
    }
    int scale = (int)state.range(0);
    win_fullscreen = scale == 0;
    bool opened = gfx_init(320, 200, 70, GFX_SCALE2) && gfx_setscale(scale ? scale : 2);
    win_fullscreen = 0;
    if (!opened) return false;
    for (int i = 0; i < 320 * 200; i++) gfx_vbuffer[i] = (unsigned char)(i * 7 + i / 320);
    gfx_showscreen();
    return true;
}

void scales(benchmark::internal::Benchmark *b)
{
    for (int scale : {1, 2, 3, 4, 0}) b->Arg(scale);
}

// Every row changed: the whole picture is converted.
void BM_ShowWhole(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        gfx_vbuffer[0] = gfx_vbuffer[320 * 200 - 1] = (unsigned char)(i++ & 1);
        gfx_showscreen();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)gfx_windowxsize * gfx_windowysize);
}
BENCHMARK(BM_ShowWhole)->Apply(scales)->Unit(benchmark::kMicrosecond);

// A 16-row band changed (a moving pointer): only that band is converted.
void BM_ShowBand(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    int i = 0;
    for (auto _ : state) {
        gfx_vbuffer[100 * 320 + 5] = gfx_vbuffer[115 * 320 + 5] = (unsigned char)(i++ & 1);
        gfx_showscreen();
    }
}
BENCHMARK(BM_ShowBand)->Apply(scales)->Unit(benchmark::kMicrosecond);

// Nothing changed (the idle editor): one compare of the screen, nothing sent.
void BM_ShowUnchanged(benchmark::State &state)
{
    if (!openscale(state)) return state.SkipWithError("the screen did not open");
    for (auto _ : state) gfx_showscreen();
}
BENCHMARK(BM_ShowUnchanged)->Apply(scales)->Unit(benchmark::kMicrosecond);

}  // namespace
