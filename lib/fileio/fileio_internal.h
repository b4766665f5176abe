// fileio: the steps the single writes and the commit of several files share.
#pragma once

#include "fileio.h"

#include <string>

namespace fileio::internal {

// Logs a step for the test seam; false (with errno set) when the seam fails it.
bool step(const char *what, const std::string &file);

// "." for a bare name; the name part.
std::string folderof(const std::string &path);
std::string nameof(const std::string &path);

// The file a write of `name` replaces: the name, or the end of the chain of
// symbolic links starting there, which need not exist. False with errno
// when the chain cannot be followed.
bool resolvetarget(const std::string &name, std::string &target);

// When `entry` (a name in the target's folder) is one of the target's
// temporary files, its writer's process id; 0 when it is not.
long temppid(const std::string &entry, const std::string &target);

// Whether the process that wrote a temporary file or journal is gone, so
// that what it left can be cleaned up. Temporary files of this process count
// as gone unless they are being written now.
bool writergone(long pid, const std::string &temppath);

// Completes an output's temporary file: permissions, flushed, closed. False
// (temporary file still there) with out.error on a failure.
bool finishtemp(output &out);

// Renames the finished temporary file over the target.
bool placetemp(output &out);

// The temporary file is no longer this process's to remove (it stays for
// the journal's recovery).
void releasetemp(output &out);

// Flushes a folder, so the renames in it are on disk. Failures are ignored:
// the files are in place, some file systems cannot flush a folder.
void syncfolder(const std::string &folder);

void removefile(const std::string &path);

}  // namespace fileio::internal
