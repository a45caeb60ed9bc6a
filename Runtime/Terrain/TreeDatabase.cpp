#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const int kTreeMaterialHideFlags = 13;

// NaN becomes 0: instance records may come from scripts as any bytes.
float Clamp01(float v) { return v >= 0 ? (v > 1 ? 1 : v) : 0; }

void DestroyMaterials(std::vector<Material*>& materials)
{
    for (Material*& material : materials)
    {
        if (material)
            DeleteObjectAndUnpersist(material);
        material = nullptr;
    }
}
} // namespace

// ---- the run-time record -------------------------------------------------------------------

void TreeDatabase::Prototype::Set(const TreePrototype& source, float bend, TerrainData& terrainData)
{
    prefab = source.prefab;
    GameObject* gameObject = prefab.Get();
    if (!gameObject)
    {
        VOREL_ERROR_OBJECT(FormatString("A tree couldn't be loaded because the prefab is missing.\nPlease select any "
                                        "instance of the %s asset in a scene and make it reference only tree prefabs "
                                        "that exist.",
                                        terrainData.GetName()),
                           terrainData.GetInstanceID());
        return;
    }
    const std::string name = gameObject->GetName();
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponentByDerivedClass(ClassID::MeshFilter));
    Renderer* renderer = static_cast<Renderer*>(gameObject->QueryComponentByDerivedClass(ClassID::Renderer));
    Mesh* sharedMesh = filter ? filter->GetSharedMesh().Get() : nullptr;
    if (!sharedMesh || !renderer)
    {
        VOREL_WARNING_OBJECT("The tree " + name + " couldn't be instanced because the prefab contains no valid mesh renderer",
                             gameObject->GetInstanceID());
        return;
    }
    mesh = PPtr<Mesh>(sharedMesh);
    const int count = renderer->GetMaterialCount();
    for (int j = 0; j < count; ++j)
        if (!renderer->GetMaterial(j).Get())
        {
            VOREL_WARNING_OBJECT("The tree " + name + " couldn't be instanced because one of the materials is missing",
                                 gameObject->GetInstanceID());
            return;
        }
    imposterMaterials.resize(size_t(count), nullptr);
    materials.resize(size_t(count), nullptr);
    materialColors.resize(size_t(count), ColorRGBA(1, 1, 1, 1));
    inverseAlphaCutoff.resize(size_t(count), 1.0f);
    for (int j = 0; j < count; ++j)
        if (!SetMaterial(j, *renderer->GetMaterial(j).Get()))
            VOREL_WARNING_OBJECT("The tree " + name +
                                     " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                                     "work correctly.",
                                 gameObject->GetInstanceID());
    bounds = sharedMesh->GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    treeVisibleHeight = c.y + e.y;
    treeHeight = 2 * e.y;
    const float widest = std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                                  std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
    treeWidth = 1.9f * widest;
    // A flat mesh (height 0) counts as square: the atlas sizes its column from the ratio.
    treeAspectRatio = treeHeight > 0 ? treeWidth / treeHeight : 1.0f;
    bendFactor = bend;
}

bool TreeDatabase::Prototype::SetMaterial(int j, Material& material)
{
    if (j < 0 || size_t(j) >= materials.size())
        return true;
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kCutoff("_Cutoff");
    materialColors[size_t(j)] = material.HasProperty(kColor) ? material.GetColor(kColor) : ColorRGBA(1, 1, 1, 1);
    inverseAlphaCutoff[size_t(j)] = 1;
    if (material.HasProperty(kCutoff))
        inverseAlphaCutoff[size_t(j)] = 0.5f / material.GetFloat(kCutoff);
    if (materials[size_t(j)])
        DeleteObjectAndUnpersist(materials[size_t(j)]);
    materials[size_t(j)] = Material::CreateMaterialCopy(material, kTreeMaterialHideFlags);
    if (imposterMaterials[size_t(j)])
        DeleteObjectAndUnpersist(imposterMaterials[size_t(j)]);
    Material* imposter = Material::CreateMaterialCopy(material, kTreeMaterialHideFlags);
    imposterMaterials[size_t(j)] = imposter;
    Shader* shader = imposter ? imposter->GetShader() : nullptr;
    Shader* billboard = shader ? shader->GetDependency("BillboardShader") : nullptr;
    if (!billboard)
        return false;
    imposter->SetShader(billboard);
    return true;
}

