// Script calls of the texture classes: the process-wide quality settings, the sampling settings
// of one texture, creation from script (2D, cube, volume and sparse textures), pixel reads and
// writes on the CPU copy, upload, resizing, PNG/JPG decoding and encoding, atlas packing and the
// read-back of the render target. The bodies check what scripts may do and hand the work to the
// texture classes. A failed creation leaves no object behind. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace TextureBindingsDetail
{
const char kFailedCreation[] = "Failed to create texture because of invalid parameters.";

void LogTextureError(const char* message) { WriteLogEntry(message, 0, "", 0, kLogModeError); }

// Scripts reach the CPU copy only of readable textures; the refusal is an exception.
template<class T>
T& Readable(T& texture)
{
    if (!texture.GetIsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.",
                             texture.GetName());
    return texture;
}

Texture& AnyTexture(MonoObject* self) { return *ScriptingObjectToOrThrow<Texture>(self); }
Texture2D& Self2D(MonoObject* self) { return *ScriptingObjectToOrThrow<Texture2D>(self); }
Cubemap& SelfCube(MonoObject* self) { return *ScriptingObjectToOrThrow<Cubemap>(self); }
Texture3D& Self3D(MonoObject* self) { return *ScriptingObjectToOrThrow<Texture3D>(self); }
SparseTexture& SelfSparse(MonoObject* self) { return *ScriptingObjectToOrThrow<SparseTexture>(self); }

const ColorRGBAf& AsColorf(const ColorRGBA& color) { return reinterpret_cast<const ColorRGBAf&>(color); }
ColorRGBA AsColor(const ColorRGBAf& color) { return ColorRGBA(color.r, color.g, color.b, color.a); }
static_assert(sizeof(ColorRGBAf) == sizeof(ColorRGBA), "the script colour is four floats like the pixel colour");

ScriptingArrayPtr NewColorArray(size_t count) { return NewScriptingArray(GetCommonScriptingClass(kCommonColor), count); }
ColorRGBAf* ColorElements(ScriptingArrayPtr array, size_t count)
{
    return count ? reinterpret_cast<ColorRGBAf*>(GetScriptingArrayElementAddress(array, 0, sizeof(ColorRGBAf))) : nullptr;
}

ScriptingArrayPtr BytesToArray(const uint8_t* bytes, size_t count)
{
    ScriptingArrayPtr array = NewScriptingArray(mono_get_byte_class(), count);
    if (count)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), bytes, count);
    return array;
}

// A new object of the class made the way a script constructor makes one: a run-time instance ID
// and its reset; the caller initialises it.
template<class T>
T* ProduceForScript()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
    if (object)
        object->Reset();
    return object;
}

// A texture whose initialisation failed is destroyed before the refusal is raised.
template<class T>
[[noreturn]] void DestroyAndRaise(T* texture, const char* message)
{
    DeleteObjectAndUnpersist(texture);
    RaiseEngineException("%s", message);
}

template<class T>
void BindAndFinish(MonoObject* self, T* texture)
{
    BindManagedWrapper(self, texture);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

// The side of a mip level; the shift count is taken modulo 32 as the script side does.
int MipSide(int size, int miplevel) { return std::max(1, size >> (miplevel & 31)); }

void EncodeTo(MonoObject* self, int fileType, ScriptingArrayPtr& result)
{
    Texture2D& texture = Readable(Self2D(self));
    DynamicArray<uint8_t> bytes;
    result = nullptr;
    if (fileType == 0 ? texture.EncodeToPNG(bytes) : texture.EncodeToJPG(bytes))
        result = BytesToArray(bytes.data(), bytes.size());
}
} // namespace TextureBindingsDetail

using namespace TextureBindingsDetail;

// Texture: the process-wide settings.

