// The tree renderer's camera pass: creation and reloads, the distance classification over the
// spatial tree, the tree lights and the mesh-tree renderers handed to the camera.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/WindZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(alignof(TreeMeshIntermediateRenderer) <= kDefaultMemoryAlignment,
              "mesh-tree renderers must fit the chunk alignment");

namespace
{
const float kDegree = 0.017453292f;

bool HasAnyMaterial(const TreeDatabase& database)
{
    for (const TreeDatabase::Prototype& p : database.GetPrototypeRecords())
        if (!p.materials.empty())
            return true;
    return false;
}

// A prototype record for the instance, null when its index is outside the records.
const TreeDatabase::Prototype* RecordOf(const TreeDatabase& database, const TreeInstance& instance)
{
    const std::vector<TreeDatabase::Prototype>& records = database.GetPrototypeRecords();
    return (instance.index >= 0 && size_t(instance.index) < records.size()) ? &records[instance.index] : nullptr;
}

float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

// Whether the block holds exactly the seven mesh-tree properties in order, with their shapes
// (matrix, colour, float, vector, vector, float, vector) and values back to back.
bool HasMeshTreeLayout(const MaterialPropertyBlock& block, const int (&names)[7])
{
    static const uint8_t kRows[7] = {4, 1, 1, 1, 1, 1, 1};
    static const uint8_t kCols[7] = {4, 4, 1, 4, 4, 1, 4};
    if (block.properties.size() != 7 || block.values.size() != 34)
        return false;
    int offset = 0;
    for (int k = 0; k < 7; ++k)
    {
        const MaterialPropertyBlock::Property& p = block.properties[size_t(k)];
        if (p.nameIndex != names[k] || p.rows != kRows[k] || p.cols != kCols[k] || p.arraySize != 1 ||
            p.offset != offset || p.texDim != 0)
            return false;
        offset += kRows[k] * kCols[k];
    }
    return true;
}

// Squared x-z distance from a point to a box (0 inside its x and z ranges).
float SqrHorizontalDistance(const Vector3f& p, const AABB& box)
{
    const Vector3f mn = box.GetMin();
    const Vector3f mx = box.GetMax();
    const float dx = p.x < mn.x ? mn.x - p.x : (p.x > mx.x ? p.x - mx.x : 0.0f);
    const float dz = p.z < mn.z ? mn.z - p.z : (p.z > mx.z ? p.z - mx.z : 0.0f);
    return dx * dx + dz * dz;
}
}  // namespace

