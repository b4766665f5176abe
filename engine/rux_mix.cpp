// rux_mix: the software mixer behind the sample functions. It owns the
// channel records, opens SDL audio output and mixes every sounding channel
// into signed 16-bit stereo from the audio thread.
//
// The records are written by the program's thread without a lock (see
// rux_smp). Per buffer and channel the mixer reads playflags first (acquire);
// when the record changed since the last buffer (its rewrites counter moved)
// it takes a fresh copy of the start position and bounds, and keeps that copy
// only if the counter stayed even and unchanged while it read. From then on it
// plays from its own copy, so a rewrite that lands in the middle of a buffer
// never mixes one sample's position with another's bounds. Progress is
// published back into playpos and posfraction for the program to read, and a
// one-shot sample that reaches its end is ended by clearing playflags, both
// with compare-exchanges that lose to any rewrite the program made meanwhile.
// Memory of a sample being freed is released only after mix_waitbuffer.
#include "rux_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <SDL.h>

SNDCHANNEL *snd_channel = nullptr;
unsigned snd_channels = 0;
int snd_sndinitted = 0;

enum {
    MIX_DEFAULTRATE = 44100,
    MIX_MINRATE = 8000,
    MIX_MAXRATE = 192000,
    MIX_MAXCHANNELS = 256,
    MIX_DEFAULTBUFFER = 1024,
    MIX_MINBUFFER = 64,
    MIX_MAXBUFFER = 16384,
    MIX_CHUNK = 1024          // frames mixed in one pass over the channels
};

// The mixer's own view of a channel, touched only by the thread that mixes.
struct MixVoice {
    bool valid;            // holds a copy of the record with rewrite count 'seen'
    bool ended;            // a one-shot sample reached its end
    unsigned seen;
    unsigned char *base;   // playpos when the copy was taken
    long long pos;         // offsets from base
    long long end;
    long long loop;
    unsigned long long frac;
    unsigned char *published;
};

// Plain heap arrays, no destructors at exit: an audio thread that outlives
// main never finds its state destroyed under it.
static MixVoice *mix_voices = nullptr;
static std::array<int, 2 * MIX_CHUNK> mix_acc;
static int mix_rate = 0;
static bool mix_deviceopen = false;
static bool mix_startedaudio = false;  // snd_init started SDL's audio part itself

// ---------------------------------------------------------------------------
// Mixing
// ---------------------------------------------------------------------------
static int mix_clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Takes a consistent copy of a record that changed; false while the program
// is rewriting it (the channel then stays silent for this buffer).
static bool mix_takecopy(SNDCHANNEL &ch, MixVoice &v, unsigned seq)
{
    unsigned char *pos = ch.playpos.load(std::memory_order_acquire);
    unsigned char *loop = ch.loopstart.load(std::memory_order_acquire);
    unsigned char *end = ch.dataend.load(std::memory_order_acquire);
    unsigned frac = ch.posfraction.load(std::memory_order_acquire);
    if ((seq & 1) || ch.rewrites.load(std::memory_order_acquire) != seq) return false;
    // Offsets through integers: the bounds of a record that was never set
    // up (null) must not turn into pointer arithmetic across objects.
    uintptr_t b = (uintptr_t)pos;
    v = MixVoice{};
    v.valid = true;
    v.seen = seq;
    v.base = pos;
    v.end = (long long)((uintptr_t)end - b);
    v.loop = (long long)((uintptr_t)loop - b);
    v.frac = frac & 0xffff;
    v.published = pos;
    return true;
}

// Mixes frames of one voice into the accumulator; returns false when a
// one-shot sample ended.
static bool mix_voice(MixVoice &v, bool looping, unsigned long long step, int gainl, int gainr, int *acc, int frames)
{
    const signed char *data = (const signed char *)v.base;
    long long pos = v.pos;
    unsigned long long frac = v.frac;
    bool canloop = looping && v.loop >= 0 && v.loop < v.end;
    int i = 0;
    while (i < frames) {
        if (pos >= v.end) {
            if (!canloop) {
                v.pos = v.end > 0 ? v.end : 0;
                v.frac = 0;
                return false;
            }
            pos = v.loop + (pos - v.end) % (v.end - v.loop);
        }
        // Frames that fit before the position reaches the end.
        int run = frames - i;
        if (step) {
            unsigned long long left = ((unsigned long long)(v.end - pos) << 16) - frac;
            unsigned long long fit = (left + step - 1) / step;
            if (fit < (unsigned long long)run) run = (int)fit;
        }
        int *out = acc + 2 * i;
        for (int k = 0; k < run; k++) {
            int s = data[pos];
            out[2 * k] += (s * gainl) >> 15;
            out[2 * k + 1] += (s * gainr) >> 15;
            frac += step;
            pos += (long long)(frac >> 16);
            frac &= 0xffff;
        }
        i += run;
    }
    v.pos = pos;
    v.frac = frac;
    return true;
}

