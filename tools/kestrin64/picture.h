// IFF picture loading for kestrin64: planar ILBM and chunky PBM pictures
// become one colour index per pixel.
#pragma once

#include <string>
#include <vector>

struct picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width x height colour indices, row by row
};

// Reads a whole file; false when it cannot be opened or read.
bool readfile(const std::string &name, std::vector<unsigned char> &data);

// Decodes an IFF ILBM or PBM picture held in `file`. False for anything
// that is not a whole picture of a kind this program reads: another form
// type, a missing or short BMHD, a missing BODY, an ILBM with no planes or
// more than 8, a body that ends before the picture does, a PBM run that
// crosses the end of its row. Nothing outside `file` is ever read.
bool loadpicture(const std::vector<unsigned char> &file, picture &pic);
