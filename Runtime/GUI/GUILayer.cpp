#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GfxDevice/OverdrawCategory.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>

namespace GUILayerDetail
{
const uint32_t kNeverHitLayerBit = 1u << 2;

Camera* CameraOf(const GUILayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    return static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
}

GUIElement* ResolveElement(int32_t instanceID)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    if (!object)
        object = LoadObjectByInstanceID(instanceID);
    if (!object || !object->IsDerivedFromClassID(ClassID::GUIElement))
        return nullptr;
    return static_cast<GUIElement*>(object);
}

float LocalZ(const GUIElement& element)
{
    Transform* transform = element.GetTransformPtr();
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

bool LayerVisible(const GUIElement& element, uint32_t mask)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    if (!gameObject)
        return false;
    const uint32_t layer = gameObject->GetLayer();
    return layer < 32 && (mask & (1u << layer)) != 0;
}
} // namespace GUILayerDetail

using namespace GUILayerDetail;

void GUILayer::Render()
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (!registry)
        return;
    registry->ApplyPendingChanges();
    const size_t count = registry->GetElementCount();
    if (count == 0)
        return;
    Camera* camera = CameraOf(*this);
    if (!camera)
        return;

    DynamicArray<int32_t> ids(kMemTempAlloc);
    ids.resize(count);
    registry->CopyElements(ids.data());
    DynamicArray<GUIElement*> elements(kMemTempAlloc);
    elements.Reserve(count);
    for (int32_t id : ids)
        if (GUIElement* element = ResolveElement(id))
            elements.push_back(element);
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });

    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetScreenViewportRect(true);
    for (GUIElement* element : elements)
        if (LayerVisible(*element, mask))
            element->RenderGUIElement(cameraRect);
}

GUIElement* GUILayer::HitTest(float x, float y)
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    Camera* camera = CameraOf(*this);
    if (!registry || !camera)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(x, y, camera->GetNear()));
    if (viewport.x < 0.0f || viewport.x >= 1.0f || viewport.y < 0.0f || viewport.y >= 1.0f)
        return nullptr;
    const Rectf cameraRect = camera->GetScreenViewportRect(true);
    const Rectf window = GetRenderManager().GetWindowRect();
    const float px = viewport.x * window.width;
    const float py = viewport.y * window.height;

    const size_t count = registry->GetElementCount();
    if (count == 0)
        return nullptr;
    DynamicArray<int32_t> ids(kMemTempAlloc);
    ids.resize(count);
    registry->CopyElements(ids.data());
    const uint32_t mask = camera->GetCullingMask() & ~kNeverHitLayerBit;
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (int32_t id : ids)
    {
        GUIElement* element = ResolveElement(id);
        if (!element || !LayerVisible(*element, mask) || !element->HitTest(px, py, cameraRect))
            continue;
        const float z = LocalZ(*element);
        if (!best || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void GUILayer::InitializeClass()
{
    CreateGUIElementRegistry();
}

void GUILayer::CleanupClass()
{
    DestroyGUIElementRegistry();
}

void RenderGUILayerOfCamera(Camera& camera)
{
    ScopedOverdrawCategory hud(kOverdrawHUD);
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (!gameObject)
        return;
    Component* component = gameObject->QueryComponentExactClass(ClassID::GUILayer);
    if (!component)
        return;
    GUILayer& layer = *static_cast<GUILayer*>(component);
    if (layer.GetEnabled())
        layer.Render();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
VOREL_IMPLEMENT_CLASS(GUILayer, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass)
