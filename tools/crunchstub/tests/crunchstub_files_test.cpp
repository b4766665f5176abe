// crunchstub's destination whatever stops or fails the run: Ctrl+C, a kill
// or a hang-up at every step of the assembler, a destination that is a full
// device, a read-only destination. The old destination must stay byte for
// byte as it was or give way to a whole new program, and no temporary file
// may stay behind.
#include "runprogram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

const std::string olddestination = "an older crunched program";
const std::string oldpackedbin = "packed data of an older run";


class crunchstubfiles : public scratchtest {
protected:
    fs::path work;        // the folder crunchstub runs in
    std::string program;  // what a whole run writes: what squeezer writes

    void SetUp() override
    {
        scratchtest::SetUp();
        work = dir / "work";
        fs::create_directory(work);
        spit(work / "cs.prg", std::string("\x01\x08", 2) + noise(600, 5));
        ASSERT_EQ(run({SQUEEZER_PATH, (work / "cs.prg").string(), path("cs.pk")}).status, 0);
        program = slurp(dir / "cs.pk");
        fs::copy_file(DEPACK_S_PATH, work / "depack.s");
    }

    std::string contents(const fs::path &p) const { return fs::exists(p) ? slurp(p) : "(none)"; }

    // No hidden temporary file may outlive a run.
    void expectnotemporaries()
    {
        for (const auto &f : fs::directory_iterator(work))
            EXPECT_NE(f.path().filename().string()[0], '.') << "left " << f.path();
    }

    std::string lastline(const std::string &out) const
    {
        return out.substr(out.find_last_of('\n', out.size() - 2) + 1);
    }
};

//----------------------------------------------------------------------------
// Stopped by a signal
//----------------------------------------------------------------------------

// How a run stopped by the test ended: its wait status, or -1 when the
// stand-in assembler never reached the point.
struct stopped {
    int status = -1;
};

// Starts crunchstub in a process group of its own with the stand-in
// assembler first on the PATH and its descriptors 3 and 4 on two pipes,
// waits until the assembler reaches `point`, then sends `sig` to the whole
// group (as Ctrl+C in a terminal does) or to crunchstub alone, and waits for
// crunchstub to end.
stopped stopat(const fs::path &work, const fs::path &bin, int point, int sig, bool group, const fs::path &log)
{
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Descriptors 3 and 4 for the assembler, the rest closed.
        int r = fcntl(ready[1], F_DUPFD, 10), h = fcntl(hold[0], F_DUPFD, 10);
        for (int fd : {ready[0], ready[1], hold[0], hold[1]}) close(fd);
        dup2(r, 3);
        dup2(h, 4);
        close(r);
        close(h);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        close(out);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(work.c_str()) != 0) _exit(126);
        setenv("STOPAT", std::to_string(point).c_str(), 1);
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        addsanitizeroption("ASAN_OPTIONS", "exitcode=" + std::to_string(asan_exitcode));
        addsanitizeroption("UBSAN_OPTIONS", "exitcode=" + std::to_string(ubsan_exitcode));
        execl(CRUNCHSTUB_PATH, CRUNCHSTUB_PATH, "cs.prg", "cs.out", "801", (char *)nullptr);
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so the group exists before the signal
    close(ready[1]);
    close(hold[0]);
    std::string said;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') said += c;
    if (!said.empty()) kill(group ? -pid : pid, sig);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    close(hold[1]);
    stopped s;
    if (!said.empty()) s.status = status;
    return s;
}

