#pragma once

// Class 89: a cube texture whose six square faces are the six images of a Texture2D (image i is
// face i with its own mip chain), uploaded as one device cube texture; and the edge smoothing that
// makes neighbouring faces agree along their shared edges and corners. Main thread only.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

class Cubemap : public Texture2D
{
    VOREL_OBJECT_CLASS(Cubemap, Texture2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kFaceCount = 6 };

    Cubemap(MemoryLabel label, ObjectCreationMode mode);
    ~Cubemap() override;

    size_t GetRuntimeMemorySize() const override { return sizeof(Cubemap); }
    int GetDimension() const override { return kTexDimCube; }

    // Faces must be square with power-of-two sides; always six images, whatever imageCount says.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = kFaceCount,
                     NativeHandle nativeTexture = 0) override;
    // Hands the six faces to the device's cube upload and clamps the wrap mode.
    void UploadTexture(bool fullUpload) override;
    void RebuildMipMap() override;

    // Blends the faces along their shared edges on every mip level, smoothWidth texels deep.
    // Nothing without pixel data or without mip maps.
    void SmoothEdges(int smoothWidth);

    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

protected:
    const char* CheckStoredImages() const override;

private:
    void ReportDamagedSourceTextures() const;

    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// One face as floats: width x height texels of `channels` interleaved floats, row by row.
struct CubeFaceFloats
{
    int width;
    int height;
    int channels;
    float* data;
};

// Makes the six faces (all of one size) agree at the cube's corners and along its twelve edges.
// mode 0 or width 0 changes nothing; modes 1 and 2 pull the texels inside an edge by the edge's
// change, linearly or smoothly; modes 3 and 4 pull them toward the edge average. A face of one
// texel takes the mean of all six.
void FixupCubeEdges(CubeFaceFloats faces[Cubemap::kFaceCount], int mode, int width);

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        // A list that ends early keeps the references the cubemap had; damage before it was reported.
        if (transfer.IsCorrupted())
            return;
        std::vector<PPtr<Texture2D>> sources;
        transfer.Transfer(sources, "m_SourceTextures");
        if (transfer.IsCorrupted())
            ReportDamagedSourceTextures();
        else
            m_SourceTextures.swap(sources);
    }
    else
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}
