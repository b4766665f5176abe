// Level data: new-level contents, the map buffer, the view clamp, textbuffer.
#include "editortest.h"

#include <cstring>

TEST(NewLevel, HasTheDefaultsOfAFreshLevel)
{
    std::memset(charcolor, 0, sizeof charcolor);
    std::memset(doordest, 0, sizeof doordest);
    std::memset(acttype, 7, sizeof acttype);
    std::memset(zonemc1, 3, sizeof zonemc1);
    newlevel();

    EXPECT_EQ(blocksinuse, 1);
    EXPECT_EQ(charinuse[0], 1);
    for (int c = 1; c < NUMCHARS; c++) ASSERT_EQ(charinuse[c], 0) << c;
    for (int c = 0; c < NUMCHARS; c++) {
        ASSERT_EQ(charcolor[c], 9);
        ASSERT_EQ(charinfo[c], 0);
    }
    for (int i = 0; i < CHARBYTES; i++) ASSERT_EQ(chardata[i], 0);
    for (int i = 0; i < BLOCKBYTES; i++) ASSERT_EQ(blockdata[i], 0);
    for (int i = 0; i < MAPBYTES; i++) ASSERT_EQ(mapdata[i], 0);
    for (int a = 0; a < NUMACTORS; a++) {
        ASSERT_EQ(acttype[a], 0);
        ASSERT_EQ(actx[a] | acty[a] | actfine[a] | actparam[a] | actflags[a] | actweapon[a] | actattr[a], 0);
    }
    for (int d = 0; d < NUMDOORS; d++) {
        ASSERT_EQ(doordest[d], 255);
        ASSERT_EQ(doorx[d] | doory[d], 0);
    }
    for (int z = 0; z < NUMZONES; z++) {
        EXPECT_EQ(zonex1[z], 0);
        EXPECT_EQ(zonex2[z], 1);
        EXPECT_EQ(zoney1[z], 0);
        EXPECT_EQ(zoney2[z], 1);
        EXPECT_EQ(zonebg[z], 0);
        EXPECT_EQ(zonemc1[z], 11);
        EXPECT_EQ(zonemc2[z], 12);
        EXPECT_EQ(zonemusic[z], 0);
    }
    // Empty multicolour chars show the zone background (0) everywhere.
    for (int i = 0; i < CHARSHEETBYTES; i++) ASSERT_EQ(charsheet[i], 0);
    for (int i = 0; i < BLOCKIMAGEBYTES; i++) ASSERT_EQ(blockimage[i], 0);
}

TEST(NewLevel, KeepsMapSizeAndEditorState)
{
    mapsizex = 40;
    mapsizey = 12;
    editmode = 3;
    ASSERT_EQ(initlevel(), 1);
    EXPECT_EQ(mapsizex, 40);
    EXPECT_EQ(mapsizey, 12);
    EXPECT_EQ(editmode, 3);
    editmode = 1;
}

TEST(MapBuffer, RowStrideIs255)
{
    newlevel();
    mapdata[254 * 255 + 254] = 77;
    mapdata[1 * 255 + 0] = 5;
    EXPECT_EQ(mapblock(254, 254), 77);
    EXPECT_EQ(mapblock(0, 1), 5);
    EXPECT_EQ(254 * MAPSTRIDE + 254, MAPBYTES - 1);
}

TEST(MapBuffer, CellsOutsideTheBufferReadAsZero)
{
    newlevel();
    std::memset(mapdata, 9, MAPBYTES);
    const int cells[][2] = {{-1, 0}, {0, -1}, {255, 0}, {0, 255}, {300, 300}, {-5, 260}};
    for (auto &c : cells) EXPECT_EQ(mapblock(c[0], c[1]), 0) << c[0] << "," << c[1];
    EXPECT_EQ(mapblock(254, 0), 9);
}

struct clampcase {
    int sizex, sizey, inx, iny, outx, outy;
};

TEST(ViewClamp, KeepsTheViewOnTheMap)
{
    const clampcase cases[] = {
        {100, 20, -3, -1, 0, 0},
        {100, 20, 95, 20, 90, 15},
        {100, 20, 90, 15, 90, 15},
        {10, 6, 1, 3, 0, 1},     // no sideways scrolling, one row down at most
        {255, 255, 300, 300, 245, 250},
        // Maps smaller than the 10 x 5 view keep it at the top left corner.
        {3, 2, 0, 0, 0, 0},
        {3, 2, 5, 5, 0, 0},
        {0, 0, -4, 7, 0, 0},
        {9, 4, 1, 1, 0, 0},
    };
    for (const clampcase &c : cases) {
        mapsizex = c.sizex;
        mapsizey = c.sizey;
        scrollx = c.inx;
        scrolly = c.iny;
        clampscroll();
        EXPECT_EQ(scrollx, c.outx) << c.sizex << "x" << c.sizey;
        EXPECT_EQ(scrolly, c.outy) << c.sizex << "x" << c.sizey;
    }
    mapsizex = 100;
    mapsizey = 20;
    scrollx = scrolly = 0;
}

// Whatever size a map file gives and wherever the arrows took the view, the
// 50 cells of the view lie inside mapdata.
TEST(ViewClamp, ViewCellsNeverLeaveTheBuffer)
{
    for (int sx = 0; sx <= 255; sx += 1) {
        for (int sy = 0; sy <= 255; sy += 17) {
            for (int start : {-2, 0, 3, 250, 256}) {
                mapsizex = sx;
                mapsizey = sy;
                scrollx = start;
                scrolly = start;
                clampscroll();
                int first = scrolly * MAPSTRIDE + scrollx;
                int last = (scrolly + VIEWBLOCKSY - 1) * MAPSTRIDE + scrollx + VIEWBLOCKSX - 1;
                ASSERT_GE(first, 0) << sx << "x" << sy;
                ASSERT_LT(last, MAPBYTES) << sx << "x" << sy;
                ASSERT_LT(scrollx + VIEWBLOCKSX - 1, MAPMAXX);
            }
        }
    }
    mapsizex = 100;
    mapsizey = 20;
    scrollx = scrolly = 0;
}

TEST(TextBuffer, LongNamesAreCutNeverOverflowed)
{
    const std::string a(79, 'A'), b(79, 'B');
    std::memset(textbuffer, 'x', sizeof textbuffer);
    formattext("%s (%s)", a.c_str(), b.c_str());
    EXPECT_EQ(std::string(textbuffer), (a + " (" + b + ")").substr(0, 79));

    std::memset(textbuffer, 'x', sizeof textbuffer);
    formattext("WEAP: %s", b.c_str());
    EXPECT_EQ(std::string(textbuffer), ("WEAP: " + b).substr(0, 79));

    formattext("HP: %d", 12);
    EXPECT_STREQ(textbuffer, "HP: 12");
}
