#include "Runtime/Renderers/Renderer.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"

namespace RendererDetail
{
// The renderers waiting for UpdateAllPendingRenderers.
ObjectListNode<Renderer>& PendingList()
{
    static ObjectListNode<Renderer>* list = new ObjectListNode<Renderer>(); // lives to process exit
    return *list;
}

int g_IdentityTransformID = 0;

void RendererTransformChanged(Object* receiver, int, MessageData&)
{
    Renderer* renderer = static_cast<Renderer*>(static_cast<Component*>(receiver));
    renderer->SetTransformDirty();
    renderer->SetDirty();
}

void RendererLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer* renderer = static_cast<Renderer*>(static_cast<Component*>(receiver));
    if (renderer->IsInScene())
        GetRendererScene().GetRendererNodes()[renderer->GetSceneHandle()].layer = renderer->GetLayer();
}
} // namespace RendererDetail

using namespace RendererDetail;

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(type), m_SceneHandle(-1), m_RenderersListNode(this),
      m_Materials(kMemRenderer), m_SubsetIndices(kMemRenderer), m_LODGroup(nullptr), m_Enabled(true),
      m_SceneVisibility(true), m_UseLightProbes(false), m_LastLightProbeTetIndex(-1), m_SortingLayerID(0),
      m_SortingOrder(0), m_SortingLayerIndex(0)
{
}

Renderer::~Renderer()
{
    ClearPropertyBlock();
    // A destroyed renderer leaves the scene; a node whose removal is deferred forgets it.
    if (m_SceneHandle != -1)
    {
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
    GetRendererScene().ForgetPendingRenderer(this);
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(*this);
    m_LODGroup = nullptr;
    m_SubsetIndices.ClearAndFree();
    m_Materials.ClearAndFree();
    m_RenderersListNode.Unlink();
}

void Renderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!(mode & kAwakeDidLoadFromDisk))
        SetSceneVisibility(m_SceneVisibility);
    SetInUpdateList(IsActiveInHierarchy());
    m_SortingLayerIndex = int16_t(GetSortingLayerIndexFromUniqueID(m_SortingLayerID));
    UpdateLayeringValue();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ApplySubsetIndexRule();
}

void Renderer::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    SetMaterialCount(1);
}

void Renderer::MessageMaskChanged(uint32_t mask)
{
    if (IsInScene())
        GetRendererScene().GetRendererNodes()[m_SceneHandle].wantsWillRender = (mask & kWillRenderObjectMask) != 0;
}

void Renderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    m_RenderersListNode.Unlink();
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? int(gameObject->GetLayer()) : 0;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    if (!m_SubsetIndices.empty() && materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
        return int(m_SubsetIndices[materialIndex]);
    return materialIndex;
}

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix);
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBByMatrix(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
    if (m_TransformInfo.transformType != kNoScaleTransform)
    {
        Matrix4x4f scaleMatrix;
        float uniformScale = 1.0f;
        const int flags = transform.CalculateRenderMatrixAndScale(m_TransformInfo.worldMatrix, scaleMatrix, uniformScale);
        m_TransformInfo.invScale = 1.0f / uniformScale;
        if (flags & kNonUniformScaleTransform)
        {
            UpdateLocalAABB();
            AABB scaled;
            TransformAABBByMatrix(m_TransformInfo.localAABB, scaleMatrix, scaled);
            m_TransformInfo.localAABB = scaled;
        }
    }
}

void Renderer::BecameVisible()
{
    m_IsVisibleInScene = true;
    EventList::InvokeEventCallbacks(*this, kEventBecameVisible);
    MessageData data;
    SendMessage(Messages::OnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    SendMessage(Messages::OnBecameInvisible, data);
    EventList::InvokeEventCallbacks(*this, kEventBecameInvisible);
}

// Materials ----------------------------------------------------------------------------------

void Renderer::ApplySubsetIndexRule()
{
    if (m_SubsetIndices.empty())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count > kMaxRendererMaterialCount)
    {
        VOREL_ERROR_FORMAT("Renderer material count %d is outside 0 .. %d", count, int(kMaxRendererMaterialCount));
        return;
    }
    if (size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(size_t(count), PPtr<Material>());
    ApplySubsetIndexRule();
    SetDirty();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        VOREL_ERROR_FORMAT("Material index %d is out of range: the renderer has %d material slots", index,
                           int(m_Materials.size()));
        return;
    }
    m_Materials[index] = material;
}

