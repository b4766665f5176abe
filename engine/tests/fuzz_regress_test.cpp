// Files found by the fuzz harnesses (engine/fuzz) that once made the engine
// misbehave. Each is loaded and drawn the way the harness did; the sanitized
// build shows any read, write or undefined operation the file provokes.
#include "testsdl.h"

#include <string>
#include <vector>

namespace {

enum Kind { SPRITES, TILES };

struct FuzzCase {
    const char *file;      // in tests/data/fuzz
    Kind kind;
    int loads;             // expected result of the loader
    const char *what;
};

const FuzzCase cases[] = {
    // Raw tiles zero pixels wide, with an empty data area: nothing to copy,
    // and no data buffer to copy from.
    {"tile-zerowidth.til", TILES, 1, "zero-width raw tiles without data"},
};

class FuzzRegress : public ::testing::TestWithParam<FuzzCase> {
protected:
    static void SetUpTestSuite()
    {
        testsdl_start();
        ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE1), 1);
    }
};

std::vector<unsigned char> screen()
{
    return std::vector<unsigned char>(gfx_vbuffer, gfx_vbuffer + gfx_virtualxsize * gfx_virtualysize);
}

TEST_P(FuzzRegress, LoadsAndDrawsWithinBounds)
{
    const FuzzCase &c = GetParam();
    std::string path = std::string(RUX_TEST_DATA) + "/fuzz/" + c.file;
    io_usedatafile(0);
    gfx_setclipregion(0, 0, 320, 200);
    gfx_fillscreen(9);
    std::vector<unsigned char> before = screen();
    if (c.kind == TILES) {
        ASSERT_EQ(gfx_loadtiles(path.c_str()), c.loads) << c.what;
        for (unsigned n = 0; n <= 4; n++)
            for (int xy : {0, 150, -8, 312}) gfx_drawtile(xy, xy, n);
    } else {
        ASSERT_EQ(gfx_loadsprites(2, path.c_str()), c.loads) << c.what;
        for (unsigned n = 0; n <= 4; n++)
            for (int xy : {0, 150, -8, 312}) gfx_drawsprite(xy, xy, (2u << 16) | n);
        gfx_unloadsprites(2);
    }
    // These files hold no pixel that could be drawn.
    EXPECT_EQ(screen(), before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzRegress, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<FuzzCase> &i) {
                             std::string n = i.param.file;
                             for (char &ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

} // namespace
