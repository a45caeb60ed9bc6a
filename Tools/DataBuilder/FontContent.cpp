#include "Tools/DataBuilder/FontContent.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>

namespace FontContentDetail
{
bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace FontContentDetail

using namespace FontContentDetail;

std::string GetDataBuilderFontFolder()
{
    return VOREL_DEJAVU_FONT_DIR;
}

bool IsFontFileAssignment(const std::string& className, const std::string& path)
{
    return className == "Font" && path == "fontFile";
}

bool ApplyFontFile(Object& object, const std::string& valueText, std::string& error)
{
    if (object.GetClassID() != ClassID::Font || valueText.size() < 3 || valueText.front() != '"' ||
        valueText.back() != '"')
    {
        error = "fontFile takes a quoted file name";
        return false;
    }
    const std::string name = valueText.substr(1, valueText.size() - 2);
    if (name.empty() || name.find('/') != std::string::npos || name.find('"') != std::string::npos || name == "..")
    {
        error = "the font file '" + name + "' must be a file name of the font folder";
        return false;
    }
    const std::string path = AppendPathName(GetDataBuilderFontFolder(), name);
    std::string bytes;
    if (!ReadBytes(path, bytes) || bytes.empty())
    {
        error = "the font file '" + path + "' cannot be read";
        return false;
    }
    Font& font = static_cast<Font&>(object);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool opened = FT_Init_FreeType(&library) == 0 &&
                  FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                                     &face) == 0 &&
                  FT_Set_Char_Size(face, 0, FT_F26Dot6(font.GetFontSize()) * 64, 72, 72) == 0;
    if (opened)
    {
        font.SetLineSpacing(float(face->size->metrics.height) / 64.0f);
        font.SetAscent(float(face->size->metrics.ascender) / 64.0f);
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    if (!opened)
    {
        error = "the font file '" + path + "' is no font FreeType opens at size " + std::to_string(font.GetFontSize());
        return false;
    }
    font.GetFontData().assign(bytes.begin(), bytes.end());
    return true;
}

bool DescriptionUsesFontFiles(const DataDescription& description)
{
    for (const DataFileDescription& file : description.files)
        for (const DataObjectDescription& object : file.objects)
            for (const DataFieldAssignment& assignment : object.assignments)
                if (IsFontFileAssignment(object.className, assignment.path))
                    return true;
    return false;
}

bool WriteFontLicense(const std::string& folder, std::string& error)
{
    std::string text;
    if (!ReadBytes(VOREL_DEJAVU_COPYRIGHT, text))
    {
        error = std::string("the font package's copyright file '") + VOREL_DEJAVU_COPYRIGHT + "' cannot be read";
        return false;
    }
    const std::string path = AppendPathName(folder, "DejaVu-LICENSE.txt");
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
