// Packer and unpacker of the packed format: exact streams, hostile streams,
// round trips.
#include "packed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using bytes = std::vector<unsigned char>;

static bytes packof(const bytes& data)
{
    bytes out;
    packed::pack(data.data(), data.size(), out, nullptr);
    return out;
}

static bytes str(const std::string& s) { return bytes(s.begin(), s.end()); }

//---------------------------------------------------------------------------
// Packer: exact output
//---------------------------------------------------------------------------

struct packcase {
    const char* name;
    bytes data;
    bytes stream;
};

TEST(Pack, ExactStreams)
{
    bytes eight = str("ABCDEFGH");
    bytes eightstream = {0};
    eightstream.insert(eightstream.end(), eight.begin(), eight.end());
    const packcase cases[] = {
        {"empty", {}, {}},
        {"three bytes: one group of literals", str("xyz"), {0, 'x', 'y', 'z'}},
        {"exactly eight items: no empty group after", eight, eightstream},
        {"two-byte match is never used", str("ABCABDAB"), {0, 'A', 'B', 'C', 'A', 'B', 'D', 'A', 'B'}},
        {"first copy at position 3", str("abcabc"), {0x08, 'a', 'b', 'c', 253, 3}},
        // The scan skips the candidates inside a match, so the 4-byte match
        // at position 2 is never seen; the first 3-byte match wins.
        {"skipped candidates are never examined", str("QAAAABAAAB"),
         {0x40, 'Q', 'A', 'A', 'A', 'A', 'B', 251, 3, 'B'}},
    };
    for (const packcase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packof(c.data), c.stream);
    }
}

TEST(Pack, CopyNeverLongerThanPosOrRest)
{
    // Ten distinct bytes then the same ten again twice: at position 10 the
    // copy may not be longer than 10 even though 20 bytes repeat.
    bytes data = str("0123456789" "0123456789" "0123456789");
    bytes s = packof(data);
    // Items: 10 literals, copy 10 from 0 (O=246), copy 10 from 0 (O=236):
    // among equal matches the first one examined wins.
    bytes want = {0x00, '0', '1', '2', '3', '4', '5', '6', '7', 0x0c, '8', '9', 246, 10, 236, 10};
    EXPECT_EQ(s, want);
    // The last copy is cut to the bytes left.
    data = str("0123456789" "01234");
    want = {0x00, '0', '1', '2', '3', '4', '5', '6', '7', 0x04, '8', '9', 246, 5};
    EXPECT_EQ(packof(data), want);
}

TEST(Pack, ThreeHundredEqualBytes)
{
    bytes data(300, 'A');
    bytes want = {0xF8, 'A', 'A', 'A', 253, 3, 250, 6, 244, 12, 232, 24, 208, 48,
                  0x03, 160, 96, 64, 108};
    EXPECT_EQ(packof(data), want);
}

TEST(Pack, ProgressDotEveryEighthGroup)
{
    // 8 * 16 literals of incompressible bytes: 16 groups, 2 dots.
    bytes data(8 * 16);
    for (size_t k = 0; k < data.size(); k++) data[k] = (unsigned char)(k * 7);  // no repeats
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    bytes out;
    packed::pack(data.data(), data.size(), out, f);
    EXPECT_EQ(out.size(), 16u * 9u);
    std::rewind(f);
    char buf[16] = {};
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "..");
}

//---------------------------------------------------------------------------
// Unpacker
//---------------------------------------------------------------------------

struct unpackcase {
    const char* name;
    bytes stream;
    packed::unpackresult result;
    bytes data;  // expected output (also on error: what came before it)
};

TEST(Unpack, StreamsTable)
{
    const unpackcase cases[] = {
        {"empty stream", {}, packed::unpack_empty, {}},
        {"flag byte alone", {0x01}, packed::unpack_ok, {}},
        {"flag byte after a full group", {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}, packed::unpack_ok, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"literal", {0x00, 'A'}, packed::unpack_ok, {'A'}},
        {"overlapping copy repeats", {0x02, 'A', 255, 4}, packed::unpack_ok, {'A', 'A', 'A', 'A', 'A'}},
        {"copy cut off after offset", {0x02, 'A', 255}, packed::unpack_cutoff, {'A'}},
        {"copy cut off at flag", {0x01}, packed::unpack_ok, {}},
        {"copy before the start", {0x01, 255, 3}, packed::unpack_before, {}},
        {"copy far before the start", {0x02, 'A', 0, 3}, packed::unpack_before, {'A'}},
        {"copy of length zero", {0x02, 'A', 255, 0, 'B'}, packed::unpack_ok, {'A', 'B'}},
    };
    for (const unpackcase& c : cases) {
        SCOPED_TRACE(c.name);
        bytes out = {9, 9, 9};
        EXPECT_EQ(packed::unpack(c.stream.data(), c.stream.size(), out, nullptr), c.result);
        EXPECT_EQ(out, c.data);
    }
}

