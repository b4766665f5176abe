// The mixer: what comes out for what the channel records hold. Most cases
// render without a device (SND_NOOUTPUT) so the output is exact and frame
// aligned; the capture cases run the same mixing on SDL's own audio thread
// through its disk-writing driver and find the played sound in the captured
// stream by its content, never by timing.
#include "rux.h"
#include "testsupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>
#include <vector>

namespace {

// A sample of signed values; loop and end are offsets (-1: leave unset).
SNDSAMPLE *makesample(const std::vector<int> &values, int loop, int end, int flags)
{
    // Returns null when allocation fails. Values are stored as signed bytes. A negative loop or
    // end offset leaves that pointer null, which the loop cases below use for "bounds never set".
    SNDSAMPLE *s = snd_allocsample((int)values.size());
    if (!s) return nullptr;
    for (size_t i = 0; i < values.size(); i++) s->data[i] = (unsigned char)(signed char)values[i];
    s->loopstart = loop < 0 ? nullptr : s->data + loop;
    s->dataend = end < 0 ? nullptr : s->data + end;
    s->playflags = (unsigned char)flags;
    return s;
}

// Ends the sample at its last value.
SNDSAMPLE *makesample(const std::vector<int> &values, int loop, int flags)
{
    return makesample(values, loop, (int)values.size(), flags);
}

// The buffer is interleaved stereo, two shorts per frame, and pre-filled with -1 so any short
// snd_mix fails to write shows up as a mismatch. snd_mix must report that it mixed every frame
// asked for.
std::vector<short> render(int frames)
{
    std::vector<short> out(2 * (size_t)frames, -1);
    EXPECT_EQ(snd_mix(out.data(), frames), frames);
    return out;
}

// Picks every second short starting at side: 0 is left, 1 is right.
std::vector<short> channelside(const std::vector<short> &frames, int side)
{
    std::vector<short> v;
    for (size_t i = side; i < frames.size(); i += 2) v.push_back(frames[i]);
    return v;
}

// Frames for values played one per frame at the given levels, per the
// documented rule: v * 256 * volume/256 * master/256 * side/128, rounded down.
std::vector<short> expectframes(const std::vector<int> &values, int volume, int master, int pan)
{
    // Pan only ever lowers the far side. For example, pan 64 gives left 64 and right 128. The
    // shift by 15 divides by 256*128, and its arithmetic rounding goes downward: -1 at volume 129
    // and master 255 is -32895*128/32768, about -128.5, giving -129.
    int left = pan > 0 ? 128 - pan : 128, right = pan < 0 ? 128 + pan : 128;
    std::vector<short> v;
    for (int x : values) {
        v.push_back((short)((x * volume * master * left) >> 15));
        v.push_back((short)((x * volume * master * right) >> 15));
    }
    return v;
}

// Each test gets 8 channels at 44100 with no device, so snd_mix is the only thing that mixes. Kept
// samples are freed before snd_uninit.
class Mix : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(snd_init(44100, 8, 0, SND_NOOUTPUT), 1); }
    void TearDown() override
    {
        for (SNDSAMPLE *s : samples) snd_freesample(s);
        snd_uninit();
    }
    // Registers a sample for freeing at teardown and fails the test if allocation returned null.
    SNDSAMPLE *keep(SNDSAMPLE *s)
    {
        EXPECT_NE(s, nullptr);
        samples.push_back(s);
        return s;
    }
    std::vector<SNDSAMPLE *> samples;
};

// ---------------------------------------------------------------------------
// Levels: a sample at the output rate comes out as itself, scaled
// ---------------------------------------------------------------------------
struct LevelCase {
    int volume, master, pan;
    std::vector<short> left, right;
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << "volume" << c.volume << "_master" << c.master << "_pan" << c.pan;
}

class MixLevel : public Mix, public ::testing::WithParamInterface<LevelCase> {};

const std::vector<int> levelvalues = {100, -128, 127, 1, -1};