void TreeRenderer::Construct(TreeDatabase* treeDatabase, const Vector3f& size, const Vector3f& position,
                             int terrainLightmapIndex)
{
    lightmapIndex = terrainLightmapIndex;
    if (treeDatabase == nullptr || treeDatabase->GetPrototypeRecords().empty() || !HasAnyMaterial(*treeDatabase))
        return;
    database = treeDatabase;
    terrainSize = size;
    terrainPosition = position;
    imposterAtlas.reset(new TreeImposterAtlas(*database));
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    if (shader == nullptr)
    {
        VOREL_ERROR("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                    "Graphics settings.");
        shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
    }
    billboardMaterial = Material::CreateMaterial(shader, 13);
    static const FastPropertyName kMainTex("_MainTex");
    if (billboardMaterial && billboardMaterial->HasProperty(kMainTex) && imposterAtlas->GetTexture())
        billboardMaterial->SetTexture(kMainTex, imposterAtlas->GetTexture());
    if (!database->GetInstances().empty())
    {
        root = TreeBinaryTree::Build(*database, terrainPosition, terrainSize, kMaxTreesPerLeaf);
        for (size_t i = 0; i < database->GetInstances().size(); ++i)
            CreateMeshTreeRenderers(int(i));
    }
}

void TreeRenderer::Destroy()
{
    for (TreeBinaryTree* leaf : billboardLeaves)
        leaf->DestroyBillboardMesh();
    billboardLeaves.clear();
    DestroyMeshTreeRenderers();
    rendererStorage.FreeChunks(true);
    instanceRenderers.clear();
    rendererBounds.clear();
    sceneNodes.clear();
    meshTrees.clear();
    propertyBlock.Clear();
    // The meshes, the material, the spatial tree and the atlas go with the record.
    this->~TreeRenderer();
    new (this) TreeRenderer();
}

void TreeRenderer::ReloadTrees()
{
    if (database == nullptr)
        return;
    if (database->GetInstances().empty())
        root.reset();
    else
        root = TreeBinaryTree::Build(*database, terrainPosition, terrainSize, kMaxTreesPerLeaf);
    billboardLeaves.clear();
    DestroyMeshTreeRenderers();
    sceneNodes.clear();
    rendererBounds.clear();
    instanceRenderers.clear();
    meshTrees.clear();
    for (size_t i = 0; i < database->GetInstances().size(); ++i)
        CreateMeshTreeRenderers(int(i));
}

void TreeRenderer::InjectTree()
{
    if (database == nullptr || database->GetInstances().empty())
        return;
    if (!(root && TreeBinaryTree::Insert(*root, terrainPosition, terrainSize, kMaxTreesPerLeaf)))
    {
        // The old leaves (and their meshes) go with the old tree.
        billboardLeaves.clear();
        root = TreeBinaryTree::Build(*database, terrainPosition, terrainSize, kMaxTreesPerLeaf);
    }
    // Records of instances the renderer never saw come first, so that record i is instance i.
    while (instanceRenderers.size() < database->GetInstances().size())
        CreateMeshTreeRenderers(int(instanceRenderers.size()));
}

void TreeRenderer::CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) const
{
    for (int i : meshTrees)
    {
        if (i < 0 || size_t(i) >= instanceRenderers.size())
            continue;
        const InstanceRenderers& r = instanceRenderers[i];
        for (int j = 0; j < r.count; ++j)
        {
            nodes.push_back(sceneNodes[r.firstNode + j]);
            bounds.push_back(rendererBounds[r.firstNode + j]);
        }
    }
}

void TreeRenderer::SetTreeLights(const std::vector<Light*>& lights)
{
    static const FastPropertyName kDirections[4] = {
        FastPropertyName("_TerrainTreeLightDirections0"), FastPropertyName("_TerrainTreeLightDirections1"),
        FastPropertyName("_TerrainTreeLightDirections2"), FastPropertyName("_TerrainTreeLightDirections3")};
    static const FastPropertyName kColors[4] = {
        FastPropertyName("_TerrainTreeLightColors0"), FastPropertyName("_TerrainTreeLightColors1"),
        FastPropertyName("_TerrainTreeLightColors2"), FastPropertyName("_TerrainTreeLightColors3")};
    Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    if (sheet == nullptr)
        return;
    const size_t n = std::min<size_t>(lights.size(), 4);
    const bool linear = GetActiveColorSpace() == 1;
    for (size_t i = 0; i < n; ++i)
    {
        Light* light = lights[i];
        Transform* transform = light ? light->GetTransformPtr() : nullptr;
        if (transform)
        {
            const Vector3f f = transform->TransformDirection(Vector3f(0, 0, 1));
            sheet->SetVector(kDirections[i], Vector4f(-f.x, -f.y, -f.z, 0));
        }
        Vector4f color(0, 0, 0, 0);
        if (light)
        {
            const ColorRGBA& c = light->GetColor();
            const float k = light->GetIntensity();
            color = Vector4f(c.r * k, c.g * k, c.b * k, c.a * k);
            if (linear)
                color = Vector4f(GammaToLinear(color.x), GammaToLinear(color.y), GammaToLinear(color.z), color.w);
            // A light with a non-finite colour or intensity lights nothing.
            if (!std::isfinite(color.x) || !std::isfinite(color.y) || !std::isfinite(color.z) ||
                !std::isfinite(color.w))
                color = Vector4f(0, 0, 0, 0);
        }
        sheet->SetVector(kColors[i], color);
    }
    for (size_t i = n; i < 4; ++i)
        sheet->SetVector(kColors[i], Vector4f(0, 0, 0, 0));
}

