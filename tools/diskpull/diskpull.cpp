// diskpull: copies a program file out of a D64 disk image into a host file.
//
//   diskpull <d64 image name> <program to extract> <dos filename for prg>
//
// The file's whole sector chain is checked and its data gathered before the
// destination is replaced, and it is replaced only by a completely written
// file: a file not found or a damaged image leaves it as it was.
#include "diskpull.h"

#include "fileio.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <vector>

static void usage()
{
    std::printf("Usage: diskpull <d64 image name> <program to extract> <dos filename for prg>\n");
    std::printf("Use _ to represent spaces in the c64 filename. Use -h switch after the\n");
    std::printf("to skip the startaddress.\n");
}

// "-h", "/h", "-H", "/H" and longer words starting so.
static bool isskipswitch(const char *arg)
{
    return (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'h' || arg[1] == 'H');
}

// True when the destination path names the image file itself (also by a
// link): the tool never writes to the image it reads.
static bool isimagefile(const char *imagepath, const char *destination)
{
    struct stat in, out;
    if (stat(imagepath, &in) != 0 || stat(destination, &out) != 0) return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

d64_status diskpull_find(const std::vector<unsigned char> &image, const char *name, bool skipaddress,
                         d64_chain &chain, long *entry)
{
    d64_status found = d64_findprogram(image, name, d64_underscorenames, entry);
    if (found.result != d64_ok) return found;
    return d64_walkfile(image, image[*entry + d64_startoffset], image[*entry + d64_startoffset + 1],
                        skipaddress, chain);
}

void diskpull_copy(const std::vector<unsigned char> &image, const d64_chain &chain, bool skipaddress,
                   std::vector<unsigned char> &out, std::FILE *progress)
{
    out.clear();
    std::size_t count = chain.sectors.size();
    for (std::size_t i = 0; i < count; i++) {
        long base = chain.sectors[i];
        int from = (skipaddress && i == 0) ? 4 : 2;
        int to = (i + 1 == count) ? chain.lastoffset : d64_sectorsize - 1;
        out.insert(out.end(), image.begin() + base + from, image.begin() + base + to + 1);
        if (progress && i + 1 < count) {
            std::fputc('.', progress);
            std::fflush(progress);
        }
    }
}

static int pull(int argc, char **argv)
{
    if (argc < 4) {
        usage();
        return 1;
    }
    bool skipaddress = false;
    for (int i = 4; i < argc; i++)
        if (isskipswitch(argv[i])) skipaddress = true;

    std::vector<unsigned char> image;
    d64_result loaded = d64_loadimage(argv[1], image);
    if (loaded == d64_noopen || loaded == d64_nomemory) {
        d64_printstatus({loaded, 0, 0, 0});
        return 1;
    }
    if (isimagefile(argv[1], argv[3])) {
        std::printf("Destination is the d64 image.\n");
        return 1;
    }
    fileio::output out;
    if (!fileio::openoutput(out, argv[3])) {
        std::printf("Couldn't open destination.\n");
        return 1;
    }
    if (loaded != d64_ok) {
        d64_printstatus({loaded, 0, 0, 0});
        return 1;
    }

    long entry = 0;
    d64_chain chain;
    d64_status found = diskpull_find(image, argv[2], skipaddress, chain, &entry);
    if (found.result != d64_ok) {
        d64_printstatus(found);
        return 1;
    }
    std::printf("Found on track %d sector %d\n", image[entry + d64_startoffset],
                image[entry + d64_startoffset + 1]);
    std::vector<unsigned char> data;
    diskpull_copy(image, chain, skipaddress, data, stdout);
    std::printf(".\n");
    fileio::writeoutput(out, data.data(), data.size());
    if (!fileio::commitoutput(out)) {
        std::printf("Couldn't write destination.\n");
        return 1;
    }
    std::printf("File extracted successfully.\n");
    return 0;
}

int diskpull_run(int argc, char **argv)
{
    try {
        return pull(argc, argv);
    } catch (const std::bad_alloc &) {
        d64_printstatus({d64_nomemory, 0, 0, 0});
        return 1;
    }
}
