#include "Runtime/GUI/GUIText.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cmath>

namespace GUITextDetail
{
const int kAlignCenter = 1;
const int kAlignRight = 2;
} // namespace GUITextDetail

using namespace GUITextDetail;

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_Alignment(0), m_Anchor(0), m_LineSpacing(1.0f), m_TabSize(4.0f),
      m_PixelCorrect(true), m_RichText(true), m_PixelOffset(0.0f, 0.0f), m_FontSize(0), m_FontStyle(0),
      m_Color{255, 255, 255, 255}
{
}

void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Get())
        return font;
    return TextMeshGenerator::GetDefaultFont();
}

void GUIText::SetFont(Font* font)
{
    m_Font = PPtr<Font>(font);
}

Material* GUIText::GetMaterial() const
{
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    return material;
}

Material* GUIText::GetOwnMaterial() const { return m_Material.Get(); }

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material ? material->GetInstanceID() : 0);
}

bool GUIText::GetFontAndMaterial(Font*& font, Material*& material) const
{
    font = m_Font.Get();
    material = m_Material.Get();
    if (!material && font)
        material = font->GetMaterial().Get();
    if (font && material)
        return true;
    Font* fallback = TextMeshGenerator::GetDefaultFont();
    if (!fallback)
    {
        VOREL_LOG("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    Material* fallbackMaterial = fallback->GetMaterial().Get();
    if (!fallbackMaterial)
    {
        VOREL_LOG("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (!font)
        font = fallback;
    if (!material)
        material = fallbackMaterial;
    return true;
}

TextMeshGenerator* GUIText::GetLayout(Font* font) const
{
    const UTF16String text(m_Text.c_str());
    return TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText,
                                  m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
}

Vector2f GUIText::GetAnchorOffset(const TextMeshGenerator& layout, bool withAlignment) const
{
    const Rectf& r = layout.GetTextRect();
    Vector2f offset = layout.GetTextOffset(Rectf(0.0f, 0.0f, -r.width, 2.0f * r.height));
    if (withAlignment && m_Alignment == kAlignCenter)
        offset.x += m_PixelCorrect ? std::floor(r.width * 0.5f + 0.5f) : r.width * 0.5f;
    else if (withAlignment && m_Alignment == kAlignRight)
        offset.x += r.width;
    return offset;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return;
    TextMeshGenerator* layout = GetLayout(font);
    if (!layout || !layout->GetMesh() || layout->GetMesh()->GetVertexCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    const Vector2f offset = GetAnchorOffset(*layout, true);
    Transform* transform = GetTransformPtr();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        const float px = std::floor(m_PixelOffset.x + cameraRect.width * p.x + 0.5f);
        const float py = std::floor(m_PixelOffset.y + cameraRect.height * p.y + 0.5f);
        view.SetTranslate(Vector3f(px, py, 0.0f));
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        view.Translate(Vector3f(offset.x, -offset.y, 0.0f));
    }
    else
    {
        const Matrix4x4f projection = RectToOrthoMatrix(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        device.SetProjectionMatrix(projection.m_Data);
        const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const float k = font->GetPixelScale();
        const float sx = s.x * k * 0.05f;
        const float sy = s.y * k * -0.05f;
        view.SetTranslate(Vector3f(p.x + sx * offset.x, p.y - sy * offset.y, 0.0f));
        view.Scale(Vector3f(sx, sy, 1.0f));
    }
    device.SetViewMatrix(view.m_Data);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.m_Data);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            layout->Render(*channels);
    RestoreDeviceMatrices(saved);
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextMeshGenerator* layout = GetLayout(font);
    if (!layout)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    float w = layout->GetTextRect().width;
    const float h = layout->GetTextRect().height;
    const Vector2f offset = GetAnchorOffset(*layout, false);
    const Rectf& window = GetRenderManager().GetWindowRect();
    const float W = window.width;
    const float H = window.height;
    Transform* transform = GetTransformPtr();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    float x, y0, b;
    if (m_PixelCorrect)
    {
        const float gx = std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        const float gy = std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        x = offset.x + gx;
        y0 = offset.y + gy;
        b = -h;
    }
    else
    {
        const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const float k = font->GetPixelScale();
        const float sx = s.x * k * 0.05f;
        const float sy = s.y * k * -0.05f;
        b = h * sy * H;
        y0 = (p.y - offset.y * sy) * H;
        x = W * (offset.x * sx + p.x);
        w = w * sx * W;
    }
    return Rectf(x, b < 0.0f ? y0 + b : y0, w, std::fabs(b));
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(GUIText)
VOREL_IMPLEMENT_CLASS(GUIText, nullptr, nullptr, nullptr)
