// levelsmith - the signals that end the program (SIGINT, SIGTERM, SIGHUP):
// unsaved work is saved under a new autosave name first. The question asked
// before unsaved changes are thrown away is in quitquestion.cpp.
#include "level.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

// ---------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------
static volatile std::sig_atomic_t quitsignal = 0;

static void onquitsignal(int) { quitsignal = 1; }

void installquitsignals()
{
    // Installed after the window system, whose own handlers these replace.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onquitsignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// A level file, or the journal of a save of that level that was interrupted.
static bool anylevelfile(const std::string &base)
{
    struct stat st;
    for (const levelfile::filelayout &file : levelfile::files)
        if (::lstat((base + file.extension).c_str(), &st) == 0) return true;
    return ::lstat((base + levelfile::journalextension).c_str(), &st) == 0;
}

// The first autosave-N of which no file exists, so that it overwrites nothing.
static std::string autosavename()
{
    for (int n = 1;; n++) {
        std::string base = "autosave-" + std::to_string(n);
        if (!anylevelfile(base)) return base;
    }
}

void checkquitsignal()
{
    if (!quitsignal) return;
    if (!levelunsaved()) std::exit(0);
    std::string base = autosavename();
    if (!savelevel(base.c_str())) {
        std::fprintf(stderr, "levelsmith: can't write %s: %s\n", base.c_str(), messagetext);
        std::exit(1);
    }
    std::printf("%s\n", base.c_str());
    std::fflush(stdout);
    std::exit(0);
}