int32_t ICall_VorelEngine_Texture_get_masterTextureLimit() { return Texture::GetMasterTextureLimit(); }
void ICall_VorelEngine_Texture_set_masterTextureLimit(int32_t value) { Texture::SetMasterTextureLimit(value, true); }
int32_t ICall_VorelEngine_Texture_get_anisotropicFiltering() { return Texture::GetAnisotropicFiltering(); }
void ICall_VorelEngine_Texture_set_anisotropicFiltering(int32_t value) { Texture::SetAnisoLimit(value); }
void ICall_VorelEngine_Texture_SetGlobalAnisotropicFilteringLimits(int32_t forcedMin, int32_t globalMax)
{
    Texture::SetGlobalAnisotropicFilteringLimits(forcedMin, globalMax);
}

// Texture: one texture's sampling settings.

int32_t ICall_VorelEngine_Texture_get_filterMode(MonoObject* self) { return AnyTexture(self).GetFilterMode(); }
void ICall_VorelEngine_Texture_set_filterMode(MonoObject* self, int32_t value) { AnyTexture(self).SetFilterMode(value); }
int32_t ICall_VorelEngine_Texture_get_anisoLevel(MonoObject* self) { return AnyTexture(self).GetAnisoLevel(); }
void ICall_VorelEngine_Texture_set_anisoLevel(MonoObject* self, int32_t value) { AnyTexture(self).SetAnisoLevel(value); }
int32_t ICall_VorelEngine_Texture_get_wrapMode(MonoObject* self) { return AnyTexture(self).GetWrapMode(); }
void ICall_VorelEngine_Texture_set_wrapMode(MonoObject* self, int32_t value) { AnyTexture(self).SetWrapMode(value); }
float ICall_VorelEngine_Texture_get_mipMapBias(MonoObject* self) { return AnyTexture(self).GetMipMapBias(); }
void ICall_VorelEngine_Texture_set_mipMapBias(MonoObject* self, float value) { AnyTexture(self).SetMipMapBias(value); }

void ICall_VorelEngine_Texture_Internal_GetTexelSize(MonoObject* texture, Vector2f* output)
{
    const Texture& self = AnyTexture(texture);
    *output = Vector2f(self.GetTexelSizeX(), self.GetTexelSizeY());
}

void* ICall_VorelEngine_Texture_GetNativeTexturePtr(MonoObject* self)
{
    return reinterpret_cast<void*>(AnyTexture(self).GetNativeTexturePtr());
}

int32_t ICall_VorelEngine_Texture_GetNativeTextureID(MonoObject* self) { return int32_t(AnyTexture(self).GetNativeTextureID()); }

// Texture2D.

void ICall_VorelEngine_Texture2D_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t format,
                                                 MonoBoolean mipmap, MonoBoolean linear, void* nativeTex)
{
    Texture2D* texture = ProduceForScript<Texture2D>();
    if (!texture)
        RaiseEngineException("%s", kFailedCreation);
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, 1,
                              reinterpret_cast<NativeHandle>(nativeTex)))
        DestroyAndRaise(texture, kFailedCreation);
    texture->SetStoredColorSpace(linear ? 0 : 1);
    BindAndFinish(mono, texture);
}

void ICall_VorelEngine_Texture2D_UpdateExternalTexture(MonoObject* self, void* nativeTex)
{
    Texture2D& texture = Self2D(self);
    if (IsGfxDeviceCreated())
        GetGfxDevice().RegisterNativeTexture(texture.GetTextureID(), reinterpret_cast<NativeHandle>(nativeTex));
}

int32_t ICall_VorelEngine_Texture2D_get_mipmapCount(MonoObject* self) { return Self2D(self).CountMipmaps(); }
int32_t ICall_VorelEngine_Texture2D_get_format(MonoObject* self) { return Self2D(self).GetTextureFormat(); }

void ICall_VorelEngine_Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t x, int32_t y, ColorRGBA* color)
{
    Readable(Self2D(self)).SetPixel(0, x, y, AsColorf(*color));
}

ColorRGBA ICall_VorelEngine_Texture2D_GetPixel(MonoObject* self, int32_t x, int32_t y)
{
    return AsColor(Readable(Self2D(self)).GetPixel(0, x, y));
}

ColorRGBA ICall_VorelEngine_Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
{
    return AsColor(Readable(Self2D(self)).GetPixelBilinear(0, u, v));
}