static void mix_channel(unsigned c, int *acc, int frames)
{
    SNDCHANNEL &ch = snd_channel[c];
    MixVoice &v = mix_voices[c];
    unsigned flags = ch.playflags.load(std::memory_order_acquire);
    if (!flags) {
        v.valid = false;
        return;
    }
    unsigned seq = ch.rewrites.load(std::memory_order_acquire);
    if (!v.valid || v.seen != seq) {
        if (!mix_takecopy(ch, v, seq)) return;
    }
    if (v.ended) return;

    unsigned long long step = ((unsigned long long)ch.rate.load(std::memory_order_relaxed) << 16) / (unsigned)mix_rate;
    step = std::min(step, 1ULL << 32);
    int volume = mix_clamp(ch.volume.load(std::memory_order_relaxed), 0, 256);
    int master = mix_clamp(ch.mastervolume.load(std::memory_order_relaxed), 0, 256);
    int pan = mix_clamp(ch.pan.load(std::memory_order_relaxed), -128, 128);
    // At most 256 * 256 * 128 = 2^23, so a sample value times it fits in 32 bits.
    int gain = volume * master;
    int gainl = gain * (pan > 0 ? 128 - pan : 128);
    int gainr = gain * (pan < 0 ? 128 + pan : 128);

    bool playing = mix_voice(v, (flags & SND_LOOP) != 0, step, gainl, gainr, acc, frames);

    // Publish progress unless the program has rewritten the record since the
    // copy was taken: its new start position must not be overwritten.
    unsigned char *now = v.base + v.pos;
    unsigned char *expected = v.published;
    if (ch.playpos.compare_exchange_strong(expected, now, std::memory_order_acq_rel)) {
        v.published = now;
        ch.posfraction.store((unsigned)v.frac, std::memory_order_relaxed);
    }
    if (!playing) {
        v.ended = true;
        // End the channel only when it still holds this play. A play that
        // the program starts in the instant between this check and the
        // exchange ends with the old one.
        if (ch.rewrites.load(std::memory_order_acquire) == seq)
            ch.playflags.compare_exchange_strong(flags, 0, std::memory_order_acq_rel);
    }
}

// Mixes frames into out (interleaved left, right).
static void mix_render(short *out, int frames)
{
    while (frames > 0) {
        int n = std::min(frames, (int)MIX_CHUNK);
        std::fill(mix_acc.begin(), mix_acc.begin() + 2 * n, 0);
        for (unsigned c = 0; c < snd_channels; c++) mix_channel(c, mix_acc.data(), n);
        for (int i = 0; i < 2 * n; i++) out[i] = (short)mix_clamp(mix_acc[i], -32768, 32767);
        out += 2 * n;
        frames -= n;
    }
}

static void mix_callback(void *, Uint8 *stream, int len)
{
    std::array<short, 2 * MIX_CHUNK> buffer;
    while (len >= 4) {
        int n = std::min(len / 4, (int)MIX_CHUNK);
        mix_render(buffer.data(), n);
        memcpy(stream, buffer.data(), (size_t)n * 4);
        stream += n * 4;
        len -= n * 4;
    }
    if (len > 0) memset(stream, 0, (size_t)len);
}

// ---------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------
static void mix_freechannels()
{
    delete[] snd_channel;
    snd_channel = nullptr;
    snd_channels = 0;
    delete[] mix_voices;
    mix_voices = nullptr;
    mix_rate = 0;
}

void snd_uninit()
{
    if (mix_deviceopen) {
        SDL_CloseAudio();   // returns after the audio thread has stopped
        mix_deviceopen = false;
    }
    if (mix_startedaudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mix_startedaudio = false;
    }
    snd_sndinitted = 0;
    mix_freechannels();
}

static int mix_roundbuffer(int frames)
{
    if (frames == 0) frames = MIX_DEFAULTBUFFER;
    int n = MIX_MINBUFFER;
    while (n < frames && n < MIX_MAXBUFFER) n *= 2;
    return n;
}