// Every point of the stand-in assembler's run (four while it runs, one as it
// ends), five ways to stop it, each twice: with and without an old
// destination and an old packed.bin, the four mixes spread evenly: 50 runs.
TEST_F(crunchstubfiles, a_stop_signal_at_any_point_keeps_the_destination_whole)
{
    // The stand-in assembler (see fakeassembler.cpp) as "dasm".
    fs::path bin = dir / "bin";
    fs::create_directory(bin);
    fs::create_symlink(FAKEASSEMBLER_PATH, bin / "dasm");
    struct {
        int sig;
        bool group;
    } ways[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGINT, false}, {SIGTERM, false}};
    for (int point = 0; point <= 4; point++) {
        for (const auto &way : ways) {
            int first = (point * 5 + int(&way - ways)) % 4;
            for (int olds : {first, first ^ 3}) {
                bool hadold = olds & 1, hadpacked = olds & 2;
                SCOPED_TRACE("point " + std::to_string(point) + ", " + strsignal(way.sig) +
                             (way.group ? " to the group" : " to crunchstub") +
                             (hadold ? ", old destination" : ", no destination") +
                             (hadpacked ? ", old packed.bin" : ", no packed.bin"));
                fs::remove(work / "cs.out");
                fs::remove(work / "packed.bin");
                if (hadold) spit(work / "cs.out", olddestination);
                if (hadpacked) spit(work / "packed.bin", oldpackedbin);
                std::string before = contents(work / "cs.out");

                stopped s = stopat(work, bin, point, way.sig, way.group, dir / "log.txt");
                ASSERT_NE(s.status, -1) << "the assembler never reached the point:\n" << slurp(dir / "log.txt");
                bool killed = WIFSIGNALED(s.status) && WTERMSIG(s.status) == way.sig;
                bool finished = WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0;
                std::string after = contents(work / "cs.out");
                if (point < 4) {
                    // The assembler had not ended: nothing may have changed.
                    EXPECT_TRUE(killed) << "wait status " << s.status << "\n" << slurp(dir / "log.txt");
                    EXPECT_EQ(after, before);
                } else {
                    EXPECT_TRUE(killed || finished) << "wait status " << s.status;
                    EXPECT_TRUE(after == before || after == program) << after;
                    if (finished) {
                        EXPECT_EQ(after, program);
                    }
                }
                expectnotemporaries();
                // A packed.bin this run made goes with it; an older one was
                // overwritten, as on every run.
                std::string packed = contents(work / "packed.bin");
                if (killed && !hadpacked) {
                    EXPECT_EQ(packed, "(none)");
                }
                if (hadpacked) {
                    EXPECT_TRUE(packed == oldpackedbin || packed == program.substr(2)) << packed;
                }
            }
        }
    }
}

//----------------------------------------------------------------------------
// Write failures and refusals
//----------------------------------------------------------------------------

// A device destination is written as it is: a full one is a failed write
// and not the assembler's "Complete.".
TEST_F(crunchstubfiles, a_device_destination_is_written_and_a_full_one_is_an_error)
{
    struct {
        const char *device;
        int status;
        const char *lastline;
    } cases[] = {
        {"/dev/full", 1, "Can't write destination!\n"},
        {"/dev/null", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        runoptions o;
        o.cwd = work.string();
        runresult r = run({CRUNCHSTUB_PATH, "cs.prg", c.device, "801"}, o);
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.lastline) {
            EXPECT_EQ(lastline(r.out), c.lastline);
        }
        expectnotemporaries();
    }
}

// A file the user may not write is refused before the assembler runs,
// although the folder would let it be replaced. Root writes any file, so as
// root the run drops to "nobody"; the same run onto a writable file shows
// that only the file's permission stops it.
TEST_F(crunchstubfiles, a_read_only_destination_is_refused)
{
    runoptions o;
    o.cwd = work.string();
    std::string crunchstub = CRUNCHSTUB_PATH;
    if (geteuid() == 0) {
        if (!canrunas(65534)) GTEST_SKIP() << "cannot run as nobody here";
        // The build folder may be closed to other users: a copy runs.
        fs::copy_file(CRUNCHSTUB_PATH, dir / "crunchstub");
        crunchstub = path("crunchstub");
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(crunchstub, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        o.runas = 65534;
    }
    fs::permissions(work, fs::perms::all);
    spit(work / "cs.out", olddestination);
    fs::permissions(work / "cs.out", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    runresult r = run({crunchstub, "cs.prg", "cs.out", "801"}, o);
    ASSERT_NE(r.status, runas_failed);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(lastline(r.out), "Can't open destination!\n");
    EXPECT_EQ(r.out.find("Complete."), std::string::npos) << "the assembler ran";
    EXPECT_EQ(slurp(work / "cs.out"), olddestination);
    EXPECT_EQ(fs::status(work / "cs.out").permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    expectnotemporaries();

    fs::permissions(work / "cs.out", fs::perms::all);
    r = run({crunchstub, "cs.prg", "cs.out", "801"}, o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(slurp(work / "cs.out"), olddestination);
    expectnotemporaries();
}

}  // namespace