Material* Renderer::GetMaterialInstance(int index, bool quiet)
{
    if (index < 0 || index >= kMaxRendererMaterialCount)
    {
        VOREL_ERROR_FORMAT("Material index %d is out of range", index);
        return nullptr;
    }
    Material* material = size_t(index) < m_Materials.size() ? m_Materials[index].Get() : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, this, quiet);
    if (instance != material)
    {
        if (size_t(index) >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[index] = PPtr<Material>(instance);
    }
    return instance;
}

void Renderer::SetSubsetIndex(int materialIndex, int subset)
{
    if (subset < 0 || subset > kMaxRendererMaterialCount)
    {
        VOREL_ERROR_FORMAT("Subset index %d is outside 0 .. %d", subset, int(kMaxRendererMaterialCount));
        return;
    }
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
        m_SubsetIndices[materialIndex] = uint32_t(subset);
    SetDirty();
}

void Renderer::ScriptSetSubsetIndex(int index, int subset)
{
    if (index < 0 || index >= kMaxRendererMaterialCount)
    {
        VOREL_ERROR_FORMAT("Subset slot %d is outside 0 .. %d", index, int(kMaxRendererMaterialCount) - 1);
        return;
    }
    if (size_t(index) + 1 > m_Materials.size())
        SetMaterialCount(index + 1);
    SetSubsetIndex(index, subset);
}

void Renderer::ClearSubsetIndices()
{
    if (m_SubsetIndices.empty())
        return;
    m_SubsetIndices.clear();
    SetDirty();
}

// Transforms ---------------------------------------------------------------------------------

Transform* Renderer::GetIdentityTransform()
{
    return InstanceIDToObjectOfClass<Transform>(g_IdentityTransformID);
}

Transform& Renderer::GetTransformForRendering() const
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot.Get())
            return *root;
        if (Transform* identity = GetIdentityTransform())
            return *identity;
    }
    return *GetGameObject().QueryComponent<Transform>();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    return GetTransformForRendering().GetWorldToLocalMatrix();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransformForRendering().GetLocalToWorldMatrix();
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const Vector3f& worldPosition) const
{
    if (Transform* anchor = m_LightProbeAnchor.Get())
        return anchor->GetPosition();
    return worldPosition;
}

// Property block -----------------------------------------------------------------------------

MaterialPropertyBlock& Renderer::EnsurePropertyBlock()
{
    if (!m_CustomProperties)
        m_CustomProperties = new MaterialPropertyBlock();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    MaterialPropertyBlock& own = EnsurePropertyBlock();
    own.properties = block.properties;
    own.values = block.values;
    ComputePropertiesHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const
{
    if (!m_CustomProperties)
    {
        out.Clear();
        return;
    }
    out.properties = m_CustomProperties->properties;
    out.values = m_CustomProperties->values;
}

void Renderer::ClearPropertyBlock()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    ComputePropertiesHash();
}

void Renderer::SetLightmapTilingOffset(const Vector4f& tilingOffset)
{
    if (m_LightmapST != tilingOffset)
        m_LightmapST = tilingOffset;
}

// Sorting ------------------------------------------------------------------------------------

void Renderer::UpdateLayeringValue()
{
    m_LayeringValue = (uint32_t(uint16_t(m_SortingOrder)) << 16) | uint32_t(uint16_t(m_SortingLayerIndex));
}

uint32_t Renderer::GetSortingLayerID() const
{
    return m_SortingLayerIndex == 0 ? 0u : GetSortingLayerUserIDFromIndex(m_SortingLayerIndex);
}

void Renderer::SetSortingLayerID(uint32_t userID)
{
    const uint32_t uniqueID = GetSortingLayerUniqueIDFromUserID(userID);
    if (uniqueID == m_SortingLayerID)
        return;
    m_SortingLayerID = uniqueID;
    m_SortingLayerIndex = int16_t(GetSortingLayerIndexFromUniqueID(uniqueID));
    UpdateLayeringValue();
}

std::string Renderer::GetSortingLayerName() const
{
    return m_SortingLayerIndex == 0 ? std::string() : GetSortingLayerNameByIndex(m_SortingLayerIndex);
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    SetSortingLayerID(GetSortingLayerUserIDFromIndex(FindSortingLayerByName(name)));
}

