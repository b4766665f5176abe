// rux_smp: sound samples started and stopped on the mixer's channels, and
// the channels' master volumes. These functions only write the channel
// records; the mixer (rux_mix, which also owns the sample memory) reads
// them from the audio thread without a lock, so every rewrite of a record
// follows one order (snd_beginrewrite, snd_endrewrite):
//   1. playflags = 0            the channel falls silent;
//   2. rewrites odd             the record is being rewritten;
//   3. the other fields;
//   4. rewrites even            the record is whole again;
//   5. playflags = new flags    (play only) the channel sounds, written last.
// Stores are releases and the mixer's loads acquires, so a mixer that sees
// the new flags sees every field written before them.
#include "rux_internal.h"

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
    snd_silencechannel(snd_channel[channel]);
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
