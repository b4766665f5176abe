// headstrip, run as a program on files made here.

#include <gtest/gtest.h>

#include "runprogram.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes that differ from their neighbours, so that an offset by one shows.
std::string pattern(size_t n)
{
    // Neighbouring bytes differ by 7, or by 8 where i crosses a multiple of 251, so two adjacent
    // bytes are never equal once cut to eight bits: i = 0, 1, 2 give 0, 7, 14, so a one-byte shift
    // always shows.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)(i * 7 + i / 251);
    return s;
}

class headstrip : public scratchtest {
protected:
    runresult strip(std::vector<std::string> args)
    {
        // The program path goes in front as the first argument; args is a copy, so the caller's
        // vector keeps its own contents.
        args.insert(args.begin(), HEADSTRIP_PATH);
        return run(args);
    }
};

const char usage[] = "Usage: headstrip <prg> <bin> [amount of bytes to strip, default 2]\n";

TEST_F(headstrip, too_few_arguments_print_the_usage)
{
    // Zero and one argument give argc 1 and 2, both below the 3 that headstrip_run needs.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"only.prg"}}) {
        runresult r = strip(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
    }
}

// The amount as typed, and how many bytes of a 10-byte file it strips.
struct amountcase {
    // Empty means no third argument at all, which differs from {""}, where an empty string is
    // passed.
    std::vector<std::string> amount;
    size_t stripped;
};

TEST_F(headstrip, strips_the_amount_given)
{
    const amountcase cases[] = {
        {{}, 2},       // default: the load address
        {{"0"}, 0},    // copy unchanged
        {{"5"}, 5},
        {{"10"}, 10},  // whole file: empty result
        {{"abc"}, 2},  // no number keeps the default
        {{""}, 2},
        {{"3x"}, 3},   // the number at the start counts
        {{" 4"}, 4},
        {{"+1"}, 1},
        {{"007"}, 7},  // decimal, not octal
    };
    std::string data = pattern(10);
    spit(dir / "in.prg", data);
    for (const amountcase &c : cases) {
        SCOPED_TRACE(c.amount.empty() ? "(none)" : c.amount[0]);
        // Removing the output first keeps a file left by the previous case from satisfying the
        // exists check.
        fs::remove(dir / "out.bin");
        std::vector<std::string> args = {(dir / "in.prg").string(), (dir / "out.bin").string()};
        args.insert(args.end(), c.amount.begin(), c.amount.end());
        runresult r = strip(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(fs::exists(dir / "out.bin"));
        // For "10" on the 10-byte file, substr(10) is the empty string, so an empty output file is
        // expected.
        EXPECT_EQ(slurp(dir / "out.bin"), data.substr(c.stripped));
    }
}

TEST_F(headstrip, an_empty_file_stays_empty)
{
    spit(dir / "empty", "");
    // Amount 0 is not larger than size 0, so an empty file is written; the default 2 is larger, so
    // the second run fails with the fixed message.
    runresult r = strip({(dir / "empty").string(), (dir / "out.bin").string(), "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir / "out.bin"));
    EXPECT_EQ(slurp(dir / "out.bin"), "");
    r = strip({(dir / "empty").string(), (dir / "out.bin").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out of memory\n");
}

TEST_F(headstrip, copies_files_larger_than_one_read)
{
    std::string data = pattern(200003);
    spit(dir / "big.prg", data);
    runresult r = strip({(dir / "big.prg").string(), (dir / "big.bin").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "big.bin"), data.substr(2));
}

TEST_F(headstrip, strips_a_file_onto_itself)
{
    std::string data = pattern(300);
    spit(dir / "same", data);
    // Stripping 44 of 300 bytes leaves 256; this works only because the source is read whole
    // before the destination is opened.
    runresult r = strip({(dir / "same").string(), (dir / "same").string(), "44"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "same"), data.substr(44));
}

// Every failure names itself, exits 1 and leaves an existing destination
// as it was.
struct errorcase {
    const char *name;
    std::string source;  // relative to the test folder unless absolute
    std::string dest;
    std::vector<std::string> amount;
    const char *message;
};

TEST_F(headstrip, failures_leave_the_destination_alone)
{
    const errorcase cases[] = {
        {"amount past the end", "in.prg", "out.bin", {"11"}, "out of memory\n"},
        {"amount too large to hold", "in.prg", "out.bin", {"99999999999999999999999"}, "out of memory\n"},
        {"negative amount", "in.prg", "out.bin", {"-1"}, "Amount of bytes to strip must not be negative\n"},
        {"missing source", "nothere.prg", "out.bin", {}, "Source open error\n"},
        {"source is a folder", "sub", "out.bin", {}, "Source read error\n"},
        {"destination folder missing", "in.prg", "nodir/out.bin", {}, "Destination open error\n"},
        {"destination full", "in.prg", "/dev/full", {}, "Destination write error\n"},
    };
    spit(dir / "in.prg", pattern(10));
    fs::create_directory(dir / "sub");
    for (const errorcase &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dest = c.dest[0] == '/' ? fs::path(c.dest) : dir / c.dest;
        // The old contents are rewritten before every case, and are checked even when the
        // destination points elsewhere.
        spit(dir / "out.bin", "old contents");
        std::vector<std::string> args = {(dir / c.source).string(), dest.string()};
        args.insert(args.end(), c.amount.begin(), c.amount.end());
        runresult r = strip(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(slurp(dir / "out.bin"), "old contents");
    }
}

}  // namespace