void Renderer::SetSortingOrder(int order)
{
    const int16_t value = int16_t(order);
    if (value == m_SortingOrder)
        return;
    m_SortingOrder = value;
    UpdateLayeringValue();
}

// Scene membership ---------------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_SceneVisibility && IsActiveInHierarchy();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetSceneVisibility(m_SceneVisibility);
}

void Renderer::SetSceneVisibility(bool visible)
{
    m_SceneVisibility = visible;
    const bool should = ShouldBeInScene();
    if (should == (m_SceneHandle != -1))
        return;
    if (should)
    {
        SetInUpdateList(true);
        return;
    }
    RemoveFromScene();
    m_RenderersListNode.Unlink();
    EventList::InvokeEventCallbacks(*this, kEventBecameInvisible);
}

void Renderer::SetInUpdateList(bool inList)
{
    if (!inList)
        m_RenderersListNode.Unlink();
    else if (!m_RenderersListNode.IsInList())
        PendingList().PushBack(m_RenderersListNode);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = m_IsVisibleInScene;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    if (m_SceneHandle == -1)
    {
        m_SceneHandle = GetRendererScene().AddRenderer(this);
        if (m_SceneHandle == -1)
        {
            // Refused while the scene is locked: try again at the next update.
            SetInUpdateList(true);
            return;
        }
    }
    UpdateSceneNode();
}

void Renderer::UpdateSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    GetWorldAABB(scene.GetBoundingBoxes()[m_SceneHandle]);
    SceneNode& node = scene.GetRendererNodes()[m_SceneHandle];
    node.dirtyAABB = false;
    GameObject* gameObject = GetGameObjectPtr();
    node.wantsWillRender = gameObject && (gameObject->GetMessageMask() & kWillRenderObjectMask) != 0;
    node.layer = GetLayer();
    int lodIndex = 0;
    uint32_t lodMask = 0;
    if (m_LODGroup)
        m_LODGroup->GetLODGroupIndexAndMask(*this, lodIndex, lodMask);
    node.lodGroup = lodIndex;
    node.lodMask = lodMask;
}

bool Renderer::GetObjectLocalBounds(AABB& out)
{
    UpdateLocalAABB();
    out = m_TransformInfo.localAABB;
    // The cached local bounds may have held the scaled form: rebuild them at the next update.
    SetDirty();
    return true;
}

void Renderer::SetDirty()
{
    m_BoundsDirty = true;
    if (m_SceneHandle != -1)
        GetRendererScene().SetDirtyAABB(m_SceneHandle);
}

void UpdateAllPendingRenderers()
{
    // Detach the whole list first: a renderer that relinks itself joins the next walk.
    ObjectListNode<Renderer> walk;
    walk.SpliceBack(PendingList());
    while (!walk.IsEmpty())
    {
        ObjectListNode<Renderer>* node = walk.First();
        node->Unlink();
        node->GetOwner()->UpdateRenderer();
    }
}

int GetPendingRendererCount()
{
    int count = 0;
    for (ObjectListNode<Renderer>* n = PendingList().First(); n != &PendingList(); n = n->Next())
        ++count;
    return count;
}

// Class hooks --------------------------------------------------------------------------------

void Renderer::InitializeClass()
{
    RegisterMessageHandler(ClassID::Renderer, Messages::OnTransformChanged, &RendererTransformChanged, kMessageParamInt);
    RegisterMessageHandler(ClassID::Renderer, Messages::OnLayersChanged, &RendererLayersChanged, kMessageParamNone);
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    if (!gameObject || !transform)
        return;
    gameObject->Reset();
    gameObject->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    transform->Reset();
    transform->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    gameObject->AddComponentInternal(*transform);
    gameObject->SetHideFlags(13);
    g_IdentityTransformID = transform->GetInstanceID();
}

void Renderer::CleanupClass()
{
    // The hidden identity object made at start-up goes with the class (unless a full object
    // clean-up took it already).
    if (Transform* transform = GetIdentityTransform())
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            DestroyGameObjectHierarchy(*gameObject);
    g_IdentityTransformID = 0;
    UnregisterRendererAnimationBindings();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Renderer, &Renderer::InitializeClass, &Renderer::PostInitializeClass,
                               &Renderer::CleanupClass)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(Pipeline)
VOREL_IMPLEMENT_CLASS(Pipeline, nullptr, nullptr, nullptr)
