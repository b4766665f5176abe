// Sample records, the raw sample loader, playing and stopping on channel
// records, and the master volumes. The mixer runs without an audio device
// here (SND_NOOUTPUT): these functions only write the channel records.
#include "rux.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <ostream>
#include <vector>

namespace {

// Returns the path of a temporary file holding the bytes; each test removes that file itself when
// it is done.
std::string writefile(const char *name, const std::vector<unsigned char> &bytes)
{
    return writetempfile(name, bytes);
}

// Byte i is (i * 7 + 3) mod 256, so 0 gives 3, 1 gives 10 and 37 gives 6; neighbouring bytes
// differ, so a shifted or cut copy of the data fails the content check.
std::vector<unsigned char> ramp(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (unsigned char)(i * 7 + 3);
    return v;
}

class Smp : public ::testing::Test {
protected:
    // Every Smp test starts from a freshly set up mixer, and the volume cases below expect exactly
    // channels 0-7; snd_init must return 1 or the test stops here.
    void SetUp() override { ASSERT_EQ(snd_init(44100, 8, 0, SND_NOOUTPUT), 1); }
    // Shutting the mixer down after each test lets the next SetUp initialise it again and leaves
    // sound off for tests without this fixture, which SmpOff asserts.
    void TearDown() override { snd_uninit(); }
};

TEST(SmpAlloc, NewRecordHasDataAndNoBounds)
{
    // Cleared first so that a code left behind by an earlier test cannot make the check below
    // pass.
    rux_error = 0;
    SNDSAMPLE *s = snd_allocsample(100);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rux_error, RUX_OK);
    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(s->loopstart, nullptr);
    EXPECT_EQ(s->dataend, nullptr);
    s->data[99] = 1;  // the whole length is there (ASan checks)
    snd_freesample(s);
    // Freeing a null record must be accepted with no effect.
    snd_freesample(nullptr);
}

TEST(SmpAlloc, NegativeLengthIsOutOfMemory)
{
    rux_error = 0;
    // A negative length gives no record and reports RUX_OUTOFMEMORY rather than a separate
    // argument error.
    EXPECT_EQ(snd_allocsample(-1), nullptr);
    EXPECT_EQ(rux_error, RUX_OUTOFMEMORY);
}

// ---------------------------------------------------------------------------
// snd_loadrawsample
// ---------------------------------------------------------------------------
struct RawCase {
    // The first three are passed to the loader; the rest are what the record must then hold:
    // loopstart and dataend as offsets from data, and the play flags.
    int loopstart, end, flags;
    long loopoffset, endoffset;
    int playflags;
};

// Names each case in test output by its loader arguments.
void PrintTo(const RawCase &c, std::ostream *os)
{
    *os << "loop" << c.loopstart << "_end" << c.end << "_flags" << c.flags;
}

class SmpRaw : public ::testing::TestWithParam<RawCase> {};

TEST_P(SmpRaw, ClampsOffsetsIntoTheData)
{
    const RawCase &c = GetParam();
    std::vector<unsigned char> bytes = ramp(1000);
    std::string path = writefile("raw1000.raw", bytes);
    rux_error = 0;
    SNDSAMPLE *s = snd_loadrawsample(path.c_str(), c.loopstart, c.end, c.flags);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rux_error, RUX_OK);
    EXPECT_EQ(s->loopstart - s->data, c.loopoffset);
    EXPECT_EQ(s->dataend - s->data, c.endoffset);
    // Across the cases the loader keeps the passed flags and sets bit 0: flags 0 give 1, 2 give 3,
    // and 1 stays 1.
    EXPECT_EQ(s->playflags, c.playflags);
    // Whatever the clamping does, all 1000 bytes are loaded unchanged.
    EXPECT_EQ(std::vector<unsigned char>(s->data, s->data + 1000), bytes);
    snd_freesample(s);
    remove(path.c_str());
}