void TreeDatabase::Prototype::Destroy()
{
    DestroyMaterials(imposterMaterials);
    DestroyMaterials(materials);
    imposterMaterials.clear();
    materials.clear();
    materialColors.clear();
    inverseAlphaCutoff.clear();
}

// ---- the database --------------------------------------------------------------------------

TreeDatabase::TreeDatabase(TerrainData* owner) : m_TerrainData(owner) {}

TreeDatabase::~TreeDatabase() { DestroyRecords(); }

void TreeDatabase::DestroyRecords()
{
    for (Prototype& record : m_PrototypeRecords)
        record.Destroy();
    m_PrototypeRecords.clear();
}

void TreeDatabase::UpdateUsers(int flags)
{
    if (m_TerrainData)
        m_TerrainData->UpdateUsers(flags);
}

void TreeDatabase::RefreshPrototypes()
{
    DestroyRecords();
    m_PrototypeRecords.resize(m_Prototypes.size());
    if (m_TerrainData)
        for (size_t i = 0; i < m_Prototypes.size(); ++i)
            m_PrototypeRecords[i].Set(m_Prototypes[i], m_Prototypes[i].bendFactor, *m_TerrainData);
    UpdateUsers(TerrainChangedFlags::ReloadAll);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_Prototypes = prototypes;
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::ValidateTrees()
{
    const int count = int(m_Prototypes.size());
    std::set<int> invalid;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance& instance = m_Instances[i];
        instance.position = Vector3f(Clamp01(instance.position.x), Clamp01(instance.position.y), Clamp01(instance.position.z));
        if (instance.index < 0 || instance.index >= count)
        {
            invalid.insert(instance.index);
            continue;
        }
        if (kept != i)
            m_Instances[kept] = instance;
        ++kept;
    }
    m_Instances.resize(kept);
    for (int index : invalid)
        VOREL_ERROR(FormatString("Tree removed: invalid prototype index %d", index));
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    UpdateUsers(TerrainChangedFlags::TreesChanged);
}

float TreeDatabase::SeatedHeight(const TreeInstance& instance) const
{
    if (!m_TerrainData)
        return instance.position.y;
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const float scale = heightmap.GetScale().y;
    if (!(scale != 0) || !std::isfinite(scale))
        return 0;
    return heightmap.GetInterpolatedHeight(instance.position.x, instance.position.z) / scale;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& instance : m_Instances)
        instance.position.y = SeatedHeight(instance);
    ValidateTrees();
    UpdateUsers(TerrainChangedFlags::TreesChanged);
}

bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    if (instance.index < 0 || instance.index >= int(m_Prototypes.size()))
    {
        VOREL_ERROR(FormatString("Cannot add tree instance: invalid prototype index %d", instance.index));
        return false;
    }
    m_Instances.push_back(instance);
    m_Instances.back().position.y = SeatedHeight(instance);
    ValidateTrees();
    UpdateUsers(TerrainChangedFlags::TreesChanged);
    return true;
}

int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    const float r2 = radius * radius;
    for (const TreeInstance& instance : m_Instances)
    {
        const float dx = instance.position.x - position.x, dz = instance.position.z - position.y;
        const bool ofPrototype = prototypeIndex == -1 || prototypeIndex == instance.index;
        if (!(ofPrototype && dx * dx + dz * dz <= r2))
            kept.push_back(instance);
    }
    const int removed = int(m_Instances.size() - kept.size());
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    ValidateTrees();
    UpdateUsers(TerrainChangedFlags::TreesChanged);
    return removed;
}

void TreeDatabase::RemoveTreePrototype(int)
{
    VOREL_ERROR("only implemented in editor");
}
