#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Flare)
VOREL_IMPLEMENT_CLASS(Flare, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
VOREL_IMPLEMENT_CLASS(LensFlare, &LensFlare::InitializeClass, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
VOREL_IMPLEMENT_CLASS(FlareLayer, nullptr, nullptr, nullptr)

namespace FlareDetail
{
// Position, colour, texture coordinate 0.
const uint32_t kFlareChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                   (1u << kShaderChannelTexCoord0);
const float kDirectionalRayLength = 10000.0f;
const int kFlareMaterialHideFlags = 13;

struct FlareVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};

uint8_t ToByte(float v)
{
    v = std::min(1.0f, std::max(0.0f, v));
    return uint8_t(v * 255.0f + 0.5f);
}

uint32_t PackColor(const ColorRGBA& c)
{
    return uint32_t(ToByte(c.r)) | uint32_t(ToByte(c.g)) << 8 | uint32_t(ToByte(c.b)) << 16 |
           uint32_t(ToByte(c.a)) << 24;
}

uint32_t LayerBitOf(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    const uint32_t layer = gameObject ? gameObject->GetLayer() : 0;
    return layer < 32 ? 1u << layer : 0u;
}

FastPropertyName FlareTextureName()
{
    static FastPropertyName name("_FlareTexture");
    return name;
}

void LensFlareTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<LensFlare*>(static_cast<Component*>(receiver))->OnTransformChanged();
}

Camera* CameraOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    return static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
}
} // namespace FlareDetail

using namespace FlareDetail;

FlareCell GetFlareCell(int layout, uint32_t index, float hx, float hy)
{
    FlareCell c;
    if (layout == 0)
    {
        if (index == 0)
            return FlareCell{hx, 1.0f - hx, hy, 0.5f - hy};
        const float k = float((index - 1) % 2), j = float((index - 1) / 2);
        c.u0 = k / 2.0f + hx;
        c.u1 = (k + 1.0f) / 2.0f - hx;
        c.t0 = 0.5f + j / 4.0f + hy;
        c.t1 = 0.5f + (j + 1.0f) / 4.0f - hy;
        return c;
    }
    if (layout == 1)
    {
        if (index == 0)
            return FlareCell{0.0f, 1.0f - hx, 0.0f, 0.5f - hy};
        if (index == 1)
            return FlareCell{0.0f, 0.5f - hx, 0.5f, 0.75f - hy};
        if (index == 2)
            return FlareCell{0.0f, 0.5f - hx, 0.75f, 1.0f - hy};
        const float k = float((index - 3) % 2), j = float((index - 3) / 2);
        c.u0 = 0.5f + k / 4.0f + hx;
        c.u1 = 0.5f + (k + 1.0f) / 4.0f - hx;
        c.t0 = 0.5f + j / 8.0f + hy;
        c.t1 = 0.5f + (j + 1.0f) / 8.0f - hy;
        return c;
    }
    // A grid of N x N cells; a layout below 2 other than the two above reads as one cell.
    const int n = std::max(1, layout - 1);
    const float column = float(index % uint32_t(n)), row = float(index / uint32_t(n));
    c.u0 = column / n + hx;
    c.u1 = (column + 1.0f) / n - hx;
    c.t0 = row / n + hy;
    c.t1 = (row + 1.0f) / n - hy;
    return c;
}

// Flare asset.

Flare::Flare(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TextureLayout(0), m_UseFog(true), m_HalfTexel{0.0f, 0.0f}
{
}

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_HalfTexel[0] = m_HalfTexel[1] = -1.0f;
}