// Offsets are clamped into the 1000 bytes: a loop start past the end lands on byte 999, and an end
// of 0, a negative end or one past the file means 1000. A negative loop start means 0, and the
// last case passes INT_MIN and -1 together.
INSTANTIATE_TEST_SUITE_P(SmpOffsets, SmpRaw, ::testing::Values(
    RawCase{2000, 0, 0, 999, 1000, 1},          // loop clamped to the last byte, end 0 = whole file
    RawCase{0, 400, 2, 0, 400, 3},              // end inside the file, flags keep their bits
    RawCase{100, 1000, 1, 100, 1000, 1},        // end exactly the length
    RawCase{999, 5000, 0, 999, 1000, 1},        // end past the file
    RawCase{-5, 0, 0, 0, 1000, 1},              // negative loop start: the first byte
    RawCase{0, -3, 0, 0, 1000, 1},              // negative end: the whole file
    RawCase{-2147483647 - 1, -1, 0, 0, 1000, 1}));

TEST(SmpRawFile, EmptyFileKeepsPointersAtItsData)
{
    std::string path = writefile("empty.raw", {});
    SNDSAMPLE *s = snd_loadrawsample(path.c_str(), 10, 0, 0);
    ASSERT_NE(s, nullptr);
    // With no bytes there is no last byte to clamp to, so a loop start of 10 ends up at data
    // itself, like the end.
    EXPECT_EQ(s->loopstart, s->data);
    EXPECT_EQ(s->dataend, s->data);
    snd_freesample(s);
    remove(path.c_str());
}

