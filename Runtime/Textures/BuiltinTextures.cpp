#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace BuiltinTexturesDetail
{
// Instance IDs of the textures, 0 when not made.
struct BuiltinTextureIDs
{
    int white, black, bump, red, gray, grayscaleRamp, randomRotation, halo, attenuation;
    int default2D, default3D, defaultCube, ditherMask;
};

bool g_Initialized = false;
BuiltinTextureIDs g_IDs = {};

int IDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

template<class T>
T* Resolve(int instanceID)
{
    return instanceID ? InstanceIDToObjectOfClass<T>(instanceID) : nullptr;
}

void SetRGBA(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

void FillWhite(uint8_t* p, int, int, int, int) { SetRGBA(p, 255, 255, 255, 255); }
void FillBlack(uint8_t* p, int, int, int, int) { SetRGBA(p, 0, 0, 0, 0); }
void FillBump(uint8_t* p, int, int, int, int) { SetRGBA(p, 127, 127, 255, 127); }
void FillRed(uint8_t* p, int, int, int, int) { SetRGBA(p, 255, 0, 0, 0); }
void FillGray(uint8_t* p, int, int, int, int) { SetRGBA(p, 127, 127, 127, 127); }
void FillDefault(uint8_t* p, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }
void FillDefault3D(uint8_t* p, int, int, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }
void FillDefaultCube(uint8_t* p, const Vector3f&) { SetRGBA(p, 128, 128, 128, 128); }

void FillGrayscaleRamp(uint8_t* p, int x, int, int, int)
{
    const uint8_t v = uint8_t(x);
    SetRGBA(p, v, v, v, v);
}

uint8_t UnitToByte(double c)
{
    return uint8_t(255.0 * std::min(std::max(c, 0.0), 1.0) + 0.5);
}

// A random angle per pixel, as its cosine and sine mapped to 0..1.
void FillRandomRotation(uint8_t* p, int, int, int, int)
{
    const uint32_t r = GetBuiltinTextureRandom().Get();
    const double angle = double(r & 0x7FFFFF) / 8388607.0 * 2.0 * 3.14159265358979323846;
    const double c = std::cos(angle), s = std::sin(angle);
    SetRGBA(p, UnitToByte((c + 1.0) / 2.0), UnitToByte((1.0 - s) / 2.0), UnitToByte((s + 1.0) / 2.0),
            UnitToByte((c + 1.0) / 2.0));
}

void FillHalo(uint8_t* p, int x, int y, int width, int height)
{
    const int cx = width / 2, cy = height / 2;
    const float dx = float(x - cx) / float(cx), dy = float(y - cy) / float(cy);
    const float d = dx * dx + dy * dy;
    *p = uint8_t(255.0f * (1.0f - std::min(d, 1.0f)) + 0.5f);
}

// Falloff 1 / (1 + 25 t), faded to zero over the last 36 % of the range.
float Attenuation(int x, int width)
{
    const float t = float(x) / float(width);
    float f = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64f)
        f *= 1.0f - (t - 0.64f) / 0.36f;
    return std::min(std::max(f, 0.0f), 1.0f);
}

void FillAttenuation8(uint8_t* p, int x, int, int width, int)
{
    *p = uint8_t(Attenuation(x, width) * 255.0f + 0.5f);
}

void FillAttenuation16(uint16_t* p, int x, int, int width, int)
{
    *p = uint16_t(Attenuation(x, width) * 65535.0f + 0.5f);
}

// Layer i of the mask is opaque where the pattern is below i, layer 15 - i where it is at least i.
const uint8_t kDitherPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

void FillDitherMask(uint8_t* p, int x, int y, int z, int width, int, int)
{
    const int value = kDitherPattern[y * width + x];
    *p = (z < 8 ? value < z : value >= 15 - z) ? 255 : 0;
}

// The direction through texel (x, y) of a face, faces in the order +X, -X, +Y, -Y, +Z, -Z and
// rows in memory order (the device's t coordinate).
Vector3f CubeTexelDirection(int face, int x, int y, int size)
{
    const float s = 2.0f * (float(x) + 0.5f) / float(size) - 1.0f;
    const float t = 2.0f * (float(y) + 0.5f) / float(size) - 1.0f;
    Vector3f d;
    switch (face)
    {
    case 0: d = Vector3f(1.0f, -t, -s); break;
    case 1: d = Vector3f(-1.0f, -t, s); break;
    case 2: d = Vector3f(s, 1.0f, t); break;
    case 3: d = Vector3f(s, -1.0f, -t); break;
    case 4: d = Vector3f(s, -t, 1.0f); break;
    default: d = Vector3f(-s, -t, -1.0f); break;
    }
    return d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A hidden 2D texture of the size with level 0 filled by `fill` over pixels of type P.
template<class P, class Fill>
Texture2D* CreateFilledTexture2D(int width, int height, TextureFormat format, Fill fill, bool withMipMaps)
{
    Texture2D* texture = NewTexture2DObject();
    if (!texture)
        return nullptr;
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    if (!texture->InitTexture(width, height, format, withMipMaps ? Texture2D::kMipmapMask : 0, 1) ||
        !texture->GetRawImageData())
    {
        DestroyObjectByInstanceID(texture->GetInstanceID());
        return nullptr;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(reinterpret_cast<P*>(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerPixel)), x, y,
                 width, height);
    if (withMipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataKeepMipmaps();
    return texture;
}

template<class T>
T* ClampWrap(T* texture)
{
    if (texture)
        texture->SetWrapMode(kTexWrapClamp);
    return texture;
}

// Binds a texture (or none) to the built-in environment of the name and its texel size to the
// "<name>_TexelSize" vector.
void BindBuiltinTexEnv(BuiltinShaderParamValues& values, const char* name, Texture* texture)
{
    int env = -1, vector = -1;
    if (!IsBuiltinTexEnvParam(name, env))
        return;
    if (!IsBuiltinVectorParam((std::string(name) + "_TexelSize").c_str(), vector))
        vector = -1;
    values.GetWritableTexEnvParam(env).BindTexture(texture, nullptr, vector);
}

struct Binding
{
    const char* name;
    int BuiltinTextureIDs::*texture;
};

const Binding kBindings[] = {
    {"white", &BuiltinTextureIDs::white},
    {"black", &BuiltinTextureIDs::black},
    {"red", &BuiltinTextureIDs::red},
    {"gray", &BuiltinTextureIDs::gray},
    {"grey", &BuiltinTextureIDs::gray},
    {"grayscaleRamp", &BuiltinTextureIDs::grayscaleRamp},
    {"greyscaleRamp", &BuiltinTextureIDs::grayscaleRamp},
    {"bump", &BuiltinTextureIDs::bump},
    {"lightmap", &BuiltinTextureIDs::black},
    {"vorel_Lightmap", &BuiltinTextureIDs::black},
    {"vorel_LightmapInd", &BuiltinTextureIDs::black},
    {"vorel_LightmapThird", &BuiltinTextureIDs::black},
    {"_DitherMaskLOD", &BuiltinTextureIDs::ditherMask},
    {"vorel_RandomRotation16", &BuiltinTextureIDs::randomRotation},
};

void BindAll(const BuiltinTextureIDs& ids)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (const Binding& binding : kBindings)
        BindBuiltinTexEnv(values, binding.name, Resolve<Texture>(ids.*binding.texture));
}

TextureID TextureIDOf(int instanceID)
{
    const Texture* texture = Resolve<Texture>(instanceID);
    return texture ? texture->GetTextureID() : 0;
}

void SetDefaultTextures(const BuiltinTextureIDs& ids)
{
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
        SetDefaultTextureIDForDimension(dimension, 0);
    SetDefaultTextureIDForDimension(kTexDim2D, TextureIDOf(ids.default2D));
    SetDefaultTextureIDForDimension(kTexDim3D, TextureIDOf(ids.default3D));
    SetDefaultTextureIDForDimension(kTexDimCube, TextureIDOf(ids.defaultCube));
    SetDefaultTextureIDForDimension(kTexDimAny, GetDefaultTextureIDForDimension(kTexDim2D));
}
} // namespace BuiltinTexturesDetail

using namespace BuiltinTexturesDetail;

void BuiltinTextureRandom::Seed(uint32_t seed)
{
    m_X = seed;
    m_Y = m_X * 1812433253u + 1u;
    m_Z = m_Y * 1812433253u + 1u;
    m_W = m_Z * 1812433253u + 1u;
}

uint32_t BuiltinTextureRandom::Get()
{
    const uint32_t t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return m_W;
}

BuiltinTextureRandom& GetBuiltinTextureRandom()
{
    static BuiltinTextureRandom random(0);
    return random;
}

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTextureFill2D fill,
                                  bool withMipMaps)
{
    return CreateFilledTexture2D<uint8_t>(width, height, format, fill, withMipMaps);
}

