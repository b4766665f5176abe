// What every tool does with its files when things go wrong: a full disk
// (file size limit, small tmpfs), endless or huge sources (/dev/zero, an
// address space limit), programs that cannot round-trip, pictures far
// larger than their sprite grid, a dump from a pipe, and crunchstub's
// assembler step. The tools run as programs on files made here.
#include "d64_testkit.h"
#include "runprogram.h"
#include "testsupport.h"  // kestrin64's IFF builders

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string program(unsigned load, const std::string &data)
{
    return std::string{char(load & 255), char(load >> 8)} + data;
}

std::string pbmfile(int width, int height, unsigned seed)
{
    std::string pixels = noise(size_t(width) * size_t(height), seed);
    for (char &c : pixels) c = char((unsigned char)c % 4);
    return iffform("PBM ", iffchunk("BMHD", bmhddata({unsigned(width), unsigned(height), 8, 0, 0})) +
                               iffchunk("BODY", pixels));
}

unsigned filemode(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// What a symbolic link names; "(not a link)" for anything else.
std::string linktext(const fs::path &p)
{
    std::error_code ec;
    fs::path target = fs::read_symlink(p, ec);
    return ec ? "(not a link)" : target.string();
}

// A command of one tool and the file it must leave exactly as it was.
struct toolcase {
    const char *what;
    std::vector<std::string> args;  // "@x" stands for the scratch file x
    std::string kept;               // scratch file that must stay unchanged
};

class toolfiles : public d64test::scratch {
protected:
    // The files the commands work on, made once per test.
    void makefiles()
    {
        spit(dir / "prog.prg", program(0x0801, noise(20000, 1)));
        spit(dir / "runs.prg", program(0x0801, std::string(20000, 'x')));
        ASSERT_EQ(run({SQUEEZER_PATH, path("runs.prg"), path("runs.pk")}).status, 0);
        spit(dir / "dump.bin", noise(65536, 2));
        spit(dir / "pic.lbm", pbmfile(96, 63, 3));
        spit(dir / "data.bin", noise(20000, 4));
        spit(dir / "old.prg", "an older program");
        spit(dir / "cs.prg", program(0x0801, noise(400, 5)));  // packs to under 500 bytes, crunches to over
        spit(dir / "cs.out", "an older crunched program");
        fs::copy_file(DEPACK_S_PATH, dir / "depack.s");
        d64test::bytes game(5000);
        for (size_t i = 0; i < game.size(); i++) game[i] = (unsigned char)(i * 13 + i / 254);
        makeimage("disk.d64", {{"game", game, {}}});
    }

    // Every command writes more than 500 bytes (the file size limit
    // tests), and each keeps one file that a failure must not touch.
    std::vector<toolcase> writers()
    {
        return {
            {"squeezer onto its source", {SQUEEZER_PATH, "@prog.prg", "@prog.prg"}, "prog.prg"},
            {"unsqueezer onto its source", {UNSQUEEZER_PATH, "@runs.pk", "@runs.pk"}, "runs.pk"},
            {"bankgrab onto its dump", {BANKGRAB_PATH, "@dump.bin", "3", "@dump.bin"}, "dump.bin"},
            {"kestrin64 onto its picture", {KESTRIN64_PATH, "/r", "--", "@pic.lbm", "@pic.lbm"}, "pic.lbm"},
            {"headstrip onto its source", {HEADSTRIP_PATH, "@data.bin", "@data.bin"}, "data.bin"},
            {"diskpull over an old file", {DISKPULL_PATH, "@disk.d64", "game", "@old.prg"}, "old.prg"},
        };
    }

    std::vector<std::string> expand(const std::vector<std::string> &args) const
    {
        std::vector<std::string> out;
        for (const std::string &a : args) out.push_back(a[0] == '@' ? path(a.substr(1)) : a);
        return out;
    }

    // No hidden temporary file may outlive a run.
    void expectnotemporaries(const fs::path &folder, const char *what)
    {
        for (const auto &f : fs::directory_iterator(folder))
            EXPECT_NE(f.path().filename().string()[0], '.') << what << ": left " << f.path();
    }
};

//----------------------------------------------------------------------------
// A full disk
//----------------------------------------------------------------------------

TEST_F(toolfiles, a_file_size_limit_leaves_the_source_whole)
{
    makefiles();
    for (const toolcase &c : writers()) {
        SCOPED_TRACE(c.what);
        std::string before = slurp(dir / c.kept);
        runoptions o;
        o.filesizelimit = 500;
        runresult r = run(expand(c.args), o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(slurp(dir / c.kept), before);
        expectnotemporaries(dir, c.what);
    }
}

TEST_F(toolfiles, crunchstub_keeps_the_old_program_when_the_assembler_cannot_write)
{
    makefiles();
    // packed.bin fits under the limit, the program (depacker and packed
    // data) does not.
    ASSERT_EQ(run({SQUEEZER_PATH, path("cs.prg"), path("cs.pk")}).status, 0);
    runoptions o;
    o.cwd = dir.string();
    o.filesizelimit = (long long)fs::file_size(dir / "cs.pk") + 64;
    runresult r = run({CRUNCHSTUB_PATH, "cs.prg", "cs.out", "801"}, o);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(slurp(dir / "cs.out"), "an older crunched program");
    expectnotemporaries(dir, "crunchstub");
}

class toolfiles_tmpfs : public toolfiles {
protected:
    fs::path disk;
    bool mounted = false;
    void SetUp() override
    {
        toolfiles::SetUp();
        disk = dir / "disk";
        fs::create_directory(disk);
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); the file size limit test covers this";
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) umount(disk.c_str());
        toolfiles::TearDown();
    }
    // Fills the disk to its last byte, then frees `pages` pages.
    void fill(int pages)
    {
        std::string page(4096, 'f');
        if (pages) spit(disk / "spare", std::string(size_t(pages) * 4096, 's'));
        std::FILE *f = std::fopen((disk / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);
        while (std::fwrite(page.data(), 1, page.size(), f) == page.size()) {
        }
        // Whatever part of a page still fits.
        while (std::fwrite("f", 1, 1, f) == 1) {
        }
        std::fclose(f);
        if (pages) fs::remove(disk / "spare");
    }
};

TEST_F(toolfiles_tmpfs, a_full_disk_leaves_the_source_whole)
{
    makefiles();
    for (const char *name : {"prog.prg", "runs.pk", "dump.bin", "pic.lbm", "data.bin", "old.prg", "disk.d64"})
        fs::copy_file(dir / name, disk / name);
    fill(0);
    for (toolcase c : writers()) {
        SCOPED_TRACE(c.what);
        for (std::string &a : c.args)
            if (a[0] == '@') a = "@disk/" + a.substr(1);
        std::string before = slurp(disk / c.kept);
        runresult r = run(expand(c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(slurp(disk / c.kept), before);
        expectnotemporaries(disk, c.what);
    }
}

TEST_F(toolfiles_tmpfs, crunchstub_reports_an_empty_program_on_a_full_disk)
{
    makefiles();
    for (const char *name : {"cs.prg", "cs.out", "depack.s"}) fs::copy_file(dir / name, disk / name);
    fill(1);  // room for packed.bin, none for the program
    runoptions o;
    o.cwd = disk.string();
    runresult r = run({CRUNCHSTUB_PATH, "cs.prg", "cs.out", "801"}, o);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(slurp(disk / "cs.out"), "an older crunched program");
    expectnotemporaries(disk, "crunchstub");
}

//----------------------------------------------------------------------------
// Successful writes
//----------------------------------------------------------------------------

TEST_F(toolfiles, a_replaced_file_keeps_its_permissions_and_a_new_one_gets_the_usual)
{
    makefiles();
    mode_t mask = umask(0);
    umask(mask);
    for (const toolcase &c : writers()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(path(c.kept).c_str(), 0604), 0);
        runresult r = run(expand(c.args));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(slurp(dir / c.kept).size(), 0u);
        EXPECT_EQ(filemode(path(c.kept)), 0604u);
        expectnotemporaries(dir, c.what);
    }
    ASSERT_EQ(run({HEADSTRIP_PATH, path("data.bin"), path("fresh.bin")}).status, 0);
    EXPECT_EQ(filemode(path("fresh.bin")), unsigned(0666 & ~mask));
    // Written through a link, the link stays a link.
    fs::create_symlink(dir / "data.bin", dir / "link.bin");
    ASSERT_EQ(run({HEADSTRIP_PATH, path("data.bin"), path("link.bin"), "0"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
}

// A destination that is a symbolic link to a file not there yet is written
// through: the link stays and the file it names is made, holding what the
// same command writes to a plain file. diskrelabel's destination is its
// image, which it reads first: a dangling link is an image it cannot open.
TEST_F(toolfiles, a_dangling_link_as_destination_is_written_through)
{
    makefiles();
    struct {
        const char *what;
        std::vector<std::string> args;  // "@dest" is the destination
        int status;
    } cases[] = {
        {"squeezer", {SQUEEZER_PATH, "@prog.prg", "@dest"}, 0},
        {"unsqueezer", {UNSQUEEZER_PATH, "@runs.pk", "@dest"}, 0},
        {"crunchstub", {CRUNCHSTUB_PATH, "@cs.prg", "@dest", "801"}, 0},
        {"diskpull", {DISKPULL_PATH, "@disk.d64", "game", "@dest"}, 0},
        {"kestrin64", {KESTRIN64_PATH, "/r", "--", "@pic.lbm", "@dest"}, 0},
        {"bankgrab", {BANKGRAB_PATH, "@dump.bin", "3", "@dest"}, 0},
        {"headstrip", {HEADSTRIP_PATH, "@data.bin", "@dest"}, 0},
        {"diskrelabel", {DISKRELABEL_PATH, "@dest", "game", "x"}, 1},
    };
    runoptions o;
    o.cwd = dir.string();  // crunchstub's depack.s
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto onto = [&](const char *name) {
            std::vector<std::string> args = c.args;
            for (std::string &a : args)
                if (a == "@dest") a = std::string("@") + name;
            return run(expand(args), o);
        };
        fs::remove(dir / "plain.out");
        fs::remove(dir / "made.out");
        fs::remove(dir / "link.out");
        fs::create_symlink("made.out", dir / "link.out");
        runresult r = onto("link.out");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(linktext(dir / "link.out"), "made.out");
        if (c.status == 0) {
            ASSERT_EQ(onto("plain.out").status, 0);
            EXPECT_EQ(slurp(dir / "made.out"), slurp(dir / "plain.out"));
            EXPECT_NE(slurp(dir / "made.out"), "");
        } else {
            EXPECT_EQ(r.out, "Couldn't open d64 image.\n");
            EXPECT_FALSE(fs::exists(dir / "made.out"));
        }
        expectnotemporaries(dir, c.what);
    }
}

// Links are followed to their end, relative ones from their own folder; a
// loop or a link into a missing folder is a destination that cannot be
// opened, and the links stay as they were.
TEST_F(toolfiles, a_destination_link_is_followed_to_its_end)
{
    spit(dir / "data.bin", "0123456789");
    fs::create_directory(dir / "sub");
    struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::string destination;
        std::string written;  // the file that must get the data; empty: refused
    } cases[] = {
        {"a chain of two", {{"first", "second"}, {"second", "end.bin"}}, "first", "end.bin"},
        {"relative from a subfolder", {{"sub/up", "../end.bin"}}, "sub/up", "end.bin"},
        {"absolute", {{"abs", path("end.bin")}}, "abs", "end.bin"},
        {"into a subfolder", {{"down", "sub/end.bin"}}, "down", "sub/end.bin"},
        {"a loop", {{"loop1", "loop2"}, {"loop2", "loop1"}}, "loop1", ""},
        {"into a missing folder", {{"lost", "nofolder/end.bin"}}, "lost", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "end.bin");
        fs::remove(dir / "sub" / "end.bin");
        for (const auto &l : c.links) {
            fs::remove(dir / l.first);
            fs::create_symlink(l.second, dir / l.first);
        }
        runresult r = run({HEADSTRIP_PATH, path("data.bin"), path(c.destination)});
        if (c.written.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "Destination open error\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(slurp(dir / c.written), "23456789");
        }
        for (const auto &l : c.links) EXPECT_EQ(linktext(dir / l.first), l.second) << l.first;
        expectnotemporaries(dir, c.what);
        expectnotemporaries(dir / "sub", c.what);
    }
}

// Root writes any file, so the tools run as nobody (setpriv) here: a
// read-only destination in a folder they may write is refused and left as
// it was, while a new file in the same folder goes in.
TEST_F(toolfiles, a_read_only_destination_is_refused)
{
    makefiles();
    const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    std::vector<std::string> probe = nobody;
    probe.push_back(HEADSTRIP_PATH);
    if (run(probe).status != 1) GTEST_SKIP() << "cannot run the tools as nobody here (setpriv)";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    for (const toolcase &c : writers()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(path(c.kept).c_str(), 0444), 0);
        std::string before = slurp(dir / c.kept);
        std::vector<std::string> args = nobody;
        for (const std::string &a : expand(c.args)) args.push_back(a);
        runresult r = run(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(slurp(dir / c.kept), before);
        expectnotemporaries(dir, c.what);
    }
    std::vector<std::string> fresh = nobody;
    for (const std::string &a : {std::string(HEADSTRIP_PATH), path("data.bin"), path("fresh.bin")}) fresh.push_back(a);
    EXPECT_EQ(run(fresh).status, 0);
    EXPECT_TRUE(fs::exists(dir / "fresh.bin"));
}

// A link whose target does not exist yet: the target is made, the link stays.
TEST_F(toolfiles, a_dangling_link_is_written_through)
{
    makefiles();
    fs::create_directory(dir / "elsewhere");
    fs::create_symlink("elsewhere/made.bin", dir / "link.bin");
    ASSERT_EQ(run({HEADSTRIP_PATH, path("data.bin"), path("link.bin"), "0"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(slurp(dir / "elsewhere" / "made.bin"), slurp(dir / "data.bin"));
}

// What a killed run left (its hidden temporary file) goes with the next run
// that writes the same destination, once that process is gone.
TEST_F(toolfiles, the_temporary_file_of_a_killed_run_goes_with_the_next_run)
{
    makefiles();
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status;
    waitpid(child, &status, 0);  // a process id no process has now
    std::string stale = ".out.bin.tmp-" + std::to_string(child) + "-Ab3dE9";
    std::string running = ".out.bin.tmp-1-Ab3dE9";  // init's, still running
    spit(dir / stale, noise(60000, 9));
    spit(dir / running, "being written");
    ASSERT_EQ(run({HEADSTRIP_PATH, path("data.bin"), path("out.bin")}).status, 0);
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / running));
}

//----------------------------------------------------------------------------
// Endless and huge sources
//----------------------------------------------------------------------------

TEST_F(toolfiles, an_endless_source_is_refused_with_a_message)
{
    struct {
        std::vector<std::string> args;
        int status;
        std::string lastline;
    } cases[] = {
        {{SQUEEZER_PATH, "/dev/zero", "@o"}, 1, "Source is longer than 65538 bytes!"},
        {{SQUEEZER_PATH, "/dev/zero", "@o", "-r"}, 1, "Source is longer than 65536 bytes!"},
        {{UNSQUEEZER_PATH, "/dev/zero", "@o"}, 1, "Source is longer than any packed program (73730 bytes)!"},
        {{CRUNCHSTUB_PATH, "/dev/zero", "@o", "801"}, 1, "Source is longer than 65538 bytes!"},
        {{HEADSTRIP_PATH, "/dev/zero", "@o"}, 1, "Source larger than 64 MB"},
        {{KESTRIN64_PATH, "--", "/dev/zero", "@o"}, 1, "Shit happened!"},
        {{DISKPULL_PATH, "/dev/zero", "x", "@o"}, 1, "File not found."},
        {{DISKRELABEL_PATH, "/dev/zero", "x", "y"}, 1, "File not found."},
        {{BANKGRAB_PATH, "/dev/zero", "0", "@o"}, 0, ""},  // reads only up to its bank
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        fs::remove(dir / "o");
        runresult r = run(expand(c.args));
        EXPECT_EQ(r.status, c.status);
        std::string last = r.out.substr(r.out.find_last_of('\n', r.out.size() - 2) + 1);
        if (c.status != 0) {
            EXPECT_EQ(last, c.lastline + "\n");
            EXPECT_FALSE(fs::exists(dir / "o"));
        }
    }
}

TEST_F(toolfiles, a_huge_source_under_a_memory_limit_is_a_message_not_an_abort)
{
    if (addresssanitized()) GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    {
        std::FILE *f = std::fopen(path("huge.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 80L << 20, SEEK_SET);  // 80 MB, sparse
        std::fputc(1, f);
        std::fclose(f);
    }
    std::vector<std::vector<std::string>> commands = {
        {SQUEEZER_PATH, "@huge.bin", "@o"},         {UNSQUEEZER_PATH, "@huge.bin", "@o"},
        {CRUNCHSTUB_PATH, "@huge.bin", "@o", "801"}, {HEADSTRIP_PATH, "@huge.bin", "@o"},
        {KESTRIN64_PATH, "--", "@huge.bin", "@o"},  {DISKPULL_PATH, "@huge.bin", "x", "@o"},
        {BANKGRAB_PATH, "@huge.bin", "0", "@o"},
    };
    for (const auto &args : commands) {
        SCOPED_TRACE(args[0]);
        runoptions o;
        o.memorylimit = 48LL << 20;
        o.cwd = dir.string();
        runresult r = run(expand(args), o);
        EXPECT_LE(r.status, 1) << r.out;  // a signal or abort is 128 and more
    }
}

// 65535 x 65535 pixels in one plane, packed into 8 MB: only the sprite
// grid's corner is decoded, so it converts within a small memory limit.
TEST_F(toolfiles, a_huge_picture_costs_only_its_sprite_grid)
{
    std::string row;
    for (int i = 0; i < 8192 / 128; i++) row += std::string("\x81\x00", 2);  // 128 zero bytes
    std::string body;
    body.reserve(row.size() * 65535);
    for (int y = 0; y < 65535; y++) body += row;
    spit(dir / "huge.lbm", iffform("ILBM", iffchunk("BMHD", bmhddata({65535, 65535, 1, 0, 1})) +
                                               iffchunk("BODY", body)));
    body = row = {};
    runoptions o;
    if (!addresssanitized()) o.memorylimit = 256LL << 20;  // the whole picture would be 4 GB
    runresult r = run({KESTRIN64_PATH, "/b1", "--", path("huge.lbm"), path("s.prg")}, o);
    EXPECT_EQ(r.status, 0) << r.out;
    // Every pixel is colour 0, multicolour 2 by default: all pairs 11.
    std::string sprite = std::string(63, '\xff') + '\0';
    std::string want = program(0xa000, "");
    for (int i = 0; i < 12; i++) want += sprite;
    EXPECT_EQ(slurp(dir / "s.prg"), want);
}

//----------------------------------------------------------------------------
// Programs that cannot round-trip
//----------------------------------------------------------------------------

TEST_F(toolfiles, squeezer_refuses_programs_that_end_beyond_ffff)
{
    struct {
        unsigned load;
        size_t size;
        bool raw;
        int status;
    } cases[] = {
        {0x0801, 65000, false, 1}, {0x0002, 65534, false, 0}, {0x0003, 65534, false, 1},
        {0x0000, 65536, false, 0}, {0x0001, 65536, false, 1}, {0xffff, 1, false, 0},
        {0xffff, 2, false, 1},     {0, 65536, true, 0},       {0, 65537, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.load) + " + " + std::to_string(c.size) + (c.raw ? " raw" : ""));
        std::string file = c.raw ? noise(c.size, 5) : program(c.load, noise(c.size, 5));
        spit(dir / "in.prg", file);
        fs::remove(dir / "out.pk");
        std::vector<std::string> args = {SQUEEZER_PATH, path("in.prg"), path("out.pk")};
        if (c.raw) args.push_back("/r");
        runresult r = run(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(dir / "out.pk"));
            continue;
        }
        if (c.raw) continue;
        ASSERT_EQ(run({UNSQUEEZER_PATH, path("out.pk"), path("back.prg")}).status, 0);
        EXPECT_EQ(slurp(dir / "back.prg"), file);
    }
    spit(dir / "in.prg", program(0x0801, noise(65000, 6)));
    EXPECT_EQ(run({SQUEEZER_PATH, path("in.prg"), path("out.pk")}).out,
              "Program at $0801 of 65000 bytes ends beyond $ffff!\n");
}

// The depacker writes upward from the load address, so crunchstub refuses the
// same programs before it writes packed.bin or starts the assembler.
TEST_F(toolfiles, crunchstub_refuses_programs_that_end_beyond_ffff)
{
    makefiles();
    spit(dir / "big.prg", program(0xc000, noise(0x4001, 7)));
    runoptions o;
    o.cwd = dir.string();
    runresult r = run({CRUNCHSTUB_PATH, "big.prg", "cs.out", "c000"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Program at $c000 of 16385 bytes ends beyond $ffff!\n");
    EXPECT_EQ(slurp(dir / "cs.out"), "an older crunched program");
    EXPECT_FALSE(fs::exists(dir / "packed.bin"));
}

//----------------------------------------------------------------------------
// Pipes
//----------------------------------------------------------------------------

TEST_F(toolfiles, bankgrab_reads_its_dump_from_a_pipe)
{
    struct {
        size_t dumpsize;
        const char *bank;
        size_t offset;
    } cases[] = {{65536, "3", 0}, {65536, "2", 16384}, {65536, "0", 49152}, {20000, "2", 16384}, {100, "1", 32768}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dumpsize) + " bank " + c.bank);
        std::string dump = noise(c.dumpsize, 7);
        std::string want(16384, '\0');
        if (c.offset < dump.size()) want.replace(0, std::min<size_t>(16384, dump.size() - c.offset), dump.substr(c.offset, 16384));
        for (size_t slot = 0; slot < 255; slot++) want[slot * 64 + 63] = 9;
        runoptions o;
        o.input = &dump;
        runresult r = run({BANKGRAB_PATH, "/dev/stdin", c.bank, path("bank.bin"), "9"}, o);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(slurp(dir / "bank.bin"), want);
    }
}

//----------------------------------------------------------------------------
// crunchstub's assembler step
//----------------------------------------------------------------------------

TEST_F(toolfiles, crunchstub_needs_depack_s_in_the_current_folder)
{
    makefiles();
    fs::remove(dir / "depack.s");
    runoptions o;
    o.cwd = dir.string();
    runresult r = run({CRUNCHSTUB_PATH, "cs.prg", "cs.out", "801"}, o);
    EXPECT_EQ(r.status, 1);
    std::string last = r.out.substr(r.out.find_last_of('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last.rfind("Can't find depack.s in the current folder (installed copy: /", 0), 0u) << last;
    EXPECT_NE(last.find("/crunchstub/depack.s)\n"), std::string::npos) << last;
    EXPECT_EQ(r.out.find("\ndasm "), std::string::npos) << "the assembler was started";
    EXPECT_EQ(slurp(dir / "cs.out"), "an older crunched program");
}

// Stand-in assemblers on the PATH: each ends with status 0 but leaves no
// whole program.
TEST_F(toolfiles, crunchstub_refuses_a_missing_or_empty_program)
{
    makefiles();
    fs::create_directory(dir / "bin");
    struct {
        const char *what;
        const char *script;
    } cases[] = {
        {"no output", "#!/bin/sh\nexit 0\n"},
        {"empty output", "#!/bin/sh\nout=${2#-o}\n: > \"$out\"\nexit 0\n"},
        {"output shorter than the packed data", "#!/bin/sh\nout=${2#-o}\nprintf '\\001\\010' > \"$out\"\nexit 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spit(dir / "bin" / "dasm", c.script);
        fs::permissions(dir / "bin" / "dasm", fs::perms::owner_all);
        runoptions o;
        o.cwd = dir.string();
        runresult r = run({"/usr/bin/env", "PATH=" + path("bin"), CRUNCHSTUB_PATH, "cs.prg", "cs.out", "801"}, o);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(slurp(dir / "cs.out"), "an older crunched program");
        fs::remove(dir / "cs.new");
        r = run({"/usr/bin/env", "PATH=" + path("bin"), CRUNCHSTUB_PATH, "cs.prg", "cs.new", "801"}, o);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_FALSE(fs::exists(dir / "cs.new"));
        expectnotemporaries(dir, c.what);
    }
}

}  // namespace
