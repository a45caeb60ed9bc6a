#pragma once

#include <string>

// Replaces a file so that a crash at any moment leaves either the old or the new contents: the
// bytes go to "<path>.tmp" in the same folder (created with its parents when missing), are
// flushed to the disk, the temporary file is renamed over the path and the folder is synced.
// False, with the failing step in error, when any step fails; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);

// Renames a refused file aside to "<path><suffix>", or to "<path>.1<suffix>", "<path>.2<suffix>",
// ... when that name is taken: an earlier copy is never replaced. chosen is the name it got (or
// the last name tried, with the reason in error, when the rename failed).
bool MoveFileAsideWithoutReplacing(const std::string& path, const std::string& suffix, std::string& chosen,
                                   std::string& error);
