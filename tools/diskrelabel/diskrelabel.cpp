// diskrelabel: renames a program file inside a D64 disk image.
//
//   diskrelabel <d64 image name> <old name> <new name>
//
// The image is changed in place: only the 16 name bytes of the entry are
// written back, so an error can never leave the image truncated or half
// written, and the bytes after the 35 tracks of a longer file stay as they are.
#include "diskrelabel.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <sys/resource.h>

static void usage()
{
    std::printf("Usage: diskrelabel <d64 image name> <old name> <new name>\n");
    std::printf("Use _ to represent spaces in the filename.\n");
}

// Writes the 16 name bytes at their place in the image file. Returns -1 when
// the file cannot be opened for writing, 0 on a failed write, 1 when done.
// Either failure is reported: an image that cannot be written is an error
// the user must see.
static int writename(const char *path, long at, const unsigned char *name)
{
    // Past a file size limit a write fails with a message instead of killing
    // the program silently; a limit that would cut the name in two stops it
    // before a byte is written, so the entry never holds half a new name.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(at) + d64_namelength > limit.rlim_cur)
        return 0;
    std::FILE *file = std::fopen(path, "r+b");
    if (!file) return -1;
    bool ok = std::fseek(file, at, SEEK_SET) == 0 &&
              std::fwrite(name, 1, d64_namelength, file) == size_t(d64_namelength);
    if (std::fclose(file) != 0) ok = false;
    return ok ? 1 : 0;
}

d64_status diskrelabel_rename(std::vector<unsigned char> &image, const char *oldname, const char *newname,
                              long *at)
{
    unsigned char stored[d64_namelength];
    if (!d64_makename(newname, stored)) return {d64_nametoolong, 0, 0, 0};
    long entry = 0;
    d64_status found = d64_findprogram(image, oldname, d64_storednames, &entry);
    if (found.result != d64_ok) return found;
    *at = entry + d64_nameoffset;
    std::memcpy(&image[*at], stored, d64_namelength);
    return found;
}

static int relabel(int argc, char **argv)
{
    if (argc < 4) {
        usage();
        return 1;
    }
    std::vector<unsigned char> image;
    d64_result loaded = d64_loadimage(argv[1], image);
    if (loaded != d64_ok) {
        d64_printstatus({loaded, 0, 0, 0});
        return 1;
    }
    long at = 0;
    d64_status renamed = diskrelabel_rename(image, argv[2], argv[3], &at);
    if (renamed.result != d64_ok) {
        d64_printstatus(renamed);
        return 1;
    }
    if (writename(argv[1], at, &image[at]) != 1) {
        std::printf("Couldn't write d64 image.\n");
        return 1;
    }
    std::printf("File name changed.\n");
    return 0;
}

int diskrelabel_run(int argc, char **argv)
{
    try {
        return relabel(argc, argv);
    } catch (const std::bad_alloc &) {
        d64_printstatus({d64_nomemory, 0, 0, 0});
        return 1;
    }
}
