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
        if (editmode == MODE_BLOCKS)
            drawblockframe();
        else
            drawmapframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_Frame)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// A map frame of mode 2 at each size (0 full, 1 half, 2 quarter); extra 1
// adds the grid, both layers and the read-out (the pointer is over the view).
void BM_MapFrameZoom(benchmark::State &state)
{
    busylevel();
    editmode = MODE_MAP;
    mapzoom = static_cast<int>(state.range(0));
    int extras = static_cast<int>(state.range(1));
    showgrid = extras;
    maplayers = extras ? LAYER_ACTORS | LAYER_ZONES : 0;
    for (auto _ : state) {
        drawmapframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
    mapzoom = ZOOM_FULL;
    showgrid = maplayers = 0;
}
BENCHMARK(BM_MapFrameZoom)->ArgNames({"zoom", "extras"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// As above, but the pointer moves every frame, so gfx_showscreen finds a
// changed screen and hands it to SDL (the unchanged frames above skip that).
void BM_FrameMoving(benchmark::State &state)
{
    busylevel();
    editmode = static_cast<int>(state.range(0));
    privateedit = 0;
    for (auto _ : state) {
        mousex = mousex == 150 ? 151 : 150;
        if (editmode == MODE_BLOCKS)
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
    editmode = MODE_BLOCKS;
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

// The screens over the modes, a frame each as BM_Frame measures it: the
// project's own drawing, with SDL's hand-off of a changed screen left out
// (BM_FrameMoving shows what that adds). The busy level has all 256 blocks in use (the chooser at half size, scrolled
// to the middle); arg 0 clears blocks 12-255 for the full-size chooser.
void BM_ChooserFrame(benchmark::State &state)
{
    busylevel();
    if (state.range(0) == 0) {
        for (int i = 12 * 16; i < BLOCKBYTES; i++) blockdata[i] = 0;
        renderall();
    }
    blocknum = 120;
    openchooser();
    for (auto _ : state) {
        drawchooserframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_ChooserFrame)->ArgName("allblocks")->Arg(0)->Arg(1);

void BM_OverviewFrame(benchmark::State &state)
{
    busylevel();  // a 255 x 255 map
    openoverview();
    for (auto _ : state) {
        drawoverviewframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_OverviewFrame);

// Opening the overview samples the whole map once.
void BM_OverviewOpen(benchmark::State &state)
{
    busylevel();
    for (auto _ : state) {
        openoverview();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverviewOpen);

void BM_HelpFrame(benchmark::State &state)
{
    busylevel();
    int m = static_cast<int>(state.range(0));
    for (auto _ : state) {
        drawhelpframe(modeof(m));
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
}
BENCHMARK(BM_HelpFrame)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// The map frame with a selection over the whole view, then with a stamp of
// 255 x 255 cells under the pointer.
void BM_SelectionFrame(benchmark::State &state)
{
    busylevel();
    editmode = MODE_MAP;
    selvalid = 1;
    selx1 = sely1 = 0;
    selx2 = sely2 = 254;
    if (state.range(0)) {
        win_keystate[KEY_LCTRL] = 1;  // Ctrl+C, Ctrl+V
        keycode = 'c';
        mapselectioninput();
        keycode = 'v';
        mapselectioninput();
        win_keystate[KEY_LCTRL] = 0;
        keycode = 0;
    }
    for (auto _ : state) {
        drawmapframe();
        benchmark::DoNotOptimize(gfx_vbuffer[0]);
    }
    dropselection();
}
BENCHMARK(BM_SelectionFrame)->ArgName("stamp")->Arg(0)->Arg(1);

// Flood fill of a whole 255 x 255 map: one open area, and a comb of walls
// that makes one path through every other column.
void BM_FloodFill(benchmark::State &state)
{
    busylevel();
    mapsizex = mapsizey = 255;
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 0; c < 255; c++)
            for (int r = 0; r < 255; r++)
                mapdata[r * 255 + c] = state.range(0) && c % 2 == 1 && r != (c % 4 == 1 ? 254 : 0) ? 1 : 0;
        state.ResumeTiming();
        floodfill(0, 0, 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFill)->ArgName("comb")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
