// levelsmith mode timings: one frame of each editing mode as the mode draws
// it (background, panels, map view or char sheet, texts, pointer) and shows
// it with gfx_showscreen, on SDL's dummy driver (SDL_VIDEODRIVER may name a
// real one). The level is a busy one: every char set, all blocks in use,
// the view full of actors and doors.
#include "data/editordata.h"
#include "level.h"
#include "modes.h"
#include "rux.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

void start()
{
    static bool started = false;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    io_openlinkeddatafile(editordatafile, sizeof editordatafile);
    if (!win_openwindow("Quorl Background Editor", nullptr)) std::abort();
    win_fullscreen = 0;
    resetnames();
    initeditor();
    gfx_setpalette();
    started = true;
}

void busylevel()
{
    start();
    initlevel();
    std::mt19937 rng(3);
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(rng());
    for (int c = 0; c < NUMCHARS; c++) {
        charcolor[c] = static_cast<unsigned char>(rng() % 16);
        charinfo[c] = static_cast<unsigned char>(rng());
    }
    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = static_cast<unsigned char>(rng());
    for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(rng());
    // Every actor and door slot in use and in view.
    for (int i = 0; i < NUMACTORS; i++) {
        actx[i] = static_cast<unsigned char>(i % 10);
        acty[i] = static_cast<unsigned char>(i / 10 % 5);
        actfine[i] = static_cast<unsigned char>(rng());
        acttype[i] = static_cast<unsigned char>(2 + i);
        actparam[i] = static_cast<unsigned char>(rng());
    }
    for (int i = 0; i < NUMDOORS; i++) {
        doorx[i] = static_cast<unsigned char>(i % 10);
        doory[i] = static_cast<unsigned char>(i / 10 % 5);
        doordest[i] = static_cast<unsigned char>(i);
    }
    selactor = 5;
    selactorvalid = 1;
    mapsizex = mapsizey = 255;
    scrollx = scrolly = 0;
    blinkcounter = 3;  // markers and frames shown
    mousex = 150;
    mousey = 100;
    renderall();
}

void BM_Frame(benchmark::State &state)
{
    busylevel();
    editmode = static_cast<int>(state.range(0));
    privateedit = 0;
    for (auto _ : state) {
        if (editmode == 1)
            drawblockframe();
        else
            drawmapframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_Frame)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// As above, but the pointer moves every frame, so gfx_showscreen finds a
// changed screen and hands it to SDL (the unchanged frames above skip that).
void BM_FrameMoving(benchmark::State &state)
{
    busylevel();
    editmode = static_cast<int>(state.range(0));
    privateedit = 0;
    for (auto _ : state) {
        mousex = mousex == 150 ? 151 : 150;
        if (editmode == 1)
            drawblockframe();
        else
            drawmapframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_FrameMoving)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Arg(4);

void BM_FramePrivateEdit(benchmark::State &state)
{
    busylevel();
    editmode = 1;
    blocknum = 0;
    privateedit = 0;
    for (int c = PRIVATEFIRST; c < NUMCHARS; c++)  // free the private chars
        for (int i = 0; i < BLOCKBYTES; i++)
            if (blockdata[i] == c) blockdata[i] = 1;
    if (!beginprivateedit()) state.SkipWithError("private editing refused");
    for (auto _ : state) {
        drawblockframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
    privateedit = 0;
}
BENCHMARK(BM_FramePrivateEdit);

// The edits a held mouse button makes every frame.
void BM_PaintPixelFrame(benchmark::State &state)
{
    busylevel();
    privateedit = 0;
    mousex = 12;
    mousey = 12;
    mousebuttons = 1;
    for (auto _ : state) {
        paintpixel();
        drawblockframe();
    }
    mousebuttons = 0;
}
BENCHMARK(BM_PaintPixelFrame);

// Stepping a colour re-renders the whole char sheet and the current block.
void BM_ColourStepFrame(benchmark::State &state)
{
    busylevel();
    mousex = 225;
    mousey = 52;
    prevmousebuttons = 0;
    for (auto _ : state) {
        mousebuttons = 1;
        colorpanel();
        drawblockframe();
    }
    mousebuttons = 0;
}
BENCHMARK(BM_ColourStepFrame);

} // namespace
