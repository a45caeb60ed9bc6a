// Test internal calls of the font and text tests: the default font's glyphs measured by FreeType
// itself (the oracle the engine's answers are checked against), and the text quads the recording
// device is given.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mono/ScriptingArrays.h"

#include "ICallPrototypes.gen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

namespace FontFaceCallsDetail
{
// The texture-coordinate box (u min, v min, u max, v max) of every quad of the text chunks drawn
// while recording.
std::vector<float> s_QuadBoxes;

struct TextVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

void RecordTextChunk()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDeviceRecording* device = dynamic_cast<GfxDeviceRecording*>(&GetGfxDevice());
    if (!device)
        return;
    const RecordingDynamicVBO& vbo = device->GetRecordingDynamicVBO();
    if (vbo.channelMask != (kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0) || vbo.stride != sizeof(TextVertex))
        return;
    const TextVertex* vertices = reinterpret_cast<const TextVertex*>(vbo.VertexData());
    for (uint32_t quad = 0; quad + 4 <= vbo.vertexCount; quad += 4)
    {
        float box[4] = {vertices[quad].u, vertices[quad].v, vertices[quad].u, vertices[quad].v};
        for (uint32_t i = quad + 1; i < quad + 4; ++i)
        {
            box[0] = std::min(box[0], vertices[i].u);
            box[1] = std::min(box[1], vertices[i].v);
            box[2] = std::max(box[2], vertices[i].u);
            box[3] = std::max(box[3], vertices[i].v);
        }
        s_QuadBoxes.insert(s_QuadBoxes.end(), box, box + 4);
    }
}
}

using namespace FontFaceCallsDetail;

MonoArray* ICall_VorelTests_FontFaceCalls_MeasureDefaultFontGlyph(mono_unichar2 c, int32_t size)
{
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_int32_class(), 5);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string path = std::string(VOREL_DEJAVU_FONT_DIR) + "/DejaVuSans.ttf";
    bool measured = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
                    FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0 &&
                    FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0;
    if (measured)
    {
        const FT_GlyphSlot slot = face->glyph;
        const int32_t values[5] = {slot->bitmap_left, slot->bitmap_top, int32_t(slot->bitmap.width),
                                   int32_t(slot->bitmap.rows), int32_t((slot->advance.x + 32) / 64)};
        for (int i = 0; i < 5; ++i)
            mono_array_set(result, int32_t, i, values[i]);
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return measured ? result : nullptr;
}

void ICall_VorelTests_FontFaceCalls_RecordTextQuads(MonoBoolean on)
{
    s_QuadBoxes.clear();
    RecordingDynamicVBO::s_OnDrawChunk = on ? &RecordTextChunk : nullptr;
}

MonoArray* ICall_VorelTests_FontFaceCalls_TakeTextQuads()
{
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_single_class(), s_QuadBoxes.size());
    for (size_t i = 0; i < s_QuadBoxes.size(); ++i)
        mono_array_set(result, float, i, s_QuadBoxes[i]);
    s_QuadBoxes.clear();
    return result;
}
