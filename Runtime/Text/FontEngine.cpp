#include "Runtime/Text/FontEngine.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Text/SystemFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const kDefaultFontFamily = "DejaVu Sans";

namespace FontEngineDetail
{
FT_Library g_Library = nullptr;
bool g_LibraryStarted = false;
FT_Bitmap g_ConvertBitmap;
bool g_ConvertBitmapCreated = false;
// Bottom-up bitmaps are copied here top row first.
std::vector<uint8_t> g_TopDownCopy;
int g_RebuildNesting = 0;
void* (*g_RecordAllocator)(size_t) = nullptr;
// The memory record of each live library (FreeType keeps its own copy private).
std::vector<std::pair<FT_Library, FT_Memory>> g_LibraryRecords;
FontRebuildRefreshFunction g_RefreshFunction = nullptr;

void* FreeTypeAlloc(FT_Memory, long size)
{
    return MemAlloc(size_t(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    MemFree(block, kMemFont);
}

void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    return MemRealloc(block, size_t(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

const FT_MemoryRec_ s_MemoryRecord = {nullptr, &FreeTypeAlloc, &FreeTypeFree, &FreeTypeRealloc};

// The face's glyph for the code, 0 when it has none (or there is no face).
unsigned GlyphIndexIn(FT_Face face, unsigned code)
{
    return face ? FT_Get_Char_Index(face, code) : 0;
}
} // namespace FontEngineDetail

using namespace FontEngineDetail;

const FT_MemoryRec_& GetFreeTypeMemoryRecord()
{
    return s_MemoryRecord;
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return g_Library;
}

void SetFreeTypeRecordAllocatorForTesting(void* (*allocate)(size_t size))
{
    g_RecordAllocator = allocate;
}

int InitFreeTypeLibrary(FT_LibraryRec_*& library, const FT_MemoryRec_& memory)
{
    library = nullptr;
    FT_Memory record = static_cast<FT_Memory>(
        g_RecordAllocator ? g_RecordAllocator(sizeof(FT_MemoryRec_))
                          : MemAlloc(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "",
                                     __LINE__));
    if (!record)
    {
        VOREL_ERROR("FT_Init_FreeType: cannot allocate memory manager");
        return 7; // FreeType 2.1's out-of-memory code, which callers of this entry test for
    }
    *record = memory;
    const FT_Error error = FT_New_Library(record, &library);
    if (error)
    {
        MemFree(record, kMemFont);
        library = nullptr;
        return error;
    }
    FT_Add_Default_Modules(library);
    g_LibraryRecords.emplace_back(library, record);
    return 0;
}

void DoneFreeTypeLibrary(FT_LibraryRec_* library)
{
    if (!library)
        return;
    FT_Done_Library(library);
    for (auto it = g_LibraryRecords.begin(); it != g_LibraryRecords.end(); ++it)
        if (it->first == library)
        {
            MemFree(it->second, kMemFont);
            g_LibraryRecords.erase(it);
            break;
        }
    if (g_LibraryRecords.empty())
        std::vector<std::pair<FT_Library, FT_Memory>>().swap(g_LibraryRecords);
}

int EngineStyleFromFaceFlags(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? kStyleBold : 0) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? kStyleItalic : 0);
}

int CopyBitmapTopDown(const uint8_t* buffer, int rows, int pitch, std::vector<uint8_t>& out)
{
    // A negative pitch means the first row in memory is the bottom one.
    const int rowBytes = pitch < 0 ? -pitch : pitch;
    out.resize(size_t(rowBytes) * size_t(rows));
    for (int row = 0; row < rows; ++row)
    {
        const int source = pitch < 0 ? rows - 1 - row : row;
        std::memcpy(&out[size_t(row) * rowBytes], buffer + size_t(source) * rowBytes, size_t(rowBytes));
    }
    return rowBytes;
}

int GetFontRebuildNesting()
{
    return g_RebuildNesting;
}

void SetFontRebuildRefreshFunction(FontRebuildRefreshFunction function)
{
    g_RefreshFunction = function;
}

void RunFontRebuildRefresh()
{
    ++g_RebuildNesting;
    if (g_RefreshFunction)
        g_RefreshFunction();
    --g_RebuildNesting;
}

void Font::InitializeClass()
{
    InitSystemFontLists();
    if (InitFreeTypeLibrary(g_Library, s_MemoryRecord) != 0)
        VOREL_ERROR("Could not initialize FreeType");
    g_LibraryStarted = true;
}

void Font::CleanupClass()
{
    if (g_ConvertBitmapCreated && g_Library)
        FT_Bitmap_Done(g_Library, &g_ConvertBitmap);
    g_ConvertBitmapCreated = false;
    if (g_LibraryStarted)
        DoneFreeTypeLibrary(g_Library);
    g_Library = nullptr;
    g_LibraryStarted = false;
    std::vector<uint8_t>().swap(g_TopDownCopy);
    DestroySystemFontMap();
    CleanupSystemFontLists();
}

void Font::CloseFaces()
{
    for (auto& entry : m_FaceMap)
        if (entry.second)
            FT_Done_Face(entry.second);
    m_FaceMap.clear();
}

void Font::LoadFaceFromFontData()
{
    if (m_FontData.empty())
        return;
    FT_Face face = nullptr;
    if (!g_Library || FT_New_Memory_Face(g_Library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &face) != 0)
    {
        VOREL_ERROR("Failed to load font from memory");
        return;
    }
    const std::string family = face->family_name ? face->family_name : "Unreadeable font name.";
    if (m_FontNames.empty() || m_FontNames[0] != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int style = EngineStyleFromFaceFlags(face->style_flags);
    FontFace& slot = m_FaceMap[FontKey{family, style}];
    if (slot)
        FT_Done_Face(slot);
    slot = face;
    if (style != 0)
    {
        FT_Face regular = nullptr;
        if (FT_New_Memory_Face(g_Library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &regular) == 0)
        {
            FontFace& regularSlot = m_FaceMap[FontKey{family, 0}];
            if (regularSlot)
                FT_Done_Face(regularSlot);
            regularSlot = regular;
        }
    }
}

FontFace FindFace(FontFaceMap& faces, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    auto found = faces.find(key);
    if (found != faces.end())
        return found->second;
    for (const PPtr<Font>& reference : fallbacks)
        if (Font* fallback = reference.Get())
        {
            auto own = fallback->GetFaceMap().find(key);
            if (own != fallback->GetFaceMap().end())
                return own->second;
        }
    const SystemFontMap& system = GetSystemFontMap();
    auto entry = system.find(key);
    if (entry == system.end() || entry->second.path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (!g_Library || FT_New_Face(g_Library, entry->second.path.c_str(), entry->second.faceIndex, &face) != 0)
        face = nullptr;
    faces[key] = face;
    return face;
}

FontFace FindFaceWithCharacter(FontFaceMap& faces, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks,
                               unsigned code, unsigned* glyph)
{
    FontFace face = FindFace(faces, key, fallbacks);
    unsigned index = GlyphIndexIn(face, code);
    if (index == 0 && key.style != 0)
    {
        face = FindFace(faces, FontKey{key.family, 0}, fallbacks);
        index = GlyphIndexIn(face, code);
    }
    if (index == 0)
        return nullptr;
    if (glyph)
        *glyph = index;
    return face;
}

FontFace FindFaceForCharacter(FontFaceMap& faces, const std::vector<std::string>& names,
                              const std::vector<PPtr<Font>>& fallbacks, int style, unsigned code, unsigned* glyph)
{
    for (const std::string& name : names)
    {
        if (FontFace face = FindFaceWithCharacter(faces, FontKey{name, style}, fallbacks, code, glyph))
            return face;
        std::string stripped = name;
        int derived = style;
        size_t at = stripped.find(" Bold");
        if (at != std::string::npos)
        {
            stripped.erase(at, 5);
            derived |= kStyleBold;
        }
        at = stripped.find(" Italic");
        if (at != std::string::npos)
        {
            stripped.erase(at, 7);
            derived |= kStyleItalic;
        }
        if (FontFace face = FindFaceWithCharacter(faces, FontKey{stripped, derived}, fallbacks, code, glyph))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FontFace face = FindFaceWithCharacter(faces, FontKey{name, style}, fallbacks, code, glyph))
            return face;
    return nullptr;
}

int GetFontLoadFlags(int renderingMode)
{
    switch (renderingMode)
    {
    case 0: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    case 3: return FT_LOAD_NO_HINTING;
    default:
        VOREL_ERROR("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

const uint8_t* Font::RasterizeGlyph(int code, int size, int style, int& width, int& height, int& pitch, Rectf& vert,
                                    float& advance)
{
    size = ClampFontSize(size);
    if (size == 0)
        size = m_FontSize;
    if (size <= 0)
        return nullptr;
    const unsigned charCode = unsigned(code);
    unsigned glyph = 0;
    FT_Face face = FindFaceForCharacter(m_FaceMap, m_FontNames, m_FallbackFonts, style, charCode, &glyph);
    if (!face)
        if (Font* builtin = GetBuiltinResource<Font>("Arial.ttf"))
            if (builtin != this)
                face = FindFaceForCharacter(builtin->m_FaceMap, m_FontNames, builtin->m_FallbackFonts, style, charCode,
                                            &glyph);
    if (!face)
        return nullptr;

    FT_Matrix matrix;
    matrix.xx = ((style & kStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    // Faces are only ever sized here, to whole pixels: a face already at the size keeps it.
    if (!face->size || face->size->metrics.y_ppem != size || face->size->metrics.x_ppem != size)
        FT_Set_Char_Size(face, 0, FT_F26Dot6(double(size) * 64.0), 72, 72);

    const int loadFlags = GetFontLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // A tiny em or damaged outline can scale to gigabytes of coverage: an outline whose pixel box
    // (the rasteriser's, the control box rounded outward) cannot fit the texture is not rendered.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const auto pixelFloor = [](FT_Pos v) { return int64_t(std::floor(double(v) / 64.0)); };
        const auto pixelCeil = [](FT_Pos v) { return int64_t(std::ceil(double(v) / 64.0)); };
        const int64_t boxWidth = pixelCeil(box.xMax) - pixelFloor(box.xMin);
        const int64_t boxHeight = pixelCeil(box.yMax) - pixelFloor(box.yMin);
        if (boxWidth > GetLargestGlyphSide() || boxHeight > GetLargestGlyphSide())
        {
            WarnGlyphTooLarge(code, size, style, boxWidth, boxHeight);
            return nullptr;
        }
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        if (FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
            return nullptr;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConvertBitmapCreated)
        {
            FT_Bitmap_Init(&g_ConvertBitmap);
            g_ConvertBitmapCreated = true;
        }
        if (FT_Bitmap_Convert(g_Library, bitmap, &g_ConvertBitmap, 4) != 0)
            return nullptr;
        bitmap = &g_ConvertBitmap;
        if (bitmap->num_grays != 256 && bitmap->num_grays > 1)
        {
            // Levels 0..num_grays-1 become 0..255. Only the image bytes of each row: the padding
            // after them keeps what earlier conversions left there.
            const float factor = (1.0f / float(bitmap->num_grays - 1)) * 255.0f;
            const size_t rowBytes = size_t(std::abs(bitmap->pitch));
            for (size_t row = 0; row < size_t(bitmap->rows); ++row)
                for (size_t x = 0; x < size_t(bitmap->width) && x < rowBytes; ++x)
                {
                    uint8_t& v = bitmap->buffer[row * rowBytes + x];
                    v = uint8_t(std::min(255.0f, factor * float(v)));
                }
        }
    }

    width = int(bitmap->width);
    height = int(bitmap->rows);
    pitch = bitmap->pitch;
    vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(bitmap->width),
                 -float(bitmap->rows));
    advance = float(std::floor(double(slot->advance.x) / 64.0 + 0.5));
    if (width * height == 0 || !bitmap->buffer)
        return nullptr;
    // Bitmap glyphs come as they are stored.
    if (width > GetLargestGlyphSide() || height > GetLargestGlyphSide())
    {
        WarnGlyphTooLarge(code, size, style, width, height);
        return nullptr;
    }
    if (pitch < 0)
    {
        pitch = CopyBitmapTopDown(bitmap->buffer, height, pitch, g_TopDownCopy);
        return g_TopDownCopy.data();
    }
    return bitmap->buffer;
}
