// bankgrab, run as a program on memory dumps made here.

#include <gtest/gtest.h>

#include "runprogram.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A dump whose bytes tell where they came from: neighbours differ and each
// 16 KB bank has its own run of values.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)(i * 7 + i / 251 + (i >> 14) * 101);
    return s;
}

// What a bank of `dump` starting at `offset` turns into: 16384 bytes, zero
// past the end of the dump, the colour in byte 63 of slots 0 to 254.
std::string expectedbank(const std::string &dump, size_t offset, unsigned char color)
{
    std::string bank(16384, '\0');
    if (offset < dump.size())
        bank.replace(0, std::min<size_t>(16384, dump.size() - offset), dump.substr(offset, 16384));
    for (size_t slot = 0; slot < 255; slot++)
        bank[slot * 64 + 63] = (char)color;
    return bank;
}

class bankgrab : public scratchtest {
protected:
    runresult grab(std::vector<std::string> args)
    {
        args.insert(args.begin(), BANKGRAB_PATH);
        return run(args);
    }
};

const char usage[] = "Usage: bankgrab <ramdump file> <banknumber> <destination file> [spritecolor]\n";

TEST_F(bankgrab, too_few_arguments_print_the_usage)
{
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"dump"}, {"dump", "0"}}) {
        runresult r = grab(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
    }
}

// A bank number as typed and the offset of its bank in the dump.
struct bankcase {
    const char *bank;
    size_t offset;
};

TEST_F(bankgrab, bank_numbers_fold_onto_the_four_banks)
{
    const bankcase cases[] = {
        {"3", 0}, {"2", 16384}, {"1", 32768}, {"0", 49152},
        {"4", 49152}, {"5", 32768}, {"7", 0}, {"+2", 16384},
        {"-1", 0}, {"-2", 16384},
        {"99999999999999999999999", 0},       // ends in 99: 3 modulo 4
        {"-99999999999999999999998", 16384},  // -2 modulo 4
    };
    std::string dump = pattern(65536);
    spit(dir / "dump", dump);
    for (const bankcase &c : cases) {
        SCOPED_TRACE(c.bank);
        runresult r = grab({(dir / "dump").string(), c.bank, (dir / "out").string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(dir / "out"), expectedbank(dump, c.offset, 8));
    }
}

// A colour as typed and the byte stored for it.
struct colorcase {
    const char *color;
    unsigned char stored;
};

TEST_F(bankgrab, the_colour_is_stored_modulo_256)
{
    const colorcase cases[] = {
        {"0", 0}, {"8", 8}, {"255", 255}, {"256", 0}, {"300", 44},
        {"-1", 255}, {"1000000000000000000000", 0},  // 10^21 is a multiple of 256
    };
    std::string dump = pattern(65536);
    spit(dir / "dump", dump);
    for (const colorcase &c : cases) {
        SCOPED_TRACE(c.color);
        runresult r = grab({(dir / "dump").string(), "1", (dir / "out").string(), c.color});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(slurp(dir / "out"), expectedbank(dump, 32768, c.stored));
    }
}

TEST_F(bankgrab, short_dumps_are_padded_with_zeros)
{
    std::string dump = pattern(20000);
    spit(dir / "dump", dump);
    // Bank 2 starts at 16384: 3616 bytes of the dump, then zeros.
    runresult r = grab({(dir / "dump").string(), "2", (dir / "out").string()});
    EXPECT_EQ(r.status, 0);
    std::string out = slurp(dir / "out");
    EXPECT_EQ(out, expectedbank(dump, 16384, 8));
    EXPECT_EQ(out.substr(0, 63), dump.substr(16384, 63));
    EXPECT_EQ(out[16383], 0);
    // Bank 0 lies wholly past the end: only the colour bytes are set.
    r = grab({(dir / "dump").string(), "0", (dir / "out").string(), "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "out"), expectedbank("", 0, 3));
}

TEST_F(bankgrab, a_dump_can_be_its_own_destination)
{
    std::string dump = pattern(65536);
    spit(dir / "dump", dump);
    runresult r = grab({(dir / "dump").string(), "2", (dir / "dump").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "dump"), expectedbank(dump, 16384, 8));
}

// Every failure names itself, exits 1 and leaves an existing destination
// as it was.
struct errorcase {
    const char *name;
    std::string dump;  // relative to the test folder
    std::string bank;
    std::string dest;  // relative to the test folder unless absolute
    std::vector<std::string> color;
    const char *message;
};

TEST_F(bankgrab, failures_leave_the_destination_alone)
{
    const errorcase cases[] = {
        {"bank is a word", "dump", "two", "out", {}, "Bank number is not a decimal number!\n"},
        {"bank has trailing letters", "dump", "2x", "out", {}, "Bank number is not a decimal number!\n"},
        {"bank is empty", "dump", "", "out", {}, "Bank number is not a decimal number!\n"},
        {"bank is a lone sign", "dump", "-", "out", {}, "Bank number is not a decimal number!\n"},
        {"colour is a word", "dump", "0", "out", {"red"}, "Sprite color is not a decimal number!\n"},
        {"missing dump", "nothere", "0", "out", {}, "Error opening source!\n"},
        {"dump is a folder", "sub", "0", "out", {}, "Error reading source!\n"},
        {"destination folder missing", "dump", "0", "nodir/out", {}, "Error opening source!\n"},
        {"destination full", "dump", "0", "/dev/full", {}, "Error writing destination!\n"},
    };
    spit(dir / "dump", pattern(65536));
    fs::create_directory(dir / "sub");
    for (const errorcase &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dest = c.dest[0] == '/' ? fs::path(c.dest) : dir / c.dest;
        spit(dir / "out", "old contents");
        std::vector<std::string> args = {(dir / c.dump).string(), c.bank, dest.string()};
        args.insert(args.end(), c.color.begin(), c.color.end());
        runresult r = grab(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(slurp(dir / "out"), "old contents");
    }
}

}  // namespace