void Flare::Render(const Vector3f& p, float brightness, const ColorRGBA& color, const ChannelAssigns& channels)
{
    if (m_HalfTexel[0] == -1.0f)
    {
        const Texture* texture = m_FlareTexture.Get();
        m_HalfTexel[0] = texture ? texture->GetTexelSizeX() * 0.5f : 0.0f;
        m_HalfTexel[1] = texture ? texture->GetTexelSizeY() * 0.5f : 0.0f;
    }
    const float lengthSquared = p.x * p.x + p.y * p.y;
    float dx = 1.0f, dy = 0.0f;
    if (lengthSquared > 1e-5f)
    {
        const float length = std::sqrt(lengthSquared);
        dx = p.x / length;
        dy = p.y / length;
    }
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettings())
            brightness *= 1.0f - settings->CalcFogFactor(p.z);

    if (m_Elements.empty())
        return;
    const uint32_t vertexCount = uint32_t(m_Elements.size() * 4);
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kFlareChannelMask, vertexCount, 0, kDrawQuads, &vertices, &indices))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(vertices);
    for (const FlareElement& element : m_Elements)
    {
        const FlareCell cell = GetFlareCell(m_TextureLayout, element.m_ImageIndex, m_HalfTexel[0], m_HalfTexel[1]);
        const float scale = element.m_Zoom ? brightness * 0.01f : 0.01f;
        const float h = element.m_Size * p.z * scale;
        float a = h, b = h;
        if (element.m_Rotate)
        {
            a = 1.4f * h * dy;
            b = 1.4f * h * dx;
        }
        const float cx = (1.0f - element.m_Position) * p.x;
        const float cy = (1.0f - element.m_Position) * p.y;
        const float cz = p.z;
        ColorRGBA c = element.m_Color;
        if (!element.m_UseLightColor)
            c = ColorRGBA{c.r * brightness, c.g * brightness, c.b * brightness, c.a * brightness};
        else
        {
            c = ColorRGBA{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a};
            if (element.m_Fade)
                c = ColorRGBA{c.r * brightness, c.g * brightness, c.b * brightness, c.a * brightness};
        }
        const uint32_t packed = PackColor(c);
        out[0] = FlareVertex{Vector3f(cx - b, cy - a, cz), packed, cell.u1, 1.0f - cell.t0};
        out[1] = FlareVertex{Vector3f(cx + a, cy - b, cz), packed, cell.u0, 1.0f - cell.t0};
        out[2] = FlareVertex{Vector3f(cx + b, cy + a, cz), packed, cell.u0, 1.0f - cell.t1};
        out[3] = FlareVertex{Vector3f(cx - a, cy + b, cz), packed, cell.u1, 1.0f - cell.t1};
        out += 4;
    }
    vbo.ReleaseChunk(vertexCount, 0);
    vbo.DrawChunk(channels);
}

// Lens flare component.

LensFlare::LensFlare(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color{1.0f, 1.0f, 1.0f, 0.0f}, m_Brightness(1.0f), m_FadeSpeed(3.0f),
      m_IgnoreLayers(6), m_Directional(false), m_Handle(-1)
{
}

LensFlare::~LensFlare()
{
    if (m_Handle >= 0)
        GetFlareManager().RemoveFlare(m_Handle);
}

void LensFlare::InitializeClass()
{
    RegisterMessageHandler(ClassID::LensFlare, Messages::OnTransformChanged, &LensFlareTransformChanged, kMessageParamInt);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA{1.0f, 1.0f, 1.0f, 0.0f};
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_Handle >= 0 && (mode & 1) == 0)
        Refresh();
}

void LensFlare::AddToManager()
{
    if (m_Handle >= 0)
        GetFlareManager().RemoveFlare(m_Handle);
    m_Handle = GetFlareManager().AddFlare();
    Refresh();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle < 0)
        return;
    GetFlareManager().RemoveFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::OnTransformChanged()
{
    if (m_Handle >= 0)
        Refresh();
}

void LensFlare::Refresh()
{
    if (m_Handle < 0)
        return;
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (const Transform* transform = GetTransformPtr())
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color, m_FadeSpeed,
                                  LayerBitOf(*this), m_IgnoreLayers);
}

void LensFlare::SetFlare(PPtr<Flare> flare)
{
    m_Flare = flare;
    Refresh();
}
void LensFlare::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    Refresh();
}
void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    Refresh();
}
void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    Refresh();
}
void LensFlare::SetIgnoreLayers(uint32_t layers)
{
    m_IgnoreLayers = layers;
    Refresh();
}
void LensFlare::SetDirectional(bool directional)
{
    m_Directional = directional;
    Refresh();
}

// Flare layer.

FlareLayer::~FlareLayer()
{
    RemoveFromManager();
}

void FlareLayer::AddToManager()
{
    Camera* camera = CameraOf(*this);
    if (!camera)
        return;
    GetFlareManager().AddCamera(*camera);
    m_CameraID = camera->GetInstanceID();
}

void FlareLayer::RemoveFromManager()
{
    if (m_CameraID == 0)
        return;
    Object* object = InstanceIDToObjectNoLock(m_CameraID);
    m_CameraID = 0;
    if (object && object->IsDerivedFromClassID(ClassID::Camera))
        GetFlareManager().RemoveCamera(*static_cast<Camera*>(object));
}

// Flare manager.

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            for (auto& camera : m_Cameras)
                camera.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.color = ColorRGBA{1.0f, 1.0f, 1.0f, 0.0f};
    entry.position = Vector3f(0.0f, 0.0f, 0.0f);
    entry.layerBit = 0xffffffffu;
    entry.ignoreLayers = 0xffffffffu;
    entry.brightness = 0.0f;
    entry.fadeSpeed = 3.0f;
    entry.directional = false;
    entry.used = true;
    m_Entries.push_back(entry);
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int index, PPtr<Flare> flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerBit,
                               uint32_t ignoreLayers)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[index];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerBit = layerBit;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::RemoveFlare(int index)
{
    if (index >= 0 && size_t(index) < m_Entries.size())
        m_Entries[index].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    std::vector<float>& values = m_Cameras[camera.GetInstanceID()];
    values.assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto it = m_Cameras.find(camera.GetInstanceID());
    return it == m_Cameras.end() ? nullptr : &it->second;
}

