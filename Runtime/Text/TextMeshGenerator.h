#pragma once

// The process-wide cache of laid-out text. GUI texts, text meshes and GUI styles ask Get for the
// layout of a string with a font and settings; a hit returns the stored entry, a miss lays the
// text out once (TextLayoutBuilder) into a hidden Mesh the entry owns. Entries no client touched
// for more than five frames are destroyed by CollectUnused (the player loop, every frame); Flush
// empties the cache (font texture rebuilds, clean-up). Clients read an entry right after Get and
// keep no pointer to it across frames or across another call that may lay out text. Main thread
// only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Textures/Image.h"

#include <vector>

class ChannelAssigns;
class Font;
class Mesh;

class TextMeshGenerator
{
public:
    // Anchor 9 matches entries of every anchor and alignment (and is stored as 0); alignment 3
    // follows the anchor (0, 3, 6 left; 1, 4, 7 centre; 2, 5, 8 right). font null: the default font.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                  ColorRGBA32 color, int fontSize = 0, int fontStyle = 0);
    // Where the layout origin goes inside rect for the entry's anchor.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndex(const Rectf& rect, const Vector2f& point) const;
    // Streams the mesh through the device's dynamic buffer and marks the entry used.
    void Render(const ChannelAssigns& channels);
    Font* GetFont() const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetTextRect() const { return m_TextRect; }
    const DynamicArray<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const UTF16String& GetText() const { return m_Text; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

    // Destroys the entries unused for at least framesDelay + 1 frames.
    static void CollectUnused(int framesDelay);
    static void Flush();
    static size_t GetEntryCount();
    // The number of layouts made (misses) since start-up; tests and diagnostics.
    static size_t GetGenerateCount();
    // The number of layouts whose first submesh needed heap index storage (more than 165 characters).
    static size_t GetHeapIndexStorageCount();
    // The font of requests without one: the built-in "Arial.ttf", looked up on first need. Tests
    // may set another (null: look it up again).
    static Font* GetDefaultFont();
    static void SetDefaultFont(Font* font);

    ~TextMeshGenerator();

private:
    TextMeshGenerator() = default;
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;
    void Generate();

    float m_WrapWidth = 0.0f;
    int m_Anchor = 0;
    int m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int m_Font = 0;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = {255, 255, 255, 255};
    bool m_PixelCorrect = false;
    Rectf m_TextRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    DynamicArray<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
};

// Fills the font rebuild refresh (cache flush, then every text mesh rebuilt); once.
void RegisterTextLayoutHooks();
