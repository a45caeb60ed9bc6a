// The operations of texture environments and property sheets that take a texture object: they
// read its binding values (ID, dimension, UV scale, mip bias, texel and device sizes) and enter the
// environment into the texture's user list.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace Tintscript
{
void TexEnv::AssignTexture(TextureID id, int dimension, Texture* texture, Vector4f* st)
{
    AssignTextureID(id, dimension, st);
    if (texture == nullptr)
        return;
    m_UVScale[0] = texture->GetUVScaleX();
    m_UVScale[1] = texture->GetUVScaleY();
    m_MipBias = texture->GetMipMapBias();
    Texture::AddTexEnvUser(texture, this);
    const int textureDimension = texture->GetDimension();
    if (m_PropertyDimension != kTexDimAny && m_PropertyDimension != textureDimension)
        VOREL_ERROR_FORMAT("Error assigning %s texture to %s texture property: Dimensions must match",
                           TextureDimensionName(textureDimension), TextureDimensionName(m_PropertyDimension));
}

void TexEnv::BindTexture(Texture* texture, Vector4f* out, int builtin)
{
    if (texture == nullptr)
    {
        AssignTexture(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    const Vector4f texel(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                         (float)texture->GetGLHeight());
    if (out)
        *out = texel;
    BuiltinShaderParamValues* values =
        builtin != -1 && IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
    if (values)
        values->GetWritableVectorParam(builtin) = texel;
}

void PropertySheet::AssignTextureToEntry(FastPropertyName name, TexEnvEntry& entry, Texture* texture)
{
    TexEnv& env = *entry.texEnv;
    if (texture == nullptr)
    {
        UnbindEntryTexture(entry);
        return;
    }
    const int dimension = texture->GetDimension();
    env.AssignTexture(texture->GetTextureID(), dimension, texture, entry.scaleOffsetValue);
    *entry.texelSizeValue = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetDataWidth(),
                                     (float)texture->GetDataHeight());
    if (env.m_PropertyDimension != kTexDimAny && env.m_PropertyDimension != dimension)
        VOREL_ERROR_FORMAT("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           TextureDimensionName(dimension), TextureDimensionName(env.m_PropertyDimension), name.GetName());
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    UpdateTexEnvCompanions(name, entry);
    AssignTextureToEntry(name, entry, texture);
    RewriteScaleOffset(entry);
}

void PropertySheet::SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                              float offsetX, float offsetY)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    UpdateTexEnvCompanions(name, entry);
    AssignTextureToEntry(name, entry, texture);
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    RewriteScaleOffset(entry);
}
} // namespace Tintscript
