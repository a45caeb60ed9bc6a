#pragma once

// Shared tools of the font tests: the default font package's files (from the folder CMake found),
// dynamic fonts made from their bytes, the system font folders pointed at a test folder, and the
// log recorder.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Text/Font.h"

#include <string>
#include <vector>

std::string DejaVuPath(const std::string& baseName);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// A dynamic font holding the bytes, with the names and size, its face opened (no texture).
Font* MakeDynamicFont(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names, int fontSize);
void DestroyFont(Font* font);
// Points the system font list at the folders and forgets the system font map.
void SetSystemFontFoldersForTest(const std::vector<std::string>& folders);
// A fresh folder under the temporary folder, removed with its files by RemoveTestFolder.
std::string MakeTestFolder(const char* name);
void RemoveTestFolder(const std::string& folder);
void CopyFileTo(const std::string& from, const std::string& to);