// Five values at the output rate on channel 2, with master set after the play call. Seven frames
// are rendered: the five scaled values, then two silent frames once the one-shot ends.
TEST_P(MixLevel, ScalesEachValueByVolumeMasterAndPan)
{
    const LevelCase &c = GetParam();
    SNDSAMPLE *s = keep(makesample(levelvalues, 0, SND_PLAY));
    snd_playsample(s, 2, 44100, c.volume, c.pan);
    snd_setmastervolume(2, c.master);
    std::vector<short> out = render(7);
    std::vector<short> left = c.left, right = c.right;
    left.insert(left.end(), {0, 0});
    right.insert(right.end(), {0, 0});
    EXPECT_EQ(channelside(out, 0), left);
    EXPECT_EQ(channelside(out, 1), right);
}

// Full level is the value times 256, so -128 reaches exactly -32768 and 127 gives 32512.
const std::vector<short> full = {25600, -32768, 32512, 256, -256};
const std::vector<short> half = {12800, -16384, 16256, 128, -128};
const std::vector<short> none = {0, 0, 0, 0, 0};

// Volume and master above 256 count as 256, negatives as 0, and pan beyond ±128 as ±128.
INSTANTIATE_TEST_SUITE_P(MixLevels, MixLevel, ::testing::Values(
    LevelCase{256, 256, 0, full, full},
    LevelCase{128, 256, 0, half, half},
    LevelCase{256, 128, 0, half, half},
    LevelCase{256, 255, 0, {25500, -32640, 32385, 255, -255}, {25500, -32640, 32385, 255, -255}},
    LevelCase{129, 255, 0, {12849, -16448, 16319, 128, -129}, {12849, -16448, 16319, 128, -129}},  // rounded down
    LevelCase{3, 5, 0, {5, -8, 7, 0, -1}, {5, -8, 7, 0, -1}},
    LevelCase{256, 256, -128, full, none},
    LevelCase{256, 256, 128, none, full},
    LevelCase{256, 256, 64, half, full},
    LevelCase{256, 256, -64, full, half},
    LevelCase{300, 999, 0, full, full},         // beyond the range counts as 256
    LevelCase{-5, 256, 0, none, none},
    LevelCase{256, -1, 0, none, none},
    LevelCase{256, 256, 1000, none, full}));

// ---------------------------------------------------------------------------
// Rates: nearest earlier value
// ---------------------------------------------------------------------------
struct RateCase {
    unsigned rate;
    std::vector<int> played;  // values expected frame by frame, then silence
};

void PrintTo(const RateCase &c, std::ostream *os)
{
    *os << "rate" << c.rate;
}

class MixRate : public Mix, public ::testing::WithParamInterface<RateCase> {};

// Master is never set here, so the default level of 255 applies. Values are padded with zeros to
// 12 frames because the one-shot ends and leaves silence.
TEST_P(MixRate, StepsThroughTheSampleAtItsRate)
{
    const RateCase &c = GetParam();
    SNDSAMPLE *s = keep(makesample({10, 20, 30, 40}, 0, SND_PLAY));
    snd_playsample(s, 0, c.rate, 256, 0);
    std::vector<int> values = c.played;
    values.resize(12, 0);
    EXPECT_EQ(render(12), expectframes(values, 256, 255, 0));
}

// Each frame steps rate/44100 through the sample and plays the value below the position. At 33075
// the positions are 0, 0.75, 1.5, 2.25, 3 and 3.75, which play 10, 10, 20, 30, 40, 40. At rate 0
// the position never moves.
INSTANTIATE_TEST_SUITE_P(MixRates, MixRate, ::testing::Values(
    RateCase{44100, {10, 20, 30, 40}},
    RateCase{22050, {10, 10, 20, 20, 30, 30, 40, 40}},
    RateCase{33075, {10, 10, 20, 30, 40, 40}},
    RateCase{88200, {10, 30}},
    RateCase{44100 * 5, {10}},
    RateCase{0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}}));

