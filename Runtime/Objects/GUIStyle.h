#pragma once

// The native GUI style record: name, eight state looks (background texture and text colour),
// four edge offsets, font, alignment, text flags, clipping, image position, content and clip
// offsets, fixed sizes, font size and style, stretch flags. References are instance IDs. Its
// serialized layout is the one script fields of style type use; the clip offset is not stored.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>
#include <string>

class BinaryReadTransfer;
class Font;
class TextMeshGenerator;
struct GUIContent;
struct GUIState;

class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;

struct GUIStyleState
{
    int32_t m_Background = 0;  // Texture2D instance ID
    ColorRGBA m_TextColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
};

struct GUIStyle
{
    enum { kStateCount = 8, kOffsetCount = 4, kReferenceCount = 9 };

    std::string m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused
    GUIStyleState m_States[kStateCount];
    // border, margin, padding, overflow
    RectOffset m_Offsets[kOffsetCount];
    int32_t m_Font = 0;  // Font instance ID
    int32_t m_Alignment = 0;
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 1;
    int32_t m_Clipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    uint8_t m_StretchWidth = 1;
    uint8_t m_StretchHeight = 0;

    GUIStyle() = default;
    GUIStyle(const GUIStyle& other) = default;
    GUIStyle& operator=(const GUIStyle& other) = default;

    // Drawing (defined with the immediate-mode GUI): the rect is in the current clip's GUI space.
    // Draws a control whose hover, active and focus flags come from the control ID, then sets
    // the tooltips.
    void DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on);
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    // The state look to draw; a state counts only when its background texture resolves.
    const GUIStyleState& GetStyleState(GUIState& state, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState);
    void DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& styleState);
    // m_Font when it resolves, else the default font; null (with a log entry) when none loads.
    Font* GetCurrentFont() const;
    // The cached layout of the content text inside the padded rect; null without text or font.
    TextMeshGenerator* GetTextGenerator(const Rectf& rect, const GUIContent& content, const ColorRGBA& color) const;
    // The same coloured like the normal state (the metrics' layout).
    TextMeshGenerator* GetTextGeneratorNormal(const Rectf& rect, const GUIContent& content) const;

    // Metrics, cursor and selection.
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    float GetLineHeight() const;
    int GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index, const ColorRGBA& color);
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawComposition, int firstIndex,
                               int lastIndex, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor);

    // Fonts: null selects the built-in "Arial.ttf".
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();

    // The nine references in order: the eight backgrounds by state, then the font.
    int32_t& Reference(int index) { return index < kStateCount ? m_States[index].m_Background : m_Font; }

    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // Passes the nine references through the remap function (results kept when it writes back).
    void TransferRemap(PPtrRemapTransfer& transfer);
    // The children of the "GUIStyle" node the caller opened.
    void TransferTypeTree(TypeTreeTransfer& transfer);
};
