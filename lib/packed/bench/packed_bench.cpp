// Packing and unpacking speed on 64 KB inputs: random bytes (worst case for
// the window scan), long runs, and C64-like code (a small instruction
// alphabet).
#include "fileio.h"
#include "packed.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

static std::vector<unsigned char> input(int kind)
{
    std::vector<unsigned char> d(65536);
    std::mt19937 rng(99);
    for (size_t k = 0; k < d.size(); k++) {
        switch (kind) {
        case 0: d[k] = (unsigned char)rng(); break;
        case 1: d[k] = (unsigned char)((k / 700) & 3); break;
        default: {
            // Opcode-like bytes followed by operands from a few pages.
            static const unsigned char ops[] = {0xa9, 0x8d, 0xad, 0x20, 0x60, 0xd0, 0xe8, 0xc8, 0x85, 0xa5};
            d[k] = (k % 3 == 0) ? ops[rng() % 10] : (k % 3 == 1 ? (unsigned char)(rng() % 64) : (unsigned char)(0x08 + rng() % 8));
        }
        }
    }
    return d;
}

static void BM_Pack64K(benchmark::State& state)
{
    std::vector<unsigned char> d = input(int(state.range(0)));
    std::vector<unsigned char> out;
    for (auto _ : state) {
        out.clear();
        packed::pack(d.data(), d.size(), out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
    state.SetLabel(state.range(0) == 0 ? "random" : state.range(0) == 1 ? "runs" : "codelike");
}
BENCHMARK(BM_Pack64K)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Unpacking the packed stream of each 64 KB input, without and with the
// trace the unpacker can write.
static void BM_Unpack64K(benchmark::State& state)
{
    std::vector<unsigned char> d = input(int(state.range(0)));
    std::vector<unsigned char> stream, out;
    packed::pack(d.data(), d.size(), stream, nullptr);
    std::FILE* trace = state.range(1) ? std::fopen("/dev/null", "w") : nullptr;
    for (auto _ : state) {
        packed::unpack(stream.data(), stream.size(), out, trace);
        benchmark::DoNotOptimize(out.data());
    }
    if (trace) std::fclose(trace);
    if (out != d) state.SkipWithError("unpacked data differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "random" : state.range(0) == 1 ? "runs" : "codelike") +
                   (state.range(1) ? ", traced" : ""));
}
BENCHMARK(BM_Unpack64K)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Real programs: the file named by PACKED_BENCH_FILE (made by
// measure_squeezer.sh from compiled C64 programs), at most 64 KB of it.
static void BM_PackFile(benchmark::State& state)
{
    const char* name = std::getenv("PACKED_BENCH_FILE");
    std::vector<unsigned char> d;
    if (!name || fileio::readfile(name, 1 << 20, d) != fileio::read_ok || d.empty()) {
        state.SkipWithError("PACKED_BENCH_FILE not set or unreadable");
        return;
    }
    if (d.size() > 65536) d.resize(65536);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        out.clear();
        packed::pack(d.data(), d.size(), out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
    state.SetLabel(std::to_string(d.size()) + " bytes -> " + std::to_string(out.size()));
}
BENCHMARK(BM_PackFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
