#pragma once

// Class 132: a string laid out by the text engine and drawn in screen space at the element's
// viewport position. Pixel-correct texts are placed on whole pixels of the camera rectangle with a
// pixel offset; others are scaled by the world scale and the font's pixel scale. Layouts come from
// the text engine's cache, so an unchanged text costs a lookup per draw. A text without a font or
// material of its own takes the default font ("Arial.ttf") and its material. Main thread only.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/TextMesh.h"

#include <string>

class Font;
class Material;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    VOREL_OBJECT_CLASS(GUIText, GUIElement)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void RenderGUIElement(const Rectf& cameraRect) override;
    // In pixels of the render manager's window (not the camera rectangle); (0, 0, 0, 0) for an
    // empty text or without a font.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    Font* GetFont() const;
    void SetFont(Font* font);
    Material* GetMaterial() const;
    // The material set on this text (null when none), without the font fallbacks.
    Material* GetOwnMaterial() const;
    void SetMaterial(Material* material);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }

    // The font and material to draw with: own ones first, the default font and its material for
    // what is missing; false (both null, logged) when the default font or its material is missing.
    bool GetFontAndMaterial(Font*& font, Material*& material) const;

private:
    TextMeshGenerator* GetLayout(Font* font) const;
    // The anchor's offset for the layout; with the alignment shift (drawing) when asked.
    Vector2f GetAnchorOffset(const TextMeshGenerator& layout, bool withAlignment) const;

    std::string m_Text;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Text, "m_Text", 2048);
        transfer.Transfer(m_Anchor, "m_Anchor", 2048);
        transfer.Transfer(m_Alignment, "m_Alignment", 2048);
        transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_TabSize, "m_TabSize");
    }
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        TransferTextColor(transfer, m_Color, "m_Color");
        transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
        transfer.Transfer(m_RichText, "m_RichText");
    }
}
