#pragma once

// Class 102: shows a string in the 3D scene. It lays its text out through the cached text layouts
// (TextMeshGenerator), copies the geometry scaled by character size x the font's pixel scale and
// placed by the anchor into a hidden Mesh of its own, and hands that mesh to the MeshRenderer of
// its game object. A setter that changes a value rebuilds the mesh at once; font texture rebuilds
// rebuild every text mesh. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Image.h"

#include <string>

class Font;
class Mesh;

class TextMesh : public Component
{
    VOREL_OBJECT_CLASS(TextMesh, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    // The stored font, else the built-in "Arial.ttf"; null when both are missing.
    Font* GetFont() const;
    void SetFont(Font* font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);

    // The owned mesh, made on first use.
    Mesh* GetMesh();
    // Rebuilds the mesh from the current properties.
    void ApplyToMesh();
    // Gives the owned mesh to the game object's MeshRenderer (active objects only).
    void SetupMeshRenderer();
    // The matrix of the last rebuild: layout coordinates to local ones.
    const Matrix4x4f& GetLayoutMatrix() const { return m_LayoutMatrix; }
    // Rebuilds since start-up, over every text mesh (tests).
    static size_t GetRebuildCount();

    static void InitializeClass();

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_RichText;
    Mesh* m_Mesh;
    Matrix4x4f m_LayoutMatrix;
};

// ApplyToMesh on every live text mesh (font texture rebuilds).
void RebuildAllTextMeshes();
// Adds the text mesh class's registration hook and the font rebuild refresh (once).
void RegisterTextMeshClass();

// The stored colour: one "unsigned int" named "rgba" holding r, g, b, a in memory order.
template<class TransferFunction>
void TransferTextColor(TransferFunction& transfer, ColorRGBA32& color, const char* name)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "ColorRGBA", &color, 0);
        TransferColorRGBA32TypeTree(transfer);
        transfer.EndField();
    }
    else
    {
        uint32_t word = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
        transfer.Transfer(word, name);
        if constexpr (TransferFunction::kIsReading)
            color = ColorRGBA32{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_OffsetZ, "m_OffsetZ");
        transfer.Transfer(m_CharacterSize, "m_CharacterSize");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        // Stored anchor first, unlike the order in memory.
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_TabSize, "m_TabSize");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
    }
    transfer.Transfer(m_Font, "m_Font");
    if constexpr (!TransferFunction::kIsRemapping)
        TransferTextColor(transfer, m_Color, "m_Color");
}
