#pragma once

// Class 131: a texture drawn as a nine-slice rectangle with pixel borders, placed by the element's
// Transform (position and scale in viewport units) plus a pixel inset. Its own property sheet of
// the shared GUI texture shader holds the texture; the sheet is rebuilt only when the texture,
// the colour, or the texture's size or mip limit change. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Image.h"

class Texture;
namespace Tintscript { class PropertySheet; }

class GUITexture : public GUIElement
{
    VOREL_OBJECT_CLASS(GUITexture, GUIElement)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    // (inset.x + W (p.x - s.x / 2), inset.y + H (p.y - s.y / 2)) to
    // (W (p.x + s.x / 2) + inset.x + inset.width, H (p.y + s.y / 2) + inset.y + inset.height).
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    Tintscript::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }

    // Fills the 16 vertices and 54 indices of the nine-slice mesh into rect: the colour rounded to
    // bytes, corners rounded half away from zero, no clamping of crossing borders. False when
    // the device refuses the chunk.
    bool FillNineSliceMesh(const Rectf& rect);
    void UpdatePropertySheet();

    static void CleanupClass();

private:
    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color;
    Rectf m_PixelInset;
    Tintscript::PropertySheet* m_PropertySheet;
    int m_CachedWidth;
    int m_CachedHeight;
    int m_CachedMipLimit;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        if constexpr (TransferFunction::kIsTypeTree)
        {
            // The four channels carry flag 1 of their own; the stored bytes are the plain four floats.
            transfer.BeginField("m_Color", "ColorRGBA", &m_Color, 2048 | 0x200000);
            transfer.Transfer(m_Color.r, "r", 1);
            transfer.Transfer(m_Color.g, "g", 1);
            transfer.Transfer(m_Color.b, "b", 1);
            transfer.Transfer(m_Color.a, "a", 1);
            transfer.EndField();
        }
        else
            transfer.Transfer(m_Color, "m_Color", 2048 | 0x200000);
        transfer.Transfer(m_PixelInset, "m_PixelInset");
        transfer.Transfer(m_LeftBorder, "m_LeftBorder");
        transfer.Transfer(m_RightBorder, "m_RightBorder");
        transfer.Transfer(m_TopBorder, "m_TopBorder");
        transfer.Transfer(m_BottomBorder, "m_BottomBorder");
    }
}