Texture2D* CreateBuiltinTexture2D16(int width, int height, TextureFormat format, BuiltinTextureFill2D16 fill,
                                    bool withMipMaps)
{
    return CreateFilledTexture2D<uint16_t>(width, height, format, fill, withMipMaps);
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTextureFill3D fill)
{
    Texture3D* texture =
        static_cast<Texture3D*>(Object::Produce(ClassID::Texture3D, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        DestroyObjectByInstanceID(texture->GetInstanceID());
        return nullptr;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    uint8_t* pixel = texture->GetImageData();
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fill(pixel, x, y, z, width, height, depth);
    texture->Apply(false);
    return texture;
}

Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinTextureFillCube fill)
{
    Cubemap* texture = static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    if (!texture->InitTexture(size, size, format, 0, Cubemap::kFaceCount) || !texture->GetRawImageData())
    {
        DestroyObjectByInstanceID(texture->GetInstanceID());
        return nullptr;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        uint8_t* pixel = texture->GetRawImageData(face);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += bytesPerPixel)
                fill(pixel, CubeTexelDirection(face, x, y, size));
    }
    texture->UpdateImageDataKeepMipmaps();
    return texture;
}

void InitBuiltinTextures()
{
    if (g_Initialized || !IsGfxDeviceCreated())
        return;
    g_Initialized = true;
    InitBuiltinShaderParamNames();
    const GraphicsCaps& caps = GetGraphicsCaps();
    BuiltinTextureIDs& ids = g_IDs;
    ids.bump = IDOf(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillBump, false));
    ids.white = IDOf(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillWhite, false));
    ids.black = IDOf(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillBlack, false));
    ids.randomRotation = IDOf(CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, &FillRandomRotation, false));
    ids.red = IDOf(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillRed, true));
    ids.gray = IDOf(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillGray, false));
    ids.grayscaleRamp = IDOf(ClampWrap(CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, &FillGrayscaleRamp, false)));
    ids.halo = IDOf(ClampWrap(CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, &FillHalo, false)));
    if (caps.supportsTextureFormat[kTexFormatChannel16])
        ids.attenuation =
            IDOf(ClampWrap(CreateBuiltinTexture2D16(1024, 1, kTexFormatChannel16, &FillAttenuation16, false)));
    else
        ids.attenuation = IDOf(ClampWrap(CreateBuiltinTexture2D(1024, 1, kTexFormatAlpha8, &FillAttenuation8, false)));
    ids.default2D = IDOf(CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, &FillDefault, false));
    if (caps.has3DTexture)
        ids.default3D = IDOf(CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, &FillDefault3D));
    ids.defaultCube = IDOf(ClampWrap(CreateBuiltinCubemap(1, kTexFormatRGBA32, &FillDefaultCube)));
    if (caps.has3DTexture)
    {
        Texture3D* texture = CreateBuiltinTexture3D(4, 4, 16, kTexFormatAlpha8, &FillDitherMask);
        if (texture)
        {
            texture->SetFilterMode(0);
            texture->SetAnisoLevel(0);
        }
        ids.ditherMask = IDOf(texture);
    }
    SetDefaultTextures(ids);
    BindAll(ids);
}

