// harness.h - runs programs for the crunchstub tests: child processes with
// redirected output, temporary folders, and C64 programs in sim65.
#pragma once

#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

// Runs argv[0] from the PATH (or a path) with stdout to outfile (or
// nowhere when empty). Returns the exit status, or -1 when it was killed
// (which also fails the test, as a sanitizer report does).
int runprogram(const std::vector<std::string>& argv, const std::string& outfile);

bytes readbytes(const std::string& name);
void writebytes(const std::string& name, const bytes& data);

// A fresh folder under the system's temporary folder that is the current
// directory for the object's lifetime and is removed afterwards.
struct tempfolder {
    tempfolder();
    ~tempfolder();
    std::string path;
    std::string previous;
};
