// Script calls of the renderer base: enabling and shadows, materials and this renderer's own
// instances of them, bounds, lightmapping, light probes, static batching, property blocks,
// sorting and the immediate Render with the pass the last Material.SetPass made current.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/ScriptBindings/ShaderBindings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

namespace RendererBindingsDetail
{
Renderer& RendererSelf(MonoObject* self) { return *ScriptingObjectToRendererOrThrow(self); }

ScriptingArrayPtr NewMaterialArray(size_t length)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return NewScriptingArray(manager ? manager->GetClassForClassID(ClassID::Material) : nullptr, length);
}

ScriptingMatrix4x4 RendererToScripting(const Matrix4x4f& m)
{
    ScriptingMatrix4x4 result;
    std::memcpy(&result, m.m_Data, sizeof(result));
    return result;
}

ScriptingBounds RendererToScripting(const AABB& box)
{
    ScriptingBounds result;
    result.m_Center = box.GetCenter();
    result.m_Extent = box.GetExtent();
    return result;
}

// The bounds of a game object as drawn: the world bounds of its first renderer that is active and
// in the scene, else its mesh filter's mesh bounds or its sprite renderer's sprite bounds in world
// space, else empty at the origin.
AABB GameObjectRenderBounds(GameObject& gameObject)
{
    GameObject::ComponentList& components = gameObject.GetComponentList();
    for (GameObject::ComponentPair& entry : components)
    {
        if (!IsDerivedFrom(entry.first, ClassID::Renderer))
            continue;
        Renderer* renderer = static_cast<Renderer*>(entry.second.Get());
        if (renderer && renderer->IsActiveInHierarchy() && renderer->GetSceneVisibility())
        {
            AABB world;
            renderer->GetWorldAABB(world);
            return world;
        }
    }
    // Without one: the local box of the mesh filter's mesh, or else of the sprite renderer's sprite,
    // moved into world space.
    AABB local;
    bool found = false;
    if (MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponentExactClass(ClassID::MeshFilter)))
        if (Mesh* mesh = filter->GetSharedMesh().Get())
        {
            local = mesh->GetBounds();
            found = true;
        }
    if (!found)
        if (SpriteRenderer* sprites = static_cast<SpriteRenderer*>(gameObject.QueryComponentExactClass(ClassID::SpriteRenderer)))
            if (Sprite* sprite = sprites->GetSprite().Get())
            {
                local = sprite->GetBounds();
                found = true;
            }
    if (found)
        if (Transform* transform = gameObject.QueryComponent<Transform>())
        {
            AABB world;
            TransformAABBByMatrix(local, transform->GetLocalToWorldMatrix(), world);
            return world;
        }
    return AABB(Vector3f::zero, Vector3f::zero);
}

void SetMaterialsFromArray(Renderer& renderer, MonoArray* value)
{
    if (!value)
        RaiseNullException("material array is null");
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
    const size_t count = GetScriptingArrayLength(array);
    renderer.SetMaterialCount(int(count));
    for (size_t i = 0; i < count && i < size_t(renderer.GetMaterialCount()); ++i)
        renderer.SetMaterial(PPtr<Material>(ScriptingObjectToMaterial(GetScriptingArrayObjectElement(array, i))), int(i));
}

MaterialPropertyBlock* BlockOf(MonoObject* block)
{
    return block ? static_cast<MaterialPropertyBlock*>(GetPointerWrapperRecord(block)) : nullptr;
}
} // namespace RendererBindingsDetail

using namespace RendererBindingsDetail;

MonoBoolean ICall_VorelEngine_Renderer_get_enabled(MonoObject* self) { return RendererSelf(self).GetEnabled(); }

void ICall_VorelEngine_Renderer_set_enabled(MonoObject* self, MonoBoolean value) { RendererSelf(self).SetEnabled(value != 0); }

MonoBoolean ICall_VorelEngine_Renderer_get_castShadows(MonoObject* self) { return RendererSelf(self).GetCastShadows(); }

void ICall_VorelEngine_Renderer_set_castShadows(MonoObject* self, MonoBoolean value) { RendererSelf(self).SetCastShadows(value != 0); }

