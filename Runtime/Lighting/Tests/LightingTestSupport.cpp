#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <optional>

namespace LightingTestDetail
{
// Before the materials' environment starts the object model.
const bool s_Registered = (RegisterLightingClasses(), true);

// Every log entry while a test runs.
std::optional<LogRecorder> g_Log;
} // namespace LightingTestDetail

using namespace LightingTestDetail;

void LightingTest::SetUp()
{
    RenderersTest::SetUp();
    g_Log.emplace(LogRecorder::kPreprocess);
    InitBuiltinTextures();
    // The built-in "Soft.psd" row's object, made in memory under the row's instance ID.
    for (const BuiltinResourceManager::Resource& row : GetBuiltinResourceManager().GetResources())
        if (std::string(row.name) == "Soft.psd" && !InstanceIDToObjectNoLock(row.instanceID))
        {
            Texture2D* soft = static_cast<Texture2D*>(
                Object::Produce(ClassID::Texture2D, row.instanceID, kMemBaseObject, kCreateObjectDefault));
            soft->Reset();
            soft->InitTexture(64, 64, kTexFormatAlpha8, 0);
            soft->AfterLoad(0);
            created.push_back(soft->GetInstanceID());
        }
    renderSettings = static_cast<RenderSettings*>(CreateGameManagerFromCode(ClassID::RenderSettings));
    lightmapSettings = static_cast<LightmapSettings*>(CreateGameManagerFromCode(ClassID::LightmapSettings));
    created.push_back(renderSettings->GetInstanceID());
    created.push_back(lightmapSettings->GetInstanceID());
    SetManagerPtrInContext(ManagerSlot::RenderSettings, renderSettings);
    SetManagerPtrInContext(ManagerSlot::LightmapSettings, lightmapSettings);
}

void LightingTest::TearDown()
{
    SetManagerPtrInContext(ManagerSlot::RenderSettings, nullptr);
    SetManagerPtrInContext(ManagerSlot::LightmapSettings, nullptr);
    RenderersTest::TearDown();
    CleanupBuiltinTextures();
    g_Log.reset();
}

Light* LightingTest::MakeLight(int type, const Vector3f& position, const Vector3f& eulerDegrees)
{
    GameObject* go = MakeGameObject("Light");
    Transform* transform = go->QueryComponent<Transform>();
    transform->SetPosition(position);
    const float k = 3.14159265358979f / 180.0f;
    transform->SetRotation(EulerToQuaternion(eulerDegrees * k));
    Light* light = static_cast<Light*>(AddComponentOfClass(*go, ClassID::Light));
    light->SetType(type);
    light->AfterLoad(0);
    return light;
}

Texture2D* LightingTest::MakeTexture(int width, int height)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatRGBA32, 0);
    texture->AfterLoad(0);
    created.push_back(texture->GetInstanceID());
    return texture;
}

Texture* LightingTest::MakeCubemap(int size)
{
    Cubemap* texture = static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(size, size, kTexFormatRGBA32, 0);
    texture->AfterLoad(0);
    created.push_back(texture->GetInstanceID());
    return texture;
}

std::vector<std::pair<std::string, int>> LightingTest::TakeLoggedErrors()
{
    std::vector<std::pair<std::string, int>> out;
    for (const LogRecorder::Entry& entry : g_Log->Take())
        if (entry.mode & (kLogModeEngineError | kLogModeEngineWarning))
            out.emplace_back(entry.message, entry.instanceID);
    return out;
}

Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    IsBuiltinVectorParam(name, index);
    return device.GetBuiltinParamValues().GetVectorParam(index);
}

Matrix4x4f BuiltinMatrix(GfxDevice& device, const char* name)
{
    int index = -1;
    IsBuiltinMatrixParam(name, index);
    return device.GetBuiltinParamValues().GetMatrixParam(index);
}
