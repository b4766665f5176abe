// kestrin64: turns a grid of C64 hardware sprites drawn in an IFF ILBM or
// PBM picture into C64 sprite data.
#pragma once

#include "picture.h"

#include <string>
#include <vector>

// What the command line sets; the members hold the program's defaults.
struct kestrin64_settings {
    long long spritesacross = 4;
    long long spritesdown = 3;
    long long bgcolor = 0;
    long long multicolor1 = 0;
    long long multicolor2 = 0;
    unsigned long startaddress = 0xa000;
    bool rawsave = false;
    bool singlecolor = false;
    std::string sourcename;
    std::string destname;
    bool sourcegiven = false;
    bool destgiven = false;
};

enum {
    KESTRIN64_SPRITEWIDTH = 24,
    KESTRIN64_SPRITEHEIGHT = 21,
    KESTRIN64_SPRITEBYTES = 64,  // 21 lines of 3 bytes, then the colour byte
};

// Reads switches and names; see the usage text.
void kestrin64_readarguments(int argc, char **argv, kestrin64_settings &settings);

// Decodes the picture file held in memory, keeping only the part the
// sprite grid covers. False for a file that is no whole picture.
bool kestrin64_loadpicture(const std::vector<unsigned char> &file, const kestrin64_settings &settings,
                           picture &pic);

// The output file's bytes: the start address unless raw, then the sprites.
// False when the grid cannot be given memory (negative or far too large).
bool kestrin64_makesprites(const picture &pic, const kestrin64_settings &settings,
                           std::vector<unsigned char> &out);

// The whole program: arguments as main gets them, the exit status back.
int kestrin64_run(int argc, char **argv);