MonoBoolean ICall_VorelEngine_Renderer_get_receiveShadows(MonoObject* self) { return RendererSelf(self).GetReceiveShadows(); }

void ICall_VorelEngine_Renderer_set_receiveShadows(MonoObject* self, MonoBoolean value)
{
    RendererSelf(self).SetReceiveShadows(value != 0);
}

// ---- materials ----

MonoObject* ICall_VorelEngine_Renderer_get_material(MonoObject* self)
{
    return ObjectToManagedWrapper(RendererSelf(self).GetMaterialInstance(0, false));
}

void ICall_VorelEngine_Renderer_set_material(MonoObject* self, MonoObject* value)
{
    Renderer& renderer = RendererSelf(self);
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(ScriptingObjectToInstanceID(value)), 0);
}

MonoObject* ICall_VorelEngine_Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer& renderer = RendererSelf(self);
    return renderer.GetMaterialCount() > 0 ? ObjectToManagedWrapper(renderer.GetMaterial(0).Get()) : nullptr;
}

void ICall_VorelEngine_Renderer_set_sharedMaterial(MonoObject* self, MonoObject* value) { ICall_VorelEngine_Renderer_set_material(self, value); }

MonoArray* ICall_VorelEngine_Renderer_get_sharedMaterials(MonoObject* self)
{
    Renderer& renderer = RendererSelf(self);
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewMaterialArray(size_t(count));
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElement(array, size_t(i), ObjectToManagedWrapper(renderer.GetMaterial(i).Get()));
    return array;
}

void ICall_VorelEngine_Renderer_set_sharedMaterials(MonoObject* self, MonoArray* value) { SetMaterialsFromArray(RendererSelf(self), value); }

MonoArray* ICall_VorelEngine_Renderer_get_materials(MonoObject* self)
{
    Renderer& renderer = RendererSelf(self);
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewMaterialArray(size_t(count));
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElement(array, size_t(i), ObjectToManagedWrapper(renderer.GetMaterialInstance(i, false)));
    return array;
}

void ICall_VorelEngine_Renderer_set_materials(MonoObject* self, MonoArray* value) { SetMaterialsFromArray(RendererSelf(self), value); }

ScriptingBounds ICall_VorelEngine_Renderer_get_bounds(MonoObject* self)
{
    return RendererToScripting(GameObjectRenderBounds(RendererSelf(self).GetGameObject()));
}

// ---- lightmapping and light probes ----

int32_t ICall_VorelEngine_Renderer_get_lightmapIndex(MonoObject* self) { return RendererSelf(self).GetLightmapIndex(); }

// -1 is "none"; other values outside 0 .. 255 are refused as none.
void ICall_VorelEngine_Renderer_set_lightmapIndex(MonoObject* self, int32_t value)
{
    Renderer& renderer = RendererSelf(self);
    if (value < -1)
    {
        LogScriptingSoftError("Lightmap index must be less than 256", __LINE__);
        value = -1;
    }
    renderer.SetLightmapIndexInt(value);
}

void ICall_VorelEngine_Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    *value = RendererSelf(self).GetLightmapST();
}

void ICall_VorelEngine_Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    RendererSelf(self).SetLightmapTilingOffset(*value);
}

MonoBoolean ICall_VorelEngine_Renderer_get_isVisible(MonoObject* self) { return RendererSelf(self).IsVisibleInScene(); }

MonoBoolean ICall_VorelEngine_Renderer_get_useLightProbes(MonoObject* self) { return RendererSelf(self).GetUseLightProbes(); }

void ICall_VorelEngine_Renderer_set_useLightProbes(MonoObject* self, MonoBoolean value) { RendererSelf(self).SetUseLightProbes(value != 0); }

MonoObject* ICall_VorelEngine_Renderer_get_lightProbeAnchor(MonoObject* self)
{
    return ObjectToManagedWrapper(RendererSelf(self).GetLightProbeAnchor().Get());
}

void ICall_VorelEngine_Renderer_set_lightProbeAnchor(MonoObject* self, MonoObject* value)
{
    RendererSelf(self).SetLightProbeAnchor(PPtr<Transform>(ScriptingObjectToInstanceID(value)));
}

