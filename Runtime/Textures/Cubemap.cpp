#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Textures/ImagePixel.h"

#include <algorithm>

namespace CubemapDetail
{
// Edge sides of a face: the left and right columns, the first and last rows.
enum { kSideLeft = 0, kSideRight = 1, kSideFirstRow = 2, kSideLastRow = 3 };

// The cube corner met by each face corner: first-row-left, first-row-right, last-row-left,
// last-row-right.
const int kFaceCorners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

struct EdgePair
{
    int face, side, neighbourFace, neighbourSide;
};

// The twelve cube edges in processing order.
const EdgePair kEdges[12] = {{0, 0, 4, 1}, {0, 1, 5, 0}, {0, 2, 2, 1}, {0, 3, 3, 1}, {1, 0, 5, 1}, {1, 1, 4, 0},
                             {1, 2, 2, 0}, {1, 3, 3, 0}, {4, 2, 2, 3}, {4, 3, 3, 2}, {5, 2, 2, 2}, {5, 3, 3, 3}};

// The walk along the neighbour runs from the far end when the sides are equal or pair 0 with 3 or
// 1 with 2.
bool WalksReversed(int side, int neighbourSide)
{
    return side == neighbourSide || side + neighbourSide == 3;
}

// The texel `inward` steps from the edge `side` at position `along` of the edge.
float* EdgeTexel(const CubeFaceFloats& face, int side, int along, int inward)
{
    const int n = face.width;
    int x, y;
    switch (side)
    {
    case kSideLeft: x = inward, y = along; break;
    case kSideRight: x = n - 1 - inward, y = along; break;
    case kSideFirstRow: x = along, y = inward; break;
    default: x = along, y = n - 1 - inward; break;
    }
    return face.data + (size_t(y) * size_t(n) + size_t(x)) * size_t(face.channels);
}

float* CornerTexel(const CubeFaceFloats& face, int corner)
{
    const int n = face.width;
    const int x = (corner & 1) ? n - 1 : 0;
    const int y = (corner & 2) ? n - 1 : 0;
    return face.data + (size_t(y) * size_t(n) + size_t(x)) * size_t(face.channels);
}

void AverageAllFaces(CubeFaceFloats faces[6])
{
    for (int c = 0; c < faces[0].channels; ++c)
    {
        float sum = 0.0f;
        for (int f = 0; f < 6; ++f)
            sum += faces[f].data[c];
        for (int f = 0; f < 6; ++f)
            faces[f].data[c] = sum / 6.0f;
    }
}

void AverageCorners(CubeFaceFloats faces[6])
{
    const int channels = faces[0].channels;
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int found = 0;
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                if (kFaceCorners[f][k] == corner && found < 3)
                    texels[found++] = CornerTexel(faces[f], k);
        for (int c = 0; c < channels; ++c)
        {
            const float mean = (texels[0][c] + texels[1][c] + texels[2][c]) * 0.33333334f;
            for (int i = 0; i < found; ++i)
                texels[i][c] = mean;
        }
    }
}

// Pulls the texel toward the edge: modes 1 and 2 by the edge texel's change, 3 and 4 toward the
// edge average; 2 and 4 weight with the smooth step of t.
void PullTexel(float& texel, int mode, float t, float change, float average)
{
    switch (mode)
    {
    case 1: texel -= t * change; break;
    case 2: texel = float(texel - double(t) * t * (3.0 - 2.0 * t) * change); break;
    case 3: texel -= t * (texel - average); break;
    default: texel = float(texel - double(t) * t * (3.0 - 2.0 * t) * (texel - average)); break;
    }
}

void BlendEdges(CubeFaceFloats faces[6], int mode, int width)
{
    const int n = faces[0].width, channels = faces[0].channels;
    const int depth = std::min(n / 2, width);
    for (const EdgePair& edge : kEdges)
    {
        const CubeFaceFloats& a = faces[edge.face];
        const CubeFaceFloats& b = faces[edge.neighbourFace];
        const bool reversed = WalksReversed(edge.side, edge.neighbourSide);
        for (int along = 1; along <= n - 2; ++along)
        {
            const int neighbourAlong = reversed ? n - 1 - along : along;
            float* edgeA = EdgeTexel(a, edge.side, along, 0);
            float* edgeB = EdgeTexel(b, edge.neighbourSide, neighbourAlong, 0);
            for (int c = 0; c < channels; ++c)
            {
                const float average = (edgeA[c] + edgeB[c]) * 0.5f;
                const float changeA = edgeA[c] - average, changeB = edgeB[c] - average;
                edgeA[c] = edgeB[c] = average;
                for (int k = 1; k < depth; ++k)
                {
                    const float t = float(depth - k) / float(depth);
                    PullTexel(EdgeTexel(a, edge.side, along, k)[c], mode, t, changeA, average);
                    PullTexel(EdgeTexel(b, edge.neighbourSide, neighbourAlong, k)[c], mode, t, changeB, average);
                }
            }
        }
    }
}
} // namespace CubemapDetail

