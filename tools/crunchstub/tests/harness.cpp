#include "harness.h"

#include "runprogram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

int runprogram(const std::vector<std::string>& argv, const std::string& outfile)
{
    // The shared runner fails the test on a death by signal or a sanitizer
    // report; here such a run also counts as not done.
    runresult r = run(argv);
    if (!outfile.empty()) {
        std::ofstream f(outfile, std::ios::binary | std::ios::trunc);
        f << r.out;
    }
    return r.status >= 128 ? -1 : r.status;
}

bytes readbytes(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writebytes(const std::string& name, const bytes& data)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

tempfolder::tempfolder()
{
    path = maketempfolder("crunchstub").string();
    if (path.empty()) std::abort();
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

tempfolder::~tempfolder()
{
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
