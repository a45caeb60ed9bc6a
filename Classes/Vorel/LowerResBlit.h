#pragma once

// The engine texture that wraps a display's foreign GL target texture for the reduced-resolution
// blit: a Texture (class 27 to the object model) with the wrapped texture's size, sampled but never
// uploading, resizing or applying settings of its own. One instance per process, made on the first
// blit with the graphics device present and kept; every blit re-points its texture ID at the GL
// texture being presented. Main thread only.

#include "Runtime/Textures/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTSizeSupported() const override { return false; }
    bool HasMipMap() const override { return false; }
    int CountUploadMipmaps() const override { return 1; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Width, height and texel size of the wrapped texture.
    void SetSize(int width, int height);
    // An instance made before the graphics device gets its texture ID on the first blit.
    TextureID EnsureTextureID();

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The instance, created on first use: allocated under its label, given an instance ID, reset, woken
// as created from code, hidden and never saved (hide flags 13).
LowerResBlitTexture* GetLowerResBlitTexture();

// The scaling of a target texture onto the current (system) back buffer.
void BlitTargetToSystem(unsigned texture, unsigned renderW, unsigned renderH, unsigned systemW, unsigned systemH);