void ICall_VorelEngine_Texture2D_SetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                           MonoArray* colors, int32_t miplevel)
{
    Texture2D& texture = Readable(Self2D(self));
    ScriptingArrayRange<ColorRGBAf> range = GetScriptingArrayRange<ColorRGBAf>(colors);
    texture.SetPixels(x, y, blockWidth, blockHeight, int(range.length), range.elements, miplevel, 0);
}

MonoArray* ICall_VorelEngine_Texture2D_GetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth,
                                                 int32_t blockHeight, int32_t miplevel)
{
    Texture2D& texture = Readable(Self2D(self));
    // Negative sides give an empty array; the read reports them.
    const size_t count = size_t(std::max(0, blockWidth)) * size_t(std::max(0, blockHeight));
    ScriptingArrayPtr array = NewColorArray(count);
    texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, ColorElements(array, count), 0);
    return array;
}

void ICall_VorelEngine_Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int32_t miplevel)
{
    Texture2D& texture = Readable(Self2D(self));
    const int mipCount = texture.CountMipmaps();
    if (miplevel < 0 || miplevel >= mipCount)
    {
        VOREL_ERROR(FormatString("SetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount));
        return;
    }
    ScriptingArrayRange<ColorRGBA32> range = GetScriptingArrayRange<ColorRGBA32>(colors);
    texture.SetPixels32(miplevel, range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Texture2D_GetPixels32(MonoObject* self, int32_t miplevel)
{
    Texture2D& texture = Readable(Self2D(self));
    const int mipCount = texture.CountMipmaps();
    if (miplevel < 0 || miplevel >= mipCount)
    {
        VOREL_ERROR(FormatString("GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount));
        return nullptr;
    }
    const size_t count = size_t(MipSide(texture.GetDataWidth(), miplevel)) * size_t(MipSide(texture.GetDataHeight(), miplevel));
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kCommonColor32), count);
    texture.GetPixels32(miplevel, reinterpret_cast<ColorRGBA32*>(GetScriptingArrayElementAddress(array, 0, 4)), count);
    return array;
}

MonoBoolean ICall_VorelEngine_Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = Self2D(self);
    const TextureFormat format = texture.GetTextureFormat();
    const bool compress = (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5) &&
                          GetGraphicsCaps().supportsTextureFormat[format];
    ScriptingArrayRange<uint8_t> bytes = GetScriptingArrayRange<uint8_t>(data);
    return LoadMemoryBufferIntoTexture(texture, bytes.elements, int(bytes.length), compress);
}

void ICall_VorelEngine_Texture2D_LoadRawTextureData(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = Readable(Self2D(self));
    ScriptingArrayRange<uint8_t> bytes = GetScriptingArrayRange<uint8_t>(data);
    const size_t needed = size_t(texture.GetCompleteImageSize());
    if (bytes.length < needed)
        RaiseEngineException("LoadRawTextureData: not enough data provided (will result in overread).");
    if (uint8_t* pixels = texture.GetRawImageData(0))
        std::memcpy(pixels, bytes.elements, needed);
}

void ICall_VorelEngine_Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Readable(Self2D(self)).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

MonoBoolean ICall_VorelEngine_Texture2D_Resize(MonoObject* self, int32_t width, int32_t height, int32_t format,
                                               MonoBoolean hasMipMap)
{
    return Self2D(self).Resize(width, height, TextureFormat(format), hasMipMap != 0);
}

MonoBoolean ICall_VorelEngine_Texture2D_Internal_ResizeWH(MonoObject* self, int32_t width, int32_t height)
{
    Texture2D& texture = Readable(Self2D(self));
    return texture.Resize(width, height, texture.GetTextureFormat(), texture.HasMipMap());
}

void ICall_VorelEngine_Texture2D_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean highQuality)
{
    Self2D(self).Compress(highQuality != 0);
}

MonoArray* ICall_VorelEngine_Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int32_t padding,
                                                    int32_t maximumAtlasSize, MonoBoolean makeNoLongerReadable)
{
    Texture2D& atlas = Self2D(self);
    const size_t count = textures ? GetScriptingArrayLength(textures) : 0;
    std::vector<Texture2D*> inputs(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        Texture2D* texture = ScriptingObjectToTexture2D(GetScriptingArrayObjectElement(textures, i));
        if (texture && !texture->GetIsReadable())
        {
            LogTextureError("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        inputs[i] = texture;
    }
    std::vector<Rectf> rects(count);
    const int limit = std::min<int>(maximumAtlasSize, GetGraphicsCaps().maxTextureSize);
    if (!Texture2D::PackTextures(&atlas, limit, int(count), inputs.data(), rects.data(), padding, true,
                                 makeNoLongerReadable != 0))
        return nullptr;
    ScriptingArrayPtr result = NewScriptingArray(GetCommonScriptingClass(kCommonRect), count);
    if (count)
        std::memcpy(GetScriptingArrayElementAddress(result, 0, sizeof(ScriptingRect)), rects.data(), count * sizeof(Rectf));
    return result;
}

void ICall_VorelEngine_Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, ScriptingRect* source, int32_t destX,
                                                          int32_t destY, MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = Readable(Self2D(self));
    if (!Texture::GetScreenReadAllowed())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture without "
                               "proper crossdomain.xml authorization");
    const bool flip = IsGfxDeviceCreated() && GetGfxDevice().GetInvertProjectionMatrix();
    texture.ReadPixels(0, int(source->m_XMin), int(source->m_YMin), int(source->m_Width), int(source->m_Height), destX,
                       destY, flip, recalculateMipMaps != 0);
}

MonoArray* ICall_VorelEngine_Texture2D_EncodeToPNG(MonoObject* self)
{
    ScriptingArrayPtr result;
    EncodeTo(self, 0, result);
    return result;
}

MonoArray* ICall_VorelEngine_Texture2D_EncodeToJPG(MonoObject* self)
{
    ScriptingArrayPtr result;
    EncodeTo(self, 1, result);
    return result;
}

// Cubemap: the face is the image index.

void ICall_VorelEngine_Cubemap_Internal_Create(MonoObject* mono, int32_t size, int32_t format, MonoBoolean mipmap)
{
    Cubemap* cube = ProduceForScript<Cubemap>();
    if (!cube)
        RaiseEngineException("%s", kFailedCreation);
    if (!cube->InitTexture(size, size, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, Cubemap::kFaceCount, 0))
        DestroyAndRaise(cube, kFailedCreation);
    BindAndFinish(mono, cube);
}

void ICall_VorelEngine_Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y, ColorRGBA* color)
{
    Readable(SelfCube(self)).SetPixel(face, x, y, AsColorf(*color));
}

