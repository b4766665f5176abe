// Shared helpers of the levelsmith tests.
#ifndef LEVELSMITH_EDITORTEST_H
#define LEVELSMITH_EDITORTEST_H

#include "level.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh new level with the editor state at its start values.
inline void newlevel()
{
    mapsizex = 100;
    mapsizey = 20;
    zonenum = 0;
    scrollx = scrolly = 0;
    ASSERT_EQ(initlevel(), 1);
}

// A private directory that disappears with the test.
struct tempdir {
    std::filesystem::path path;
    tempdir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "levelsmith-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~tempdir() { std::filesystem::remove_all(path); }
    std::string file(const std::string &name) const { return (path / name).string(); }
};

inline std::vector<unsigned char> readbytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void writebytes(const std::string &name, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writetext(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

// Pixel of the char sheet / of a block image.
inline int sheetpixel(int x, int y) { return charsheet[y * 256 + x]; }
inline int blockpixel(int b, int x, int y) { return blockimage[b * 1024 + y * 32 + x]; }

#endif
