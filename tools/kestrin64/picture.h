// IFF picture loading for kestrin64: planar ILBM and chunky PBM pictures
// become one colour index per pixel.
#pragma once

#include <climits>
#include <vector>

struct picture {
    int width = 0;       // the whole picture
    int height = 0;
    int keptwidth = 0;   // the top left part that was decoded
    int keptheight = 0;
    std::vector<unsigned char> pixels;  // keptwidth x keptheight colour indices, row by row
};

// Decodes an IFF ILBM or PBM picture held in `file`, keeping only its top
// left `maxwidth` x `maxheight` pixels: the rest of the body is checked but
// not stored, so a huge picture costs little memory and time linear in the
// file's size. False for anything that is not a whole picture of a kind
// this program reads: another form type, a missing or short BMHD, a missing
// BODY, an ILBM with no planes or more than 8, a body that ends before the
// picture does, a PBM run that crosses the end of its row. Nothing outside
// `file` is ever read.
bool loadpicture(const std::vector<unsigned char> &file, picture &pic, long long maxwidth = INT_MAX,
                 long long maxheight = INT_MAX);