ColorRGBA ICall_VorelEngine_Cubemap_GetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y)
{
    return AsColor(Readable(SelfCube(self)).GetPixel(face, x, y));
}

MonoArray* ICall_VorelEngine_Cubemap_GetPixels(MonoObject* self, int32_t face, int32_t miplevel)
{
    Cubemap& cube = Readable(SelfCube(self));
    const int side = MipSide(cube.GetDataWidth(), miplevel);
    const size_t count = size_t(side) * size_t(side);
    ScriptingArrayPtr array = NewColorArray(count);
    cube.GetPixels(0, 0, side, side, miplevel, ColorElements(array, count), face);
    return array;
}

void ICall_VorelEngine_Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int32_t face, int32_t miplevel)
{
    Cubemap& cube = Readable(SelfCube(self));
    const int side = MipSide(cube.GetDataWidth(), miplevel);
    ScriptingArrayRange<ColorRGBAf> range = GetScriptingArrayRange<ColorRGBAf>(colors);
    cube.SetPixels(0, 0, side, side, int(range.length), range.elements, miplevel, face);
}

void ICall_VorelEngine_Cubemap_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Cubemap& cube = Readable(SelfCube(self));
    if (makeNoLongerReadable)
    {
        cube.SetIsReadable(false);
        cube.SetIsUnreloadable(true);
    }
    if (updateMipmaps)
        cube.UpdateImageData();
    else
        cube.UpdateImageDataKeepMipmaps();
}

int32_t ICall_VorelEngine_Cubemap_get_format(MonoObject* self) { return SelfCube(self).GetTextureFormat(); }
void ICall_VorelEngine_Cubemap_SmoothEdges(MonoObject* self, int32_t width) { SelfCube(self).SmoothEdges(width); }

