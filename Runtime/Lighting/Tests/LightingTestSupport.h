#pragma once

// The lighting tests: the renderers' test environment with the lighting classes registered, the
// built-in textures made on the recording device, a scene's render settings and lightmap settings
// in their manager slots, and helpers for lights and renderers on game objects (destroyed at the
// end of each test).

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <string>
#include <vector>

// A recording device that also keeps the fixed-function light records it is given.
class LightRecordingDevice : public GfxDeviceRecording
{
public:
    void SetLight(int light, const GfxVertexLight& data) override
    {
        GfxDeviceRecording::SetLight(light, data);
        lights.push_back(data);
    }
    std::vector<GfxVertexLight> lights;
};

// A 60° square perspective camera at the origin looking down -z, from 0.3 to 100.
inline CullingParameters LightingTestCameraParameters()
{
    CullingParameters p = PerspectiveCullingParameters(60.0f, 1.0f, 0.3f, 100.0f);
    p.position = Vector3f(0, 0, 0);
    p.viewDirection = Vector3f(0, 0, -1);
    p.nearClip = 0.3f;
    p.farClip = 100.0f;
    return p;
}

class LightingTest : public RenderersTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A light on its own active game object at the position, rotated by the Euler angles (degrees).
    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Vector3f& eulerDegrees = Vector3f(0, 0, 0));
    // A 2D texture (RGBA32) or a cube map of the size, destroyed at the end of the test.
    Texture2D* MakeTexture(int width, int height);
    Texture* MakeCubemap(int size);
    // Lines logged as errors since the last call, with their context instance IDs.
    std::vector<std::pair<std::string, int>> TakeLoggedErrors();

    RenderSettings* renderSettings = nullptr;
    LightmapSettings* lightmapSettings = nullptr;
};

// The value a built-in vector holds on the device.
Vector4f BuiltinVector(GfxDevice& device, const char* name);
Matrix4x4f BuiltinMatrix(GfxDevice& device, const char* name);
