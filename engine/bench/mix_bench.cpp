// Mixing cost: one second of 44.1 kHz stereo from 8 busy channels, each
// looping its own sample at its own rate, volume and pan. Goal: well under
// 2 ms of CPU per second of sound.
#include "rux.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_MixOneSecond(benchmark::State &state)
{
    const int channels = (int)state.range(0);
    if (!snd_init(44100, channels, 0, SND_NOOUTPUT)) {
        state.SkipWithError("mixer did not start");
        return;
    }
    std::vector<SNDSAMPLE *> samples;
    for (int c = 0; c < channels; c++) {
        int length = 8000 + 1500 * c;
        SNDSAMPLE *s = snd_allocsample(length);
        for (int i = 0; i < length; i++) s->data[i] = (unsigned char)(i * (c + 3));
        s->loopstart = s->data + length / 4;
        s->dataend = s->data + length;
        s->playflags = SND_PLAY | SND_LOOP;
        samples.push_back(s);
        snd_playsample(s, c, 11025 + 5000 * c, 256 - 20 * c, -100 + 30 * c);
    }
    snd_preventdistortion(channels);
    std::vector<short> out(2 * 44100);
    for (auto _ : state) {
        snd_mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 44100);
    for (SNDSAMPLE *s : samples) snd_freesample(s);
    snd_uninit();
}
BENCHMARK(BM_MixOneSecond)->Arg(8)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
