#include "Runtime/Camera/Halo.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"

#include <algorithm>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Halo)
VOREL_IMPLEMENT_CLASS(Halo, &Halo::InitializeClass, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
VOREL_IMPLEMENT_CLASS(HaloLayer, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(HaloManager)
VOREL_IMPLEMENT_CLASS(HaloManager, nullptr, nullptr, nullptr)

namespace HaloDetail
{
const uint32_t kHaloChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                  (1u << kShaderChannelTexCoord0);
const int kHaloMaterialHideFlags = 13;
Material* s_HaloMaterial = nullptr;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

void HaloTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Halo*>(static_cast<Component*>(receiver))->OnTransformChanged();
}

uint32_t HaloLayerBit(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    const uint32_t layer = gameObject ? gameObject->GetLayer() : 0;
    return layer < 32 ? 1u << layer : 0u;
}
} // namespace HaloDetail

using namespace HaloDetail;

HaloManager* GetHaloManager()
{
    Object* object = GetManagerFromContext(ManagerSlot::HaloManager);
    return object && object->GetClassID() == ClassID::HaloManager ? static_cast<HaloManager*>(object) : nullptr;
}

Material* GetHaloMaterial()
{
    if (s_HaloMaterial)
        return s_HaloMaterial;
    // The shader name map first; a player whose map lists no built-in shaders finds it in the
    // built-in resources (quietly: a missing shader only disables halos).
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    if (!shader)
        shader = static_cast<Shader*>(FindOptionalBuiltinResource(ClassID::Shader, "Internal-Halo.shader"));
    if (shader)
        s_HaloMaterial = Material::CreateMaterial(shader, kHaloMaterialHideFlags);
    return s_HaloMaterial;
}

void SetHaloMaterial(Material* material)
{
    s_HaloMaterial = material;
}

ColorRGBA32 FadeHaloColor(const ColorRGBA32& color, float z, float size)
{
    if (z <= -2.0f * size)
        return color;
    float k = -255.0f * (z / size + 1.0f) + 0.5f;
    if (k < 0.0f)
        k -= 0.99999994f;
    const int scale = int(k) + 1;
    auto fade = [scale](uint8_t c) { return uint8_t((int(c) * scale) >> 8); };
    return ColorRGBA32{fade(color.r), fade(color.g), fade(color.b), fade(color.a)};
}

// Handles.

void UpdateHaloRecord(int& handle, int& managerID, const Vector3f& position, const ColorRGBA32& color, float size,
                      uint32_t layerMask)
{
    HaloManager* manager = GetHaloManager();
    if (!manager)
    {
        handle = 0;
        managerID = 0;
        return;
    }
    if (handle == 0 || managerID != manager->GetInstanceID())
    {
        handle = manager->AddHalo();
        managerID = manager->GetInstanceID();
    }
    manager->UpdateHalo(handle, position, color, size, layerMask);
}

void DeleteHaloRecord(int& handle, int& managerID)
{
    if (handle != 0)
    {
        HaloManager* manager = GetHaloManager();
        if (manager && manager->GetInstanceID() == managerID)
            manager->DeleteHalo(handle);
    }
    handle = 0;
    managerID = 0;
}

void HaloHandle::Update(const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask)
{
    UpdateHaloRecord(m_Handle, m_ManagerID, position, color, size, layerMask);
}

void HaloHandle::Release()
{
    DeleteHaloRecord(m_Handle, m_ManagerID);
}

// Halo component.

Halo::Halo(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color{128, 128, 128, 255}, m_Size(5.0f)
{
}

Halo::~Halo()
{
    m_Handle.Release();
}

void Halo::InitializeClass()
{
    RegisterMessageHandler(ClassID::Halo, Messages::OnTransformChanged, &HaloTransformChanged, kMessageParamInt);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32{128, 128, 128, 255};
    m_Size = 5.0f;
}

void Halo::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_Registered && (mode & kAwakeDidLoadFromDisk) == 0)
        Refresh();
    GetHaloMaterial();
}

void Halo::AddToManager()
{
    m_Registered = true;
    m_Handle.Release();
    Refresh();
}

