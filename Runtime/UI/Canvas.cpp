#include "Runtime/UI/Canvas.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CanvasDetail
{
void OnCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(receiver);
    if ((int(data.data) & kParentChanged) && canvas.IsAddedToManager())
        canvas.UpdateParentCanvas();
    canvas.CacheWorldToLocal();
}

Transform* CanvasTransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

// Depth first in component and child order, inactive objects included.
void CollectRenderers(Transform& transform, std::vector<UI::UIRenderer*>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component& component = gameObject->GetComponentAtIndex(i);
            if (component.IsDerivedFromClassID(ClassID::UIRenderer))
                out.push_back(static_cast<UI::UIRenderer*>(&component));
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child, out);
}
} // namespace CanvasDetail

using namespace CanvasDetail;

namespace UI
{
Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderMode(1), m_Alpha(1.0f), m_Normals(false), m_PositionUVs(false),
      m_ParentCanvas(nullptr), m_Depth(0.0f), m_ScaleFactor(1.0f), m_PixelPerfect(true)
{
    m_OverlayProjection.SetIdentity();
    m_PlaceholderMatrix.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        m_PlaceholderMin[i] = std::numeric_limits<float>::infinity();
        m_PlaceholderMax[i] = -std::numeric_limits<float>::infinity();
    }
}

Canvas::~Canvas()
{
    // Deleted while still added (no deactivation ran): no list keeps the pointer.
    if (IsAddedToManager())
        RemoveFromManager();
    ReleaseBatchedMesh(m_Batched);
    m_Elements.Release();
}

void Canvas::SetDirty()
{
    m_Elements.rebuild = 1;
    m_Elements.gather = 1;
}

void Canvas::SetAlpha(float alpha)
{
    m_Alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
}

void Canvas::LeaveParentOrRoots()
{
    if (m_ParentCanvas)
    {
        std::vector<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    else
        RemoveRootCanvas(this);
}

void Canvas::UpdateParentCanvas()
{
    Transform* transform = CanvasTransformOf(*this);
    if (!transform)
        return;
    Transform* parentTransform = transform->GetParent();
    GameObject* parentObject = parentTransform ? parentTransform->GetGameObjectPtr() : nullptr;
    Canvas* parent = parentObject ? static_cast<Canvas*>(QueryComponentInParents(*parentObject, ClassID::Canvas)) : nullptr;
    if (parent != m_ParentCanvas)
    {
        LeaveParentOrRoots();
        if (parent)
            parent->m_NestedCanvases.push_back(this);
        else
            AddRootCanvas(this);
        m_ParentCanvas = parent;
    }
    if (m_ParentCanvas)
    {
        m_ParentCanvas->SetDirty();
        return;
    }
    const float z = transform->GetPosition().z;
    if (std::fabs(z - m_Depth) > 0.0001f)
    {
        m_Depth = z;
        if (m_RenderMode == kScreenOverlay)
            SortRootCanvases();
    }
}

void Canvas::CacheWorldToLocal()
{
    if (Transform* transform = CanvasTransformOf(*this))
        m_Elements.worldToLocal = transform->GetWorldToLocalMatrix();
}

void Canvas::AddToManager()
{
    m_ParentCanvas = nullptr;
    AddRootCanvas(this);
    UpdateParentCanvas();
    LayoutOverlay();
    CacheWorldToLocal();
    SetDirty();
    if (m_ParentCanvas)
        m_ParentCanvas->SetDirty();
}

void Canvas::RemoveFromManager()
{
    LeaveParentOrRoots();
    if (m_ParentCanvas)
    {
        m_ParentCanvas->SetDirty();
        m_ParentCanvas = nullptr;
    }
    // Nested canvases that stay added become roots until their next re-parent: no canvas keeps a
    // link to one that left.
    std::vector<Canvas*> nested;
    nested.swap(m_NestedCanvases);
    for (Canvas* child : nested)
    {
        child->m_ParentCanvas = nullptr;
        AddRootCanvas(child);
        child->SetDirty();
    }
    ReleaseBatchedMesh(m_Batched);
    m_Elements.Release();
}

void Canvas::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    SetDirty();
    SortRootCanvases();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Alpha < 0.0f)
        m_Alpha = 0.0f;
    if (m_Alpha > 1.0f)
        m_Alpha = 1.0f;
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = 0.001f;
    if (Transform* transform = CanvasTransformOf(*this))
    {
        MessageData data;
        transform->BroadcastMessage(Messages::OnRectTransformDimensionsChange, data);
    }
}

