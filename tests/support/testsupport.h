// Test support shared by the engine's and the editor's tests: private
// temporary folders and the reset of every input table. (Running a built
// program is tools/testsupport/runprogram.h.)
#ifndef RUX_TESTSUPPORT_H
#define RUX_TESTSUPPORT_H

#include "rux.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

// ---------------------------------------------------------------------------
// Temporary folders
// ---------------------------------------------------------------------------
// A private folder in the system's temporary folder, named after the test
// program's process id plus a random part, so that two runs on one machine
// (or two test programs at once) never share a file. It goes, with all it
// holds, when the object goes.
struct tempfolder {
    std::filesystem::path path;

    explicit tempfolder(const char *prefix = "rux-test")
    {
        std::string t = (std::filesystem::temp_directory_path() /
                         (std::string(prefix) + "-" + std::to_string(getpid()) + "-XXXXXX"))
                            .string();
        if (!mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~tempfolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    tempfolder(const tempfolder &) = delete;
    tempfolder &operator=(const tempfolder &) = delete;

    std::string file(const std::string &name) const { return (path / name).string(); }
};

// The folder of the whole test program, for fixture files that helpers
// write; it lives until the program ends.
inline const tempfolder &programfolder()
{
    static tempfolder folder;
    return folder;
}

// Writes bytes to a file of the program's folder and returns its path.
inline std::string writetempfile(const std::string &name, const std::vector<unsigned char> &bytes)
{
    std::string path = programfolder().file(name);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return path;
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
// Takes in every event still queued and forgets all input state (key tables,
// typed character, key code, mouse position, motion, buttons and wheel), so that a
// test starts from rest whatever ran before it in the same process.
inline void resetinput()
{
    win_checkmessages();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {}
    std::memset(win_keytable, 0, sizeof win_keytable);
    std::memset(win_keystate, 0, sizeof win_keystate);
    std::memset(win_keyrepeat, 0, sizeof win_keyrepeat);
    win_asciikey = 0;
    kbd_getascii();  // with nothing unread, the characters typed after it go too
    win_virtualkey = 0;
    win_mousexpos = win_mouseypos = win_mousexrel = win_mouseyrel = win_mousebuttons = 0;
    win_mousewheel = 0;
}

#endif
