// fuzzkit: small helpers shared by the fuzz harnesses.
//
// Every harness parses its input in memory; the one that starts the whole
// editor runs it in a private scratch folder made once per process, so
// parallel runs never share a file. scripts/fuzz.sh points TMPDIR into a
// scratch folder of its own and clears it after a run.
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

#endif
