#pragma once

// A fixture for render textures and the pool: a recording device whose render-target check and
// surface creation a test can steer, a back buffer of 640 x 480, a window rectangle of the same
// size, capabilities that allow everything (each test narrows what it needs; the record is put
// back afterwards) and render textures that are deleted before the device goes.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SteeredRecordingDevice : public GfxDeviceRecording
{
public:
    // Sizes above the limit are refused; every size asked about is kept.
    bool CanCreateRenderTarget(int width, int height, RenderTextureFormat, DepthBufferFormat) override
    {
        askedSizes.push_back(width);
        return width <= sizeLimit && height <= sizeLimit;
    }
    RenderSurfaceHandle CreateRenderColorSurface(TextureID id, int w, int h, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t flags) override
    {
        RenderSurfaceHandle s = GfxDeviceRecording::CreateRenderColorSurface(id, w, h, samples, depth, dim, format, flags);
        if (!failSurfaces)
            return s;
        DestroyRenderSurface(s);
        return nullptr;
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID id, int w, int h, int samples, TextureDimension dim,
                                                 DepthBufferFormat format, uint32_t flags) override
    {
        RenderSurfaceHandle s = GfxDeviceRecording::CreateRenderDepthSurface(id, w, h, samples, dim, format, flags);
        if (!failSurfaces)
            return s;
        DestroyRenderSurface(s);
        return nullptr;
    }

    void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mip, int face,
                                   uint32_t flags) override
    {
        lastTargetFlags = flags;
        GfxDeviceRecording::SetRenderTargetsWithFlags(count, colors, depth, mip, face, flags);
    }

    int sizeLimit = 1 << 20;
    uint32_t lastTargetFlags = 0;
    bool failSurfaces = false;
    std::vector<int> askedSizes;
};

// Log entries made while it exists: what the script log listener hears (message and type), and
// each entry's context object from the preprocess step.
class RenderTextureLog
{
public:
    int Count(const std::string& message) const { return int(m_Heard.CountExact(message)); }
    int Errors() const { return OfType(kLogTypeError); }
    int Warnings() const { return OfType(kLogTypeWarning); }
    std::vector<std::string> Messages() const { return m_Heard.Messages(); }
    // The context object of the first entry with the message (0 for none or no such entry).
    int ContextOf(const std::string& message) const;

private:
    int OfType(LogType type) const;

    LogRecorder m_Heard{LogRecorder::kScriptLog};
    LogRecorder m_Preprocessed{LogRecorder::kPreprocess};
};

// Linear colour space for the scope: a stand-in object in the player-settings slot and a colour
// space query that answers linear.
class ScopedLinearColorSpace
{
public:
    ScopedLinearColorSpace();
    ~ScopedLinearColorSpace();

private:
    Object* m_Previous;
    Object* m_StandIn;
};

class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A render texture made as engine code makes one (reset, awake from creation), with the
    // given size and formats; deleted at the end of the test unless deleted before.
    RenderTexture* Make(int width = 256, int height = 256, int colorFormat = kRTFormatARGB32,
                        int depthFormat = kDepthFormat24);
    RenderTexture* MakeUnawakened();
    static const RecordingSurface* Surface(RenderSurfaceHandle handle)
    {
        return static_cast<const RecordingSurface*>(handle);
    }
    std::vector<std::string> CallsNamed(const char* name) const;

    SteeredRecordingDevice device;
    GraphicsCaps savedCaps;
    Rectf savedWindow;
    std::vector<int> textureIDs;
};
