// diskpull: copies a program file out of a D64 disk image into a host file.
#pragma once

#include "d64.h"

#include <cstdio>
#include <vector>

// Finds the first closed program file whose name matches (blanks written as
// '_') and checks its whole chain. On d64_ok, *entry is the offset of its
// directory entry.
d64_status diskpull_find(const std::vector<unsigned char> &image, const char *name, bool skipaddress,
                         d64_chain &chain, long *entry);

// The data bytes of a checked chain, without the load address when it is
// skipped. When progress is not null a "." goes to it after every sector
// that is not the last.
void diskpull_copy(const std::vector<unsigned char> &image, const d64_chain &chain, bool skipaddress,
                   std::vector<unsigned char> &out, std::FILE *progress);

// The whole program: arguments as main gets them, the exit status back.
int diskpull_run(int argc, char **argv);
