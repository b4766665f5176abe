// levelpicture - a picture written as an 8-bit indexed PNG (libpng, zlib).
#include "levelpicture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace levelpicture {

using namespace levelfile;

// ---------------------------------------------------------------------------
// PNG out
// ---------------------------------------------------------------------------
// libpng reports its errors here and must not return.
static void pngfailed(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

static void pngwarning(png_structp, png_const_charp) {}

static void pngappend(png_structp png, png_bytep data, png_size_t size)
{
    bytes *out = static_cast<bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

static void pngflush(png_structp) {}

// The image data of the PNG (its rows, each after filter byte 0) as one
// zlib stream, made of horizontal strips deflated side by side, as in
// parallel gzip: every strip but the last ends on a byte boundary (a sync
// flush), so the strips join into one stream; the checksum is combined.
struct strip {
    int first, end;  // output rows
    bytes deflated;
    uLong adler = 1;
    bool ok = false;
};

static void deflatestripunguarded(const picture &p, int scale, strip &s, bool last)
{
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    size_t rowbytes = 1 + static_cast<size_t>(p.width) * scale;
    int batchrows = static_cast<int>(std::max<size_t>(1, (1u << 20) / rowbytes));
    bytes raw;
    bool ok = true;
    for (int y = s.first; y < s.end && ok; y += batchrows) {
        int rows = std::min(batchrows, s.end - y);
        raw.assign(rowbytes * rows, 0);
        for (int r = 0; r < rows; r++) {
            const unsigned char *src = p.pixels.data() + static_cast<size_t>((y + r) / scale) * p.width;
            unsigned char *dst = raw.data() + r * rowbytes + 1;  // byte 0: filter none
            if (scale == 1) std::memcpy(dst, src, p.width);
            else
                for (int x = 0; x < p.width; x++) std::memset(dst + static_cast<size_t>(x) * scale, src[x], scale);
        }
        s.adler = adler32_z(s.adler, raw.data(), raw.size());
        bool final = y + rows >= s.end;
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(raw.size());
        int flush = final ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        do {
            size_t at = s.deflated.size();
            s.deflated.resize(at + (1u << 20));
            z.next_out = s.deflated.data() + at;
            z.avail_out = 1u << 20;
            int r = deflate(&z, flush);
            s.deflated.resize(s.deflated.size() - z.avail_out);
            if (r == Z_STREAM_ERROR) ok = false;
        } while (ok && (z.avail_in > 0 || z.avail_out == 0));
    }
    deflateEnd(&z);
    s.ok = ok;
}

// Runs on a thread of its own: a failure is reported through s.ok.
static void deflatestrip(const picture &p, int scale, strip &s, bool last)
{
    try {
        deflatestripunguarded(p, scale, s, last);
    } catch (const std::bad_alloc &) {
        s.ok = false;
    }
}

bytes encodepng(const picture &p, int scale, int strips, std::string &why, const c64palette &palette)
{
    bytes out;
    why.clear();
    if (p.width <= 0 || p.height <= 0 || scale < 1 || scale > 8) {
        why = "nothing to draw";
        return {};
    }
    int rows = p.height * scale;
    size_t rawsize = (1 + static_cast<size_t>(p.width) * scale) * rows;
    if (strips <= 0) {
        // Strips of at least 4 MB, one a processor.
        unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
        strips = static_cast<int>(std::min<size_t>(cores, 1 + rawsize / (4u << 20)));
    }
    strips = std::min(strips, rows);
    std::vector<strip> parts(strips);
    for (int i = 0; i < strips; i++) {
        parts[i].first = static_cast<int>(static_cast<long long>(rows) * i / strips);
        parts[i].end = static_cast<int>(static_cast<long long>(rows) * (i + 1) / strips);
    }
    {
        // A strip whose thread cannot start (a process or memory limit) is
        // deflated here after the first one: slower, never an abort.
        std::vector<std::thread> workers;
        std::vector<int> leftover;
        for (int i = 1; i < strips; i++) {
            try {
                workers.emplace_back(deflatestrip, std::cref(p), scale, std::ref(parts[i]), i == strips - 1);
            } catch (const std::system_error &) {
                leftover.push_back(i);
            }
        }
        deflatestrip(p, scale, parts[0], strips == 1);
        for (int i : leftover) deflatestrip(p, scale, parts[i], i == strips - 1);
        for (std::thread &t : workers) t.join();
    }
    // A strip that ran out of memory while the others were made beside it
    // (under a memory limit each thread's own heap and stack take address
    // space) is tried once more here, now that the other threads are gone.
    for (int i = 0; i < strips; i++)
        if (!parts[i].ok) {
            parts[i].deflated = bytes();
            parts[i].adler = 1;
            deflatestrip(p, scale, parts[i], i == strips - 1);
        }
    bytes zdata = {0x78, 0x01};  // deflate, 32 KB window, fastest
    uLong adler = 1;
    for (const strip &s : parts) {
        if (!s.ok) {
            why = "out of memory";
            return {};
        }
        zdata.insert(zdata.end(), s.deflated.begin(), s.deflated.end());
        size_t len = (1 + static_cast<size_t>(p.width) * scale) * (s.end - s.first);
        adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(len));
    }
    for (int k = 3; k >= 0; k--) zdata.push_back(static_cast<unsigned char>(adler >> (8 * k)));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfailed, pngwarning);
    if (!png) {
        why = "out of memory";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = "the PNG picture could not be made";
        return {};
    }
    png_set_write_fn(png, &out, pngappend, pngflush);
    png_set_IHDR(png, info, p.width * scale, rows, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int c = 0; c < 16; c++) colours[c] = {palette.rgb[c][0], palette.rgb[c][1], palette.rgb[c][2]};
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    static const png_byte idat[5] = "IDAT", iend[5] = "IEND";
    const size_t chunk = 1u << 20;
    for (size_t at = 0; at < zdata.size(); at += chunk)
        png_write_chunk(png, idat, zdata.data() + at, std::min(chunk, zdata.size() - at));
    png_write_chunk(png, iend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace levelpicture
