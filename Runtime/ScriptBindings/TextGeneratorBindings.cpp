// Script text generator: lays a text out with the text layout (tab size 4, line spacing 1),
// shrinking or growing the size until it fits the box for the fitting modes of dynamic fonts,
// places the result in the box by anchor and pivot and flips it into y-up space. The script object
// owns its native generator through m_Ptr; Dispose frees it once and clears the field, and a second
// Init frees the previous generator first. Main thread only.

#include "Runtime/ScriptBindings/NativeTextGenerator.h"

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/UTF16String.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace TextGeneratorBindingsDetail
{
enum { kWrap = 0, kNoWrap = 1, kShrink = 2, kGrow = 3, kBestFit = 4 };

uint8_t ChannelByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return uint8_t(std::min(value, 1.0f) * 255.0f + 0.5f);
}

NativeTextGenerator& GeneratorSelf(MonoObject* self) { return *GetPointerWrapperRecordOrRaise<NativeTextGenerator>(self); }

template<class Record, class Source>
int32_t CopyRecords(MonoArray* array, const Source* source, size_t count)
{
    ScriptingArrayRange<Record> range = GetScriptingArrayRange<Record>(array);
    const size_t n = std::min(range.length, count);
    if (n)
        std::memcpy(range.elements, source, n * sizeof(Record));
    return int32_t(n);
}
}

using namespace TextGeneratorBindingsDetail;

