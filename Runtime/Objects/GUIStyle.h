#pragma once

// The native GUI style record: name, eight state looks (background texture and text colour),
// four edge offsets, font, alignment, text flags, clipping, image position, content and clip
// offsets, fixed sizes, font size and style, stretch flags. References are instance IDs. Its
// serialized layout is the one script fields of style type use; the clip offset is not stored.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>
#include <string>

class BinaryReadTransfer;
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

    // The nine references in order: the eight backgrounds by state, then the font.
    int32_t& Reference(int index) { return index < kStateCount ? m_States[index].m_Background : m_Font; }

    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // Passes the nine references through the remap function (results kept when it writes back).
    void TransferRemap(PPtrRemapTransfer& transfer);
    // The children of the "GUIStyle" node the caller opened.
    void TransferTypeTree(TypeTreeTransfer& transfer);
};