void TreeRenderer::Classify(TreeBinaryTree* node, const Vector3f& cameraPosition, const Plane* planes)
{
    if (node == nullptr)
        return;
    const float d2 = SqrHorizontalDistance(cameraPosition, node->bounds);
    if (d2 > sqrTreeDistance)
        return;
    if (!IntersectAABBFrustumFull(node->bounds, planes))
    {
        // Hidden here, but their renderers may still cast into the view: the camera culls them.
        for (int i : node->instances)
            meshTrees.push_back(i);
        return;
    }
    if (!node->IsLeaf())
    {
        const float s = Dot(node->planeNormal, cameraPosition) + node->planeDistance;
        if (s > 0)
        {
            Classify(node->right.get(), cameraPosition, planes);
            Classify(node->left.get(), cameraPosition, planes);
        }
        else
        {
            Classify(node->left.get(), cameraPosition, planes);
            Classify(node->right.get(), cameraPosition, planes);
        }
        return;
    }
    if (d2 > sqrMeshDistance)
    {
        node->viewSector = ComputeViewSector(cameraPosition, node->bounds);
        UseLeafBillboardMesh(*node);  // records the leaf in billboardLeaves
        SortLeafBillboards(*node);
        return;
    }
    const std::vector<TreeInstance>& instances = database->GetInstances();
    for (int i : node->instances)
    {
        if (i < 0 || size_t(i) >= instances.size() || RecordOf(*database, instances[i]) == nullptr)
            continue;
        const float t2 = instances[i].temporaryDistance;
        if (t2 >= sqrTreeDistance)
            continue;
        if (t2 > sqrMeshDistance)
        {
            const MinMaxAABB box = TreeBinaryTree::GetWorldBounds(*database, instances[i], terrainPosition, terrainSize);
            if (IntersectAABBFrustumFull(AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f), planes))
            {
                m_SingleBillboards.push_back(i);
                continue;
            }
        }
        meshTrees.push_back(i);
    }
}

bool TreeRenderer::ClassifyTrees(Camera& camera, float billboardDistance, float treeDistance, float crossFade)
{
    if (database == nullptr)
    {
        meshTrees.clear();
        m_SingleBillboards.clear();
        return false;
    }
    const bool canRenderTextures = RenderTexture::IsSupported();
    if (!imposterAtlas || canRenderTextures != imposterAtlas->IsSupported())
    {
        imposterAtlas.reset(new TreeImposterAtlas(*database));
        static const FastPropertyName kMainTex("_MainTex");
        if (billboardMaterial && imposterAtlas->GetTexture())
            billboardMaterial->SetTexture(kMainTex, imposterAtlas->GetTexture());
    }
    const bool validAtlas = imposterAtlas->IsSupported();
    float start, distance, fade;
    if (validAtlas)
    {
        start = std::min(billboardDistance, treeDistance);
        distance = treeDistance;
        fade = crossFade < 0 ? 0.0f : std::min(crossFade, distance - start);
    }
    else
    {
        start = billboardDistance;
        distance = billboardDistance;
        fade = 0;
    }
    sqrTreeDistance = distance * distance;
    crossFadeLength = fade;
    sqrMeshDistance = (start + fade) * (start + fade);

    const Vector3f cameraPosition = camera.GetPosition();
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    std::vector<TreeBinaryTree*> previous = billboardLeaves;
    for (TreeBinaryTree* leaf : previous)
        if (leaf->billboardState == 1)
            leaf->billboardState = -1;
    billboardLeaves.clear();
    meshTrees.clear();
    m_SingleBillboards.clear();

    std::vector<TreeInstance>& instances = database->GetInstances();
    for (TreeInstance& instance : instances)
    {
        const Vector3f p = TreeBinaryTree::GetWorldPosition(instance, terrainPosition, terrainSize);
        const float dx = p.x - cameraPosition.x;
        const float dz = p.z - cameraPosition.z;
        instance.temporaryDistance = dx * dx + dz * dz;
    }
    Classify(root.get(), cameraPosition, planes);

    for (TreeBinaryTree* leaf : previous)
        if (leaf->billboardState == -1)
            leaf->DestroyBillboardMesh();

    std::stable_sort(m_SingleBillboards.begin(), m_SingleBillboards.end(), [&](int a, int b) {
        return instances[a].temporaryDistance > instances[b].temporaryDistance;
    });
    return validAtlas;
}

