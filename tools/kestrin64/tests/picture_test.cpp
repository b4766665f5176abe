// The IFF loader on pictures made by netpbm and on hand-built files that
// show what no real tool writes.

#include "picture.h"
#include "testsupport.h"

#include <random>

namespace {

std::vector<unsigned char> bytes(const std::string &s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

void expectsamepixels(const picture &got, const indexpicture &want)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++) {
            size_t i = (size_t)y * (size_t)want.width + (size_t)x;
            ASSERT_EQ(got.pixels[i], want.pixels[i]) << "pixel " << x << "," << y;
        }
}

//----------------------------------------------------------------------------
// ILBM pictures written by ppmtoilbm
//----------------------------------------------------------------------------

struct netpbmcase {
    int colors;  // colour map size; ppmtoilbm picks the planes from it
    int planes;
    int width;
    int height;
};

class kestrin64_netpbm : public scratch {};

TEST_F(kestrin64_netpbm, ilbm_pictures_decode_pixel_for_pixel)
{
    const netpbmcase cases[] = {
        {2, 1, 24, 21},
        {4, 2, 50, 7},    // width not a multiple of 16
        {8, 3, 72, 21},   // rows of five 16-bit words
        {16, 4, 96, 63},  // the default 4 x 3 sprite grid
        {20, 5, 33, 5},
        {256, 8, 48, 42},
    };
    for (const netpbmcase &c : cases)
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::to_string(c.planes) + " planes, " + std::to_string(c.width) + " wide" +
                         (compress ? ", compressed" : ""));
            indexpicture want = noisepicture(c.width, c.height, c.colors, (uint32_t)c.colors * 7 + c.width);
            // A few runs of one colour, so that ByteRun1 has repeats to pack.
            for (int x = 0; x < c.width; x++)
                want.at(x, 0) = (unsigned char)(c.colors - 1);
            std::string ilbm = netpbmilbm(dir, want, c.colors, compress);
            ASSERT_GT(ilbm.size(), 48u);
            ASSERT_EQ(ilbm.substr(8, 4), "ILBM");
            ASSERT_EQ(ilbm[0x1c], (char)c.planes) << "the fixture has another plane count";
            ASSERT_EQ(ilbm[0x1e], (char)(compress ? 1 : 0));
            picture got;
            ASSERT_TRUE(loadpicture(bytes(ilbm), got));
            expectsamepixels(got, want);
        }
}

//----------------------------------------------------------------------------
// Hand-built pictures that decode
//----------------------------------------------------------------------------

TEST(kestrin64_ilbm, mask_rows_follow_the_planes_only_for_masking_1)
{
    indexpicture want = noisepicture(40, 6, 4, 99);
    std::string mask(6, '\xff');  // 40 pixels: three words
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        auto pack = [&](const std::string &body) { return compression ? byterun1(body) : body; };
        picture got;
        // Masking 1: a mask row after each row's two planes, skipped.
        std::string masked = iffform("ILBM", iffchunk("BMHD", bmhddata({40, 6, 2, 1, compression})) +
                                                 iffchunk("BODY", pack(planarbody(want, 2, &mask))));
        ASSERT_TRUE(loadpicture(bytes(masked), got));
        expectsamepixels(got, want);
        // Masking 2 and 3 (transparent colour, lasso) have no mask rows.
        for (int masking : {2, 3}) {
            std::string plain = iffform("ILBM", iffchunk("BMHD", bmhddata({40, 6, 2, masking, compression})) +
                                                    iffchunk("BODY", pack(planarbody(want, 2))));
            ASSERT_TRUE(loadpicture(bytes(plain), got));
            expectsamepixels(got, want);
        }
    }
}

TEST(kestrin64_ilbm, bits_past_the_width_stay_out_of_the_picture)
{
    // 20 pixels in two words per plane row: the last 12 bits of every row
    // are set and must not turn up at the start of the next row.
    indexpicture want = blankpicture(20, 4);
    want.at(3, 1) = 1;
    want.at(19, 2) = 3;
    for (int compression : {0, 1}) {
        std::string body = planarbody(want, 2, nullptr, true);
        std::string file = iffform("ILBM", iffchunk("BMHD", bmhddata({20, 4, 2, 0, compression})) +
                                               iffchunk("BODY", compression ? byterun1(body) : body));
        picture got;
        ASSERT_TRUE(loadpicture(bytes(file), got));
        expectsamepixels(got, want);
    }
}

TEST(kestrin64_ilbm, one_bytestream_runs_across_rows_and_planes)
{
    // The whole body is one stream: a single run may fill many rows, the
    // -128 control byte is skipped, and a last run longer than needed
    // only fills what is left.
    indexpicture want = blankpicture(16, 3);
    for (int x = 0; x < 16; x++)
        want.at(x, 0) = 1;  // row 0: plane 0 all set; everything after it clear
    std::string stream = std::string("\x80", 1) +  // nothing
                         std::string("\xff\xff", 2) +   // ff twice: row 0, plane 0
                         std::string("\x81\x00", 2);    // 00 128 times: the other 10 bytes
    std::string file = iffform("ILBM", iffchunk("BMHD", bmhddata({16, 3, 2, 0, 1})) + iffchunk("BODY", stream));
    picture got;
    ASSERT_TRUE(loadpicture(bytes(file), got));
    expectsamepixels(got, want);
}

