// Fuzzes raw sample files and their loop settings: loading, then playing the
// sample through the mixer, looped and not, at a few rates. The first eight
// bytes of the input are the loop start and end given to the loader (signed
// 32-bit), the rest is the file.
#include "enginefuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!snd_init(44100, 4, 0, SND_NOOUTPUT)) std::abort();
    return 0;
}

static int32_t getlong(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    int loopstart = getlong(data), end = getlong(data + 4);
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data + 8, size - 8);
    for (int flags : {0, (int)SND_LOOP}) {
        SNDSAMPLE *s = snd_loadrawsample(enginefuzz_name, loopstart, end, flags);
        if (!s) {
            if (rux_error == RUX_OK) std::abort();
            continue;
        }
        // The loop and the end lie inside the data (a loop start past the
        // end is allowed: the mixer then plays the sample once).
        unsigned char *last = s->data + (size - 8);
        if (s->loopstart < s->data || s->loopstart > last || s->dataend < s->data || s->dataend > last)
            std::abort();
        // Short buffers at high rates still reach the end (and the loop) of
        // samples of many kilobytes: 2 x 32 frames at 20 MHz cover 29 KB.
        static short out[2 * 32];
        snd_playsample(s, 0, 44100, 256, 0);
        snd_playsample(s, 1, 20000000, 200, -100);
        snd_playsample(s, 2, 3000, 256, 128);
        snd_mix(out, 32);
        snd_mix(out, 32);
        for (int c = 0; c < 3; c++) snd_stopsample(c);
        snd_freesample(s);
    }
    return 0;
}