void Halo::RemoveFromManager()
{
    m_Registered = false;
    m_Handle.Release();
}

void Halo::OnTransformChanged()
{
    if (m_Registered)
        Refresh();
}

void Halo::Refresh()
{
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Handle.Update(position, m_Color, m_Size, HaloLayerBit(*this));
}

void Halo::SetColor(const ColorRGBA32& color)
{
    m_Color = color;
    if (m_Registered)
        Refresh();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    if (m_Registered)
        Refresh();
}

// Manager.

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

HaloManager::~HaloManager()
{
    if (m_Registered)
        GetRenderManager().RemoveCameraRenderable(this);
}

void HaloManager::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_Registered)
        GetRenderManager().RemoveCameraRenderable(this);
    GetRenderManager().AddCameraRenderable(this, kRenderQueue);
    m_Registered = true;
}

int HaloManager::AddHalo()
{
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(HaloRecord{Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32{0, 0, 0, 255}, 1.0f, handle, 1u});
    return handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             uint32_t layerMask)
{
    for (HaloRecord& record : m_Halos)
        if (record.handle == handle)
        {
            record.position = position;
            record.color = color;
            record.size = size;
            record.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const HaloRecord& r) { return r.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderRenderable(const CullResults& results)
{
    Material* material = s_HaloMaterial;
    if (!material || m_Halos.empty() || results.replacementShader)
        return;
    // Without a current camera (outside a camera's render) there is nothing to face.
    CameraView* view = GetRenderManager().GetCurrentCamera();
    if (!view)
        return;
    uint32_t cullingMask = 0xffffffffu;
    Object* object = InstanceIDToObjectNoLock(view->GetViewInstanceID());
    if (object && object->IsDerivedFromClassID(ClassID::Camera))
        cullingMask = static_cast<Camera*>(object)->GetCullingMask();
    const Matrix4x4f& worldToCamera = view->GetWorldToCameraMatrix();

    const size_t count = std::min<size_t>(m_Halos.size(), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kHaloChannelMask, uint32_t(count * kVerticesPerHalo), 0, kDrawTriangleStrip, &vertices,
                      &indices))
        return;
    HaloVertex* out = static_cast<HaloVertex*>(vertices);
    size_t emitted = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const HaloRecord& record = m_Halos[i];
        const Vector3f v = worldToCamera.MultiplyPoint3(record.position);
        const float s = record.size;
        if (v.z > -s || (record.layerMask & cullingMask) == 0)
            continue;
        const ColorRGBA32 c = FadeHaloColor(record.color, v.z, s);
        const HaloVertex centre{Vector3f(v.x, v.y, v.z + 0.333f * s), c, 0.5f, 0.5f};
        const HaloVertex rim[8] = {
            {Vector3f(v.x - s, v.y, v.z), c, 0.0f, 0.5f},     {Vector3f(v.x - s, v.y - s, v.z), c, 0.0f, 0.0f},
            {Vector3f(v.x, v.y - s, v.z), c, 0.5f, 0.0f},     {Vector3f(v.x + s, v.y - s, v.z), c, 1.0f, 0.0f},
            {Vector3f(v.x + s, v.y, v.z), c, 1.0f, 0.5f},     {Vector3f(v.x + s, v.y + s, v.z), c, 1.0f, 1.0f},
            {Vector3f(v.x, v.y + s, v.z), c, 0.5f, 1.0f},     {Vector3f(v.x - s, v.y + s, v.z), c, 0.0f, 1.0f}};
        HaloVertex* p = out + emitted * kVerticesPerHalo;
        p[0] = centre;
        for (int k = 0; k < 8; ++k)
        {
            p[1 + 2 * k] = centre;
            p[2 + 2 * k] = rim[k];
        }
        p[17] = centre;
        p[18] = rim[0];
        p[19] = centre;
        p[20] = centre;
        ++emitted;
    }
    vbo.ReleaseChunk(uint32_t(emitted * kVerticesPerHalo), 0);

    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, material->GetShader(), 0))
        vbo.DrawChunk(*channels);
    RestoreDeviceMatrices(saved);
}