// Texture3D.

void ICall_VorelEngine_Texture3D_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t depth,
                                                 int32_t format, MonoBoolean mipmap)
{
    Texture3D* texture = ProduceForScript<Texture3D>();
    if (!texture)
        RaiseEngineException("%s", kFailedCreation);
    if (!texture->InitTexture(width, height, depth, TextureFormat(format), mipmap != 0))
        DestroyAndRaise(texture, kFailedCreation);
    BindAndFinish(mono, texture);
}

int32_t ICall_VorelEngine_Texture3D_get_depth(MonoObject* self) { return Self3D(self).GetDepth(); }
int32_t ICall_VorelEngine_Texture3D_get_format(MonoObject* self) { return Self3D(self).GetTextureFormat(); }

MonoArray* ICall_VorelEngine_Texture3D_GetPixels(MonoObject* self, int32_t miplevel)
{
    const Texture3D& texture = Self3D(self);
    const size_t count = size_t(MipSide(texture.GetDataWidth(), miplevel)) * size_t(MipSide(texture.GetDataHeight(), miplevel)) *
                         size_t(MipSide(texture.GetDepth(), miplevel));
    ScriptingArrayPtr array = NewColorArray(count);
    texture.GetPixels(ColorElements(array, count), miplevel);
    return array;
}

void ICall_VorelEngine_Texture3D_SetPixels(MonoObject* self, MonoArray* colors, int32_t miplevel)
{
    ScriptingArrayRange<ColorRGBAf> range = GetScriptingArrayRange<ColorRGBAf>(colors);
    Self3D(self).SetPixels(int(range.length), range.elements, miplevel);
}

void ICall_VorelEngine_Texture3D_Apply(MonoObject* self, MonoBoolean updateMipmaps) { Self3D(self).Apply(updateMipmaps != 0); }

// SparseTexture.

void ICall_VorelEngine_SparseTexture_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t format,
                                                     int32_t mipCount, MonoBoolean linear)
{
    SparseTexture* texture = ProduceForScript<SparseTexture>();
    if (!texture)
        RaiseEngineException("Failed to create sparse texture because of invalid parameters.");
    if (!texture->Create(width, height, TextureFormat(format), mipCount, linear != 0))
    {
        texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        DestroyAndRaise(texture, "Failed to create sparse texture because of invalid parameters.");
    }
    BindAndFinish(mono, texture);
}

int32_t ICall_VorelEngine_SparseTexture_get_tileWidth(MonoObject* self) { return SelfSparse(self).GetTileWidth(); }
int32_t ICall_VorelEngine_SparseTexture_get_tileHeight(MonoObject* self) { return SelfSparse(self).GetTileHeight(); }
MonoBoolean ICall_VorelEngine_SparseTexture_get_isCreated(MonoObject* self) { return SelfSparse(self).IsCreated(); }

void ICall_VorelEngine_SparseTexture_UpdateTile(MonoObject* self, int32_t tileX, int32_t tileY, int32_t miplevel, MonoArray* data)
{
    SparseTexture& texture = SelfSparse(self);
    ScriptingArrayRange<ColorRGBA32> colors = GetScriptingArrayRange<ColorRGBA32>(data);
    texture.UpdateTile(tileX, tileY, miplevel, colors.elements, int(colors.length));
}

void ICall_VorelEngine_SparseTexture_UpdateTileRaw(MonoObject* self, int32_t tileX, int32_t tileY, int32_t miplevel,
                                                   MonoArray* data)
{
    SparseTexture& texture = SelfSparse(self);
    ScriptingArrayRange<uint8_t> bytes = GetScriptingArrayRange<uint8_t>(data);
    texture.UploadTile(tileX, tileY, miplevel, bytes.elements, int(bytes.length));
}

void ICall_VorelEngine_SparseTexture_UnloadTile(MonoObject* self, int32_t tileX, int32_t tileY, int32_t miplevel)
{
    SelfSparse(self).UploadTile(tileX, tileY, miplevel, nullptr, 0);
}
