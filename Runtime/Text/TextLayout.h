#pragma once

// TextLayoutBuilder: one pass over a UTF-16 string that writes four vertices per character index
// (a glyph quad or a collapsed one) in place into the caller's buffer, triangle indices split by
// material into up to eight submeshes, one cursor position and advance per index, and one record
// per line. Lines break at spaces and tabs against the wrap width, tabs step to fixed stops,
// finished lines are aligned and grown by moving vertices already written, kerning pairs apply
// (across spaces too) and rich-text runs change the format while the walk passes them. Layout
// coordinates: origin at the top left of the first line, y growing downwards. Made on the stack
// for one layout. Main thread only: Begin asks the font for its characters, which may rebuild the
// font texture and with it the text caches.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Text/UTF16String.h"

#include <vector>

class Font;

enum
{
    kMaxTextSubMeshes = 8,
    // 4 x 16,383 vertices still fit 16-bit indices.
    kMaxLayoutCharacters = 16382
};

// The character limit of a text of the given length (the vertex-number bound applied).
inline int ClampLayoutCharacterCount(int length)
{
    return (4 * (long long)length + 4 >= 65536) ? int(kMaxLayoutCharacters) : length;
}

struct TextLayoutSettings
{
    ColorRGBA32 color = {255, 255, 255, 255};
    int style = 0;
    int fontSize = 0;  // 0: the font's own size
    float wrapWidth = 0.0f;  // 0 or less: no wrapping
    float maxHeight = 3.4028235e+38f;
    bool richText = false;
    bool pixelCorrect = false;
    float lineSpacing = 1.0f;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    int tabSize = 4;    // pixels; 0 or less counts as 1
    float scale = 1.0f;
};

class TextLayoutBuilder
{
public:
    // vertices must hold 4 x (text length + 1) vertices; font may be null (every quad collapsed).
    TextLayoutBuilder(const UTF16String& text, Font* font, const TextLayoutSettings& settings,
                      DynamicArray<UIVertex>& vertices);

    // Parses the markup, asks the font for the characters and sizes the outputs; true when the
    // first line fits under the maximum height.
    bool Begin();
    // Lays out every character index; false when the text did not fit vertically.
    bool LayoutCharacters();
    bool Layout(bool stopEarly)
    {
        if (!Begin() && stopEarly)
            return false;
        return LayoutCharacters();
    }
    Rectf GetTextRect() const;

    // Call between Begin and LayoutCharacters: submesh 0 indices go to storage the caller keeps
    // (capacity in indices); it is copied to heap storage only when it fills.
    void SetExternalIndexStorage(uint16_t* storage, size_t capacity);

    int GetCharacterLimit() const { return m_Limit; }
    size_t GetVerticesWritten() const { return m_Write; }
    int GetSubMeshCount() const { return m_SubMeshCount; }
    const DynamicArray<uint16_t>& GetIndices(int subMesh) const { return m_Indices[subMesh]; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_Cursors; }
    const std::vector<float>& GetAdvances() const { return m_Advances; }
    const std::vector<int>& GetLineStarts() const { return m_LineStarts; }
    const std::vector<float>& GetLineHeights() const { return m_LineHeights; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }
    float GetCurrentLineHeight() const { return m_LineHeight; }
    float GetFirstLineOffset() const { return m_FirstLineOffset; }
    const std::vector<TextFormatRun>& GetRuns() const { return m_Runs; }

private:
    float Round(float v) const;
    void ApplyRuns(int& i);
    bool CharacterStep(int i, uint16_t c);
    void SpaceStep(int i);
    bool TabStep(int i);
    bool LineEndStep(int i);
    void WriteCollapsedQuad();
    void AppendQuadIndices(int index, int material);
    void Shift(int from, int to, float dx, float dy);
    void AlignLine(int from, int to, float width);
    float LargestHeight(int from, int to) const;
    float LineSpacingFor(int size) const;
    float FindKerning(uint16_t left, uint16_t right) const;
    const TextFormatState& Top() const { return m_Stack.back(); }

    UTF16String m_Text;
    Font* m_Font;
    TextLayoutSettings m_Settings;
    DynamicArray<UIVertex>& m_Vertices;

    int m_BaseSize = 0;
    std::vector<TextFormatRun> m_Runs;
    size_t m_NextRun = 0;
    std::vector<TextFormatState> m_Stack;
    DynamicArray<uint16_t> m_Indices[kMaxTextSubMeshes];
    int m_SubMeshCount = 1;
    int m_Limit = 0;
    bool m_Begun = false;

    float m_PenX = 0.0f, m_PenY = 0.0f, m_PenZ = 0.0f;
    size_t m_Write = 0;

    int m_LineStart = 0;
    int m_WordStart = 0;
    int m_Previous = -1;
    bool m_FirstLine = true;
    float m_FirstLineOffset = 0.0f;

    float m_DefaultLineHeight = 0.0f;
    float m_LineHeight = 0.0f;
    std::vector<float> m_Heights;
    int m_SpacingSize = 0;
    float m_Spacing = 0.0f;

    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_PendingSpace = 0.0f;
    float m_WidthBeforeSpaces = 0.0f;
    float m_XAfterSpace = 0.0f;
    float m_Widest = 0.0f;

    std::vector<Vector2f> m_Cursors;
    std::vector<float> m_Advances;
    std::vector<int> m_LineStarts;
    std::vector<float> m_LineHeights;
};