// ---- static batching and matrices ----

MonoObject* ICall_VorelEngine_Renderer_get_staticBatchRootTransform(MonoObject* self)
{
    return ObjectToManagedWrapper(RendererSelf(self).GetStaticBatchRoot().Get());
}

void ICall_VorelEngine_Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* value)
{
    RendererSelf(self).SetStaticBatchRoot(PPtr<Transform>(ScriptingObjectToInstanceID(value)));
}

int32_t ICall_VorelEngine_Renderer_get_staticBatchIndex(MonoObject* self) { return RendererSelf(self).GetStaticBatchIndex(); }

MonoBoolean ICall_VorelEngine_Renderer_get_isPartOfStaticBatch(MonoObject* self) { return RendererSelf(self).GetStaticBatchIndex() != 0; }

void ICall_VorelEngine_Renderer_SetSubsetIndex(MonoObject* self, int32_t index, int32_t subSetIndexForMaterial)
{
    RendererSelf(self).ScriptSetSubsetIndex(index, subSetIndexForMaterial);
}

void ICall_VorelEngine_Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = RendererToScripting(RendererSelf(self).GetWorldToLocalMatrix());
}

void ICall_VorelEngine_Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = RendererToScripting(RendererSelf(self).GetLocalToWorldMatrix());
}

// ---- property blocks ----

void ICall_VorelEngine_Renderer_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer& renderer = RendererSelf(self);
    if (MaterialPropertyBlock* block = BlockOf(properties))
        renderer.SetPropertyBlock(*block);
    else
        renderer.ClearPropertyBlock();
}

void ICall_VorelEngine_Renderer_GetPropertyBlock(MonoObject* self, MonoObject* dest)
{
    Renderer& renderer = RendererSelf(self);
    MaterialPropertyBlock* block = BlockOf(dest);
    if (!block)
        RaiseNullException("dest property block is null");
    renderer.GetPropertyBlock(*block);
}

// ---- sorting ----

MonoString* ICall_VorelEngine_Renderer_get_sortingLayerName(MonoObject* self)
{
    return StdStringToScriptingString(RendererSelf(self).GetSortingLayerName());
}

void ICall_VorelEngine_Renderer_set_sortingLayerName(MonoObject* self, MonoString* value)
{
    Renderer& renderer = RendererSelf(self);
    renderer.SetSortingLayerName(ICallStringToStdString(&value));
}

int32_t ICall_VorelEngine_Renderer_get_sortingLayerID(MonoObject* self) { return int32_t(RendererSelf(self).GetSortingLayerID()); }

void ICall_VorelEngine_Renderer_set_sortingLayerID(MonoObject* self, int32_t value) { RendererSelf(self).SetSortingLayerID(uint32_t(value)); }

int32_t ICall_VorelEngine_Renderer_get_sortingOrder(MonoObject* self) { return RendererSelf(self).GetSortingOrder(); }

void ICall_VorelEngine_Renderer_set_sortingOrder(MonoObject* self, int32_t value) { RendererSelf(self).SetSortingOrder(int16_t(value)); }

// ---- immediate draw ----

// Draws the subset once with the pass of the last successful Material.SetPass, under the
// renderer's matrix; the device's world and view matrices are put back afterwards.
void ICall_VorelEngine_Renderer_Render(MonoObject* self, int32_t material)
{
    Renderer& renderer = RendererSelf(self);
    const ScriptPassState& pass = GetScriptPassState();
    if (!GetScriptPassShader() || !pass.channels)
    {
        LogScriptingSoftError("Render requires material.SetPass before!", __LINE__);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view;
    std::memcpy(world.m_Data, device.GetWorldMatrix(), sizeof(world.m_Data));
    std::memcpy(view.m_Data, device.GetViewMatrix(), sizeof(view.m_Data));
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    device.SetInverseScale(renderer.GetInverseScale());
    SetupObjectMatrix(renderer.GetWorldMatrix(), renderer.GetTransformType());
    renderer.Render(material, *pass.channels);
    // Setting the view resets the world matrix, so the view goes back first.
    device.SetViewMatrix(view.m_Data);
    device.SetWorldMatrix(world.m_Data);
}
