#include "Runtime/Terrain/NativeTerrain.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace NativeTerrainDetail
{
std::unordered_set<const NativeTerrain*>& LiveTerrains()
{
    static std::unordered_set<const NativeTerrain*> s_Live;
    return s_Live;
}

int CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

Camera* CurrentCamera() { return dynamic_cast<Camera*>(GetRenderManager().GetCurrentCamera()); }

bool LayerVisible(uint32_t cullingMask, int layer) { return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0; }
} // namespace NativeTerrainDetail

using namespace NativeTerrainDetail;

NativeTerrain::NativeTerrain(GameObject* gameObject) : m_GameObject(gameObject) { LiveTerrains().insert(this); }

NativeTerrain::~NativeTerrain()
{
    // Whatever the script did before, no set outlives the instance and no terrain keeps a link.
    FlushNow();
    LiveTerrains().erase(this);
    for (const NativeTerrain* other : LiveTerrains())
        const_cast<NativeTerrain*>(other)->ForgetNeighbor(this);
    if (ITerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(this);
}

bool NativeTerrain::IsLive(const NativeTerrain* terrain) { return terrain && LiveTerrains().count(terrain) != 0; }

std::vector<NativeTerrain*> NativeTerrain::GetLiveTerrains()
{
    std::vector<NativeTerrain*> out;
    for (const NativeTerrain* t : LiveTerrains())
        out.push_back(const_cast<NativeTerrain*>(t));
    return out;
}

GameObject* NativeTerrain::GetGameObject() const { return m_GameObject.Get(); }

TerrainData* NativeTerrain::GetTerrainData() const { return m_TerrainData.Get(); }

void NativeTerrain::SetTerrainData(TerrainData* data) { m_TerrainData = PPtr<TerrainData>(data); }

Material* NativeTerrain::GetMaterialTemplate() const { return m_MaterialTemplate.Get(); }

void NativeTerrain::SetMaterialTemplate(Material* material) { m_MaterialTemplate = PPtr<Material>(material); }

void NativeTerrain::OnEnable()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(GetGameObject());
    if (ITerrainManager* manager = GetTerrainManager())
        manager->AddTerrain(this);
}

void NativeTerrain::OnDisable()
{
    if (ITerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(this);
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(GetGameObject());
    // A disabled terrain is linked by nobody: its renderers go now or at its next pass.
    for (const NativeTerrain* other : LiveTerrains())
        const_cast<NativeTerrain*>(other)->ForgetNeighbor(this);
    Flush();
}

TreeRenderer* NativeTerrain::NewTreeRenderer(TerrainData& data)
{
    TreeRenderer* trees = new TreeRenderer();
    ITerrainManager* manager = GetTerrainManager();
    const Vector3f size = manager ? manager->GetTerrainSize(&data.GetHeightmap()) : Vector3f(0, 0, 0);
    trees->Construct(&data.GetTreeDatabase(), size, GetPosition(), m_LightmapIndex);
    return trees;
}

void NativeTerrain::DestroySet(TerrainRendererSet& set)
{
    // Trees, terrain, details; the detail renderer's teardown destroys its materials and cached
    // meshes.
    if (set.trees)
        set.trees->Destroy();
    delete set.trees;
    set.trees = nullptr;
    delete set.terrain;
    set.terrain = nullptr;
    delete set.details;
    set.details = nullptr;
}

void NativeTerrain::FlushNow()
{
    for (TerrainRendererSet& set : m_Sets)
        DestroySet(set);
    std::vector<TerrainRendererSet>().swap(m_Sets);
    m_FlushPending = false;
}

void NativeTerrain::Flush()
{
    if (GetRenderManager().GetCurrentCamera() != nullptr && !m_Sets.empty())
        m_FlushPending = true;
    else
        FlushNow();
}

TerrainRendererSet* NativeTerrain::FindSet(int cameraID)
{
    for (TerrainRendererSet& set : m_Sets)
        if (set.cameraID == cameraID)
            return &set;
    return nullptr;
}

TerrainRendererSet* NativeTerrain::GetRenderersForCamera()
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr || !LayerVisible(camera->GetCullingMask(), GetLayer()))
        return nullptr;
    if (TerrainRendererSet* set = FindSet(camera->GetInstanceID()))
    {
        TerrainData* data = set->terrain ? InstanceIDToObjectOfClass<TerrainData>(set->terrain->GetTerrainDataID()) : nullptr;
        if (data != nullptr)
        {
            set->lastUsedFrame = CurrentFrame();
            return set;
        }
        FlushNow();
    }
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return nullptr;
    TerrainRendererSet set;
    set.cameraID = camera->GetInstanceID();
    set.terrain = new TerrainRenderer(data->GetInstanceID(), GetPosition(), m_LightmapIndex);
    set.trees = NewTreeRenderer(*data);
    set.details = new DetailRenderer(data->GetInstanceID(), GetPosition(), m_LightmapIndex);
    set.lastUsedFrame = CurrentFrame();
    m_Sets.reserve(m_Sets.size() + 1);
    m_Sets.push_back(set);
    return &m_Sets.back();
}