bool NativeTextGenerator::Populate(const std::string& text, Font* font, ColorRGBA32 color, int fontSize, int style,
                                   bool richText, int wrapMode, int anchor, const Vector2f& extents,
                                   const Vector2f& pivot)
{
    m_Valid = false;
    if (!font)
        return false;
    if (!font->IsDynamic() && (wrapMode == kShrink || wrapMode == kGrow || wrapMode == kBestFit))
        wrapMode = kWrap;
    const int column = anchor % 3;
    const int alignment = (anchor >= 0 && anchor <= 8) ? column : 0;
    float wrapWidth = extents.x, maxHeight = extents.y;
    if (wrapMode == kNoWrap)
        wrapWidth = maxHeight = 3.4028235e+38f;
    const int requested = fontSize == 0 ? font->GetFontSize() : fontSize;
    const size_t vertexSize = 4 * (text.size() + 1);
    m_Vertices.resize_uninitialized(vertexSize);
    const UTF16String units(text.c_str());

    TextLayoutSettings settings;
    settings.color = color;
    settings.style = style;
    settings.fontSize = requested;
    settings.wrapWidth = wrapWidth;
    settings.maxHeight = maxHeight;
    settings.richText = richText;
    settings.pixelCorrect = false;
    settings.lineSpacing = 1.0f;
    settings.alignment = alignment;
    settings.tabSize = 4;

    int size = requested;
    bool firstPass = true, backedOff = false;
    std::unique_ptr<TextLayoutBuilder> builder;
    for (;;)
    {
        if (size <= 0)
            return false;
        settings.scale = requested > 0 ? float(size) / float(requested) : 1.0f;
        m_Vertices.resize_uninitialized(vertexSize);
        builder.reset(new TextLayoutBuilder(units, font, settings, m_Vertices));
        bool finish = false;
        if (wrapMode == kShrink)
        {
            if (builder->Layout(true))
                finish = true;
            else
                --size;
        }
        else if (wrapMode == kGrow && !backedOff)
        {
            const bool fits = builder->Layout(!firstPass);
            if (fits)
            {
                // Growing stops at the largest size a font takes.
                if (size + 1 > kMaxFontSize)
                    finish = true;
                else
                    ++size;
            }
            else if (firstPass)
                finish = true;
            else
            {
                --size;
                backedOff = true;
            }
        }
        else if (wrapMode == kBestFit)
        {
            if (builder->Layout(true))
            {
                wrapMode = kGrow;
                ++size;
            }
            else
            {
                wrapMode = kShrink;
                --size;
            }
        }
        else
        {
            builder->Layout(wrapMode == kGrow);
            finish = true;
        }
        firstPass = false;
        if (finish)
            break;
    }

    if (builder->GetCurrentLineHeight() > maxHeight && anchor >= 3 && anchor <= 8)
        anchor = column;
    m_Extents = extents;
    const Rectf r = builder->GetTextRect();
    if (wrapMode == kNoWrap)
        m_Extents = Vector2f(std::floor(r.width + 0.5f), std::floor(r.height + 0.5f));
    const float freeHeight = std::max(m_Extents.y - r.height, 0.0f);
    const int row = anchor / 3;
    float offsetX = 0.0f, offsetY = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        offsetX = column == 1 ? 0.5f * m_Extents.x : (column == 2 ? m_Extents.x : 0.0f);
        offsetY = row == 1 ? 0.5f * freeHeight : (row == 2 ? freeHeight : 0.0f);
    }
    offsetX -= m_Extents.x * pivot.x;
    offsetY -= m_Extents.y * (1.0f - pivot.y);
    for (size_t i = 0; i < m_Vertices.size(); ++i)
    {
        m_Vertices[i].position.x += offsetX;
        m_Vertices[i].position.y = -(m_Vertices[i].position.y + offsetY);
    }
    const std::vector<Vector2f>& cursors = builder->GetCursorPositions();
    const std::vector<float>& advances = builder->GetAdvances();
    m_Characters.resize_uninitialized(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
        m_Characters[i] = ScriptingUICharInfo{Vector2f(cursors[i].x + offsetX, -(cursors[i].y + offsetY)),
                                              i < advances.size() ? advances[i] : 0.0f};
    const std::vector<int>& starts = builder->GetLineStarts();
    const std::vector<float>& heights = builder->GetLineHeights();
    m_Lines.resize_uninitialized(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        m_Lines[i] = ScriptingUILineInfo{starts[i], i < heights.size() ? int32_t(heights[i]) : 0};
    m_VertexCount = int(builder->GetVerticesWritten());
    m_Valid = true;
    return true;
}

void ICall_VorelEngine_TextGenerator_Init(MonoObject* self)
{
    if (!self)
        return;
    void** slot = GetPointerWrapperSlot(self);
    delete static_cast<NativeTextGenerator*>(*slot);
    *slot = new NativeTextGenerator();
}

void ICall_VorelEngine_TextGenerator_Dispose(MonoObject* self)
{
    if (!self)
        return;
    void** slot = GetPointerWrapperSlot(self);
    NativeTextGenerator* generator = static_cast<NativeTextGenerator*>(*slot);
    *slot = nullptr;
    delete generator;
}

MonoBoolean ICall_VorelEngine_TextGenerator_INTERNAL_CALL_Populate_Internal(
    MonoObject* self, MonoString* str, MonoObject* font, ColorRGBA* color, int32_t fontSize, int32_t style,
    MonoBoolean richText, int32_t wrapMode, int32_t anchor, Vector2f* extents, Vector2f* pivot)
{
    NativeTextGenerator& generator = GeneratorSelf(self);
    NativeTextGenerator::Requests& requests = generator.m_Requests;
    ++requests.layouts;
    requests.lastFontSize = fontSize;
    requests.lastStyle = style;
    requests.lastWrapMode = wrapMode;
    const std::string text = ICallStringToStdString(&str);
    const ColorRGBA32 color32{ChannelByte(color->r), ChannelByte(color->g), ChannelByte(color->b), ChannelByte(color->a)};
    return generator.Populate(text, ScriptingObjectTo<Font>(font), color32, fontSize, style, richText != 0, wrapMode,
                              anchor, *extents, *pivot);
}

ScriptingRect ICall_VorelEngine_TextGenerator_get_rectExtents(MonoObject* self)
{
    const NativeTextGenerator& generator = GeneratorSelf(self);
    return ScriptingRect{0.0f, 0.0f, generator.m_Extents.x, generator.m_Extents.y};
}

int32_t ICall_VorelEngine_TextGenerator_get_vertexCount(MonoObject* self)
{
    NativeTextGenerator& generator = GeneratorSelf(self);
    ++generator.m_Requests.vertexCountReads;
    return generator.m_Valid ? generator.m_VertexCount : 0;
}

int32_t ICall_VorelEngine_TextGenerator_GetVerts(MonoObject* self, MonoArray* vertices)
{
    NativeTextGenerator& generator = GeneratorSelf(self);
    ++generator.m_Requests.vertexFills;
    const size_t count = generator.m_Valid ? size_t(generator.m_VertexCount) : 0;
    return CopyRecords<ScriptingUIVertex>(vertices, generator.m_Vertices.data(), count);
}

int32_t ICall_VorelEngine_TextGenerator_get_characterCount(MonoObject* self)
{
    const NativeTextGenerator& generator = GeneratorSelf(self);
    return generator.m_Valid ? int32_t(generator.m_Characters.size()) : 0;
}

int32_t ICall_VorelEngine_TextGenerator_GetCharacters(MonoObject* self, MonoArray* characters)
{
    const NativeTextGenerator& generator = GeneratorSelf(self);
    const size_t count = generator.m_Valid ? generator.m_Characters.size() : 0;
    return CopyRecords<ScriptingUICharInfo>(characters, generator.m_Characters.data(), count);
}

int32_t ICall_VorelEngine_TextGenerator_get_lineCount(MonoObject* self)
{
    const NativeTextGenerator& generator = GeneratorSelf(self);
    return generator.m_Valid ? int32_t(generator.m_Lines.size()) : 0;
}

int32_t ICall_VorelEngine_TextGenerator_GetLines(MonoObject* self, MonoArray* lines)
{
    const NativeTextGenerator& generator = GeneratorSelf(self);
    const size_t count = generator.m_Valid ? generator.m_Lines.size() : 0;
    return CopyRecords<ScriptingUILineInfo>(lines, generator.m_Lines.data(), count);
}
