// The screen regions: each mouse hit-test reaches exactly the pixels that
// its region's drawing covers, through real SDL input at the region's edges,
// and the drawing lands where the table says.
#include "modetest.h"

namespace {

class Regions : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
    }
};

// The first and last pixel of a region and the pixels just outside it, along
// both axes through its middle.
struct probe {
    int x, y;
    bool inside;
};
std::vector<probe> edges(int region)
{
    const screenregion &r = screenregions[region];
    int mx = r.x + r.w / 2, my = r.y + r.h / 2;
    return {{r.x, my, true}, {r.x + r.w - 1, my, true}, {r.x - 1, my, false}, {r.x + r.w, my, false},
            {mx, r.y, true}, {mx, r.y + r.h - 1, true}, {mx, r.y - 1, false}, {mx, r.y + r.h, false}};
}

TEST_F(Regions, TableOfEveryRegion)
{
    for (int region = 0; region < RGN_COUNT; region++)
        for (const probe &p : edges(region))
            EXPECT_EQ(inregion(region, p.x, p.y), p.inside) << region << " at " << p.x << "," << p.y;
}

TEST_F(Regions, CharSheetPickReachesTheSheetAndNoFurther)
{
    for (const probe &p : edges(RGN_CHARSHEET)) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        resetall();
        charnum = 77;  // a char the probes never reach
        runmode(blockmode, {mouse(p.x, p.y, 1), mouse(p.x, p.y, 0)});
        const screenregion &s = screenregions[RGN_CHARSHEET];
        if (p.inside)
            EXPECT_EQ(charnum, (p.x - s.x) / 8 + (p.y - s.y) / 8 * 32);
        else
            EXPECT_EQ(charnum, 77);
    }
}

TEST_F(Regions, BlockViewDropReachesTheDrawnCells)
{
    for (const probe &p : edges(RGN_BLOCKVIEW)) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        resetall();
        charnum = 9;
        blocknum = 3;
        // The char sheet must not take the click over: its region is far away.
        runmode(blockmode, {mouse(p.x, p.y, 1), mouse(p.x, p.y, 0)});
        int dropped = 0;
        for (int k = 0; k < 16; k++) dropped += blockdata[3 * 16 + k] == 9;
        EXPECT_EQ(dropped, p.inside ? 1 : 0);
    }
}

TEST_F(Regions, MapViewPaintsOnlyInsideTheView)
{
    for (const probe &p : edges(RGN_MAPVIEW)) {
        // The pointer never leaves the screen: mou_getpos keeps it there.
        if (p.x < 0 || p.y < 0 || p.x >= gfx_virtualxsize || p.y >= gfx_virtualysize) continue;
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        resetall();
        editmode = 2;
        blocknum = 4;
        runmode(mapmode, {mouse(p.x, p.y, 1), mouse(p.x, p.y, 0)});
        int painted = 0;
        for (int i = 0; i < MAPBYTES; i++) painted += mapdata[i] == 4;
        EXPECT_EQ(painted, p.inside ? 1 : 0);
    }
}

TEST_F(Regions, ColourPanelStepsOnlyInsideThePanel)
{
    for (const probe &p : edges(RGN_COLORPANEL)) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        resetall();
        paintcolor = 3;
        runmode(blockmode, {mouse(p.x, p.y, 1), mouse(p.x, p.y, 0)});
        const screenregion &r = screenregions[RGN_COLORPANEL];
        bool label = p.inside && p.x < r.x + 50 && (p.y - r.y) % 15 <= 8;
        EXPECT_EQ(paintcolor, label ? (p.y - r.y) / 15 : 3);
    }
}

TEST_F(Regions, ZoomGridPaintsOnlyInsideTheGrid)
{
    for (const probe &p : edges(RGN_ZOOM)) {
        if (p.x < 0 || p.y < 0) continue;
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        resetall();
        charnum = 30;
        charcolor[30] = 1;
        runmode(blockmode, {mouse(p.x, p.y, 1), mouse(p.x, p.y, 0)});
        const screenregion &z = screenregions[RGN_ZOOM];
        int bits = 0;
        for (int i = 0; i < 8; i++) bits += __builtin_popcount(chardata[30 * 8 + i]);
        EXPECT_EQ(bits, p.inside ? 1 : 0);
        if (p.inside) {
            EXPECT_EQ(chardata[30 * 8 + (p.y - z.y) / 5], 0x80 >> ((p.x - z.x) / 5));
        }
    }
}

TEST_F(Regions, DrawingLandsOnTheRegions)
{
    blocknum = 6;
    for (int k = 0; k < 16; k++) blockdata[6 * 16 + k] = static_cast<unsigned char>(k + 1);
    for (int i = 8; i < CHARBYTES; i++) chardata[i] = static_cast<unsigned char>(i * 7);
    for (int c = 0; c < NUMCHARS; c++) charcolor[c] = static_cast<unsigned char>(c & 7);
    renderall();
    blinkcounter = 20;  // no frame on the current char
    std::vector<unsigned char> shot;
    runmode(blockmode, {mouse(0, 199), idle()}, [&](int f) {
        if (f == 2) shot.assign(gfx_vbuffer, gfx_vbuffer + 64000);
    });
    const screenregion &view = screenregions[RGN_BLOCKVIEW], &sheet = screenregions[RGN_CHARSHEET];
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(shot[(view.y + y) * 320 + view.x + x], blockimage[6 * 1024 + y * 32 + x]);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 256; x++) ASSERT_EQ(shot[(sheet.y + y) * 320 + sheet.x + x], charsheet[y * 256 + x]);
}

} // namespace