TEST(kestrin64_pbm, chunky_rows_decode_with_and_without_compression)
{
    indexpicture want = noisepicture(30, 9, 256, 5);
    for (int x = 3; x < 20; x++)
        want.at(x, 4) = 77;  // a run to pack
    std::string raw = chunkybody(want);
    std::string packed;
    for (int y = 0; y < want.height; y++)
        packed += byterun1(raw.substr((size_t)y * 30, 30));
    // PBM uses no planes: its plane count is not looked at.
    for (const std::string &file :
         {iffform("PBM ", iffchunk("BMHD", bmhddata({30, 9, 8, 0, 0})) + iffchunk("BODY", raw)),
          iffform("PBM ", iffchunk("BMHD", bmhddata({30, 9, 0, 0, 1})) + iffchunk("BODY", packed)),
          iffform("PBM ", iffchunk("BMHD", bmhddata({30, 9, 24, 1, 1})) + iffchunk("BODY", packed))}) {
        picture got;
        ASSERT_TRUE(loadpicture(bytes(file), got));
        expectsamepixels(got, want);
    }
}

TEST(kestrin64_iff, pictures_without_pixels_load_empty)
{
    // A width or height of 0 is a picture of no pixels; the body still
    // has to be there.
    const bitmapheader headers[] = {{0, 5, 2, 0, 0}, {0, 5, 2, 1, 1}, {7, 0, 3, 0, 1}, {0, 0, 8, 0, 0}};
    for (const bitmapheader &h : headers)
        for (const char *type : {"ILBM", "PBM "}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(h.width) + "x" + std::to_string(h.height));
            std::string file = iffform(type, iffchunk("BMHD", bmhddata(h)) + iffchunk("BODY", "\x80"));
            picture got;
            ASSERT_TRUE(loadpicture(bytes(file), got));
            EXPECT_EQ(got.width, (int)h.width);
            EXPECT_EQ(got.height, (int)h.height);
            EXPECT_TRUE(got.pixels.empty());
        }
}

TEST(kestrin64_iff, chunks_are_found_past_others_and_their_pad_bytes)
{
    indexpicture want = noisepicture(16, 2, 2, 3);
    std::string bmhd = iffchunk("BMHD", bmhddata({16, 2, 1, 0, 0}));
    std::string body = iffchunk("BODY", planarbody(want, 1));
    std::string odd = iffchunk("ANNO", "odd");  // size 3 and a pad byte
    std::string cmap = iffchunk("CMAP", std::string("\0\0\0\xff\xff\xff", 6));
    std::string emptybody = iffchunk("BODY", "");
    std::string files[] = {
        iffform("ILBM", odd + bmhd + odd + cmap + body),
        iffform("ILBM", body + bmhd),  // order does not matter
        // A form size past the end of the file: the walk stops at the end.
        "FORM" + be32(0x7fffffff) + "ILBM" + bmhd + body,
        // Something after the form is not part of it.
        iffform("ILBM", bmhd + body) + emptybody,
    };
    for (const std::string &file : files) {
        picture got;
        ASSERT_TRUE(loadpicture(bytes(file), got));
        expectsamepixels(got, want);
    }
}

//----------------------------------------------------------------------------
// Hostile files
//----------------------------------------------------------------------------

struct badcase {
    const char *name;
    std::string file;
};

