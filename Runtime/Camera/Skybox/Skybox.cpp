#include "Runtime/Camera/Skybox/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Skybox)
VOREL_IMPLEMENT_CLASS(Skybox, nullptr, nullptr, nullptr)

namespace SkyboxDetail
{
struct SkyVertex
{
    float x, y, z, u, v;
};

// Six faces of four vertices in drawing order: +z, -z, +x, -x, +y, -y.
const SkyVertex kCube[24] = {
    {-1, 1, 1, 0, 1},  {1, 1, 1, 1, 1},   {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},  {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},   {1, 1, -1, 1, 1},  {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1},  {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1},  {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1},  {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0}};

const uint32_t kFaceChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

void RegisterImplementation()
{
    RegisterClassImplementation(Skybox::GetClassImplementation());
}
} // namespace SkyboxDetail

using namespace SkyboxDetail;

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Get();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

void RegisterSkyboxClass()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterImplementation);
}

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
    {
        const Skybox* skybox = gameObject->QueryComponent<Skybox>();
        if (skybox && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    }
    const RenderSettings* settings = GetRenderSettings();
    return settings ? settings->GetSkyboxMaterial().Get() : nullptr;
}

void RenderSkybox(Material* material, const Camera& camera)
{
    if (!material)
        return;
    Shader* shader = material->GetShader();
    if (!shader || !shader->GetRuntimeShader())
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);

    const float nearPlane = 0.01f * camera.GetNear();
    const float size = 10.0f * camera.GetFar();
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetSkyboxProjectionMatrix(nearPlane);
    // The far plane at infinity: nothing of the cube is clipped by it.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearPlane;

    Matrix4x4f world;
    world.SetScale(Vector3f(size, size, size));
    const Vector3f position = camera.GetPosition();
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device.SetWorldMatrix(world.m_Data);
    device.SetProjectionMatrix(projection.m_Data);

    const int subShader = shader->GetActiveSubShaderIndex();
    const int passCount = shader->GetRuntimeShader()->GetActiveSubShader().GetPassCount();
    if (passCount == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            if (!vbo.GetChunk(kFaceChannels, 4, 0, kDrawQuads, &vertices, &indices))
                continue;
            std::memcpy(vertices, &kCube[face * 4], sizeof(SkyVertex) * 4);
            vbo.ReleaseChunk(4, 0);
            if (const ChannelAssigns* channels = material->SetPassWithShader(face, shader, subShader))
                vbo.DrawChunk(*channels);
        }
    }
    else
    {
        for (int pass = 0; pass < passCount; ++pass)
        {
            if (!material->SetPassWithShader(pass, shader, subShader))
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const SkyVertex& v : kCube)
            {
                device.ImmediateTexCoordAll(v.x, v.y, v.z);
                device.ImmediateVertex(v.x, v.y, v.z);
            }
            device.ImmediateEnd();
        }
    }
    RestoreDeviceMatrices(saved);
}
