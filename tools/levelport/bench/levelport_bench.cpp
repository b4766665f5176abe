// levelport's commands as the user runs them (files in, files out), on a
// full 255 x 255 level (an 8160 x 8160 picture) and on the editor's 100 x 20
// start size; arguments width, height, random. Goals: png of the full level at most 1 s, import-png of it at
// most 2 s, the small level well under 50 ms each way; hostile pictures
// (ImportHostilePng) no slower than an honest one of their size.
#include "hostilepng.h"
#include "levelport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace levelfile;

// A folder with level "w x h". Random (range 2 = 1): 255 different chars in
// every colour, 256 different blocks, a random map, one zone over it all,
// the worst case for the PNG compression. Otherwise the demo level's map
// repeated over the size, as levels look.
static const std::string &benchfolder()
{
    static std::string dir;
    if (dir.empty()) {
        std::string t = (fs::temp_directory_path() / "levelport-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir = t;
        std::atexit([] { fs::remove_all(dir); });
    }
    return dir;
}

static std::string prepare(int w, int h, bool random)
{
    const std::string &dir = benchfolder();
    std::string base = dir + "/lev" + std::to_string(w) + "x" + std::to_string(h) + (random ? "r" : "d");
    if (fs::exists(base + ".map")) return base;
    if (!random) {
        auto l = levelport::loadlevel(SAMPLE_DIR "/demo");
        int dw = l->mapwidth, dh = l->mapheight;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) l->map[r * mapstride + c] = l->map[(r % dh) * mapstride + c % dw];
        l->mapwidth = w;
        l->mapheight = h;
        levelport::savelevel(base, *l);
        return base;
    }
    auto l = std::make_unique<level>();
    std::mt19937 rng(w * 1000 + h);
    for (auto &b : l->chars) b = static_cast<unsigned char>(rng());
    for (auto &b : l->colours) b = static_cast<unsigned char>(rng() & 15);
    for (auto &b : l->blocks) b = static_cast<unsigned char>(rng() % storedchars);
    for (auto &b : l->map) b = static_cast<unsigned char>(rng());
    l->mapwidth = w;
    l->mapheight = h;
    l->zone[zone_x2][0] = static_cast<unsigned char>(w);
    l->zone[zone_y2][0] = static_cast<unsigned char>(h);
    levelport::savelevel(base, *l);
    return base;
}

static int command(std::vector<std::string> args)
{
    args.insert(args.begin(), "levelport");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    return levelport::run(static_cast<int>(argv.size()), argv.data());
}

// Standard output and error go nowhere while it lives: the lines import-png
// writes once a run (the palette it found, a refusal).
struct silenced {
    int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
    silenced()
    {
        std::fflush(stdout);
        dup2(null, 1);
        dup2(null, 2);
    }
    ~silenced()
    {
        std::fflush(stdout);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        close(null);
    }
};

static void Png(benchmark::State &state)
{
    std::string base = prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2));
    for (auto _ : state)
        if (command({"png", base, base + ".png"}) != 0) state.SkipWithError("png failed");
}
BENCHMARK(Png)->ArgsProduct({{255}, {255}, {0, 1}})->ArgsProduct({{100}, {20}, {0, 1}})->Unit(benchmark::kMillisecond);

static void ImportPng(benchmark::State &state)
{
    std::string base = prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2));
    if (command({"png", base, base + ".png"}) != 0) state.SkipWithError("png failed");
    std::vector<std::string> args = {"import-png", base + ".png", base + "-cut", "--multicolour", "--force"};
    if (state.range(2)) args.insert(args.end(), {"--background", "0", "--mc1", "11", "--mc2", "12"});
    silenced quiet;
    for (auto _ : state)
        if (command(args) != 0) state.SkipWithError("import-png failed");
}
BENCHMARK(ImportPng)->ArgsProduct({{255}, {255}, {0, 1}})->ArgsProduct({{100}, {20}, {0, 1}})->Unit(benchmark::kMillisecond);

// The full level as levels look, drawn in each palette (argument: its place
// in the table) and imported without --palette: the palette found from the
// picture's colours.
static void ImportPngInPalette(benchmark::State &state)
{
    std::string base = prepare(255, 255, false);
    const char *name = c64palettes[state.range(0)].name;
    std::string picture = base + "-" + name + ".png";
    if (command({"png", base, picture, "--palette", name}) != 0) state.SkipWithError("png failed");
    silenced quiet;
    for (auto _ : state)
        if (command({"import-png", picture, base + "-cut", "--multicolour"}) != 0)
            state.SkipWithError("import-png failed");
}
BENCHMARK(ImportPngInPalette)->DenseRange(0, numpalettes - 1)->Unit(benchmark::kMillisecond);

// Hostile pictures, which must cost no more than the picture: 0, 201 bytes
// whose tEXt chunk claims 2 GiB (refused); 1, a 2048 x 2048 picture whose
// image data runs 8 GiB of zeros past its rows, in 8 MB (read to its last
// row); 2, the same 8 GiB after a 32 x 32 picture (refused unread).
static void ImportHostilePng(benchmark::State &state)
{
    static const char *const names[] = {"bomb", "surplus", "surplussmall"};
    std::string file = benchfolder() + "/" + names[state.range(0)] + ".png";
    if (!fs::exists(file)) {
        hostilepng::bytes png = state.range(0) == 0   ? hostilepng::chunkbomb("tEXt")
                                : state.range(0) == 1 ? hostilepng::blackpicture(2048, 2048, 8192)
                                                      : hostilepng::blackpicture(32, 32, 8192);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(png.data()),
                                                     static_cast<std::streamsize>(png.size()));
    }
    int want = state.range(0) == 1 ? 0 : 1;
    silenced quiet;
    for (auto _ : state)
        if (command({"import-png", file, benchfolder() + "/hostile", "--force"}) != want)
            state.SkipWithError("import-png ended otherwise");
}
BENCHMARK(ImportHostilePng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
