#pragma once

// Fonts a description builds from the default font package:
//
//   object 10102 Font
//     m_ConvertCase = -2
//     m_FontSize = 16
//     fontFile = "DejaVuSans.ttf"     a file of the package folder found at configure time
//
// The font takes the file's bytes as its font data, and the line spacing and ascent FreeType gives
// for the face at m_FontSize (so m_FontSize comes first). A build with such a font writes the
// package's copyright text into the Data folder as "DejaVu-LICENSE.txt". Tools only; main thread.

#include <string>

class Object;
struct DataDescription;

bool IsFontFileAssignment(const std::string& className, const std::string& path);
// False with the reason: a value that is not a plain quoted file name, a file the folder lacks, or
// bytes FreeType does not open.
bool ApplyFontFile(Object& font, const std::string& valueText, std::string& error);
// The folder the font files come from.
std::string GetDataBuilderFontFolder();
// Whether any object of the description takes a font file.
bool DescriptionUsesFontFiles(const DataDescription& description);
// Copies the package's copyright file into the folder as "DejaVu-LICENSE.txt".
bool WriteFontLicense(const std::string& folder, std::string& error);
