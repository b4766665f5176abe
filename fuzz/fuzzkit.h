// fuzzkit: small helpers shared by the fuzz harnesses.
//
// Harnesses that must hand their input to code reading named files write it
// into a private scratch folder made once per process, so parallel runs never
// share a file. scripts/fuzz.sh points TMPDIR into its build folder and
// clears it after a run.
#ifndef FUZZKIT_H
#define FUZZKIT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The process's own scratch folder (made on first use), ending in '/'.
inline const std::string &fuzz_dir()
{
    static std::string dir;
    if (dir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruxfuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = pattern + "/";
    }
    return dir;
}

// Full path of a file in the scratch folder.
inline std::string fuzz_path(const char *name)
{
    return fuzz_dir() + name;
}

// Writes bytes as a whole file; aborts when that fails, since a harness that
// cannot hand its input over would test nothing.
inline void fuzz_writefile(const std::string &path, const void *data, size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

// Reads a whole file back ("" when it is missing).
inline std::string fuzz_readfile(const std::string &path)
{
    std::string out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
    std::fclose(f);
    return out;
}

// The tools print a line for every step; a harness that runs them sends
// standard output to /dev/null so that libFuzzer's own report stays readable.
inline void fuzz_quietstdout()
{
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

#endif
