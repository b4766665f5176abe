// The sprite slot table is created once per program, so its creation is
// tested in a program of its own.
#include "rux.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A data file holding "ONE.SPR": one 1x1 sprite.
const unsigned char image[] = {
    'D', 'A', 'T', '!', 1, 0, 0, 0,
    29, 0, 0, 0, 20, 0, 0, 0, 'O', 'N', 'E', '.', 'S', 'P', 'R', 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 255, 0,
};

TEST(SpriteSlots, SetSpriteSlotsChoosesTheTableSizeOnlyOnce)
{
    ASSERT_EQ(io_openlinkeddatafile(image, sizeof image), 1);
    gfx_setspriteslots(0);   // no effect: the table is not created yet
    gfx_setspriteslots(-5);
    gfx_setspriteslots(8);
    gfx_setspriteslots(300); // the table exists now: no effect
    EXPECT_EQ(gfx_loadsprites(7, "one.spr"), 1);
    EXPECT_EQ(gfx_loadsprites(8, "one.spr"), 0);
    EXPECT_EQ(rux_error, -1);
    EXPECT_EQ(gfx_loadsprites(299, "one.spr"), 0);
    gfx_getspriteinfo((8u << 16) | 1);
    EXPECT_EQ(spr_xsize, 0);
    gfx_getspriteinfo((7u << 16) | 1);
    EXPECT_EQ(spr_xsize, 1);
}

}  // namespace
