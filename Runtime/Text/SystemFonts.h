#pragma once

// The system's font files and what they hold: the files of the system font folders
// (Platform/Fonts), a table of known files that saves opening them, the map from (family, style)
// to (file, face index) that the face search falls back on, and the fallback family names. The
// lists live from the Font class initialisation to its clean-up. Main thread only.

#include "Runtime/Text/Font.h"

#include <map>
#include <string>
#include <vector>

struct FontFileInfo
{
    std::string family;
    std::string style;
    long styleFlags = 0; // FreeType's: 1 italic, 2 bold
    long faceFlags = 0;  // FreeType's face flags (1 scalable)
};

struct SystemFontEntry
{
    std::string path;
    int faceIndex = 0;
};
typedef std::map<FontKey, SystemFontEntry> SystemFontMap;

void InitSystemFontLists();
void CleanupSystemFontLists();

// Full paths of the font files (extension ttf, ttc, otf or dfont in any letter case) of the
// system font folders, each folder in sorted order; hidden names are skipped.
std::vector<std::string> GetSystemFontFiles();
// The row of the known-file table for a file's base name (exact, byte-wise).
bool LookupKnownFontFile(const std::string& baseName, FontFileInfo& info);
// From the table when the base name is known (faceCount untouched), else by opening the face.
bool GetFontFileInfo(const std::string& path, int faceIndex, FontFileInfo& info, int& faceCount);
// Fills the map on first use (BuildSystemFontMap) and answers it.
const SystemFontMap& GetSystemFontMap();
void BuildSystemFontMap();
void DestroySystemFontMap();
const std::vector<std::string>& GetFallbackFontNames();
