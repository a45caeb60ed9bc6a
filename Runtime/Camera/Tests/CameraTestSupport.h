#pragma once

// A camera on an active game object over a recording device with a 640 x 480 back buffer and a
// window of the same size; the camera services answer from the fixture's fields. Log entries made
// during a test are kept with their context objects.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class StereoRecordingDevice : public GfxDeviceRecording
{
public:
    int GetStereoMode() const override { return stereo; }
    int stereo = 0;
};

struct CameraServiceAnswers
{
    int renderingPath = 1;
    int antiAliasing = 0;
    double time = 0.0;
    float inverseDeltaTime = 0.0f;
    int displayCount = 1;
    // Display 1 has a surface of its own when set.
    bool display1HasSurface = false;
    int display1Width = 800, display1Height = 600;
};
CameraServiceAnswers& ServiceAnswers();

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Another camera on its own active game object, destroyed at the end of the test.
    Camera* MakeCamera(const char* name);
    // A render texture of the size (reset and awakened), deleted at the end of the test.
    RenderTexture* MakeTexture(int width, int height);
    // A colour surface of the device that is not a back-buffer surface.
    RenderSurfaceHandle MakeSurface(int width, int height, bool color = true);
    Transform& TransformOf(Camera& camera) { return *camera.GetTransformPtr(); }
    int CountLog(const std::string& message) const;

    StereoRecordingDevice device;
    GraphicsCaps savedCaps;
    Rectf savedWindow;
    Camera* camera = nullptr;
    std::vector<int> gameObjects;
    std::vector<int> textures;
    std::optional<LogRecorder> log;
};
