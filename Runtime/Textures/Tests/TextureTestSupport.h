#pragma once

// Concrete stand-ins of the texture base for the tests (classes 28 and 186, dimension 2 and the
// cube map) and a fixture with the recording device installed.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Textures/Texture.h"

#include <gtest/gtest.h>

class StandInTexture : public Texture
{
public:
    StandInTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 64; }
    int GetDataHeight() const override { return 32; }
    bool HasMipMap() const override { return true; }
    int CountUploadMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override { ++unloads; }
    void UploadToGfxDevice() override { ++uploads; }
    int unloads = 0;
    int uploads = 0;
};

// Produces a stand-in of class 28 (2D) or 186 (cube map); the caller deletes it.
StandInTexture* MakeStandInTexture(int dimension);
void DeleteStandInTexture(StandInTexture* texture);

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }
    GfxDeviceRecording device;
};