// One literal and 257 copies of 255 bytes fill exactly 65536 bytes.
static bytes fullstream()
{
    bytes s;
    int items = 0;
    size_t flagat = 0;
    auto item = [&](bool copy, std::initializer_list<unsigned char> b) {
        if (items % 8 == 0) {
            flagat = s.size();
            s.push_back(0);
        }
        if (copy) s[flagat] |= (unsigned char)(1 << (items % 8));
        s.insert(s.end(), b);
        items++;
    };
    item(false, {0x5A});
    for (int k = 0; k < 257; k++) item(true, {255, 255});
    return s;
}

TEST(Unpack, SixtyFourKilobytesAndNoMore)
{
    bytes s = fullstream();
    bytes out;
    ASSERT_EQ(packed::unpack(s.data(), s.size(), out, nullptr), packed::unpack_ok);
    EXPECT_EQ(out, bytes(65536, 0x5A));

    bytes lit = s;  // one more literal in the last group
    lit.push_back(1);
    EXPECT_EQ(packed::unpack(lit.data(), lit.size(), out, nullptr), packed::unpack_toolong);
    EXPECT_EQ(out.size(), 65536u);

    // The last group holds items 256 and 257, both copies; add a third.
    bytes copy = s;
    size_t flag = copy.size() - 5;  // flag, then two copies of two bytes
    ASSERT_EQ(copy[flag], 0x03);
    copy[flag] |= 0x04;
    copy.push_back(255);
    copy.push_back(3);
    EXPECT_EQ(packed::unpack(copy.data(), copy.size(), out, nullptr), packed::unpack_toolong);
    EXPECT_EQ(out.size(), 65536u);
}

TEST(Unpack, TraceAndProgressLines)
{
    bytes s = packof(bytes(300, 'A'));
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    bytes out;
    ASSERT_EQ(packed::unpack(s.data(), s.size(), out, f), packed::unpack_ok);
    EXPECT_EQ(out, bytes(300, 'A'));
    std::rewind(f);
    std::string text;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) text += char(ch);
    std::fclose(f);
    // 300 bytes give 37 dot lines; the copies print one line each, first
    // and last as below.
    size_t dots = 0, strings = 0, p = 0;
    while ((p = text.find(".\n", p)) != std::string::npos) dots++, p += 2;
    p = 0;
    while ((p = text.find("String of pos", p)) != std::string::npos) strings++, p++;
    EXPECT_EQ(dots, 37u);
    EXPECT_EQ(strings, 7u);
    EXPECT_EQ(text.find("String of pos 0 len 3\n"), 0u);
    EXPECT_NE(text.find("String of pos 0 len 108\n"), std::string::npos);
}

//---------------------------------------------------------------------------
// Round trips
//---------------------------------------------------------------------------

TEST(RoundTrip, AssortedData)
{
    std::mt19937 rng(12345);
    std::vector<bytes> corpus;
    for (size_t n : {1, 2, 3, 4, 255, 256, 257, 1000, 65535, 65536}) {
        bytes r(n);
        for (auto& b : r) b = (unsigned char)rng();
        corpus.push_back(r);
        bytes runs(n);
        for (size_t k = 0; k < n; k++) runs[k] = (unsigned char)((k / 37) % 3);
        corpus.push_back(runs);
        bytes few(n);  // a small alphabet: many short matches
        for (auto& b : few) b = (unsigned char)("ab\0c"[rng() % 4]);
        corpus.push_back(few);
    }
    for (const bytes& d : corpus) {
        bytes s = packof(d), out;
        ASSERT_EQ(packed::unpack(s.data(), s.size(), out, nullptr), packed::unpack_ok) << d.size();
        EXPECT_EQ(out, d) << d.size();
        // Incompressible data grow by one flag byte per eight.
        EXPECT_LE(s.size(), d.size() + (d.size() + 7) / 8);
    }
}
