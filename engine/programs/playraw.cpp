// playraw: plays a raw sample file (signed 8-bit values, no header) through
// the engine's mixer, to hear that sound output works.
//
//   playraw [-l seconds] file [rate [volume [pan]]]
//
// rate in Hz (default 11025), volume 0-256 (default 256), pan -128..128
// (default 0). With -l the sample loops for that many seconds.
#include "rux.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool parseint(const char *text, long lo, long hi, int *value)
{
    errno = 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi) return false;
    *value = (int)v;
    return true;
}

static int usage()
{
    printf("usage: playraw [-l seconds] file [rate [volume [pan]]]\n");
    return 1;
}

int main(int argc, char **argv)
{
    int seconds = 0, rate = 11025, volume = 256, pan = 0;
    int arg = 1;
    if (arg < argc && strcmp(argv[arg], "-l") == 0) {
        if (arg + 1 >= argc || !parseint(argv[arg + 1], 1, 3600, &seconds)) return usage();
        arg += 2;
    }
    if (arg >= argc || argc - arg > 4) return usage();
    const char *name = argv[arg];
    if (argc - arg > 1 && !parseint(argv[arg + 1], 1, 1000000, &rate)) return usage();
    if (argc - arg > 2 && !parseint(argv[arg + 2], 0, 256, &volume)) return usage();
    if (argc - arg > 3 && !parseint(argv[arg + 3], -128, 128, &pan)) return usage();

    SNDSAMPLE *sample = snd_loadrawsample(name, 0, 0, seconds ? SND_LOOP : 0);
    if (!sample) {
        printf("playraw: cannot load %s (error %d)\n", name, rux_error);
        return 1;
    }
    if (!snd_init(44100, 1, 1024, 0)) {
        printf("playraw: no sound output: %s\n", SDL_GetError());
        snd_freesample(sample);
        return 1;
    }
    snd_setmastervolume(0, 256);
    snd_playsample(sample, 0, (unsigned)rate, volume, pan);
    if (seconds) {
        SDL_Delay((Uint32)seconds * 1000);
    } else {
        while (snd_channel[0].playflags.load()) SDL_Delay(10);
        SDL_Delay(100);  // let the last buffer reach the speaker
    }
    snd_freesample(sample);
    snd_uninit();
    return 0;
}
