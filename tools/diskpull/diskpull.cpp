// diskpull: copies a program file out of a D64 disk image into a host file.
//
//   diskpull <d64 image name> <program to extract> <dos filename for prg> [-h]
//
// The destination is created before the directory is searched, so it is left
// empty when the program is not there. The file's whole sector chain is
// checked before the first byte is written.
#include "d64.h"

#include <sys/stat.h>

#include <cstdio>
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

// True when the destination path names the open image file itself (also by
// a link), which creating the destination would empty before it is read.
static bool isimagefile(std::FILE *image, const char *destination)
{
    struct stat in, out;
    if (fstat(fileno(image), &in) != 0 || stat(destination, &out) != 0) return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Writes the chain's data bytes, with a dot after every sector that is not
// the last. False on a write error.
static bool copychain(const std::vector<unsigned char> &image, const d64_chain &chain,
                      bool skipaddress, std::FILE *out)
{
    size_t count = chain.sectors.size();
    for (size_t i = 0; i < count; i++) {
        long base = chain.sectors[i];
        int from = (skipaddress && i == 0) ? 4 : 2;
        int to = (i + 1 == count) ? chain.lastoffset : d64_sectorsize - 1;
        size_t length = size_t(to - from + 1);
        if (length > 0 && std::fwrite(&image[base + from], 1, length, out) != length) return false;
        if (i + 1 < count) {
            std::printf(".");
            std::fflush(stdout);
        }
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        usage();
        return 1;
    }
    bool skipaddress = false;
    for (int i = 4; i < argc; i++)
        if (isskipswitch(argv[i])) skipaddress = true;

    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in) {
        std::printf("Couldn't open d64 image.\n");
        return 1;
    }
    std::vector<unsigned char> image;
    if (d64_allocimage(image) != d64_ok) {
        std::fclose(in);
        d64_printstatus({d64_nomemory, 0, 0, 0});
        return 1;
    }
    if (isimagefile(in, argv[3])) {
        std::fclose(in);
        std::printf("Destination is the d64 image.\n");
        return 1;
    }
    std::FILE *out = std::fopen(argv[3], "wb");
    if (!out) {
        std::fclose(in);
        std::printf("Couldn't open destination.\n");
        return 1;
    }
    d64_result read = d64_readimage(in, image);
    std::fclose(in);
    if (read != d64_ok) {
        std::fclose(out);
        d64_printstatus({read, 0, 0, 0});
        return 1;
    }

    long entry = 0;
    d64_status found = d64_findprogram(image, argv[2], d64_underscorenames, &entry);
    d64_chain chain;
    if (found.result == d64_ok)
        found = d64_walkfile(image, image[entry + d64_startoffset], image[entry + d64_startoffset + 1],
                             skipaddress, chain);
    if (found.result != d64_ok) {
        std::fclose(out);
        d64_printstatus(found);
        return 1;
    }

    std::printf("Found on track %d sector %d\n", image[entry + d64_startoffset],
                image[entry + d64_startoffset + 1]);
    bool written = copychain(image, chain, skipaddress, out);
    std::printf(".\n");
    if (std::fclose(out) != 0) written = false;
    if (!written) {
        std::printf("Couldn't write destination.\n");
        return 1;
    }
    std::printf("File extracted successfully.\n");
    return 0;
}