TEST(SmpRawFile, MissingFileIsCantOpen)
{
    rux_error = 0;
    // A name that does not exist and a null name both give no record and RUX_CANTOPEN.
    EXPECT_EQ(snd_loadrawsample(programfolder().file("missing.raw").c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(rux_error, RUX_CANTOPEN);
    EXPECT_EQ(snd_loadrawsample(nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(rux_error, RUX_CANTOPEN);
}

// A data file whose entry is longer than what can still be read: the file
// shrinks after the directory was taken in (beyond what stdio buffered).
TEST(SmpRawFile, ShortReadIsShortFile)
{
    // Builds a data file by hand: the magic and a little-endian count of 1, then one directory
    // entry of offset, length and a 13-byte name, then the body.
    std::vector<unsigned char> dat = {'D', 'A', 'T', '!', 1, 0, 0, 0};
    // The body starts after 8 bytes of magic and count and one 21-byte entry (4 offset, 4 length,
    // 13 name), so at 29; 100000 bytes is far more than a stdio buffer reads ahead.
    unsigned offset = 8 + 21, length = 100000;
    for (int i = 0; i < 4; i++) dat.push_back((unsigned char)(offset >> (8 * i)));
    for (int i = 0; i < 4; i++) dat.push_back((unsigned char)(length >> (8 * i)));
    // The stored name is upper case while the lookup below is lower case, so the entry is found
    // only if names match without regard to case; the rest of the 13 bytes are zero.
    const char name[13] = "SOUND.RAW";
    dat.insert(dat.end(), name, name + 13);
    std::vector<unsigned char> body = ramp(length);
    dat.insert(dat.end(), body.begin(), body.end());
    std::string path = writefile("short.dat", dat);
    // The directory must be read while the file is still whole, before it is cut.
    ASSERT_EQ(io_opendatafile(path.c_str()), 1);
    // Cuts the file to 29 + 50000 bytes, so only half of the entry's 100000 bytes remain to be
    // read.
    ASSERT_EQ(truncate(path.c_str(), offset + 50000), 0);
    rux_error = 0;
    // The entry is found, so the failure is a short read and not RUX_CANTOPEN.
    EXPECT_EQ(snd_loadrawsample("sound.raw", 0, 0, 0), nullptr);
    EXPECT_EQ(rux_error, RUX_SHORTFILE);
    // Every handle was given back: sixteen more opens still succeed.
    std::vector<int> handles;
    for (int i = 0; i < 16; i++) handles.push_back(io_open("sound.raw"));
    for (int h : handles) EXPECT_NE(h, -1);
    for (int h : handles) io_close(h);
    // Switches back to plain files so later tests do not look names up in this deleted data file.
    io_usedatafile(0);
    remove(path.c_str());
}

// ---------------------------------------------------------------------------
// Playing and stopping
// ---------------------------------------------------------------------------
TEST_F(Smp, PlayFillsTheChannelRecord)
{
    SNDSAMPLE *s = snd_allocsample(64);
    ASSERT_NE(s, nullptr);
    s->loopstart = s->data + 10;
    s->dataend = s->data + 60;
    s->playflags = SND_PLAY | SND_LOOP;
    // Left nonzero on purpose, because playing must reset the fractional position to 0.
    snd_channel[3].posfraction = 1234;
    // The arguments are the sample, channel 3, rate 22050, volume 200 and pan -40.
    snd_playsample(s, 3, 22050, 200, -40);
    SNDCHANNEL &ch = snd_channel[3];
    // Playback starts at the first byte, with the loop and end pointers and the flags copied from
    // the record.
    EXPECT_EQ(ch.playpos.load(), s->data);
    EXPECT_EQ(ch.loopstart.load(), s->data + 10);
    EXPECT_EQ(ch.dataend.load(), s->data + 60);
    EXPECT_EQ(ch.sample.load(), s);
    EXPECT_EQ(ch.rate.load(), 22050u);
    EXPECT_EQ(ch.posfraction.load(), 0u);
    EXPECT_EQ(ch.volume.load(), 200);
    EXPECT_EQ(ch.pan.load(), -40);
    EXPECT_EQ(ch.playflags.load(), (unsigned)(SND_PLAY | SND_LOOP));
    // Playing leaves the channel's master volume at 255, its value after snd_init.
    EXPECT_EQ(ch.mastervolume.load(), 255);

    // Stopping clears both the flags and the sample pointer.
    snd_stopsample(3);
    EXPECT_EQ(ch.playflags.load(), 0u);
    EXPECT_EQ(ch.sample.load(), nullptr);
    snd_freesample(s);
}

TEST_F(Smp, CallsOnMissingChannelsChangeNothing)
{
    SNDSAMPLE *s = snd_allocsample(8);
    ASSERT_NE(s, nullptr);
    s->loopstart = s->data;
    s->dataend = s->data + 8;
    s->playflags = SND_PLAY;
    // 8 is one past the last of the eight channels; -1 and 1000 are out of range on either side.
    for (int channel : {8, -1, 1000}) {
        snd_playsample(s, channel, 44100, 256, 0);
        snd_stopsample(channel);
        snd_setmastervolume(channel, 7);
    }
    // A null sample is ignored even on a valid channel.
    snd_playsample(nullptr, 0, 44100, 256, 0);
    // Every channel still has no flags, no sample and the default master volume 255.
    for (unsigned c = 0; c < snd_channels; c++) {
        EXPECT_EQ(snd_channel[c].playflags.load(), 0u) << c;
        EXPECT_EQ(snd_channel[c].sample.load(), nullptr) << c;
        EXPECT_EQ(snd_channel[c].mastervolume.load(), 255) << c;
    }
    snd_freesample(s);
}

TEST(SmpOff, CallsWhileSoundIsOffDoNothing)
{
    // There is no fixture here, so sound was never initialised and the channel table does not
    // exist.
    ASSERT_EQ(snd_sndinitted, 0);
    SNDSAMPLE *s = snd_allocsample(8);
    ASSERT_NE(s, nullptr);
    snd_playsample(s, 0, 44100, 256, 0);
    snd_stopsample(0);
    snd_setmastervolume(0, 1);
    snd_setmusicmastervolume(4, 1);
    snd_setsfxmastervolume(0, 1);
    snd_preventdistortion(2);
    // None of these calls created the channel table.
    EXPECT_EQ(snd_channel, nullptr);
    snd_freesample(s);
}

TEST_F(Smp, FreeSilencesEveryChannelThatPlaysIt)
{
    SNDSAMPLE *a = snd_allocsample(16), *b = snd_allocsample(16);
    ASSERT_TRUE(a && b);
    for (SNDSAMPLE *s : {a, b}) {
        s->loopstart = s->data;
        s->dataend = s->data + 16;
        s->playflags = SND_PLAY | SND_LOOP;
    }
    snd_playsample(a, 1, 44100, 256, 0);
    snd_playsample(b, 2, 44100, 256, 0);
    // Sample a plays on channels 1 and 4, and b plays on channel 2.
    snd_playsample(a, 4, 44100, 256, 0);
    // Freeing a record stops the channels that play it and only those, so channel 2 keeps b.
    snd_freesample(a);
    for (int c : {1, 4}) {
        EXPECT_EQ(snd_channel[c].playflags.load(), 0u) << c;
        EXPECT_EQ(snd_channel[c].sample.load(), nullptr) << c;
    }
    EXPECT_EQ(snd_channel[2].sample.load(), b);
    EXPECT_NE(snd_channel[2].playflags.load(), 0u);
    // Freeing b then silences channel 2 as well.
    snd_freesample(b);
    EXPECT_EQ(snd_channel[2].playflags.load(), 0u);
}

// ---------------------------------------------------------------------------
// Master volumes
// ---------------------------------------------------------------------------
enum VolumeCall { MASTER, MUSIC, SFX, PREVENT };

struct VolumeCase {
    // Which volume call runs; every call except snd_preventdistortion is given the level 99 with
    // arg.
    VolumeCall call;
    int arg;
    std::vector<int> expected;  // master volume of channels 0-7 afterwards
};

// Indexes names by the enum value, so the two lists must keep the same order.
void PrintTo(const VolumeCase &c, std::ostream *os)
{
    const char *names[] = {"master", "music", "sfx", "preventdistortion"};
    *os << names[c.call] << c.arg;
}

// Combines the Smp fixture, so the mixer is up, with the VolumeCase parameter.
class SmpVolume : public Smp, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SmpVolume, SetsExactlyItsChannels)
{
    const VolumeCase &c = GetParam();
    // Every channel is set to 1 first, so a channel that a call skips stays 1, distinct both from
    // the level 99 and from the default 255.
    for (unsigned ch = 0; ch < snd_channels; ch++) snd_channel[ch].mastervolume = 1;
    switch (c.call) {
    case MASTER: snd_setmastervolume(c.arg, 99); break;
    case MUSIC: snd_setmusicmastervolume(c.arg, 99); break;
    case SFX: snd_setsfxmastervolume(c.arg, 99); break;
    case PREVENT: snd_preventdistortion(c.arg); break;
    }
    std::vector<int> got;
    for (unsigned ch = 0; ch < snd_channels; ch++) got.push_back(snd_channel[ch].mastervolume);
    EXPECT_EQ(got, c.expected);
}

// snd_setmastervolume changes only its own channel, and nothing for 8. The music call sets the
// channels below its argument, all of them for 20, and the sfx call sets channels from its
// argument up, none for 8. snd_preventdistortion(n) sets every channel to 256 / n, with 0 and 1
// giving 255, so 2 gives 128, 3 gives 85, 256 gives 1 and 257 gives 0.
INSTANTIATE_TEST_SUITE_P(SmpCalls, SmpVolume, ::testing::Values(
    VolumeCase{MASTER, 5, {1, 1, 1, 1, 1, 99, 1, 1}},
    VolumeCase{MASTER, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
    VolumeCase{MUSIC, 3, {99, 99, 99, 1, 1, 1, 1, 1}},
    VolumeCase{MUSIC, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
    VolumeCase{MUSIC, 20, {99, 99, 99, 99, 99, 99, 99, 99}},
    VolumeCase{SFX, 3, {1, 1, 1, 99, 99, 99, 99, 99}},
    VolumeCase{SFX, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
    VolumeCase{SFX, 0, {99, 99, 99, 99, 99, 99, 99, 99}},
    VolumeCase{PREVENT, 0, {255, 255, 255, 255, 255, 255, 255, 255}},
    VolumeCase{PREVENT, 1, {255, 255, 255, 255, 255, 255, 255, 255}},
    VolumeCase{PREVENT, 2, {128, 128, 128, 128, 128, 128, 128, 128}},
    VolumeCase{PREVENT, 3, {85, 85, 85, 85, 85, 85, 85, 85}},
    VolumeCase{PREVENT, 256, {1, 1, 1, 1, 1, 1, 1, 1}},
    VolumeCase{PREVENT, 257, {0, 0, 0, 0, 0, 0, 0, 0}}));

}  // namespace
