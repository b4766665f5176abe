// Helpers for the D64 tool tests: files in and out and real images built
// with cc1541, on the shared scratch folders and program runner.
#pragma once

#include <gtest/gtest.h>

#include "runprogram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace d64test {

using bytes = std::vector<unsigned char>;

using ::runresult;

// Runs a program with its arguments; only its standard output is caught.
inline runresult run(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return ::run(argv);
}

// The bytes of a file; nothing for a folder or a missing file.
inline bytes readfile(const std::filesystem::path &path)
{
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writefile(const std::filesystem::path &path, const bytes &data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

// Program data: a load address followed by a pattern that differs at every
// position of a sector, so a misplaced or lost sector shows.
inline bytes program(size_t length, unsigned seed)
{
    bytes data(length);
    for (size_t i = 0; i < length; i++) data[i] = static_cast<unsigned char>((i * 7 + seed * 31 + i / 254) & 0xff);
    if (length >= 2) {
        data[0] = 0x01;
        data[1] = 0x08;
    }
    return data;
}

// A file to put on an image: its cc1541 name (with # escapes for raw bytes),
// its data and extra cc1541 switches placed before it (-T SEQ, -O, -P, ...).
struct diskfile {
    std::string name;
    bytes data;
    std::vector<std::string> switches;
};

// A scratch folder removed at the end of the test.
class scratch : public scratchtest {
protected:
    // Builds an image with cc1541 and returns its bytes.
    bytes makeimage(const std::string &name, const std::vector<diskfile> &files)
    {
        std::vector<std::string> args = {"-q", "-m", "-n", "test disk"};
        for (size_t i = 0; i < files.size(); i++) {
            std::string local = path("file" + std::to_string(i) + ".bin");
            writefile(local, files[i].data);
            args.insert(args.end(), files[i].switches.begin(), files[i].switches.end());
            args.insert(args.end(), {"-f", files[i].name, "-w", local});
        }
        args.push_back(path(name));
        runresult r = run(CC1541_PATH, args);
        EXPECT_EQ(r.status, 0) << "cc1541 failed";
        return readfile(path(name));
    }
};

// Byte offset of track/sector, computed apart from the code under test.
inline long sectoroffset(int track, int sector)
{
    static const int counts[4] = {21, 19, 18, 17};
    long first = 0;
    for (int t = 1; t < track; t++) first += counts[t <= 17 ? 0 : t <= 24 ? 1 : t <= 30 ? 2 : 3];
    return (first + sector) * 256;
}

// Offset of entry n (counting from 0 over the whole chain) when the
// directory is laid on track 18 in the order the sector links give.
inline long entryoffset(const bytes &image, int n)
{
    int track = 18, sector = 1;
    for (int s = 0; s < n / 8; s++) {
        long base = sectoroffset(track, sector);
        track = image[base];
        sector = image[base + 1];
    }
    return sectoroffset(track, sector) + (n % 8) * 32;
}

}  // namespace d64test
