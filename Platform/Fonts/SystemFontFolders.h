#pragma once

// The folders that hold the system's font files: the device profile's "fontFolders" list (by
// default the folder of the default font package). Main thread; files in them are opened read-only.

#include <string>
#include <vector>

std::vector<std::string> GetSystemFontFolders();
