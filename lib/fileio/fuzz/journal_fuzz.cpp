// Fuzzes the recovery of an interrupted commit with any journal text: it
// never touches a file but the commit's own three and their temporary files,
// a file it changes gets the contents of one of those temporary files, it
// makes no file, and the journal stays or goes as its result says.
#include "fileio.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The files of every run: the commit's three, one file beside them, and
// temporary files of b (its writer still running: init) and of c (its
// writer gone: no process id reaches 999999999).
const std::map<std::string, std::string> start = {
    {"a", "old a"},
    {"b", "old b"},
    {"c", "old c"},
    {"victim", "keep"},
    {".b.tmp-1-Ab3dE9", "new b"},
    {".c.tmp-999999999-Ab3dE9", "new c"},
};

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path &p, const std::string &data)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

const fs::path &folder()
{
    static fs::path path = [] {
        std::string t = (fs::temp_directory_path() / "journal-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return fs::path(t);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fs::path &dir = folder();
    for (const auto &[name, contents] : start) spit(dir / name, contents);
    fs::path journal = dir / "set.journal";
    spit(journal, std::string(reinterpret_cast<const char *>(data), size));

    fileio::recovery r =
        fileio::recovercommit(journal.string(), {(dir / "a").string(), (dir / "b").string(), (dir / "c").string()});

    bool journalkept = fs::exists(journal);
    bool keeps = r.state == fileio::recovery_none || r.state == fileio::recovery_busy ||
                 (r.state == fileio::recovery_incomplete && !r.lost);
    if (journalkept != keeps) std::abort();
    if (r.renamed < 0 || r.renamed > 2) std::abort();
    if (slurp(dir / "victim") != "keep") std::abort();
    for (const char *n : {"a", "b", "c"}) {
        std::string now = slurp(dir / n);
        if (now != std::string("old ") + n && now != "new b" && now != "new c") std::abort();
    }
    for (const auto &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (!start.count(name) && e.path() != journal) std::abort();
        fs::remove(e.path());
    }
    return 0;
}
