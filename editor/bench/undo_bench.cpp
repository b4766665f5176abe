// levelsmith undo history timings and memory: a one-cell step taken and
// undone, a whole-level load taken and undone, the frame check when nothing
// changed, and the memory that 1,000 one-pixel steps hold.
#include "level.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Every char, block and map cell in use, so a whole-level change touches
// every byte.
void busylevel(unsigned seed)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(rng());
    for (int c = 0; c < NUMCHARS; c++) {
        charcolor[c] = static_cast<unsigned char>(rng() % 16);
        charinfo[c] = static_cast<unsigned char>(rng());
    }
    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = static_cast<unsigned char>(rng());
    for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(rng());
    for (int i = 0; i < NUMACTORS; i++) acttype[i] = static_cast<unsigned char>(rng());
    for (int i = 0; i < NUMZONES; i++) zonemusic[i] = static_cast<unsigned char>(rng());
    mapsizex = mapsizey = 255;
}

void start()
{
    initlevel();
    busylevel(1);
    renderall();
    undoreset();
}

// The change detection of every frame, when the frame changed nothing.
void BM_FrameWithoutChange(benchmark::State &state)
{
    start();
    for (auto _ : state) undoframe();
}
BENCHMARK(BM_FrameWithoutChange);

// One map cell painted: taking the step alone, and taking plus undoing it
// (the undo rebuilds every char and block image).
void BM_TakeOneCellStep(benchmark::State &state)
{
    start();
    int n = 0;
    for (auto _ : state) {
        mapdata[(n++ * 7919) % MAPBYTES] ^= 1;
        undocommit();
    }
    state.counters["steps kept"] = undosteps();
}
BENCHMARK(BM_TakeOneCellStep);

void BM_TakeAndUndoOneCellStep(benchmark::State &state)
{
    start();
    int n = 0;
    for (auto _ : state) {
        mapdata[(n++ * 7919) % MAPBYTES] ^= 1;
        undocommit();
        undo();
    }
}
BENCHMARK(BM_TakeAndUndoOneCellStep);

// A whole level loaded over a different one: every array changes.
void BM_TakeAndUndoWholeLevelLoad(benchmark::State &state)
{
    start();
    initlevel();
    busylevel(2);
    std::vector<unsigned char> other(LEVELBYTES);
    copylevelbytes(other.data());
    busylevel(1);
    undoreset();
    size_t stepbytes = 0;
    for (auto _ : state) {
        setlevelbytes(other.data());
        undocommit();
        stepbytes = undomemory();
        undo();
    }
    state.counters["step bytes"] = static_cast<double>(stepbytes);
}
BENCHMARK(BM_TakeAndUndoWholeLevelLoad);

// The memory of a full history of one-pixel steps.
void BM_ThousandOnePixelSteps(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        start();
        state.ResumeTiming();
        for (int i = 0; i < UNDODEPTH; i++) {
            chardata[(i * 13) % CHARBYTES] ^= static_cast<unsigned char>(1 << (i & 7));
            undocommit();
        }
        bytes = undomemory();
    }
    state.counters["history bytes"] = static_cast<double>(bytes);
    state.counters["bytes per step"] = static_cast<double>(bytes) / static_cast<double>(UNDODEPTH);
}
BENCHMARK(BM_ThousandOnePixelSteps)->Unit(benchmark::kMillisecond);

} // namespace
