// levelsmith core timings: rebuilding every char and block image, the char
// optimiser on its worst case, and a full level through save and load.
#include "level.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Every char non-empty and mixed single colour/multicolour, all 256 blocks
// in use, a full 255 x 255 map.
void busylevel()
{
    mapsizex = 255;
    mapsizey = 255;
    initlevel();
    std::mt19937 rng(5);
    for (int i = 0; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(rng());
    for (int c = 0; c < NUMCHARS; c++) charcolor[c] = static_cast<unsigned char>(rng() % 16);
    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = static_cast<unsigned char>(rng() | 1);
    for (int i = 0; i < MAPBYTES; i++) mapdata[i] = static_cast<unsigned char>(rng());
    renderall();
}

// Worst case of the optimiser: char 2k+1 duplicates char 2k, so 128 chars
// merge, and the 127 other chars above 0 then pack down into vacated
// numbers; each of those 255 moves rescans all 4096 block bytes, and the
// distinct chars share their first seven bytes so that every comparison
// reads all eight. Every block references chars all over the set.
std::vector<unsigned char> worstlevel(LEVELBYTES);

void makeworstcase()
{
    initlevel();
    for (int c = 0; c < NUMCHARS; c++) {
        int pair = c / 2;
        std::memset(chardata + c * 8, 0xa5, 7);
        chardata[c * 8 + 7] = static_cast<unsigned char>(pair + 1);
        charcolor[c] = 5;
        charinfo[c] = 0;
    }
    std::mt19937 rng(11);
    for (int i = 0; i < BLOCKBYTES; i++) blockdata[i] = static_cast<unsigned char>(rng());
    copylevelbytes(worstlevel.data());
}

void restoreworstcase() { setlevelbytes(worstlevel.data()); }

} // namespace

static void BM_renderall(benchmark::State &state)
{
    busylevel();
    for (auto _ : state) {
        renderall();
        benchmark::DoNotOptimize(blockimage[1000]);
    }
}
BENCHMARK(BM_renderall)->Unit(benchmark::kMicrosecond);

static void BM_optimizechars_worstcase(benchmark::State &state)
{
    makeworstcase();
    for (auto _ : state) {
        state.PauseTiming();
        restoreworstcase();
        state.ResumeTiming();
        optimizechars();
        benchmark::DoNotOptimize(chardata[8]);
    }
}
BENCHMARK(BM_optimizechars_worstcase)->Unit(benchmark::kMicrosecond);

static void BM_saveall_loadall(benchmark::State &state)
{
    busylevel();
    std::string dir = (std::filesystem::temp_directory_path() / "levelsmith-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string base = dir + "/full";
    for (auto _ : state) {
        savelevel(base.c_str());
        loadlevel(base.c_str());
        benchmark::DoNotOptimize(mapdata[65000]);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_saveall_loadall)->Unit(benchmark::kMicrosecond);