void FlareManager::Clear()
{
    m_Entries.clear();
    m_Cameras.clear();
}

void FlareManager::UpdateBrightness(Camera& camera)
{
    auto it = m_Cameras.find(camera.GetInstanceID());
    if (it == m_Cameras.end() || m_Entries.empty())
        return;
    std::vector<float>& values = it->second;
    const float dt = IsWorldPlaying() ? CameraService::DeltaTime() : 1.0f;
    const Vector3f eye = camera.GetPosition();
    IRaycast* raycast = GetPhysXRaycast();
    for (size_t i = 0; i < m_Entries.size() && i < values.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || (entry.layerBit & ~entry.ignoreLayers) == 0)
            continue;
        const float step = entry.fadeSpeed * dt;
        bool visible;
        Vector3f direction;
        float length;
        if (entry.directional)
        {
            const Vector3f viewport = camera.WorldToViewportPoint(eye + entry.position);
            visible = viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
            direction = -entry.position;
            length = kDirectionalRayLength;
        }
        else
        {
            const Vector3f viewport = camera.WorldToViewportPoint(entry.position);
            visible = viewport.z < camera.GetFar() && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f &&
                      viewport.y < 1.0f;
            const Vector3f offset = entry.position - eye;
            length = Magnitude(offset);
            direction = length > 0.0f ? offset / length : Vector3f(0.0f, 0.0f, 1.0f);
        }
        if (visible && raycast)
        {
            RaycastHitRecord hit;
            if (raycast->Raycast(eye, direction, length, ~entry.ignoreLayers, hit))
                visible = false;
        }
        const float target = visible ? 1.0f : 0.0f;
        float& value = values[i];
        if (target > value)
            value = std::min(1.0f, value + step);
        else if (target < value)
            value = std::max(0.0f, value - step * 0.5f);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = m_Material;
    if (!material || !material->GetShader())
        return;
    CameraView* view = GetRenderManager().GetCurrentCamera();
    if (!view)
        return;
    Object* object = InstanceIDToObjectNoLock(view->GetViewInstanceID());
    if (!object || !object->IsDerivedFromClassID(ClassID::Camera))
        return;
    Camera& camera = *static_cast<Camera*>(object);
    UpdateBrightness(camera);

    auto it = m_Cameras.find(camera.GetInstanceID());
    if (it == m_Cameras.end())
        return;
    const std::vector<float>& values = it->second;

    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);

    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const float nearPlane = camera.GetNear();
    Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < values.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || values[i] <= 0.0f)
            continue;
        Flare* flare = entry.flare.Get();
        if (!flare)
            continue;
        const Vector3f position = entry.directional
                                      ? worldToCamera.MultiplyVector3(entry.position) * (-2.0f * nearPlane)
                                      : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture().Get();
        if (!texture)
            continue;
        if (texture != lastTexture)
        {
            Tintscript::GetGlobalProperties()->SetTexture(FlareTextureName(), texture);
            channels = material->SetPassWithShader(0, material->GetShader(), 0);
            lastTexture = texture;
        }
        if (!channels)
            continue;
        flare->Render(position, values[i] * entry.brightness, entry.color, *channels);
    }
    RestoreDeviceMatrices(saved);
}

FlareManager& GetFlareManager()
{
    static FlareManager* manager = nullptr;
    static bool materialLookedUp = false;
    if (!manager)
        manager = new FlareManager();
    // The material is made once, by the first call after the built-in resources exist; a missing
    // shader leaves it unmade and flares undrawn, without a message.
    const BuiltinResourceManager* builtins = GetBuiltinResourceManagerPtr();
    if (!materialLookedUp && builtins && builtins->IsInitialized())
    {
        materialLookedUp = true;
        if (!manager->GetMaterial())
            if (Object* found = FindOptionalBuiltinResource(ClassID::Shader, "Internal-Flare.shader"))
                if (Material* material = Material::CreateMaterial(static_cast<Shader*>(found), kFlareMaterialHideFlags))
                    manager->SetMaterial(material);
    }
    return *manager;
}

void RenderCameraFlares(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (!gameObject)
        return;
    Component* layer = gameObject->QueryComponentExactClass(ClassID::FlareLayer);
    if (!layer || !static_cast<Behaviour*>(layer)->GetEnabled())
        return;
    GetFlareManager().RenderFlares();
}