void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance,
                          float treeDistance, float crossFade, int maxFullLODCount, int layer)
{
    (void)maxFullLODCount;  // accepted; every near tree is drawn in full
    if (!root || database == nullptr)
        return;
    const bool validAtlas = ClassifyTrees(camera, billboardDistance, treeDistance, crossFade);
    SetTreeLights(lights);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient(GetGfxDevice());
    if (validAtlas)
        imposterAtlas->UpdateImposters(camera);
    SetBillboardCameraParameters(camera);
    for (TreeBinaryTree* leaf : billboardLeaves)
        if (leaf->billboardMesh)
            DrawBillboardMesh(*leaf->billboardMesh, camera, layer);
    if (validAtlas && !m_SingleBillboards.empty())
        DrawSingleBillboards(m_SingleBillboards, camera, layer);
    UpdateMeshTrees(camera, layer);
}

void TreeRenderer::CreateMeshTreeRenderers(int i)
{
    instanceRenderers.push_back(InstanceRenderers());
    const std::vector<TreeInstance>& instances = database->GetInstances();
    if (i < 0 || size_t(i) >= instances.size())
        return;
    const TreeInstance& instance = instances[i];
    const TreeDatabase::Prototype* record = RecordOf(*database, instance);
    Mesh* mesh = record ? static_cast<Mesh*>(record->mesh) : nullptr;
    if (mesh == nullptr)
        return;
    const Vector3f p = TreeBinaryTree::GetWorldPosition(instance, terrainPosition, terrainSize);
    Matrix4x4f matrix;
    matrix.SetTRS(p, Quaternionf::identity, Vector3f(1, 1, 1));
    AABB local = mesh->GetBounds();
    Vector3f center = local.GetCenter();
    Vector3f extent = local.GetExtent();
    center.y += extent.y * (instance.heightScale - 1);
    extent = Vector3f(extent.x * instance.widthScale, extent.y * instance.heightScale, extent.z * instance.widthScale);
    local = AABB(center, extent);
    const int n = int(std::min<size_t>(record->materials.size(), size_t(mesh->GetSubMeshCount())));
    InstanceRenderers& r = instanceRenderers.back();
    r.firstNode = int(sceneNodes.size());
    r.count = std::max(n, 0);
    for (int j = 0; j < n; ++j)
    {
        void* storage = rendererStorage.Allocate(sizeof(TreeMeshIntermediateRenderer), alignof(TreeMeshIntermediateRenderer));
        TreeMeshIntermediateRenderer* renderer = new (storage) TreeMeshIntermediateRenderer();
        renderer->Initialize(matrix, mesh, local, PPtr<Material>(record->materials[j]), 0, false, false, j);
        SceneNode node;
        node.renderer = renderer;
        node.layer = 0;
        node.staticIndex = -1;
        sceneNodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        rendererBounds.push_back(world);
    }
}

void TreeRenderer::DestroyMeshTreeRenderers()
{
    for (SceneNode& node : sceneNodes)
    {
        if (node.renderer)
            static_cast<TreeMeshIntermediateRenderer*>(node.renderer)->~TreeMeshIntermediateRenderer();
        node.renderer = nullptr;
    }
    rendererStorage.FreeChunks(false);
}