// ---------------------------------------------------------------------------
// Looping and ending
// ---------------------------------------------------------------------------
struct LoopCase {
    const char *what;
    std::vector<int> values;
    int loop, end, flags;
    unsigned rate;
    std::vector<int> played;  // the first 14 frames
    bool ends;
};

void PrintTo(const LoopCase &c, std::ostream *os)
{
    for (const char *p = c.what; *p; p++) *os << (*p == ' ' ? '_' : *p);
}

class MixLoop : public Mix, public ::testing::WithParamInterface<LoopCase> {};

// When a sound ends, the mixer clears the channel flags but keeps the sample pointer, and leaves
// playpos at dataend when that is set. A looping channel keeps its flags.
TEST_P(MixLoop, LoopsOrEndsAsTheFlagsSay)
{
    const LoopCase &c = GetParam();
    SNDSAMPLE *s = keep(makesample(c.values, c.loop, c.end, c.flags));
    snd_playsample(s, 5, c.rate, 256, 0);
    EXPECT_EQ(render(14), expectframes(c.played, 256, 255, 0)) << c.what;
    SNDCHANNEL &ch = snd_channel[5];
    if (c.ends) {
        EXPECT_EQ(ch.playflags.load(), 0u) << c.what;
        EXPECT_EQ(ch.sample.load(), s) << c.what;
        if (s->dataend) {
            EXPECT_EQ(ch.playpos.load(), s->dataend) << c.what;
        }
    } else {
        EXPECT_EQ(ch.playflags.load(), (unsigned)c.flags) << c.what;
    }
}

