// A stand-in for dasm in crunchstub's stop tests, started as "dasm" from the
// PATH. It writes what the real assembler's program holds in its essentials
// (the load address $0801, then packed.bin as it is) in three steps. On
// reaching point $STOPAT it says so on descriptor 3 and waits on descriptor
// 4, which the test never writes: only the test's signal moves the run on.
// At point 4 it says so and ends at once, so the signal meets crunchstub
// while it finishes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

static int stopat = -1;

static void point(int n)
{
    if (n != stopat) return;
    char said[] = {char('0' + n), '\n'};
    if (write(3, said, sizeof said) != ssize_t(sizeof said)) std::exit(3);
    if (n == 4) return;
    char c;
    while (read(4, &c, 1) > 0) {
    }
}

static bool writeall(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3 || std::strncmp(argv[2], "-o", 2) != 0) return 2;
    if (const char *s = std::getenv("STOPAT")) stopat = std::atoi(s);
    std::vector<unsigned char> packed;
    std::FILE *f = std::fopen("packed.bin", "rb");
    if (!f) return 2;
    for (int c; (c = std::fgetc(f)) != EOF;) packed.push_back((unsigned char)c);
    std::fclose(f);
    if (packed.size() < 10) return 2;

    point(0);
    int out = open(argv[2] + 2, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const unsigned char load[2] = {0x01, 0x08};
    if (out < 0 || !writeall(out, load, 2)) return 1;
    point(1);
    if (!writeall(out, packed.data(), 10)) return 1;
    point(2);
    if (!writeall(out, packed.data() + 10, packed.size() - 10)) return 1;
    point(3);
    if (close(out) != 0) return 1;
    point(4);
    return 0;
}
