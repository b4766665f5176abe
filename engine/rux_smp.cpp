// rux_smp: sound samples in memory, started and stopped on the mixer's
// channels. These functions only write the channel records; the mixer
// (rux_mix) reads them from the audio thread without a lock, so every
// rewrite of a record follows one order:
//   1. playflags = 0            the channel falls silent;
//   2. rewrites odd             the record is being rewritten;
//   3. the other fields;
//   4. rewrites even            the record is whole again;
//   5. playflags = new flags    (play only) the channel sounds, written last.
// Stores are releases and the mixer's loads acquires, so a mixer that sees
// the new flags sees every field written before them.
#include "rux_internal.h"

#include <new>

static void snd_beginrewrite(SNDCHANNEL &ch)
{
    ch.playflags.store(0, std::memory_order_release);
    ch.rewrites.store(ch.rewrites.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

static void snd_endrewrite(SNDCHANNEL &ch)
{
    ch.rewrites.store(ch.rewrites.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

static void snd_silence(SNDCHANNEL &ch)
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
        if (snd_channel[c].sample.load(std::memory_order_relaxed) == sample) snd_silence(snd_channel[c]);
    }
    // The mixer may be halfway through a buffer that still reads this
    // sample: wait until that buffer is done; later buffers see the
    // silenced channels.
    snd_waitmixer();
    delete[] sample->data;
    delete sample;
}

void snd_ipcorrect(SNDSAMPLE *)
{
    // Sample data is played as loaded: nothing to correct.
}

void snd_playsample(SNDSAMPLE *sample, int channel, unsigned frequency, int volume, int pan)
{
    if (!sample || !snd_sndinitted || (unsigned)channel >= snd_channels) return;
    SNDCHANNEL &ch = snd_channel[channel];
    snd_beginrewrite(ch);
    ch.playpos.store(sample->data, std::memory_order_release);
    ch.loopstart.store(sample->loopstart, std::memory_order_release);
    ch.dataend.store(sample->dataend, std::memory_order_release);
    ch.posfraction.store(0, std::memory_order_release);
    ch.rate.store(frequency, std::memory_order_release);
    ch.volume.store(volume, std::memory_order_release);
    ch.pan.store(pan, std::memory_order_release);
    ch.sample.store(sample, std::memory_order_release);
    snd_endrewrite(ch);
    ch.playflags.store(sample->playflags, std::memory_order_release);
}

void snd_stopsample(int channel)
{
    if (!snd_sndinitted || (unsigned)channel >= snd_channels) return;
    snd_silence(snd_channel[channel]);
}

// ---------------------------------------------------------------------------
// Master volumes: single stores, read by the mixer once per buffer.
// ---------------------------------------------------------------------------
static void snd_setmasterrange(unsigned first, unsigned end, int volume)
{
    if (!snd_sndinitted) return;
    if (end > snd_channels) end = snd_channels;
    for (unsigned c = first; c < end; c++) snd_channel[c].mastervolume.store(volume, std::memory_order_relaxed);
}

void snd_setmastervolume(int channel, int volume)
{
    snd_setmasterrange((unsigned)channel, (unsigned)channel + 1, volume);
}

// Channel numbers compare as unsigned, like the channel count.
void snd_setmusicmastervolume(int musicchannels, int volume)
{
    snd_setmasterrange(0, (unsigned)musicchannels, volume);
}

void snd_setsfxmastervolume(int musicchannels, int volume)
{
    snd_setmasterrange((unsigned)musicchannels, snd_channels, volume);
}

void snd_preventdistortion(int voices)
{
    unsigned v = (unsigned)voices;
    snd_setmasterrange(0, snd_channels, v <= 1 ? 255 : (int)(256 / v));
}