void TreeRenderer::UpdateMeshTrees(Camera& camera, int layer)
{
    static const FastPropertyName kBend("_TerrainEngineBendTree");
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kCutoff("_Cutoff");
    static const FastPropertyName kScale("_Scale");
    static const FastPropertyName kSquashNormal("_SquashPlaneNormal");
    static const FastPropertyName kSquashAmount("_SquashAmount");
    static const FastPropertyName kWind("_Wind");
    const float start = std::sqrt(std::max(sqrMeshDistance, 0.0f)) - crossFadeLength;
    const float fade = crossFadeLength;
    const TimeManager* time = GetTimeManagerPtr();
    const float t = time ? float(time->GetTimeSinceSceneLoad()) : 0.0f;
    Transform* cameraTransform = camera.GetTransformPtr();
    const Vector3f fwd = cameraTransform ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    float pitchA = 0, pitchB = 1;
    if (imposterAtlas && imposterAtlas->IsSupported())
        imposterAtlas->GetPitchFactors(pitchA, pitchB);
    const int treeLightmap = lightmapIndex != -1 ? 254 : -1;
    const int layout[7] = {kBend.index, kColor.index, kCutoff.index, kScale.index, kSquashNormal.index,
                           kSquashAmount.index, kWind.index};
    const bool linearColors = IsActiveColorSpaceLinear();
    const std::vector<TreeInstance>& instances = database->GetInstances();
    // Each prototype's mesh resolved once per pass.
    const std::vector<TreeDatabase::Prototype>& records = database->GetPrototypeRecords();
    m_PrototypeMeshes.resize(records.size());
    for (size_t p = 0; p < records.size(); ++p)
        m_PrototypeMeshes[p] = static_cast<Mesh*>(records[p].mesh);
    for (int i : meshTrees)
    {
        if (i < 0 || size_t(i) >= instanceRenderers.size() || size_t(i) >= instances.size())
            continue;
        const InstanceRenderers& r = instanceRenderers[i];
        if (r.firstNode < 0 || r.count == 0)
            continue;
        const TreeInstance& instance = instances[i];
        const TreeDatabase::Prototype* record = RecordOf(*database, instance);
        Mesh* mesh = record ? m_PrototypeMeshes[size_t(instance.index)] : nullptr;
        if (mesh == nullptr)
            continue;
        float alpha = 1;
        if (std::fabs(fade) >= 0.000001f)
        {
            const float u = std::min(std::max((start + fade - std::sqrt(instance.temporaryDistance)) / fade, 0.0f), 1.0f);
            alpha = 3 * u * u - 2 * u * u * u;
        }
        const Vector3f p = TreeBinaryTree::GetWorldPosition(instance, terrainPosition, terrainSize);
        const Vector3f e = record->bounds.GetExtent();
        const AABB box(p, Vector3f(instance.widthScale * e.x, instance.heightScale * e.y, instance.widthScale * e.z));
        const Vector4f wind = ComputeWindForce(WindZone::GetWindZoneList(), box);
        const float bend = alpha * record->bendFactor;
        float noiseX = 0, noiseZ = 0;
        const float ax = 0.22f * p.x - 4.7f * t, bx = 9.005f * p.x;
        const float az = 0.22f * p.z - 4.3f * t, bz = 9.005f * p.z;
        // A non-finite position or time sways nothing, so no NaN reaches the bend matrix.
        if (std::isfinite(ax) && std::isfinite(bx) && std::isfinite(az) && std::isfinite(bz))
        {
            noiseX = PerlinNoise2D(ax, bx);
            noiseZ = PerlinNoise2D(az, bz);
        }
        const float swayScale = bend * wind.w * kDegree;
        Vector3f euler(0.7f * (noiseX + 0.69f) / 1.483f * swayScale, 0, 0.5f * (noiseZ + 0.69f) / 1.483f * swayScale);
        if (!std::isfinite(euler.x) || !std::isfinite(euler.z))
            euler = Vector3f(0, 0, 0);
        const Quaternionf q1 = EulerToQuaternion(euler);
        Quaternionf q2 = Quaternionf::identity;
        const float h = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        if (h > 0.00001f && std::isfinite(h))
        {
            const float half = 0.5f * 7 * kDegree * bend * h;
            const float sinHalf = std::sin(half);
            q2 = Quaternionf(wind.z / h * sinHalf, 0, -wind.x / h * sinHalf, std::cos(half));
        }
        Matrix4x4f bendMatrix;
        bendMatrix.SetTRS(Vector3f(0, 0, 0), q2 * q1, Vector3f(1, 1, 1));
        float tint[4];
        const uint8_t colors[4] = {instance.color.r, instance.color.g, instance.color.b, instance.color.a};
        const uint8_t lights[4] = {instance.lightmapColor.r, instance.lightmapColor.g, instance.lightmapColor.b,
                                   instance.lightmapColor.a};
        for (int c = 0; c < 4; ++c)
            tint[c] = float(uint8_t((int(colors[c]) * (int(lights[c]) + 1)) >> 8)) / 255.0f;
        const float squashDistance = 0.5f * record->treeWidth * instance.widthScale * pitchB;
        const float squashAmount = alpha + 0.04f * (1 - alpha);
        const bool opaque = alpha >= 1;
        const float scale[4] = {instance.widthScale, instance.heightScale, instance.widthScale, 1};
        const float squashNormal[4] = {fwd.x, fwd.y, fwd.z, squashDistance};
        const float windValues[4] = {wind.x, wind.y, wind.z, wind.w};
        const int n = std::min({int(record->materials.size()), int(mesh->GetSubMeshCount()), r.count});
        for (int j = 0; j < n; ++j)
        {
            SceneNode& node = sceneNodes[r.firstNode + j];
            TreeMeshIntermediateRenderer* renderer = static_cast<TreeMeshIntermediateRenderer*>(node.renderer);
            if (renderer == nullptr)
                continue;
            const ColorRGBA base = j < int(record->materialColors.size()) ? record->materialColors[j] : ColorRGBA(1, 1, 1, 1);
            const float color[4] = {base.r * tint[0], base.g * tint[1], base.b * tint[2], base.a * tint[3]};
            const float inverseCutoff = j < int(record->inverseAlphaCutoff.size()) ? record->inverseAlphaCutoff[j] : 1.0f;
            const float cutoff = 0.5f / inverseCutoff;
            if (HasMeshTreeLayout(propertyBlock, layout))
            {
                // The block already holds the seven properties in order (the previous tree's):
                // the values are rewritten in place, as emptying and adding again would leave them.
                float* v = propertyBlock.values.data();
                std::memcpy(v + propertyBlock.properties[0].offset, bendMatrix.m_Data, 16 * sizeof(float));
                float* c = v + propertyBlock.properties[1].offset;
                for (int k = 0; k < 4; ++k)
                    c[k] = k < 3 && linearColors ? GammaToLinearSpace(color[k]) : color[k];
                v[propertyBlock.properties[2].offset] = cutoff;
                std::memcpy(v + propertyBlock.properties[3].offset, scale, 4 * sizeof(float));
                std::memcpy(v + propertyBlock.properties[4].offset, squashNormal, 4 * sizeof(float));
                v[propertyBlock.properties[5].offset] = squashAmount;
                std::memcpy(v + propertyBlock.properties[6].offset, windValues, 4 * sizeof(float));
            }
            else
            {
                propertyBlock.Clear();
                propertyBlock.AddMatrix(kBend.index, bendMatrix.m_Data);
                propertyBlock.AddColor(kColor.index, color);
                propertyBlock.AddFloat(kCutoff.index, cutoff);
                propertyBlock.AddVector(kScale.index, scale);
                propertyBlock.AddVector(kSquashNormal.index, squashNormal);
                propertyBlock.AddFloat(kSquashAmount.index, squashAmount);
                propertyBlock.AddVector(kWind.index, windValues);
            }
            renderer->SetLayer(layer);
            renderer->SetCastShadows(opaque);
            renderer->SetReceiveShadows(opaque);
            renderer->SetLightmapIndex(treeLightmap);
            renderer->SetPropertyBlock(propertyBlock);
            node.layer = layer;
        }
    }
}
