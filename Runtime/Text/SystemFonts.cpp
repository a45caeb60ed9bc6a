#include "Runtime/Text/SystemFonts.h"

#include "Platform/Fonts/SystemFontFolders.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Text/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <new>
#include <set>

namespace SystemFontsDetail
{
struct SystemFontLists
{
    std::vector<std::string> folders;
    std::map<std::string, FontFileInfo> knownFiles;
    std::vector<std::string> fallbackNames;
};
SystemFontLists* g_Lists = nullptr;
SystemFontMap* g_Map = nullptr;

SystemFontLists& Lists()
{
    if (!g_Lists)
        InitSystemFontLists();
    return *g_Lists;
}

// One row per file of the default font package, as FreeType reports it.
void FillKnownFontFiles(std::map<std::string, FontFileInfo>& table)
{
    struct Row
    {
        const char* key;
        const char* family;
        const char* style;
        long styleFlags;
        long faceFlags;
    };
    static const Row kRows[] = {
        {"DejaVuSans", "DejaVu Sans", "Book", 0, 2649},
        {"DejaVuSans-Bold", "DejaVu Sans", "Bold", 2, 2649},
        {"DejaVuSansMono", "DejaVu Sans Mono", "Book", 0, 2589},
        {"DejaVuSansMono-Bold", "DejaVu Sans Mono", "Bold", 2, 2589},
        {"DejaVuSerif", "DejaVu Serif", "Book", 0, 2649},
        {"DejaVuSerif-Bold", "DejaVu Serif", "Bold", 2, 2649},
    };
    for (const Row& row : kRows)
        table[row.key] = FontFileInfo{row.family, row.style, row.styleFlags, row.faceFlags};
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

const char* CanonicalStyleName(int style)
{
    static const char* const kNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[style & 3];
}
} // namespace SystemFontsDetail

using namespace SystemFontsDetail;

namespace SystemFontsDetail
{
// The records live under "Font"; their strings and maps under the standard allocator's label.
template<class T>
T* NewFontRecord()
{
    return new (MemAlloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), kMemFont, kAllocateOptionNone, "", __LINE__)) T();
}

template<class T>
void DeleteFontRecord(T*& record)
{
    if (!record)
        return;
    record->~T();
    MemFree(record, kMemFont);
    record = nullptr;
}
} // namespace SystemFontsDetail

void InitSystemFontLists()
{
    if (!g_Lists)
        g_Lists = NewFontRecord<SystemFontLists>();
}

void CleanupSystemFontLists()
{
    DeleteFontRecord(g_Lists);
}

std::vector<std::string> GetSystemFontFiles()
{
    std::vector<std::string> files;
    SystemFontLists& lists = Lists();
    lists.folders = GetSystemFontFolders();
    for (const std::string& folder : lists.folders)
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(folder, contents);
        for (const std::string& path : contents)
        {
            const size_t slash = path.find_last_of('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            const size_t dot = name.find_last_of('.');
            std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
            for (char& c : extension)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            if (extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont")
                files.push_back(path);
        }
    }
    return files;
}

bool LookupKnownFontFile(const std::string& baseName, FontFileInfo& info)
{
    SystemFontLists& lists = Lists();
    if (lists.knownFiles.empty())
        FillKnownFontFiles(lists.knownFiles);
    auto it = lists.knownFiles.find(baseName);
    if (it == lists.knownFiles.end())
        return false;
    info = it->second;
    return true;
}

bool GetFontFileInfo(const std::string& path, int faceIndex, FontFileInfo& info, int& faceCount)
{
    if (LookupKnownFontFile(BaseName(path), info))
        return true;
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), faceIndex, &face) != 0)
        return false;
    faceCount = int(face->num_faces);
    bool known = false;
    if (face->family_name)
    {
        info.family = face->family_name;
        info.style = face->style_name ? face->style_name : "";
        info.styleFlags = face->style_flags & 0xFFFF;
        info.faceFlags = face->face_flags;
        known = true;
    }
    FT_Done_Face(face);
    return known;
}

void BuildSystemFontMap()
{
    if (!g_Map)
        g_Map = NewFontRecord<SystemFontMap>();
    g_Map->clear();
    for (const std::string& path : GetSystemFontFiles())
    {
        int faceCount = 1;
        for (int j = 0; j < faceCount; ++j)
        {
            FontFileInfo info;
            int count = j;
            if (!GetFontFileInfo(path, j, info, count))
                continue;
            faceCount = count;
            if ((info.faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const int style = EngineStyleFromFaceFlags(info.styleFlags);
            const FontKey key{info.family, style};
            auto it = g_Map->find(key);
            if (it == g_Map->end())
                (*g_Map)[key] = SystemFontEntry{path, j};
            else if ((it->second.path != path || it->second.faceIndex != j) && info.style == CanonicalStyleName(style))
                it->second = SystemFontEntry{path, j};
        }
    }
}

const SystemFontMap& GetSystemFontMap()
{
    if (!g_Map)
        BuildSystemFontMap();
    return *g_Map;
}

void DestroySystemFontMap()
{
    DeleteFontRecord(g_Map);
}

const std::vector<std::string>& GetFallbackFontNames()
{
    SystemFontLists& lists = Lists();
    if (lists.fallbackNames.empty())
        lists.fallbackNames = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    return lists.fallbackNames;
}
