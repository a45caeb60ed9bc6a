#include "Runtime/GUI/GUITexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Textures/Texture.h"

#include <cstring>

extern const uint16_t kGUINineSliceIndices[54];

namespace GUITextureDetail
{
struct NineSliceVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
const uint32_t kNineSliceChannels = (1u << 0) | (1u << 2) | (1u << 3);

uint8_t RoundToByte(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return uint8_t(c * 255.0f + 0.5f);
}

int MipLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

void ReleaseSheet(Tintscript::PropertySheet*& sheet)
{
    if (sheet)
        ThreadSharedObjectRelease(sheet);
    sheet = nullptr;
}
} // namespace GUITextureDetail

using namespace GUITextureDetail;

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_LeftBorder(0), m_RightBorder(0), m_TopBorder(0), m_BottomBorder(0),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0, 0, 0, 0), m_PropertySheet(nullptr), m_CachedWidth(0),
      m_CachedHeight(0), m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    ReleaseSheet(m_PropertySheet);
}

void GUITexture::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (Texture* texture = m_Texture.Get())
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    UpdatePropertySheet();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Get();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    else
        m_CachedMipLimit = Texture::GetMasterTextureLimit();
    UpdatePropertySheet();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdatePropertySheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::UpdatePropertySheet()
{
    Shader* shader = GetGUITextureShader();
    Texture* texture = m_Texture.Get();
    if (!texture || !shader || !shader->GetRuntimeShader())
        return;
    ReleaseSheet(m_PropertySheet);
    m_PropertySheet = shader->GetRuntimeShader()->CreatePropertySheet();
    if (!m_PropertySheet)
        return;
    FastPropertyName name;
    name.index = GetGUIMainTexName();
    m_PropertySheet->SetTexture(name, texture);
    Tintscript::TexEnvEntry* entry = m_PropertySheet->FindTexEnv(name);
    if (!entry || !entry->scaleOffsetValue)
        return;
    float fx, fy;
    if (GetGUITexturePaddingScale(*texture, m_CachedWidth, m_CachedHeight, fx, fy))
    {
        const float sx = fx * texture->GetUVScaleX();
        const float sy = fy * texture->GetUVScaleY();
        entry->texEnv->SetTexture(texture->GetUnscaledTextureID(), sx, sy);
        *entry->scaleOffsetValue = Vector4f(sx, sy, 0.0f, 0.0f);
    }
    else
        *entry->scaleOffsetValue = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Transform* transform = GetTransformPtr();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float w = cameraRect.width;
    const float h = cameraRect.height;
    const float x = m_PixelInset.x + w * (p.x - s.x * 0.5f);
    const float right = w * (p.x + s.x * 0.5f) + m_PixelInset.x + m_PixelInset.width;
    const float y = m_PixelInset.y + h * (p.y - s.y * 0.5f);
    const float top = h * (p.y + s.y * 0.5f) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(x, y, right - x, top - y);
}

bool GUITexture::FillNineSliceMesh(const Rectf& rect)
{
    Texture* texture = m_Texture.Get();
    if (!texture)
        return false;
    const ColorRGBA32 color = {RoundToByte(m_Color.r), RoundToByte(m_Color.g), RoundToByte(m_Color.b),
                               RoundToByte(m_Color.a)};
    const int x0 = RoundGUICoordinate(rect.x);
    const int x3 = RoundGUICoordinate(rect.x + rect.width);
    const int y0 = RoundGUICoordinate(rect.y);
    const int y3 = RoundGUICoordinate(rect.y + rect.height);
    const float xs[4] = {float(x0), float(x0 + m_LeftBorder), float(x3 - m_RightBorder), float(x3)};
    const float ys[4] = {float(y0), float(y0 + m_BottomBorder), float(y3 - m_TopBorder), float(y3)};
    const float tw = float(texture->GetDataWidth());
    const float th = float(texture->GetDataHeight());
    const float us[4] = {0.0f, m_LeftBorder / tw, 1.0f - m_RightBorder / tw, 1.0f};
    const float vs[4] = {0.0f, m_BottomBorder / th, 1.0f - m_TopBorder / th, 1.0f};

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo.GetChunk(kNineSliceChannels, 16, 54, kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return false;
    NineSliceVertex* vertices = static_cast<NineSliceVertex*>(vertexMemory);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            vertices[4 * j + i] = NineSliceVertex{xs[i], ys[j], 0.0f, color, us[i], vs[j]};
    std::memcpy(indexMemory, kGUINineSliceIndices, sizeof(uint16_t) * 54);
    vbo.ReleaseChunk(16, 54);
    return true;
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture.Get();
    if (!texture)
        return;
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        MipLimitOf(*texture) != m_CachedMipLimit)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
        UpdatePropertySheet();
    }
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.m_Data);
    if (FillNineSliceMesh(GetScreenRect(cameraRect)))
    {
        Material* material = GetGUITextureMaterial();
        Shader* shader = GetGUITextureShader();
        Tintscript::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
        if (material && runtime && m_PropertySheet)
        {
            DynamicVBO& vbo = device.GetDynamicVBO();
            const int passes = material->GetPassCount();
            for (int pass = 0; pass < passes; ++pass)
                if (const ChannelAssigns* channels =
                        shader->SetPass(0, pass, material->GetStateKeyHash(), m_PropertySheet))
                    vbo.DrawChunk(*channels);
        }
    }
    RestoreDeviceMatrices(saved);
}

void GUITexture::CleanupClass()
{
    ForgetGUITextureMaterial();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
VOREL_IMPLEMENT_CLASS(GUITexture, nullptr, nullptr, &GUITexture::CleanupClass)