static bool mix_opendevice(int bufferframes)
{
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
        mix_startedaudio = true;
    }
    SDL_AudioSpec want{};
    want.freq = mix_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = (Uint16)mix_roundbuffer(bufferframes);
    want.callback = mix_callback;
    // No obtained format: SDL converts to whatever the device needs, so the
    // mixer always produces exactly this format.
    if (SDL_OpenAudio(&want, nullptr) < 0) return false;
    mix_deviceopen = true;
    return true;
}

int snd_init(int mixrate, int channels, int bufferframes, int flags)
{
    snd_uninit();
    rux_error = RUX_CANTOPEN;
    if (mixrate == 0) mixrate = MIX_DEFAULTRATE;
    if (mixrate < MIX_MINRATE || mixrate > MIX_MAXRATE) return 0;
    if (channels < 1 || channels > MIX_MAXCHANNELS) return 0;
    if (bufferframes < 0) return 0;

    rux_error = RUX_OUTOFMEMORY;
    // Everything the audio thread reads is in place before the device opens.
    snd_channel = new (std::nothrow) SNDCHANNEL[channels]();
    mix_voices = new (std::nothrow) MixVoice[channels]();
    if (!snd_channel || !mix_voices) {
        mix_freechannels();
        return 0;
    }
    snd_channels = (unsigned)channels;
    mix_rate = mixrate;
    for (unsigned c = 0; c < snd_channels; c++) snd_channel[c].mastervolume.store(255, std::memory_order_relaxed);

    if (!(flags & SND_NOOUTPUT)) {
        rux_error = RUX_CANTOPEN;
        if (!mix_opendevice(bufferframes)) {
            snd_uninit();
            return 0;
        }
    }
    snd_sndinitted = 1;
    if (mix_deviceopen) SDL_PauseAudio(0);
    rux_error = RUX_OK;
    return 1;
}

// Returns once the audio thread has finished the buffer it may be mixing;
// every later buffer sees the channel records as they are now.
static void mix_waitbuffer()
{
    // The audio thread mixes a buffer while holding SDL's audio lock.
    if (mix_deviceopen) {
        SDL_LockAudio();
        SDL_UnlockAudio();
    }
}

int snd_mixrate()
{
    return snd_sndinitted ? mix_rate : 0;
}

int snd_mix(short *buffer, int frames)
{
    if (!snd_sndinitted || mix_deviceopen || !buffer || frames <= 0) return 0;
    mix_render(buffer, frames);
    return frames;
}

//-----------------------------------------------------------------------------
// [SECTION] Channel rewrites and sample memory
//-----------------------------------------------------------------------------
// The mixer owns what its audio thread reads: the channel records (rewritten
// only through the order below) and the sample memory, which is released
// only once no buffer being mixed can still read it.

void snd_beginrewrite(SNDCHANNEL &ch)
{
    ch.playflags.store(0, std::memory_order_release);
    ch.rewrites.store(ch.rewrites.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void snd_endrewrite(SNDCHANNEL &ch)
{
    ch.rewrites.store(ch.rewrites.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void snd_silencechannel(SNDCHANNEL &ch)
{
    snd_beginrewrite(ch);
    ch.sample.store(nullptr, std::memory_order_release);
    snd_endrewrite(ch);
}

SNDSAMPLE *snd_allocsample(int length)
{
    rux_error = RUX_OUTOFMEMORY;
    if (length < 0) return nullptr;
    SNDSAMPLE *sample = new (std::nothrow) SNDSAMPLE{};
    if (!sample) return nullptr;
    // At least one byte, so an empty sample still has a data pointer.
    sample->data = new (std::nothrow) unsigned char[length > 0 ? length : 1]();
    if (!sample->data) {
        delete sample;
        return nullptr;
    }
    rux_error = RUX_OK;
    sample->loopstart = nullptr;
    sample->dataend = nullptr;
    return sample;
}

void snd_freesample(SNDSAMPLE *sample)
{
    if (!sample) return;
    for (unsigned c = 0; c < snd_channels; c++) {
        if (snd_channel[c].sample.load(std::memory_order_relaxed) == sample) snd_silencechannel(snd_channel[c]);
    }
    // The mixer may be halfway through a buffer that still reads this
    // sample: wait until that buffer is done; later buffers see the
    // silenced channels.
    mix_waitbuffer();
    delete[] sample->data;
    delete sample;
}

void snd_ipcorrect(SNDSAMPLE *)
{
    // Sample data is played as loaded: nothing to correct.
}