TerrainRenderer* NativeTerrain::FindRenderersForCamera()
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr || !LayerVisible(camera->GetCullingMask(), GetLayer()))
        return nullptr;
    TerrainRendererSet* set = FindSet(camera->GetInstanceID());
    return set ? set->terrain : nullptr;
}

void NativeTerrain::CollectGarbage()
{
    const int frame = CurrentFrame();
    for (size_t i = 0; i < m_Sets.size();)
    {
        TerrainRendererSet& set = m_Sets[i];
        if (InstanceIDToObjectOfClass<Camera>(set.cameraID) == nullptr || frame - set.lastUsedFrame > kMaxUnusedFrames)
        {
            DestroySet(set);
            m_Sets.erase(m_Sets.begin() + ptrdiff_t(i));
        }
        else
            ++i;
    }
}

void NativeTerrain::ApplyPendingChanges()
{
    const int pending = m_PendingChanges;
    m_PendingChanges = 0;
    if (m_Sets.empty())
        return;
    if (pending & TerrainChangedFlags::HeightsChangedDelayLOD)
        for (TerrainRendererSet& set : m_Sets)
            if (set.terrain)
                set.terrain->RefreshErrors();
    if (pending & (TerrainChangedFlags::HeightsChanged | TerrainChangedFlags::TreesChanged))
        for (TerrainRendererSet& set : m_Sets)
            if (set.trees)
                set.trees->ReloadTrees();
    if (pending & TerrainChangedFlags::HeightsChanged)
        for (TerrainRendererSet& set : m_Sets)
            if (set.details)
                set.details->ReloadAllDetails();
    if (pending & TerrainChangedFlags::HeightsChanged)
        for (TerrainRendererSet& set : m_Sets)
            if (set.terrain)
                set.terrain->ReloadAll();
}

void NativeTerrain::OnTerrainChanged(int flags)
{
    // Flag 16 drops the detail renderers' dirty patches at once, while the write that marked them
    // is still in progress.
    if (flags & TerrainChangedFlags::DetailsDropDirty)
        for (TerrainRendererSet& set : m_Sets)
            if (set.details)
                set.details->ReloadDirtyDetails();
    if (flags & TerrainChangedFlags::ReloadAll)
        Flush();
    else
        m_PendingChanges |= flags;
}

Vector3f NativeTerrain::GetPosition() const
{
    GameObject* go = GetGameObject();
    Transform* transform = go ? go->GetTransformPtr() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

int NativeTerrain::GetLayer() const
{
    GameObject* go = GetGameObject();
    return go ? int(go->GetLayer()) : -1;
}

void NativeTerrain::SetNeighbors(NativeTerrain* left, NativeTerrain* top, NativeTerrain* right, NativeTerrain* bottom)
{
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
}

void NativeTerrain::ForgetNeighbor(const NativeTerrain* other)
{
    if (m_Left == other)
        m_Left = nullptr;
    if (m_Top == other)
        m_Top = nullptr;
    if (m_Right == other)
        m_Right = nullptr;
    if (m_Bottom == other)
        m_Bottom = nullptr;
}

void NativeTerrain::SetLightmapIndex(int index)
{
    m_LightmapIndex = index;
    for (TerrainRendererSet& set : m_Sets)
    {
        if (set.terrain)
            set.terrain->SetLightmapIndex(index);
        if (set.trees)
            set.trees->lightmapIndex = index;
        if (set.details)
            set.details->SetLightmapIndex(index);
    }
}

void NativeTerrain::SetDetailObjectDensity(float density)
{
    const float clamped = !(density > 0.0f) ? 0.0f : std::min(density, 1.0f);
    // The detail renderers reload their patches when the stored value changed.
    const bool changed = clamped != m_DetailObjectDensity;
    m_DetailObjectDensity = clamped;
    if (changed)
        for (TerrainRendererSet& set : m_Sets)
            if (set.details)
                set.details->ReloadAllDetails();
}

float NativeTerrain::SampleHeight(const Vector3f& p) const
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0.0f;
    const Heightmap& map = data->GetHeightmap();
    const Vector3f scale = map.GetScale();
    const Vector3f t = GetPosition();
    return map.GetInterpolatedHeight((p.x - t.x) / (scale.x * float(map.GetWidth() - 1)),
                                     (p.z - t.z) / (scale.z * float(map.GetHeight() - 1)));
}

void NativeTerrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    std::vector<int> computed;
    data->GetHeightmap().RecomputeDelayedLOD(computed);
    if (computed.empty())
        return;
    data->GetTreeDatabase().RecalculateTreePositions();
    for (TerrainRendererSet& set : m_Sets)
        if (set.terrain)
        {
            set.terrain->RefreshErrors();
            set.terrain->RefreshBounds();
        }
    for (TerrainRendererSet& set : m_Sets)
        if (set.details)
            set.details->ReloadAllDetails();
}

void NativeTerrain::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    TreeDatabase& database = data->GetTreeDatabase();
    const bool first = database.GetInstances().empty();
    if (!database.AddTree(tree))
        return;
    // Inside a camera's callbacks the camera may still hold the tree renderers' mesh trees: the
    // renderers take the tree at the terrain's next pass.
    if (GetRenderManager().GetCurrentCamera() != nullptr)
    {
        m_PendingChanges |= TerrainChangedFlags::TreesChanged;
        return;
    }
    for (TerrainRendererSet& set : m_Sets)
    {
        if (first)
        {
            if (set.trees)
                set.trees->Destroy();
            delete set.trees;
            set.trees = NewTreeRenderer(*data);
        }
        else if (set.trees)
            set.trees->InjectTree();
    }
}

void NativeTerrain::RemoveTrees(float x, float z, float radius, int prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr || data->GetTreeDatabase().RemoveTrees(Vector2f(x, z), radius, prototypeIndex) == 0)
        return;
    // A reload destroys the mesh-tree renderers a current camera may still hold: it waits for the
    // terrain's next pass then.
    if (GetRenderManager().GetCurrentCamera() != nullptr)
    {
        m_PendingChanges |= TerrainChangedFlags::TreesChanged;
        return;
    }
    for (TerrainRendererSet& set : m_Sets)
        if (set.trees)
            set.trees->ReloadTrees();
}

bool NativeTerrain::DrawsTrees() const
{
    return (m_EditorRenderFlags & kTerrainDrawTrees) && m_DrawTreesAndFoliage && double(m_TreeDistance) > 0.001;
}

bool NativeTerrain::DrawsDetails() const
{
    return (m_EditorRenderFlags & kTerrainDrawDetails) && m_DrawTreesAndFoliage && double(m_DetailObjectDistance) > 0.001;
}

TerrainRendererSet* NativeTerrain::PrepareForCamera(Camera& camera)
{
    if (m_FlushPending)
        FlushNow();
    const Vector3f position = GetPosition();
    if (position.x != m_LastPosition.x || position.y != m_LastPosition.y || position.z != m_LastPosition.z)
    {
        m_LastPosition = position;
        FlushNow();
    }
    CollectGarbage();
    ApplyPendingChanges();
    TerrainRendererSet* set = GetRenderersForCamera();
    if (set == nullptr)
        return nullptr;
    TerrainData* data = GetTerrainData();
    if (data)
        data->GetSplatDatabase().RecalculateBasemapIfDirty();
    if ((m_EditorRenderFlags & kTerrainDrawHeightmap) && set->terrain)
    {
        const float basemapDistance =
            m_EditorRenderFlags == kTerrainDrawHeightmap ? std::numeric_limits<float>::max() : m_BasemapDistance;
        set->terrain->SelectLOD(camera, m_HeightmapMaximumLOD, m_HeightmapPixelError, basemapDistance);
    }
    return set;
}