using namespace CubemapDetail;

void FixupCubeEdges(CubeFaceFloats faces[Cubemap::kFaceCount], int mode, int width)
{
    if (mode == 0 || width == 0)
        return;
    const int n = faces[0].width;
    if (n == 1)
    {
        AverageAllFaces(faces);
        return;
    }
    AverageCorners(faces);
    if (n >= 3)
        BlendEdges(faces, mode, width);
}

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kFaceCount)
{
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, NativeHandle nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        VOREL_ERROR_OBJECT("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        VOREL_ERROR_OBJECT("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (!Texture2D::InitTexture(width, width, format, flags, kFaceCount, nativeTexture))
        return false;
    m_TextureDimension = kTexDimCube;
    return true;
}

const char* Cubemap::CheckStoredImages() const
{
    if (m_ImageCount != kFaceCount)
        return "a cubemap must have 6 images";
    if (m_Width != m_Height)
        return "the faces are not square";
    return nullptr;
}

void Cubemap::ReportDamagedSourceTextures() const
{
    VOREL_ERROR_OBJECT("Cubemap data is corrupted: m_SourceTextures ends early; the source textures are left unchanged",
                       GetInstanceID());
}

void Cubemap::UploadTexture(bool fullUpload)
{
    // Six faces of one square size are read from the data; anything else would read past it.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != kFaceCount)
    {
        VOREL_ERROR_OBJECT("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        return;
    }
    if (!m_TexData)
    {
        VOREL_ERROR_OBJECT("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const uint32_t uploadFlags = (fullUpload || !m_TextureUploaded) ? 1u : 0u;
    GetCurrentGfxDeviceForTexture().UploadTextureCube(m_TexID, m_TexData, kFaceCount * m_CompleteImageSize,
                                                      m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                                                      CountUploadMipmaps(), uploadFlags, colorSpace);
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMap()
{
    if (!m_TexData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        VOREL_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageCount != kFaceCount)
    {
        VOREL_ERROR_OBJECT("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int face = 0; face < kFaceCount; ++face)
        CreateMipMap(GetRawImageData(face), m_Width, m_Width, 1, m_TextureFormat);
}

void Cubemap::SmoothEdges(int smoothWidth)
{
    if (!m_TexData || !m_MipMap)
        return;
    const int n = m_Width;
    const size_t faceFloats = size_t(n) * size_t(n) * 4;
    float* buffer = static_cast<float*>(VOREL_MALLOC(kMemTexture, faceFloats * kFaceCount * sizeof(float)));
    CubeFaceFloats faces[kFaceCount];
    ImageReference images[kFaceCount];
    const int levels = CountMipmaps();
    int size = n;
    for (int level = 0; level < levels; ++level, size = std::max(size / 2, 1))
    {
        for (int f = 0; f < kFaceCount; ++f)
        {
            if (!GetImageReference(&images[f], f, level))
            {
                VOREL_ERROR_OBJECT("Can't draw into cubemap", GetInstanceID());
                VOREL_FREE(kMemTexture, buffer);
                return;
            }
            faces[f] = CubeFaceFloats{size, size, 4, buffer + faceFloats * size_t(f)};
            float* out = faces[f].data;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x, out += 4)
                {
                    ColorRGBA32 color;
                    GetImagePixelColor(color, images[f].GetImageData(), size, size, m_TextureFormat, kTexWrapClamp,
                                       x, y);
                    out[0] = color.r / 255.0f;
                    out[1] = color.g / 255.0f;
                    out[2] = color.b / 255.0f;
                    out[3] = color.a / 255.0f;
                }
        }
        FixupCubeEdges(faces, 4, smoothWidth);
        for (int f = 0; f < kFaceCount; ++f)
        {
            const float* in = faces[f].data;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x, in += 4)
                    SetImagePixel(images[f], x, y, kTexWrapClamp, ColorRGBAf{in[0], in[1], in[2], in[3]});
        }
    }
    VOREL_FREE(kMemTexture, buffer);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
VOREL_IMPLEMENT_CLASS(Cubemap, nullptr, nullptr, nullptr)