void CleanupBuiltinTextures()
{
    if (!g_Initialized)
        return;
    const BuiltinTextureIDs ids = g_IDs;
    g_IDs = BuiltinTextureIDs{};
    if (IsGfxDeviceCreated())
        BindAll(g_IDs);
    SetDefaultTextures(g_IDs);
    const int all[] = {ids.white,       ids.black,     ids.bump,      ids.red,         ids.gray,
                       ids.grayscaleRamp, ids.randomRotation, ids.halo, ids.attenuation, ids.default2D,
                       ids.default3D,   ids.defaultCube, ids.ditherMask};
    // Deletion runs each texture's clean-up, which gives its device textures and IDs back.
    for (int id : all)
        if (id && InstanceIDToObjectNoLock(id))
            DestroyObjectByInstanceID(id);
    GetBuiltinTextureRandom().Seed(0);
    g_Initialized = false;
}

Texture2D* GetWhiteTexture()
{
    return Resolve<Texture2D>(g_IDs.white);
}

Texture2D* GetBlackTexture()
{
    return Resolve<Texture2D>(g_IDs.black);
}

Texture2D* GetAttenuationTexture()
{
    return Resolve<Texture2D>(g_IDs.attenuation);
}

Texture2D* GetHaloTexture()
{
    return Resolve<Texture2D>(g_IDs.halo);
}

TextureID GetBlackTextureID()
{
    const Texture2D* black = GetBlackTexture();
    return black ? black->GetTextureID() : 0;
}
