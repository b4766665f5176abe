// diskrelabel: renames a program file inside a D64 disk image.
//
//   diskrelabel <d64 image name> <old name> <new name>
//
// The image is changed in place: only the 16 name bytes of the entry are
// written back, so an error can never leave the image truncated or half
// written, and the bytes after the 35 tracks of a longer file stay as they are.
#include "d64.h"

#include <cstdio>
#include <vector>

static void usage()
{
    std::printf("Usage: diskrelabel <d64 image name> <old name> <new name>\n");
    std::printf("Use _ to represent spaces in the filename.\n");
}

// Writes the 16 name bytes at their place in the image file. Returns -1 when
// the file cannot be opened for writing, 0 on a failed write, 1 when done.
static int writename(const char *path, long at, const unsigned char *name)
{
    std::FILE *file = std::fopen(path, "r+b");
    if (!file) return -1;
    bool ok = std::fseek(file, at, SEEK_SET) == 0 &&
              std::fwrite(name, 1, d64_namelength, file) == size_t(d64_namelength);
    if (std::fclose(file) != 0) ok = false;
    return ok ? 1 : 0;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        usage();
        return 1;
    }
    unsigned char newname[d64_namelength];
    bool nameok = d64_makename(argv[3], newname);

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
    d64_result read = d64_readimage(in, image);
    std::fclose(in);
    if (read != d64_ok) {
        d64_printstatus({read, 0, 0, 0});
        return 1;
    }
    if (!nameok) {
        d64_printstatus({d64_nametoolong, 0, 0, 0});
        return 1;
    }

    long entry = 0;
    d64_status found = d64_findprogram(image, argv[2], d64_storednames, &entry);
    if (found.result != d64_ok) {
        d64_printstatus(found);
        return 1;
    }

    int written = writename(argv[1], entry + d64_nameoffset, newname);
    if (written < 0) return 1;
    if (written == 0) {
        std::printf("Couldn't write d64 image.\n");
        return 1;
    }
    std::printf("File name changed.\n");
    return 0;
}