// "Loop stepping over its end" keeps the overshoot. At double rate, position 6 is one past the end
// at 5, so it wraps to loop start 1 plus 1, giving value 3. A loop of zero length, or one starting
// past its end, ends the sound instead.
INSTANTIATE_TEST_SUITE_P(MixLoops, MixLoop, ::testing::Values(
    LoopCase{"one shot", {1, 2, 3, 4, 5}, 0, 5, SND_PLAY, 44100,
             {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    LoopCase{"loop from the middle", {1, 2, 3, 4, 5}, 2, 5, SND_PLAY | SND_LOOP, 44100,
             {1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5}, false},
    LoopCase{"end before the data end", {1, 2, 3, 4, 5}, 1, 3, SND_PLAY | SND_LOOP, 44100,
             {1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}, false},
    LoopCase{"loop stepping over its end", {1, 2, 3, 4, 5}, 1, 5, SND_PLAY | SND_LOOP, 88200,
             {1, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3}, false},
    LoopCase{"loop of the last value", {1, 2, 3}, 2, 3, SND_PLAY | SND_LOOP, 44100,
             {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, false},
    LoopCase{"empty loop ends", {1, 2, 3}, 3, 3, SND_PLAY | SND_LOOP, 44100,
             {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    LoopCase{"loop start after the end ends", {1, 2, 3, 4}, 3, 2, SND_PLAY | SND_LOOP, 44100,
             {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    LoopCase{"bounds never set", {1, 2, 3}, -1, -1, SND_PLAY | SND_LOOP, 44100,
             {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    LoopCase{"empty sample", {}, 0, 0, SND_PLAY, 44100,
             {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true}));

// snd_playsample takes its flags from the sample, so flags 0 gives silence and playpos stays at
// the data start.
TEST_F(Mix, SampleWithoutPlayFlagsStaysSilent)
{
    SNDSAMPLE *s = keep(makesample({50, 50, 50}, 0, 0));
    snd_playsample(s, 0, 44100, 256, 0);
    EXPECT_EQ(render(4), std::vector<short>(8, 0));
    EXPECT_EQ(snd_channel[0].playpos.load(), s->data);  // not advanced either
}

// The channel record is filled directly with a playable loop. Flags 0 alone keeps it silent.
TEST_F(Mix, ChannelWithFlagsZeroIsSilentWhateverItHolds)
{
    SNDSAMPLE *s = keep(makesample({50, 50, 50, 50}, 0, SND_PLAY | SND_LOOP));
    SNDCHANNEL &ch = snd_channel[1];
    ch.playpos = s->data;
    ch.loopstart = s->data;
    ch.dataend = s->data + 4;
    ch.sample = s;
    ch.rate = 44100;
    ch.volume = 256;
    ch.playflags = 0;
    EXPECT_EQ(render(6), std::vector<short>(12, 0));
}

// ---------------------------------------------------------------------------
// Channels over time
// ---------------------------------------------------------------------------
TEST_F(Mix, StopFreeAndReplaySilenceOrRestartAtOnce)
{
    // b is not kept because the test frees it itself, and teardown would free it a second time.
    // After the stop, only b's last value is left. The replay restarts both samples from their
    // starts.
    SNDSAMPLE *a = keep(makesample({1, 2, 3, 4}, 0, SND_PLAY | SND_LOOP));
    SNDSAMPLE *b = makesample({-7, -8, -9}, 0, SND_PLAY);
    snd_playsample(a, 0, 44100, 256, 0);
    snd_playsample(b, 1, 44100, 256, 0);
    EXPECT_EQ(render(2), expectframes({1 - 7, 2 - 8}, 256, 255, 0));
    snd_stopsample(0);
    EXPECT_EQ(render(1), expectframes({-9}, 256, 255, 0));
    snd_playsample(b, 0, 44100, 256, 0);
    snd_playsample(a, 1, 44100, 256, 0);   // replaces b on channel 1, from its start
    EXPECT_EQ(render(2), expectframes({-7 + 1, -8 + 2}, 256, 255, 0));
    snd_freesample(b);
    // Freeing b silences channel 0, which is playing it, while a on channel 1 goes on looping: 3,
    // 4, then back to 1.
    EXPECT_EQ(render(3), expectframes({3, 4, 1}, 256, 255, 0));
}

// At half rate, three frames move the position by 1.5. playpos holds the whole step, and 0x8000 is
// half of a 16-bit fraction.
TEST_F(Mix, PublishesPositionAndFraction)
{
    SNDSAMPLE *s = keep(makesample({1, 2, 3, 4, 5, 6, 7, 8}, 0, SND_PLAY));
    snd_playsample(s, 3, 22050, 256, 0);
    render(3);
    EXPECT_EQ(snd_channel[3].playpos.load(), s->data + 1);
    EXPECT_EQ(snd_channel[3].posfraction.load(), 0x8000u);
}

// After this call both channels mix at full level, as the middle frame shows: (100 - 128) x 256 =
// -7168. The outer frames, 254 x 256 and -256 x 256, clip to the 16-bit limits.
TEST_F(Mix, SumIsClipped)
{
    SNDSAMPLE *hi = keep(makesample({127, 100, -100}, 0, SND_PLAY));
    SNDSAMPLE *lo = keep(makesample({127, -128, -128}, 0, SND_PLAY));
    snd_setmusicmastervolume(8, 256);
    snd_playsample(hi, 0, 44100, 256, 0);
    snd_playsample(lo, 7, 44100, 256, 0);
    EXPECT_EQ(render(3), (std::vector<short>{32767, 32767, -7168, -7168, -32768, -32768}));
}

TEST_F(Mix, MasterVolumeChangesTakeEffectWhilePlaying)
{
    SNDSAMPLE *s = keep(makesample({64}, 0, SND_PLAY | SND_LOOP));
    snd_playsample(s, 0, 44100, 256, 0);
    snd_playsample(s, 1, 44100, 256, 0);
    // Each channel gives 64 x 256 x 255 / 256 = 16320, and two channels sum to 32640.
    EXPECT_EQ(render(1), (std::vector<short>{32640, 32640}));  // 2 x 64 x 255
    snd_preventdistortion(2);
    // The new master level is used on the very next snd_mix call, with no replay needed.
    EXPECT_EQ(render(1), (std::vector<short>{16384, 16384}));  // 2 x 64 x 128
}

// However the output is cut into buffers, the stream is the same.
TEST_F(Mix, BufferSizeDoesNotChangeTheStream)
{
    // Two channels share the looping sample at uneven rates, volumes and pans, and a third plays a
    // one-shot that ends at offset 250. Fractions and ends therefore fall inside buffer pieces,
    // not only on their borders.
    std::vector<int> values;
    for (int i = 0; i < 300; i++) values.push_back((i * 37) % 255 - 127);
    SNDSAMPLE *s = keep(makesample(values, 17, SND_PLAY | SND_LOOP));
    SNDSAMPLE *t = keep(makesample(values, 0, 250, SND_PLAY));
    auto start = [&] {
        snd_playsample(s, 0, 30011, 200, -30);
        snd_playsample(s, 4, 61234, 90, 100);
        snd_playsample(t, 6, 17000, 256, 0);
    };
    start();
    std::vector<short> whole = render(3000);
    start();
    std::vector<short> pieces;
    // Piece sizes run 1, 14, 27 and so on, wrapping through n % 997. The last piece is cut to the
    // frames still missing, so both renders cover exactly 3000 frames.
    for (int n = 1; pieces.size() < whole.size(); n = n % 997 + 13) {
        int frames = std::min(n, (int)(whole.size() - pieces.size()) / 2);
        std::vector<short> part = render(frames);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(pieces, whole);
}

// A zero frame count or a null buffer mixes nothing, and so does any call after snd_uninit.
TEST_F(Mix, PullingTheMixNeedsTheNoOutputMode)
{
    short buffer[8];
    EXPECT_EQ(snd_mix(buffer, 0), 0);
    EXPECT_EQ(snd_mix(nullptr, 4), 0);
    snd_uninit();
    EXPECT_EQ(snd_mix(buffer, 4), 0);
}

TEST(MixInit, RejectsBadArguments)
{
    // Each case is one out-of-range rate, channel count or buffer size.
    struct { int rate, channels, buffer; } bad[] = {
        {4000, 8, 0}, {300000, 8, 0}, {-1, 8, 0}, {44100, 0, 0}, {44100, 257, 0}, {44100, -3, 0}, {44100, 8, -1}};
    // rux_error is reset each time so every failure must set RUX_CANTOPEN itself and leave the
    // mixer uninitialised with no channels.
    for (auto b : bad) {
        rux_error = 0;
        EXPECT_EQ(snd_init(b.rate, b.channels, b.buffer, SND_NOOUTPUT), 0) << b.rate << " " << b.channels;
        EXPECT_EQ(rux_error, RUX_CANTOPEN);
        EXPECT_EQ(snd_sndinitted, 0);
        EXPECT_EQ(snd_channels, 0u);
    }
    // Rate 0 selects 44100, and 256 channels is accepted while 257 is not.
    ASSERT_EQ(snd_init(0, 256, 0, SND_NOOUTPUT), 1);
    EXPECT_EQ(snd_mixrate(), 44100);
    EXPECT_EQ(snd_channels, 256u);
    snd_uninit();
    EXPECT_EQ(snd_mixrate(), 0);
    EXPECT_EQ(snd_sndinitted, 0);
}

// ---------------------------------------------------------------------------
// On SDL's audio thread
// ---------------------------------------------------------------------------
bool waituntil(const std::function<bool()> &done)
{
    // A safety limit for a broken build, not a measurement.
    for (int i = 0; i < 20000; i++) {
        if (done()) return true;
        SDL_Delay(1);
    }
    // One last look after the limit, so a condition met during the final delay still counts.
    return done();
}

long filesize(const std::string &path)
{
    struct stat st;
    // A missing file counts as empty.
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

// Buffer length in frames, and bytes per frame (two 16-bit sides).
enum { BUFFERFRAMES = 512, FRAMEBYTES = 4 };

class MixCapture : public ::testing::Test {
protected:
    // The old capture is removed and the environment set before snd_init, so SDL opens its disk
    // driver writing to that path. Flags 0 means real device output.
    void SetUp() override
    {
        path = programfolder().file("capture.raw");
        remove(path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);  // write buffers quickly
        ASSERT_EQ(snd_init(44100, 4, BUFFERFRAMES, 0), 1) << SDL_GetError();
        ASSERT_EQ(snd_mixrate(), 44100);
    }
    void TearDown() override
    {
        snd_uninit();
        // Later tests in the process get the silent dummy driver back.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        remove(path.c_str());
    }
    // Waits until at least this many more buffers were written.
    void waitbuffers(int buffers)
    {
        // The target is counted from the current size, so only buffers written after this call
        // count.
        long want = filesize(path) + (long)buffers * BUFFERFRAMES * FRAMEBYTES;
        ASSERT_TRUE(waituntil([&] { return filesize(path) >= want; }));
    }
    std::vector<short> captured()
    {
        std::vector<short> v((size_t)filesize(path) / 2);
        FILE *f = fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(fread(v.data(), 2, v.size(), f), v.size());
            fclose(f);
        }
        return v;
    }
    std::string path;
};

// The captured stream must be silence, then the expected frames from their
// start for at least minframes, then silence to the end for at least
// mintail frames. Returns how many frames matched.
size_t checkstream(const std::vector<short> &stream, const std::function<std::vector<short>(size_t)> &expected,
                   size_t minframes, size_t mintail)
{
    // Leading zero shorts are silence. Rounding down to an even index restores the frame start
    // when the sound's first nonzero value is a right side.
    size_t first = 0;
    while (first < stream.size() && stream[first] == 0) first++;
    first &= ~(size_t)1;
    std::vector<short> want = expected((stream.size() - first) / 2);
    size_t n = 0;
    while (first + n < stream.size() && n < want.size() && stream[first + n] == want[n]) n++;
    // Only whole matched frames count.
    n &= ~(size_t)1;
    EXPECT_GE(n / 2, minframes) << "played frames";
    size_t tail = 0;
    for (size_t i = first + n; i < stream.size(); i++) {
        if (stream[i] != 0) {
            ADD_FAILURE() << "unexpected value " << stream[i] << " at frame " << (i - first) / 2 << " after the start";
            break;
        }
        tail++;
    }
    EXPECT_GE(tail / 2, mintail) << "silent frames at the end";
    return n / 2;
}

TEST_F(MixCapture, LoopPlaysUntilStoppedThenSilence)
{
    std::vector<int> values;
    // Every fifth value is zero and the loop covers offsets 7 to 36, 30 values. For example, frame
    // 40 plays offset 7 + 3 = 10.
    for (int i = 0; i < 37; i++) values.push_back(i % 5 == 4 ? 0 : 90 - 5 * i);
    SNDSAMPLE *s = makesample(values, 7, SND_PLAY | SND_LOOP);
    ASSERT_NE(s, nullptr);
    // Two buffers first, so the captured stream starts with silence.
    waitbuffers(2);
    snd_playsample(s, 2, 44100, 200, -64);
    waitbuffers(24);
    snd_stopsample(2);
    waitbuffers(6);
    snd_uninit();
    auto expected = [&](size_t frames) {
        std::vector<int> v;
        for (size_t i = 0; i < frames; i++) v.push_back(values[i < 37 ? i : 7 + (i - 37) % 30]);
        return expectframes(v, 200, 255, -64);
    };
    // Requires at least 20 of the 24 awaited buffers played, then at least 4 silent ones at the
    // end.
    checkstream(captured(), expected, 20 * BUFFERFRAMES, 4 * BUFFERFRAMES);
    snd_freesample(s);
}

TEST_F(MixCapture, OneShotPlaysOnceAndTheMixerEndsIt)
{
    std::vector<int> values;
    // With pan 128 the left side is silent, so the right side alone marks the sound. No value is
    // zero, so no played frame can be taken for silence.
    for (int i = 0; i < 3000; i++) values.push_back((i * 13) % 200 - 99 == 0 ? 1 : (i * 13) % 200 - 99);
    SNDSAMPLE *s = makesample(values, 0, SND_PLAY);
    ASSERT_NE(s, nullptr);
    waitbuffers(2);
    snd_playsample(s, 0, 44100, 256, 128);
    // The audio thread itself must clear the flags when the one-shot ends, leaving playpos at
    // dataend.
    ASSERT_TRUE(waituntil([] { return snd_channel[0].playflags.load() == 0; }));
    EXPECT_EQ(snd_channel[0].playpos.load(), s->dataend);
    waitbuffers(4);
    snd_uninit();
    auto expected = [&](size_t) { return expectframes(values, 256, 255, 128); };
    // Requires an exact count: the whole sample matched once, then only silence.
    EXPECT_EQ(checkstream(captured(), expected, values.size(), 2 * BUFFERFRAMES), values.size());
    snd_freesample(s);
}

TEST_F(MixCapture, FreeWhilePlayingSilencesBeforeTheMemoryGoes)
{
    std::vector<int> values(101, 0);
    for (int i = 0; i < 101; i++) values[i] = 120 - (i % 50);
    SNDSAMPLE *s = makesample(values, 0, SND_PLAY | SND_LOOP);
    ASSERT_NE(s, nullptr);
    waitbuffers(2);
    snd_playsample(s, 3, 44100, 256, 0);
    waitbuffers(8);
    snd_freesample(s);   // the data is gone after this: only silence may follow
    // The channel is already stopped by the time snd_freesample returns.
    EXPECT_EQ(snd_channel[3].playflags.load(), 0u);
    waitbuffers(4);
    snd_uninit();
    auto expected = [&](size_t frames) {
        std::vector<int> v;
        for (size_t i = 0; i < frames; i++) v.push_back(values[i % 101]);
        return expectframes(v, 256, 255, 0);
    };
    checkstream(captured(), expected, 6 * BUFFERFRAMES, 2 * BUFFERFRAMES);
}

// Many plays, stops and frees racing the audio thread. Under the address
// and thread checkers this finds any read of freed data and any unordered
// access to the channel records.
TEST(MixDevice, PlayStopAndFreeRaceTheAudioThread)
{
    // The dummy driver writes nothing. Only the races matter here.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(snd_init(44100, 4, 64, 0), 1) << SDL_GetError();
    for (int round = 0; round < 60; round++) {
        std::vector<int> values(200 + round, round % 2 ? 77 : -77);
        // Lengths, loop starts and flags vary by round, and one round in three is a one-shot.
        SNDSAMPLE *s = makesample(values, round % 7, (round % 3 ? SND_PLAY | SND_LOOP : SND_PLAY));
        ASSERT_NE(s, nullptr);
        int c = round % 4;
        snd_playsample(s, c, 22050 + 1000 * round, 256, round - 30);
        // The same sample also plays on the next channel, so freeing it must stop two channels.
        snd_playsample(s, (c + 1) % 4, 44100, 128, 0);
        // Let the mixer get into the sample before it goes away.
        ASSERT_TRUE(waituntil([&] {
            unsigned char *p = snd_channel[c].playpos.load();
            return p != s->data || snd_channel[c].playflags.load() == 0;
        }));
        // Every fifth round stops the channel before freeing, so snd_freesample meets both stopped
        // and playing channels.
        if (round % 5 == 0) snd_stopsample(c);
        snd_setmastervolume(c, round);
        snd_freesample(s);
        EXPECT_EQ(snd_channel[c].playflags.load(), 0u);
    }
    snd_uninit();
    EXPECT_EQ(snd_sndinitted, 0);
}

}  // namespace
