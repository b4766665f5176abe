// samplegen - writes the demo level of the sample folder.
//
// Usage: samplegen <folder>
// Builds a small level in memory with the editor's own level code (a
// 40 x 12-block landscape: grass, dirt, a brick tower, platforms, a ladder,
// a pool, clouds, a few actors and a pair of doors) and saves it as
// <folder>/demo.lvz, .lva, .lvd, .chr, .chi, .blk, .chc and .map.
#include "level.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct chardef {
    int number;
    int colour;  // 0-7 single colour, 8-15 multicolour (own colour - 8)
    unsigned char rows[8];
};

// Zone 0 colours: blue sky (6), brown (9) and green (5).
const chardef chars[] = {
    {1, 10, {0x55, 0xfd, 0xfd, 0xfd, 0x55, 0xdf, 0xdf, 0xdf}},  // brick, red
    {2, 9, {0xaa, 0xaa, 0xa6, 0x65, 0x55, 0x59, 0x55, 0x95}},   // grass on dirt
    {3, 9, {0x55, 0x59, 0x55, 0x95, 0x55, 0x56, 0x55, 0x65}},   // dirt
    {4, 7, {0x42, 0x42, 0x7e, 0x42, 0x42, 0x42, 0x7e, 0x42}},   // ladder, yellow
    {5, 15, {0xff, 0xff, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00}},  // platform, yellow edge
    {6, 1, {0x00, 0x1c, 0x3e, 0x7f, 0xff, 0x7e, 0x00, 0x00}},   // cloud, white
    {7, 7, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}},   // star
    {8, 11, {0x33, 0xcc, 0xff, 0xff, 0xbf, 0xff, 0xfb, 0xff}},  // water surface, cyan
    {9, 11, {0xff, 0xff, 0xbf, 0xff, 0xff, 0xfe, 0xff, 0xff}},  // deep water
};

enum { SKY, GROUND, DIRT, BRICK, PLATFORM, LADDER, CLOUD, WATER, TOWERTOP };

const unsigned char blocks[][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // sky
    {2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // ground
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // dirt
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // brick
    {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // platform
    {0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0},  // ladder
    {7, 0, 0, 0, 0, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 7},  // cloud and stars
    {8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},  // water
    {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // grass on brick
};

void setcell(int c, int r, int block)
{
    mapdata[r * MAPSTRIDE + c] = static_cast<unsigned char>(block);
}

void buildlevel()
{
    for (const chardef &d : chars) {
        std::memcpy(chardata + d.number * 8, d.rows, 8);
        charcolor[d.number] = static_cast<unsigned char>(d.colour);
    }
    charinfo[1] = 0x01;  // the solid chars carry an info bit for the game
    charinfo[2] = 0x01;
    charinfo[3] = 0x01;
    charinfo[5] = 0x02;
    charinfo[4] = 0x04;
    std::memcpy(blockdata, blocks, sizeof blocks);

    mapsizex = 40;
    mapsizey = 12;
    for (int c = 0; c < 40; c++) {
        bool pool = c >= 18 && c <= 21;
        setcell(c, 10, pool ? WATER : GROUND);
        setcell(c, 11, pool ? WATER : DIRT);
    }
    for (int r = 6; r <= 9; r++)
        for (int c = 30; c <= 32; c++) setcell(c, r, BRICK);
    for (int c = 30; c <= 32; c++) setcell(c, 5, TOWERTOP);
    for (int c = 8; c <= 12; c++) setcell(c, 6, PLATFORM);
    for (int r = 7; r <= 9; r++) setcell(10, r, LADDER);
    for (int c = 23; c <= 26; c++) setcell(c, 7, PLATFORM);
    const int clouds[][2] = {{3, 1}, {15, 2}, {26, 1}, {36, 2}};
    for (auto &p : clouds) setcell(p[0], p[1], CLOUD);

    // Zone 0 is the whole map by day, zone 1 the tower end at dusk.
    zonex1[0] = 0;  zonex2[0] = 40; zoney1[0] = 0; zoney2[0] = 12;
    zonebg[0] = 6;  zonemc1[0] = 9; zonemc2[0] = 5; zonemusic[0] = 1 * 8 + 0;
    zonex1[1] = 28; zonex2[1] = 40; zoney1[1] = 0; zoney2[1] = 12;
    zonebg[1] = 0;  zonemc1[1] = 11; zonemc2[1] = 12; zonemusic[1] = 2 * 8 + 1;

    struct actor {
        int slot, x, y, fine, type, param, flags, weapon, attr;
    };
    const actor actors[] = {
        {0, 2, 9, 0x84, 2, 255, 0x00, 1, 0},   // player
        {1, 10, 5, 0x88, 1, 0, 0x00, 2, 0},    // pickup: shotgun, default amount
        {2, 14, 9, 0x80, 3, 255, 0x89, 1, 0},  // guard facing left, patrolling
        {3, 25, 6, 0x44, 4, 20, 0x1c, 3, 2},   // drone, 20 hit points, fast
        {5, 31, 4, 0x80, 1, 25, 0x00, 5, 0},   // pickup: medkit, 25
    };
    for (const actor &a : actors) {
        actx[a.slot] = static_cast<unsigned char>(a.x);
        acty[a.slot] = static_cast<unsigned char>(a.y);
        actfine[a.slot] = static_cast<unsigned char>(a.fine);
        acttype[a.slot] = static_cast<unsigned char>(a.type);
        actparam[a.slot] = static_cast<unsigned char>(a.param);
        actflags[a.slot] = static_cast<unsigned char>(a.flags);
        actweapon[a.slot] = static_cast<unsigned char>(a.weapon);
        actattr[a.slot] = static_cast<unsigned char>(a.attr);
    }
    // A pair of doors that lead to each other.
    doorx[0] = 38; doory[0] = 9; doordest[0] = 1;
    doorx[1] = 1;  doory[1] = 9; doordest[1] = 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::printf("usage: samplegen <folder>\n");
        return 1;
    }
    if (!initlevel()) {
        std::printf("out of memory\n");
        return 1;
    }
    buildlevel();
    renderall();
    std::string base = std::string(argv[1]) + "/demo";
    savelevel(base.c_str());
    std::printf("wrote %s.lvz .lva .lvd .chr .chi .blk .chc .map\n", base.c_str());
    return 0;
}
