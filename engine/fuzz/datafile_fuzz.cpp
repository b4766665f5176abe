// Fuzzes "DAT!" data files, both as an image in memory and as a file on
// disk: opening, then every entry the directory names (up to a limit) is
// opened and read in pieces, with seeks to both ends and beyond, and by the
// byte, word and long readers. Both ways of opening must read the same bytes.
#include "enginefuzz.h"
#include "fuzzkit.h"

#include <string>

enum { MAXENTRIES = 24 };

// Reads the directory names straight from the input, as the engine should
// find them; names it refuses are opened all the same.
static std::vector<std::string> entrynames(const uint8_t *data, size_t size)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < MAXENTRIES && 8 + (i + 1) * 21 <= size; i++) {
        const char *n = (const char *)data + 8 + i * 21 + 8;
        names.emplace_back(n, strnlen(n, 13));
    }
    names.push_back("");
    names.push_back("NOSUCHNAME");
    names.push_back("TOOLONGANAME.BIN");
    return names;
}

// Everything one entry gives by the readers, as one string.
static std::string readentry(const char *name)
{
    std::string out;
    int h = io_open(name);
    if (h < 0) return "-";
    int length = io_lseek(h, 0, IO_SEEKEND);
    out += std::to_string(length) + ":";
    io_lseek(h, 0, IO_SEEKSET);
    unsigned char buf[97];
    int got;
    while ((got = io_read(h, buf, sizeof buf)) > 0) out.append((const char *)buf, (size_t)got);
    if (got < 0) std::abort();
    // Seeks outside the entry are clamped to it, so the readers give zeros.
    io_lseek(h, -5, IO_SEEKEND);
    out += std::to_string(io_readlong(h)) + "," + std::to_string(io_readlongbe(h));
    io_lseek(h, 1 << 30, IO_SEEKSET);
    out += std::to_string(io_readword(h)) + "," + std::to_string(io_readwordbe(h)) + "," +
           std::to_string(io_readbyte(h));
    io_lseek(h, -(1 << 30), 1);
    out += std::to_string(io_readbyte(h));
    io_close(h);
    return out;
}

static std::string readall(const std::vector<std::string> &names)
{
    std::string out;
    // More handles than the engine has: the surplus must fail cleanly.
    int handles[20];
    for (int &h : handles) h = io_open(names[0].c_str());
    for (int h : handles) io_close(h);
    for (const std::string &n : names) out += readentry(n.c_str()) + "|";
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> names = entrynames(data, size);

    // In memory: a copy of just the input's bytes, so any read past them is seen.
    std::vector<unsigned char> image(data, data + size);
    int inmemory = io_openlinkeddatafile(image.data(), image.size());
    int memerror = rux_error;
    std::string frommemory = inmemory ? readall(names) : "";

    static const std::string path = fuzz_path("fuzz.dat");
    fuzz_writefile(path, data, size);
    int ondisk = io_opendatafile(path.c_str());
    int diskerror = rux_error;
    std::string fromdisk = ondisk ? readall(names) : "";

    // Both ways must agree on the verdict and on every byte.
    if (inmemory != ondisk || memerror != diskerror || frommemory != fromdisk) std::abort();
    io_usedatafile(0);
    return 0;
}
