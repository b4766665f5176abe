// diskrelabel: renames a program file inside a D64 disk image.
#pragma once

#include "d64.h"

#include <vector>

// Renames the first closed program file whose stored name starts with
// `oldname` (case of ASCII letters ignored) to `newname` ('_' for a blank)
// in the image buffer. On d64_ok, *at is the offset of the 16 name bytes.
d64_status diskrelabel_rename(std::vector<unsigned char> &image, const char *oldname, const char *newname,
                              long *at);

// The whole program: arguments as main gets them, the exit status back.
int diskrelabel_run(int argc, char **argv);
