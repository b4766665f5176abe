// levelsmith - the signals that end the program (SIGINT, SIGTERM, SIGHUP)
// and running out of memory: unsaved work is saved under a new autosave
// name first. The question asked before unsaved changes are thrown away is
// in quitquestion.cpp.
#include "level.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// ---------------------------------------------------------------------------
// Autosave
// ---------------------------------------------------------------------------
// A level file, or the journal of a save of that level that was interrupted.
static bool anylevelfile(const std::string &base)
{
    struct stat st;
    for (const levelfile::filelayout &file : levelfile::files)
        if (::lstat((base + file.extension).c_str(), &st) == 0) return true;
    return ::lstat((base + levelfile::journalextension).c_str(), &st) == 0;
}

// The first autosave-N in the folder of which no file exists, so that it
// overwrites nothing.
static std::string autosavename(const std::string &folder)
{
    for (int n = 1;; n++) {
        std::string base = folder + "autosave-" + std::to_string(n);
        if (!anylevelfile(base)) return base;
    }
}

// The folders an autosave tries, in order, each ending in "/" ("" the start
// folder, which the editor never leaves).
static std::vector<std::string> autosavefolders()
{
    std::vector<std::string> folders{""};
    auto add = [&folders](const char *folder) {
        if (!folder || !*folder) return;
        std::string f = folder;
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        if (f != "/") f += "/";
        folders.push_back(f);
    };
    add(std::getenv("HOME"));
    const char *tmp = std::getenv("TMPDIR");
    add(tmp && *tmp ? tmp : "/tmp");
    return folders;
}

// A base name as a full path, for saying where the work went.
static std::string fullpath(const std::string &base)
{
    if (!base.empty() && base[0] == '/') return base;
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd) return base;
    std::string full = cwd;
    std::free(cwd);
    return (full == "/" ? full : full + "/") + base;
}

std::string autosave()
{
    for (const std::string &folder : autosavefolders()) {
        std::string base = autosavename(folder);
        if (savelevel(base.c_str())) {
            std::string where = fullpath(base);
            std::printf("%s\n", where.c_str());
            std::fflush(stdout);
            return where;
        }
        std::fprintf(stderr, "levelsmith: can't autosave in %s: %s\n",
                     folder.empty() ? "the start folder" : folder.c_str(), messagetext);
    }
    return "";
}

void checkquitsignal()
{
    if (!quitsignal) return;
    if (!levelunsaved()) std::exit(0);
    if (autosave().empty()) {
        std::fprintf(stderr, "levelsmith: no folder took the autosave; unsaved work is lost\n");
        std::exit(1);
    }
    std::exit(0);
}

// ---------------------------------------------------------------------------
// Out of memory
// ---------------------------------------------------------------------------
// Held from the start and given back when memory runs out, so that the
// autosave finds the little it needs. Large enough to be a mapping of its
// own, which freeing returns to the system at once.
#ifndef __EMSCRIPTEN__
constexpr size_t RESERVEBYTES = size_t(4) << 20;
#else
constexpr size_t RESERVEBYTES = 0;  // the browser's heap is small, and a failed allocation ends the page
#endif
static void *reserve = nullptr;

void installmemoryguard()
{
    if (!reserve && RESERVEBYTES > 0) reserve = std::malloc(RESERVEBYTES);
    std::set_new_handler(outofmemory);
}

void outofmemory()
{
    // A failure while saving comes back here as std::bad_alloc.
    std::set_new_handler(nullptr);
    std::free(reserve);
    reserve = nullptr;
    try {
        if (!levelunsaved()) {
            std::fprintf(stderr, "levelsmith: out of memory; nothing was unsaved\n");
        } else {
            std::string where = autosave();
            if (where.empty())
                std::fprintf(stderr, "levelsmith: out of memory; no folder took the autosave, unsaved work is lost\n");
            else
                std::fprintf(stderr, "levelsmith: out of memory; unsaved work saved as %s\n", where.c_str());
        }
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "levelsmith: out of memory, even for the autosave; unsaved work is lost\n");
    }
    std::exit(1);
}