TEST(kestrin64_iff, broken_and_hostile_files_are_refused)
{
    indexpicture pic = noisepicture(24, 4, 4, 11);
    std::string body2 = planarbody(pic, 2);
    std::string bmhd2 = iffchunk("BMHD", bmhddata({24, 4, 2, 0, 0}));
    std::string good = iffform("ILBM", bmhd2 + iffchunk("BODY", body2));
    std::string packed2 = byterun1(body2);
    std::string pbmraw = chunkybody(pic);
    std::string huge = bmhddata({65535, 65535, 8, 0, 1});
    // A PBM row of 24 pixels packed as one run of 30 that crosses into the
    // next row, then enough bytes for the three rows after it.
    std::string crossing = std::string("\xe3\x05", 2) + byterun1(pbmraw.substr(24, 24)) +
                           byterun1(pbmraw.substr(48, 24)) + byterun1(pbmraw.substr(72, 24));

    const badcase cases[] = {
        {"empty file", ""},
        {"shorter than the header", good.substr(0, 11)},
        {"not a FORM", "LIST" + good.substr(4)},
        {"another form type", good.substr(0, 8) + "ACBM" + good.substr(12)},
        {"no BMHD", iffform("ILBM", iffchunk("BODY", body2))},
        {"no BODY", iffform("ILBM", bmhd2)},
        {"BMHD of size 0", iffform("ILBM", iffchunk("BMHD", "") + iffchunk("BODY", body2))},
        {"BODY of size 0", iffform("ILBM", bmhd2 + iffchunk("BODY", ""))},
        {"BMHD too short", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 0, 0}).substr(0, 10)) +
                                               iffchunk("BODY", body2))},
        {"BODY outside the form size", "FORM" + be32(4 + (uint32_t)bmhd2.size()) + "ILBM" + bmhd2 +
                                           iffchunk("BODY", body2)},
        {"a chunk size that leaps past the file",
         iffform("ILBM", bmhd2 + "JUNK" + be32(0xffffffff) + iffchunk("BODY", body2))},
        {"no planes", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 0, 0, 0})) + iffchunk("BODY", body2))},
        {"9 planes", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 9, 0, 0})) +
                                         iffchunk("BODY", planarbody(pic, 9)))},
        {"255 planes", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 255, 0, 0})) +
                                           iffchunk("BODY", std::string(4 * 255 * 4, '\xff')))},
        {"body one byte short", iffform("ILBM", bmhd2 + iffchunk("BODY", body2.substr(1)))},
        {"body cut by the end of the file", good.substr(0, good.size() - 1)},
        {"mask rows missing", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 1, 0})) +
                                                  iffchunk("BODY", body2))},
        {"packed body ends early", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 0, 1})) +
                                                       iffchunk("BODY", packed2.substr(0, packed2.size() - 2)))},
        {"literal run cut short", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 0, 1})) +
                                                      iffchunk("BODY", std::string("\x7f\x01\x02", 3)))},
        {"repeat run without its byte", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 0, 1})) +
                                                            iffchunk("BODY", std::string("\x80\x80\x81", 3)))},
        {"only no-op control bytes", iffform("ILBM", iffchunk("BMHD", bmhddata({24, 4, 2, 0, 1})) +
                                                         iffchunk("BODY", std::string(64, '\x80')))},
        {"PBM body one byte short", iffform("PBM ", iffchunk("BMHD", bmhddata({24, 4, 8, 0, 0})) +
                                                        iffchunk("BODY", pbmraw.substr(1)))},
        {"PBM run crossing its row", iffform("PBM ", iffchunk("BMHD", bmhddata({24, 4, 8, 0, 1})) +
                                                         iffchunk("BODY", crossing))},
        {"PBM packed rows end early", iffform("PBM ", iffchunk("BMHD", bmhddata({24, 4, 8, 0, 1})) +
                                                          iffchunk("BODY", byterun1(pbmraw.substr(0, 80))))},
        {"huge packed ILBM", iffform("ILBM", iffchunk("BMHD", huge) + iffchunk("BODY", std::string(200, '\x81')))},
        {"huge plain ILBM", iffform("ILBM", iffchunk("BMHD", bmhddata({65535, 65535, 8, 1, 0})) +
                                                iffchunk("BODY", std::string(4096, '\0')))},
        {"huge packed PBM", iffform("PBM ", iffchunk("BMHD", huge) + iffchunk("BODY", std::string(200, '\x81')))},
    };
    picture got;
    ASSERT_TRUE(loadpicture(bytes(good), got)) << "the unbroken file must load";
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(loadpicture(bytes(c.file), got));
        EXPECT_TRUE(got.pixels.empty());
    }
}

TEST(kestrin64_iff, damaged_copies_of_good_files_stay_inside_their_buffers)
{
    // Thousands of copies of good files with bytes changed, inserted or
    // cut off: each either loads as a whole picture or is refused. The
    // sanitizer build shows any read or write outside a buffer.
    indexpicture p = noisepicture(37, 9, 16, 3);
    for (int x = 0; x < 37; x++)
        p.at(x, 2) = 5;
    std::string mask(6, '\xff');
    std::string raw = chunkybody(p), packedrows;
    for (int y = 0; y < 9; y++)
        packedrows += byterun1(raw.substr((size_t)y * 37, 37));
    const std::string seeds[] = {
        iffform("ILBM", iffchunk("ANNO", "abc") + iffchunk("BMHD", bmhddata({37, 9, 4, 0, 0})) +
                            iffchunk("BODY", planarbody(p, 4))),
        iffform("ILBM", iffchunk("BMHD", bmhddata({37, 9, 4, 1, 1})) + iffchunk("BODY", byterun1(planarbody(p, 4, &mask)))),
        iffform("PBM ", iffchunk("BMHD", bmhddata({37, 9, 8, 0, 1})) + iffchunk("BODY", packedrows)),
    };
    std::mt19937 rng(1);
    int loaded = 0;
    for (int i = 0; i < 20000; i++) {
        std::string f = seeds[i % 3];
        for (int k = 1 + (int)(rng() % 6); k > 0 && !f.empty(); k--) {
            size_t at = rng() % f.size();
            switch (rng() % 4) {
            case 0: f[at] = (char)rng(); break;
            case 1: f.resize(at); break;
            case 2: f[at] = (char)(f[at] ^ (1 << (rng() % 8))); break;
            default: f.insert(at, 1, (char)rng()); break;
            }
        }
        picture got;
        if (loadpicture(bytes(f), got)) {
            loaded++;
            ASSERT_EQ(got.pixels.size(), (size_t)got.width * (size_t)got.height);
        } else {
            ASSERT_TRUE(got.pixels.empty());
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, 20000);
}

}  // namespace