void Canvas::LayoutOverlay()
{
    GameObject* gameObject = GetGameObjectPtr();
    RectTransform* rect = gameObject && !m_ParentCanvas && m_RenderMode == kScreenOverlay
                              ? static_cast<RectTransform*>(gameObject->QueryComponentByDerivedClass(ClassID::RectTransform))
                              : nullptr;
    if (rect)
    {
        const float w = float(PlayerHook::ScreenManagerGetWidth());
        const float h = float(PlayerHook::ScreenManagerGetHeight());
        const float s = m_ScaleFactor;
        if (rect->GetAnchorMin() != Vector2f(0, 0))
        {
            rect->SetAnchorMin(Vector2f(0, 0));
        }
        if (rect->GetAnchorMax() != Vector2f(0, 0))
            rect->SetAnchorMax(Vector2f(0, 0));
        if (rect->GetPivot() != Vector2f(0.5f, 0.5f))
            rect->SetPivot(Vector2f(0.5f, 0.5f));
        if (rect->GetSizeDelta() != Vector2f(w / s, h / s))
            rect->SetSizeDelta(Vector2f(w / s, h / s));
        if (rect->GetAnchoredPosition() != Vector2f(w * 0.5f, h * 0.5f))
            rect->SetAnchoredPosition(Vector2f(w * 0.5f, h * 0.5f));
        if (Transform* transform = CanvasTransformOf(*this))
            transform->SetLocalScale(Vector3f(s, s, s));
    }
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->LayoutOverlay();
}

float Canvas::GetAccumulatedAlpha() const
{
    return m_Alpha * (m_ParentCanvas ? m_ParentCanvas->GetAccumulatedAlpha() : 1.0f);
}

void Canvas::AddPlaceholder(Canvas& nested)
{
    Transform* transform = CanvasTransformOf(nested);
    if (!transform)
        return;
    GameObject* gameObject = nested.GetGameObjectPtr();
    if (RectTransform* rect = static_cast<RectTransform*>(gameObject->QueryComponentByDerivedClass(ClassID::RectTransform)))
    {
        const Vector2f p = rect->GetAnchoredPosition();
        const Vector2f q = p + rect->GetSizeDelta();
        const float mn[3] = {p.x, p.y, 0.0f}, mx[3] = {q.x, q.y, 0.0f};
        std::copy(mn, mn + 3, nested.m_PlaceholderMin);
        std::copy(mx, mx + 3, nested.m_PlaceholderMax);
    }
    Matrix4x4f localToWorld;
    transform->CalculateLocalToWorldMatrix(localToWorld);
    MultiplyMatrices3x4(nested.m_Elements.worldToLocal, localToWorld, nested.m_PlaceholderMatrix);

    CanvasElement element = CanvasElement::MakeEmpty();
    element.nested = 1;
    element.matrix = nested.m_PlaceholderMatrix;
    std::copy(nested.m_PlaceholderMin, nested.m_PlaceholderMin + 3, element.boundsMin);
    std::copy(nested.m_PlaceholderMax, nested.m_PlaceholderMax + 3, element.boundsMax);
    ComputeElementCanvasRect(element.matrix, element.boundsMin, element.boundsMax, element.rect);
    m_Elements.AddUnownedElement(element);
}

void Canvas::Gather()
{
    if (!m_Elements.gather)
        return;
    Transform* transform = CanvasTransformOf(*this);
    std::vector<UIRenderer*> renderers;
    if (transform)
        CollectRenderers(*transform, renderers);
    m_Elements.ClearForGather();
    for (Canvas* nested : m_NestedCanvases)
        nested->m_Depth = -1.0f;

    std::vector<UIRenderer*> masks;
    int nextDepth = 0;
    auto closeTop = [&]() {
        masks.back()->AttachToCanvas(this, UIRenderer::kSecondSlot);
        masks.pop_back();
    };
    for (UIRenderer* renderer : renderers)
    {
        if (renderer->IsMask())
            masks.push_back(renderer);
        Transform* current = CanvasTransformOf(*renderer);
        while (!masks.empty() && masks.back() != renderer)
        {
            Transform* top = CanvasTransformOf(*masks.back());
            if (top && current && current->IsChildOf(*top) && current != top)
                break;
            closeTop();
        }
        Canvas* nearest = renderer->AttachToCanvas(this, renderer->IsMask() ? 1 : 0);
        if (nearest && nearest != this && nearest->m_ParentCanvas == this && nearest->m_Depth == -1.0f)
        {
            AddPlaceholder(*nearest);
            nearest->m_Depth = float(nextDepth++);
        }
    }
    while (!masks.empty())
        closeTop();
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->m_Depth < b->m_Depth; });
    m_Elements.rebuild = 1;
    m_Elements.gather = 0;
}

bool Canvas::Prepare()
{
    const float alpha = GetAccumulatedAlpha();
    // Not a number counts as 0: nothing is drawn.
    if (!(alpha > 0.0f))
        return false;
    Gather();
    const Canvas* root = this;
    while (root->m_ParentCanvas)
        root = root->m_ParentCanvas;
    if (root->m_Normals != m_Normals || root->m_PositionUVs != m_PositionUVs)
    {
        m_Normals = root->m_Normals;
        m_PositionUVs = root->m_PositionUVs;
        m_Elements.rebuild = 1;
    }
    if (m_Elements.rebuild || alpha != m_Batched.alpha)
    {
        GameObject* gameObject = GetGameObjectPtr();
        BuildBatchedMesh(m_Elements.elements.data(), int(m_Elements.elements.size()), alpha, m_Normals, m_PositionUVs,
                         m_Batched, gameObject ? gameObject->GetName() : "");
        m_Elements.rebuild = 0;
    }
    return m_Batched.GetBatchCount() > 0;
}

void Canvas::DrawBatch(size_t batch)
{
    Material* material = m_Batched.materials[batch] ? InstanceIDToObjectOfClass<Material>(m_Batched.materials[batch]) : nullptr;
    if (!material || !m_Batched.mesh)
        return;
    Shader* shader = material->GetShader();
    Tintscript::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (!runtime || runtime->m_ActiveSubShader < 0)
        return;
    const int subShader = runtime->m_ActiveSubShader;
    Tintscript::SubShader& sub = runtime->GetSubShader(subShader);
    GfxDevice& device = GetGfxDevice();
    for (int pass = 0; pass < sub.GetPassCount(); ++pass)
    {
        if (sub.GetPass(pass)->m_SkipInCanvasOverlay)
            continue;
        const ChannelAssigns* channels = material->SetPass(pass, subShader);
        if (!channels)
            continue;
        if (MaterialPropertyBlock* block = m_Batched.propertyBlocks[batch])
            device.SetMaterialProperties(*block);
        DrawMeshRaw(*channels, *m_Batched.mesh, int(batch));
    }
}

void Canvas::DrawOverlay()
{
    if (!Prepare())
        return;
    Transform* transform = CanvasTransformOf(*this);
    size_t nextNested = 0;
    for (size_t i = 0; i < m_Batched.GetBatchCount(); ++i)
    {
        if (m_Batched.nested[i] && nextNested < m_NestedCanvases.size())
        {
            m_NestedCanvases[nextNested++]->DrawOverlay();
            continue;
        }
        const float w = float(PlayerHook::ScreenManagerGetWidth());
        const float h = float(PlayerHook::ScreenManagerGetHeight());
        Matrix4x4f ortho, localToWorld, identity;
        ortho.SetOrtho(0.0f, w, 0.0f, h, -1000.0f, 1000.0f);
        localToWorld.SetIdentity();
        if (transform)
            transform->CalculateLocalToWorldMatrix(localToWorld);
        MultiplyMatrix4x4(&ortho, &localToWorld, &m_OverlayProjection);
        identity.SetIdentity();
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionMatrix(m_OverlayProjection.m_Data);
        device.SetWorldMatrix(identity.m_Data);
        device.SetViewMatrix(identity.m_Data);
        DrawBatch(i);
    }
}

void Canvas::QueueForCameras(IntermediateRendererList* cameraList)
{
    if (!Prepare())
        return;
    Transform* transform = CanvasTransformOf(*this);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    if (transform)
        transform->CalculateLocalToWorldMatrix(matrix);
    GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject ? int(gameObject->GetLayer()) : 0;
    size_t nextNested = 0;
    for (size_t i = 0; i < m_Batched.GetBatchCount(); ++i)
    {
        if (m_Batched.nested[i] && nextNested < m_NestedCanvases.size())
        {
            m_NestedCanvases[nextNested++]->QueueForCameras(cameraList);
            continue;
        }
        MeshIntermediateRenderer* renderer =
            DrawMeshIntermediate(matrix, m_Batched.mesh, PPtr<Material>(m_Batched.materials[i]), layer, false, false,
                                 int(i), cameraList);
        if (!renderer)
            continue;
        if (const MaterialPropertyBlock* block = m_Batched.propertyBlocks[i])
            renderer->SetPropertyBlock(*block);
        renderer->SetLayeringValue(uint32_t(i) << 16);
    }
}

void Canvas::InitializeClass()
{
    RegisterMessageHandler(ClassID::Canvas, Messages::OnTransformChanged, &OnCanvasTransformChanged, kMessageParamInt);
    CreateCanvasManager();
}

void Canvas::CleanupClass()
{
    DestroyCanvasManager();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Canvas)
VOREL_IMPLEMENT_CLASS(Canvas, &Canvas::InitializeClass, nullptr, &Canvas::CleanupClass)
} // namespace UI
