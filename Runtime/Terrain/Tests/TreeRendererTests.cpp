// The tree renderer's camera pass: distance classification over the spatial tree, the tree
// lights, the mesh-tree renderers and their hand-over to the camera, reloads and teardown.

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Terrain/Tests/WindTestSupport.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Lighting/LightingRegistration.h"

#include <gtest/gtest.h>

#include "Runtime/Player/TimeManager.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace
{
const bool s_LightsRegistered = (RegisterLightingClasses(), true);
const Vector3f kTerrainSize(1000, 1000, 1000);
const Vector3f kTerrainOrigin(0, 0, 0);

// A tree at a world position (the terrain spans 0..1000 from the origin), white colours.
TreeInstance TreeAt(float x, float y, float z, int prototype = 0)
{
    TreeInstance t;
    t.position = Vector3f(x / kTerrainSize.x, y / kTerrainSize.y, z / kTerrainSize.z);
    t.widthScale = 1;
    t.heightScale = 1;
    t.color = ColorRGBA32{255, 255, 255, 255};
    t.lightmapColor = ColorRGBA32{255, 255, 255, 255};
    t.index = prototype;
    return t;
}

bool Contains(const std::vector<int>& list, int i) { return std::find(list.begin(), list.end(), i) != list.end(); }

// A Python reference's output lines for the input text.
std::vector<std::string> RunOracle(const char* script, const std::string& input)
{
    char path[] = "/tmp/vorel-sway-XXXXXX";
    const int fd = mkstemp(path);
    std::vector<std::string> lines;
    if (fd < 0)
        return lines;
    const bool written = write(fd, input.data(), input.size()) == ssize_t(input.size());
    close(fd);
    FILE* pipe = written ? popen((std::string("python3 '") + script + "' < '" + path + "'").c_str(), "r") : nullptr;
    char buffer[1024];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
    {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    if (pipe)
        pclose(pipe);
    unlink(path);
    return lines;
}
} // namespace

class TreeRendererTest : public WindTest
{
protected:
    void SetUp() override
    {
        WindTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
        Shader* billboard = MakeShader(ShaderText("Test/TreeImposter", "SubShader { Pass { } }"));
        mapper->AddShader(billboard, "Test/TreeImposter");
        m_TreeShader = MakeShader(ShaderText("Test/Tree", "Properties { _Color (\"c\", Color) = (1,1,1,1) }\n"
                                                          "SubShader { Pass { } }\n"
                                                          "Dependency \"BillboardShader\" = \"Test/TreeImposter\""));
    }
    void TearDown() override
    {
        if (m_Camera)
            m_Camera->GetIntermediateRenderers().Clear();
        if (m_Renderer)
            m_Renderer->Destroy();
        m_Renderer.reset();
        GetGraphicsCaps() = m_SavedCaps;
        GetRenderManager().SetWindowRect(m_SavedWindow);
        SetActiveColorSpaceQuery(nullptr);
        WindTest::TearDown();
        m_Meshes.clear();
    }

    // A prototype mesh with the bounds and the number of submeshes (one triangle each).
    Mesh* TreeMesh(const AABB& bounds, int submeshes)
    {
        Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
        m_Meshes.emplace_back(new ScopedObjectForTest(mesh));
        if (submeshes > 0)
        {
            const Vector3f points[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
            mesh->SetVertices(points, 3);
            mesh->SetSubMeshCount(submeshes);
            const uint32_t triangle[3] = {0, 1, 2};
            for (int s = 0; s < submeshes; ++s)
                mesh->SetIndices(triangle, 3, size_t(s), kPrimitiveTriangles);
        }
        mesh->SetBounds(bounds);
        return mesh;
    }
    // A database of one prototype: its mesh and materials.
    TreeDatabase& Forest(Mesh* mesh, int materials, float bendFactor = 0)
    {
        m_Data = MakeTerrainData("Forest");
        GameObject* go = MakeGameObject("Tree");
        static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(mesh));
        Renderer* renderer = static_cast<Renderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterial(PPtr<Material>(MakeMaterial(m_TreeShader)), i);
        m_Data->GetTreeDatabase().SetTreePrototypes({TreePrototype{PPtr<GameObject>(go), bendFactor}});
        return m_Data->GetTreeDatabase();
    }
    TreeRenderer& Construct(TreeDatabase& trees, int lightmapIndex = -1)
    {
        m_Renderer.reset(new TreeRenderer());
        m_Renderer->Construct(&trees, kTerrainSize, kTerrainOrigin, lightmapIndex);
        return *m_Renderer;
    }
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject* go = MakeGameObject("Tree Camera");
        m_Camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        m_Camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        m_Camera->GetTransformPtr()->SetPosition(position);
        return *m_Camera;
    }
    Light* MakeLight(const ColorRGBA& color, float intensity, const Vector3f& euler)
    {
        GameObject* go = MakeGameObject("Tree Light");
        Light* light = static_cast<Light*>(AddComponentOfClass(*go, ClassID::Light));
        light->SetType(kLightTypeDirectional);
        light->SetColor(color);
        light->SetIntensity(intensity);
        go->GetTransformPtr()->SetRotation(EulerToQuaternion(euler));
        return light;
    }
    void Render(TreeRenderer& r, Camera& camera, float billboard, float distance, float fade, int layer = 0)
    {
        r.Render(camera, {}, billboard, distance, fade, 50, layer);
    }

    GraphicsCaps m_SavedCaps;
    Rectf m_SavedWindow;
    Shader* m_TreeShader = nullptr;
    TerrainData* m_Data = nullptr;
    std::unique_ptr<TreeRenderer> m_Renderer;
    Camera* m_Camera = nullptr;
    std::vector<std::unique_ptr<ScopedObjectForTest>> m_Meshes;
};

// ---- Classification ----

enum TreeClass
{
    kMeshTree,
    kBillboard,
    kNotDrawn
};

struct ClassificationCase
{
    const char* name;
    bool renderTextures;
    float billboardDistance, treeDistance, crossFade;
    float expectedCrossFade;
    // For the trees 5 behind the camera, 10 ahead and 500 below, and 40, 60, 100, 250 ahead.
    TreeClass expected[6];
};

class TreeClassificationTest : public TreeRendererTest, public ::testing::WithParamInterface<ClassificationCase>
{
};

TEST_P(TreeClassificationTest, HorizontalDistancesSelectMeshesFadingMeshesBillboardsOrNothing)
{
    const ClassificationCase& c = GetParam();
    GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 0.5f)), 1), 1);
    const float ahead[6] = {-5, 10, 40, 60, 100, 250};
    for (int i = 0; i < 6; ++i)
        trees.GetInstances().push_back(TreeAt(500, i == 1 ? -500.0f : 0.0f, 500 + ahead[i]));
    TreeRenderer& r = Construct(trees);
    Camera& camera = MakeCamera(Vector3f(500, 2, 500));
    Render(r, camera, c.billboardDistance, c.treeDistance, c.crossFade);
    EXPECT_FLOAT_EQ(r.crossFadeLength, c.expectedCrossFade);
    EXPECT_TRUE(r.billboardLeaves.empty()) << "the camera stands inside the only leaf";
    for (int i = 0; i < 6; ++i)
    {
        const bool mesh = Contains(r.meshTrees, i);
        const bool billboard = Contains(r.GetLastSingleBillboards(), i);
        EXPECT_FALSE(mesh && billboard) << i;
        const TreeClass got = mesh ? kMeshTree : (billboard ? kBillboard : kNotDrawn);
        EXPECT_EQ(got, c.expected[i]) << "tree " << i << " at " << ahead[i];
    }
    EXPECT_FLOAT_EQ(trees.GetInstances()[1].temporaryDistance, 100.0f) << "heights are ignored";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeClassificationTest,
    ::testing::Values(
        ClassificationCase{"FadeBetween50And70", true, 50, 200, 20, 20,
                           {kMeshTree, kMeshTree, kMeshTree, kMeshTree, kBillboard, kNotDrawn}},
        ClassificationCase{"BillboardBeyondTreeDistanceNeverBillboards", true, 300, 200, 20, 0,
                           {kMeshTree, kMeshTree, kMeshTree, kMeshTree, kMeshTree, kNotDrawn}},
        ClassificationCase{"NegativeCrossFadeIsZero", true, 50, 200, -5, 0,
                           {kMeshTree, kMeshTree, kMeshTree, kBillboard, kBillboard, kNotDrawn}},
        ClassificationCase{"WithoutRenderTexturesOnlyMeshesUpToTheBillboardDistance", false, 50, 200, 20, 0,
                           {kMeshTree, kMeshTree, kMeshTree, kNotDrawn, kNotDrawn, kNotDrawn}}),
    [](const ::testing::TestParamInfo<ClassificationCase>& info) { return info.param.name; });

TEST_F(TreeRendererTest, FarLeavesBecomeBillboardMeshesAndLoseThemWhenNoLongerDrawnHiddenNodesGiveMeshTrees)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 0.5f)), 1), 1);
    // Two groups of 400 along z: a leaf each.
    for (int i = 0; i < 400; ++i)
        trees.GetInstances().push_back(TreeAt(495 + float(i % 20) * 0.5f, 0, 495 + float(i / 20) * 0.5f));
    for (int i = 0; i < 400; ++i)
        trees.GetInstances().push_back(TreeAt(495 + float(i % 20) * 0.5f, 0, 645 + float(i / 20) * 0.5f));
    TreeRenderer& r = Construct(trees);
    ASSERT_TRUE(r.root && !r.root->IsLeaf());
    Camera& camera = MakeCamera(Vector3f(500, 2, 500));

    Render(r, camera, 50, 300, 10);
    ASSERT_EQ(r.billboardLeaves.size(), 1u);
    TreeBinaryTree* far = r.billboardLeaves[0];
    EXPECT_EQ(far->billboardState, 1);
    EXPECT_NE(far->billboardMesh, nullptr);
    EXPECT_EQ(r.meshTrees.size(), 400u) << "the near group are meshes";
    for (int i : r.meshTrees)
        EXPECT_LT(i, 400);

    // The camera walks into the far group: the near group is behind it and handed over whole.
    camera.GetTransformPtr()->SetPosition(Vector3f(500, 2, 650));
    Render(r, camera, 50, 300, 10);
    EXPECT_TRUE(r.billboardLeaves.empty());
    EXPECT_EQ(far->billboardState, 0);
    EXPECT_EQ(far->billboardMesh, nullptr) << "a leaf not drawn in a pass loses its mesh";
    EXPECT_EQ(r.meshTrees.size(), 800u);

    // Beyond the tree distance nothing at all.
    camera.GetTransformPtr()->SetPosition(Vector3f(500, 2, -2000));
    Render(r, camera, 50, 300, 10);
    EXPECT_TRUE(r.meshTrees.empty());
    EXPECT_TRUE(r.billboardLeaves.empty());
    EXPECT_TRUE(r.GetLastSingleBillboards().empty());
}

TEST_F(TreeRendererTest, SingleBillboardsAreOrderedFarthestFirst)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 0.5f)), 1), 1);
    const float ahead[5] = {-1, 80, 150, 60, 120};
    for (float d : ahead)
        trees.GetInstances().push_back(TreeAt(500, 0, 500 + d));
    TreeRenderer& r = Construct(trees);
    Render(r, MakeCamera(Vector3f(500, 2, 500)), 50, 200, 0);
    EXPECT_EQ(r.GetLastSingleBillboards(), (std::vector<int>{2, 4, 1, 3}));
}

// ---- Tree lights ----

struct LightCase
{
    const char* name;
    int lights;
    bool linear;
    float intensity;
};

class TreeLightTest : public TreeRendererTest, public ::testing::WithParamInterface<LightCase>
{
};

TEST_P(TreeLightTest, TheFirstFourLightsFillTheSlotsAndTheRestAreDark)
{
    const LightCase& c = GetParam();
    static int (*const linearQuery)() = [] { return 1; };
    static int (*const gammaQuery)() = [] { return 0; };
    SetActiveColorSpaceQuery(c.linear ? linearQuery : gammaQuery);
    Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    ASSERT_NE(sheet, nullptr);
    const FastPropertyName dir3("_TerrainTreeLightDirections3");
    sheet->SetVector(dir3, Vector4f(7, 8, 9, 0));
    std::vector<Light*> lights;
    for (int i = 0; i < c.lights; ++i)
        lights.push_back(MakeLight(ColorRGBA(0.5f, 0.02f, 1.0f, 0.25f), c.intensity * float(i + 1),
                                   Vector3f(0, 0.5f * float(i), 0)));
    TreeRenderer::SetTreeLights(lights);
    for (int i = 0; i < 4; ++i)
    {
        const std::string index = std::to_string(i);
        const Vector4f color =
            Tintscript::PropertySheet::GetVectorValue(sheet, FastPropertyName(("_TerrainTreeLightColors" + index).c_str()));
        const Vector4f direction = Tintscript::PropertySheet::GetVectorValue(
            sheet, FastPropertyName(("_TerrainTreeLightDirections" + index).c_str()));
        if (i >= c.lights || !std::isfinite(c.intensity))
        {
            EXPECT_EQ(color, Vector4f(0, 0, 0, 0)) << i;
            if (i == 3 && c.lights < 4)
                EXPECT_EQ(direction, Vector4f(7, 8, 9, 0)) << "an unused slot keeps its direction";
            continue;
        }
        const float k = c.intensity * float(i + 1);
        auto channel = [&](float v) {
            if (!c.linear)
                return v;
            return v <= 0.04045f ? v / 12.92f : (v < 1 ? std::pow((v + 0.055f) / 1.055f, 2.4f) : std::pow(v, 2.4f));
        };
        EXPECT_NEAR(color.x, channel(0.5f * k), 1e-5f) << i;
        EXPECT_NEAR(color.y, channel(0.02f * k), 1e-5f) << i;
        EXPECT_NEAR(color.z, channel(1.0f * k), 1e-5f) << i;
        EXPECT_NEAR(color.w, 0.25f * k, 1e-6f) << "alpha stays as it is";
        // The light shines along its forward axis; the slot holds the opposite direction.
        const Vector3f f = lights[i]->GetTransformPtr()->TransformDirection(Vector3f(0, 0, 1));
        EXPECT_NEAR(direction.x, -f.x, 1e-6f);
        EXPECT_NEAR(direction.y, -f.y, 1e-6f);
        EXPECT_NEAR(direction.z, -f.z, 1e-6f);
        EXPECT_EQ(direction.w, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeLightTest,
                         ::testing::Values(LightCase{"ThreeLights", 3, false, 0.5f}, LightCase{"SixLights", 6, false, 0.25f},
                                           LightCase{"LinearColourSpace", 2, true, 0.5f},
                                           LightCase{"NonFiniteIntensity", 2, false,
                                                     std::numeric_limits<float>::quiet_NaN()}),
                         [](const ::testing::TestParamInfo<LightCase>& info) { return info.param.name; });

// ---- Mesh trees ----

struct MeshTreeCase
{
    const char* name;
    bool wind;            // a directional zone along +x of strength 1, no turbulence or pulse
    float ahead;          // horizontal distance in front of the camera (S = 50, F' = 20)
    uint8_t lightmapGrey; // the instance's lightmap colour on r, g, b
    int terrainLightmap;
    // expected
    float leanDegrees;    // towards +x
    float squashAmount;
    bool shadows;
    float tintRGB;
    int lightmapIndex;
};

class MeshTreeTest : public TreeRendererTest, public ::testing::WithParamInterface<MeshTreeCase>
{
};

TEST_P(MeshTreeTest, EachSubmeshRendererGetsTheSevenPropertiesAndThePassState)
{
    const MeshTreeCase& c = GetParam();
    GetGraphicsCaps().hasRenderToTexture = true;
    if (c.wind)
    {
        WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(0, 1.5707964f, 0));
        zone->SetWindMain(1);
        zone->SetWindTurbulence(0);
        zone->SetWindPulseMagnitude(0);
    }
    // Three submeshes, two materials: two renderers per tree.
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 3), 2, 1.0f);
    TreeInstance tree = TreeAt(500, 0, 500 + c.ahead);
    tree.lightmapColor = ColorRGBA32{c.lightmapGrey, c.lightmapGrey, c.lightmapGrey, 255};
    trees.GetInstances().push_back(tree);
    trees.GetInstances().push_back(TreeAt(500, 0, 499));  // keeps the camera inside the leaf
    TreeRenderer& r = Construct(trees, c.terrainLightmap);
    ASSERT_EQ(r.instanceRenderers.size(), 2u);
    ASSERT_EQ(r.instanceRenderers[0].count, 2);
    ASSERT_EQ(r.sceneNodes.size(), 4u);
    const Matrix4x4f matrixBefore = r.sceneNodes[0].renderer->GetWorldMatrix();
    const AABB boundsBefore = r.rendererBounds[0];

    Render(r, MakeCamera(Vector3f(500, 2, 500)), 50, 200, 20, 9);
    ASSERT_TRUE(Contains(r.meshTrees, 0));
    static const char* const kOrder[7] = {"_TerrainEngineBendTree", "_Color", "_Cutoff", "_Scale",
                                          "_SquashPlaneNormal", "_SquashAmount", "_Wind"};
    for (int j = 0; j < 2; ++j)
    {
        const SceneNode& node = r.sceneNodes[size_t(j)];
        BaseRenderer* renderer = node.renderer;
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(node.layer, 9);
        EXPECT_EQ(renderer->GetLayer(), 9);
        EXPECT_EQ(renderer->GetCastShadows(), c.shadows);
        EXPECT_EQ(renderer->GetReceiveShadows(), c.shadows);
        EXPECT_EQ(renderer->GetLightmapIndex(), c.lightmapIndex);
        const MaterialPropertyBlock* block = renderer->GetPropertyBlockPtr();
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->properties.size(), 7u);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(block->properties[size_t(k)].nameIndex, FastPropertyName(kOrder[k]).index) << kOrder[k];
        for (float v : block->values)
            EXPECT_TRUE(std::isfinite(v));
        const float* bend = block->GetMatrix(FastPropertyName("_TerrainEngineBendTree").index);
        ASSERT_NE(bend, nullptr);
        // The bent up axis: column 1 of the column-major matrix.
        const float lean = std::atan2(bend[4], bend[5]) * 57.29578f;
        EXPECT_NEAR(lean, c.leanDegrees, 1e-4f);
        EXPECT_NEAR(bend[6], 0.0f, 1e-6f) << "no lean along z";
        EXPECT_NEAR(*block->GetFloat(FastPropertyName("_SquashAmount").index), c.squashAmount, 1e-6f);
        float color[4];
        ASSERT_TRUE(block->GetColor(FastPropertyName("_Color").index, color));
        EXPECT_NEAR(color[0], c.tintRGB, 1e-6f);
        EXPECT_NEAR(color[3], 1.0f, 1e-6f);
        EXPECT_NEAR(*block->GetFloat(FastPropertyName("_Cutoff").index), 0.5f, 1e-6f);
        const float* wind = block->GetVector(FastPropertyName("_Wind").index);
        EXPECT_NEAR(wind[0], c.wind ? 1.0f : 0.0f, 1e-5f);
    }
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(r.sceneNodes[0].renderer->GetWorldMatrix().m_Data[k], matrixBefore.m_Data[k])
            << "matrices never change after creation";
    EXPECT_EQ(r.rendererBounds[0].GetCenter(), boundsBefore.GetCenter());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshTreeTest,
    ::testing::Values(MeshTreeCase{"NoWindZoneGivesTheIdentity", false, 10, 255, -1, 0, 1, true, 1, -1},
                      MeshTreeCase{"WindAlongXLeansSevenDegrees", true, 10, 255, 3, 7, 1, true, 1, 254},
                      MeshTreeCase{"AtTheEndOfTheFadeAlphaIsZero", true, 70, 255, -1, 0, 0.04f, false, 1, -1},
                      MeshTreeCase{"HalfLightmapColourHalvesTheTint", false, 10, 127, 3, 0, 1, true, 127 / 255.0f,
                                   254}),
    [](const ::testing::TestParamInfo<MeshTreeCase>& info) { return info.param.name; });

// The sway on top of the lean: trees in a turbulent wind along +x at several places and times,
// each bend matrix against the Python reference of the noise and the angles (Tests/sway_oracle.py).
TEST_F(TreeRendererTest, TheNoiseSwayAndTheLeanMatchTheReference)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(0, 1.5707964f, 0));
    zone->SetWindMain(1);
    zone->SetWindTurbulence(1.5f);
    zone->SetWindPulseMagnitude(0);
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 1), 1, 0.8f);
    const float places[][2] = {{500, 510}, {503.3f, 517.9f}, {491.25f, 520.5f}, {510.7f, 530.1f}, {500.5f, 499.5f}};
    for (const auto& p : places)
        trees.GetInstances().push_back(TreeAt(p[0], 0, p[1]));
    TreeRenderer& r = Construct(trees);
    Camera& camera = MakeCamera(Vector3f(500, 2, 500));
    std::string input;
    std::vector<std::vector<float>> matrices;
    for (float seconds : {0.0f, 0.75f, 13.3f})
    {
        SetTime(seconds);
        Render(r, camera, 50, 200, 20);
        const float t = float(GetTimeManager().GetTimeSinceSceneLoad());
        for (size_t i = 0; i < trees.GetInstances().size(); ++i)
        {
            ASSERT_TRUE(Contains(r.meshTrees, int(i)));
            const MaterialPropertyBlock* block = r.sceneNodes[i].renderer->GetPropertyBlockPtr();
            ASSERT_NE(block, nullptr);
            const float* bend = block->GetMatrix(FastPropertyName("_TerrainEngineBendTree").index);
            const float* wind = block->GetVector(FastPropertyName("_Wind").index);
            ASSERT_TRUE(bend && wind);
            EXPECT_NEAR(wind[3], 1.5f, 1e-5f) << "the turbulence sways";
            const Vector3f p = TreeBinaryTree::GetWorldPosition(trees.GetInstances()[i], kTerrainOrigin, kTerrainSize);
            char line[256];
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", p.x, p.z, t, 0.8, wind[0],
                          wind[1], wind[2], wind[3]);
            input += line;
            matrices.emplace_back(bend, bend + 16);
        }
    }
    const std::vector<std::string> lines = RunOracle(VOREL_SWAY_ORACLE, input);
    ASSERT_EQ(lines.size(), matrices.size());
    float largestSway = 0;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        std::istringstream in(lines[k]);
        for (int e = 0; e < 16; ++e)
        {
            double expected = 0;
            ASSERT_TRUE(in >> expected) << lines[k];
            EXPECT_NEAR(matrices[k][size_t(e)], expected, 1e-5) << "tree " << k << " entry " << e;
        }
        // The sway turns the up axis out of the lean's x-y plane.
        largestSway = std::max(largestSway, std::fabs(matrices[k][6]));
    }
    EXPECT_GT(largestSway, 1e-3f) << "the noise moves the trees";
}

TEST_F(TreeRendererTest, ANonFinitePositionSwaysNothingAndKeepsTheBlockFinite)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    zone->SetWindMain(1);
    zone->SetWindTurbulence(1);
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 1), 1, 1.0f);
    trees.GetInstances().push_back(TreeAt(500, 0, 510));
    TreeRenderer& r = Construct(trees);
    Camera& camera = MakeCamera(Vector3f(500, 2, 500));
    Render(r, camera, 50, 200, 20);
    // A script writes a non-finite position after the pass classified the tree.
    trees.GetInstances()[0].position = Vector3f(std::numeric_limits<float>::infinity(), 0, 0.5f);
    trees.GetInstances()[0].temporaryDistance = 0;
    r.meshTrees = {0};
    r.UpdateMeshTrees(camera, 0);
    const MaterialPropertyBlock* block = r.sceneNodes[0].renderer->GetPropertyBlockPtr();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->properties.size(), 7u);
    for (float v : block->values)
        EXPECT_TRUE(std::isfinite(v));
}

// ---- Hand-over, reloads and teardown ----

TEST_F(TreeRendererTest, CollectTreeRenderersAppendsTheSelectedInstancesInListAndSubmeshOrder)
{
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 2), 2);
    for (int i = 0; i < 3; ++i)
        trees.GetInstances().push_back(TreeAt(100 + 10 * float(i), 0, 100));
    TreeRenderer& r = Construct(trees);
    ASSERT_EQ(r.sceneNodes.size(), 6u);
    r.meshTrees = {2, 0};
    DynamicArray<SceneNode> nodes;
    DynamicArray<AABB> bounds;
    nodes.push_back(SceneNode());  // appended after what the camera already holds
    bounds.push_back(AABB());
    r.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(nodes.size(), 5u);
    const int expected[4] = {4, 5, 0, 1};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(nodes[size_t(k + 1)].renderer, r.sceneNodes[size_t(expected[k])].renderer) << k;
        EXPECT_EQ(bounds[size_t(k + 1)].GetCenter(), r.rendererBounds[size_t(expected[k])].GetCenter()) << k;
    }
    EXPECT_NEAR(bounds[1].GetCenter().x, 120.0f, 1e-4f) << "world bounds at the tree";
}

TEST_F(TreeRendererTest, APrototypeWithoutMeshGetsNoRenderersAndIsStillClassified)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 1), 1);
    m_Meshes.back().reset();  // the prototype's mesh is destroyed: its reference resolves to nothing
    trees.GetInstances().push_back(TreeAt(500, 0, 510));
    trees.GetInstances().push_back(TreeAt(500, 0, 600));
    TreeRenderer& r = Construct(trees);
    ASSERT_EQ(r.instanceRenderers.size(), 2u);
    EXPECT_EQ(r.instanceRenderers[0].firstNode, -1);
    EXPECT_EQ(r.instanceRenderers[0].count, 0);
    Render(r, MakeCamera(Vector3f(500, 2, 500)), 50, 200, 0);
    EXPECT_EQ(r.meshTrees, std::vector<int>{0});
    EXPECT_EQ(r.GetLastSingleBillboards(), std::vector<int>{1});
    DynamicArray<SceneNode> nodes;
    DynamicArray<AABB> bounds;
    r.CollectTreeRenderers(nodes, bounds);
    EXPECT_EQ(nodes.size(), 0u);
}

TEST_F(TreeRendererTest, PrototypesWithoutMaterialsDrawNothingAlsoAfterInjectTree)
{
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 1), 0);
    trees.GetInstances().push_back(TreeAt(500, 0, 510));
    TreeRenderer& r = Construct(trees);
    EXPECT_EQ(r.database, nullptr);
    trees.GetInstances().push_back(TreeAt(500, 0, 520));
    r.InjectTree();
    r.ReloadTrees();
    Camera& camera = MakeCamera(Vector3f(500, 2, 500));
    Render(r, camera, 50, 200, 0);
    EXPECT_EQ(r.root, nullptr);
    EXPECT_TRUE(r.sceneNodes.empty());
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
}

TEST_F(TreeRendererTest, InjectTreeAddsOnlyTheLastInstanceUntilTheLeafIsFullThenRebuilds)
{
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 1), 1);
    for (int i = 0; i < TreeRenderer::kMaxTreesPerLeaf; ++i)
        trees.GetInstances().push_back(TreeAt(100 + float(i % 25), 0, 100 + float(i / 25)));
    TreeRenderer& r = Construct(trees);
    ASSERT_TRUE(r.root && r.root->IsLeaf());
    BaseRenderer* firstRenderer = r.sceneNodes[0].renderer;
    TreeBinaryTree* firstRoot = r.root.get();
    // The single leaf takes up to 1,000 trees.
    for (int i = TreeRenderer::kMaxTreesPerLeaf; i < 2 * TreeRenderer::kMaxTreesPerLeaf; ++i)
    {
        trees.GetInstances().push_back(TreeAt(300 + float(i % 25), 0, 100 + float(i / 25)));
        r.InjectTree();
    }
    EXPECT_EQ(r.root.get(), firstRoot);
    EXPECT_EQ(r.sceneNodes.size(), 1000u);
    EXPECT_EQ(r.sceneNodes[0].renderer, firstRenderer) << "earlier renderers stay";
    trees.GetInstances().push_back(TreeAt(400, 0, 400));
    r.InjectTree();
    EXPECT_FALSE(r.root->IsLeaf()) << "a full leaf rebuilds the spatial tree";
    EXPECT_EQ(r.sceneNodes.size(), 1001u);
    EXPECT_EQ(r.instanceRenderers.size(), 1001u);
    EXPECT_EQ(r.sceneNodes[0].renderer, firstRenderer);
}

TEST_F(TreeRendererTest, ReloadTreesRebuildsAndDestroyReturnsEveryChunk)
{
    MemoryManager& memory = GetMemoryManager();
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), 2), 2);
    for (int i = 0; i < 200; ++i)
        trees.GetInstances().push_back(TreeAt(100 + float(i % 20), 0, 100 + float(i / 20)));
    memory.SetLiveAllocationCounting(true);
    const int64_t live = memory.GetLiveAllocationCount(kMemTerrain);
    {
        TreeRenderer& r = Construct(trees);
        EXPECT_EQ(r.sceneNodes.size(), 400u);
        EXPECT_GT(r.rendererStorage.GetChunkCount(), 1u);
        trees.GetInstances().resize(50);
        r.ReloadTrees();
        EXPECT_EQ(r.sceneNodes.size(), 100u);
        EXPECT_EQ(r.instanceRenderers.size(), 50u);
        for (const SceneNode& node : r.sceneNodes)
            EXPECT_NE(node.renderer, nullptr);
        trees.GetInstances().clear();
        r.ReloadTrees();
        EXPECT_EQ(r.root, nullptr);
        EXPECT_TRUE(r.sceneNodes.empty());
        EXPECT_EQ(r.rendererStorage.GetChunkCount(), 1u) << "the first chunk is kept, emptied";
        EXPECT_EQ(r.rendererStorage.GetLastChunkUsed(), 0u);
        r.Destroy();
        EXPECT_EQ(r.rendererStorage.GetChunkCount(), 0u);
        EXPECT_EQ(r.billboardMaterial, nullptr);
        EXPECT_EQ(r.imposterAtlas, nullptr);
        m_Renderer.reset();
    }
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemTerrain), live);
    memory.SetLiveAllocationCounting(false);
}

// ---- In a terrain, through a real camera ----

class TerrainTreePassTest : public TreeRendererTest
{
protected:
    void TearDown() override
    {
        if (m_Terrain)
            m_Terrain->OnDisable();
        m_Terrain.reset();
        TreeRendererTest::TearDown();
    }
    // A terrain over the forest; trees at relative (0.5, 0, z) for each z.
    NativeTerrain& Terrain(TreeDatabase& trees, const std::vector<float>& zs)
    {
        for (float z : zs)
        {
            TreeInstance t = TreeAt(0, 0, 0);
            t.position = Vector3f(0.5f, 0, z);
            trees.GetInstances().push_back(t);
        }
        // A flat 64 x 64 heightmap at height 0.
        Heightmap& map = m_Data->GetHeightmap();
        map.SetResolution(33);
        map.SetSize(Vector3f(64, 10, 64));
        GameObject* go = MakeGameObject("Terrain");
        go->SetLayer(0);
        m_Terrain.reset(new NativeTerrain(go));
        m_Terrain->SetTerrainData(m_Data);
        m_Terrain->OnEnable();
        m_Size = GetTerrainManager()->GetTerrainSize(&m_Data->GetHeightmap());
        return *m_Terrain;
    }
    Vector3f World(float x, float y, float z) const { return Vector3f(x * m_Size.x, y, z * m_Size.z); }
    std::vector<const BaseRenderer*> CullTrees(Camera& camera)
    {
        CullResults results;
        GetRenderManager().SetCurrentCamera(&camera);
        camera.Cull(results);
        GetRenderManager().SetCurrentCamera(nullptr);
        std::vector<const BaseRenderer*> out;
        for (const VisibleRenderer& v : results.visibleRenderers)
            if (dynamic_cast<const TreeMeshIntermediateRenderer*>(v.renderer))
                out.push_back(v.renderer);
        camera.GetIntermediateRenderers().Clear();
        return out;
    }
    TreeRenderer* Trees(Camera& camera)
    {
        for (TerrainRendererSet& set : m_Terrain->GetRendererSets())
            if (set.cameraID == camera.GetInstanceID())
                return set.trees;
        return nullptr;
    }

    std::unique_ptr<NativeTerrain> m_Terrain;
    Vector3f m_Size;
};

TEST_F(TerrainTreePassTest, TheCameraCullsTheHandedOverMeshTreesAndDrawsOnlyTheVisibleOnes)
{
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(0.2f, 2, 0.2f)), 2), 2);
    NativeTerrain& terrain = Terrain(trees, {0.2f, 0.6f, 0.7f});
    terrain.SetTreeDistance(1e6f);
    terrain.SetTreeBillboardDistance(1e6f);
    Camera& camera = MakeCamera(World(0.5f, 2, 0.4f));
    const std::vector<const BaseRenderer*> visible = CullTrees(camera);
    TreeRenderer* r = Trees(camera);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->database, nullptr);
    EXPECT_EQ(r->meshTrees.size(), 3u) << "the tree behind is handed over too";
    // Trees 1 and 2 ahead, two submesh renderers each; tree 0 behind the camera is culled.
    std::vector<const BaseRenderer*> expected;
    for (int i : {1, 2})
        for (int j = 0; j < 2; ++j)
            expected.push_back(r->sceneNodes[size_t(r->instanceRenderers[size_t(i)].firstNode + j)].renderer);
    std::vector<const BaseRenderer*> sortedVisible = visible;
    std::sort(sortedVisible.begin(), sortedVisible.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedVisible, expected);

    // A tree distance of 0.001 or less contributes nothing (the float nearest 0.001 lies above it).
    terrain.SetTreeDistance(0.0009f);
    EXPECT_TRUE(CullTrees(camera).empty());
}

TEST_F(TerrainTreePassTest, RemovingOrAddingTreesInsideACameraPassWaitsForTheNextPass)
{
    TreeDatabase& trees = Forest(TreeMesh(AABB(Vector3f(0, 2, 0), Vector3f(0.2f, 2, 0.2f)), 1), 1);
    NativeTerrain& terrain = Terrain(trees, {0.6f, 0.7f, 0.8f});
    terrain.SetTreeDistance(1e6f);
    terrain.SetTreeBillboardDistance(1e6f);
    Camera& camera = MakeCamera(World(0.5f, 2, 0.4f));
    EXPECT_EQ(CullTrees(camera).size(), 3u);
    TreeRenderer* r = Trees(camera);
    ASSERT_NE(r, nullptr);
    const std::vector<SceneNode> held = r->sceneNodes;
    {
        ScopedCurrentCamera current(&camera);
        terrain.RemoveTrees(0.5f, 0.6f, 0.01f, -1);
        TreeInstance added = TreeAt(0, 0, 0);
        added.position = Vector3f(0.5f, 0, 0.9f);
        terrain.AddTreeInstance(added);
        // The camera may still hold these renderers: nothing was destroyed or added.
        ASSERT_EQ(r->sceneNodes.size(), held.size());
        for (size_t k = 0; k < held.size(); ++k)
            EXPECT_EQ(r->sceneNodes[k].renderer, held[k].renderer);
    }
    EXPECT_EQ(trees.GetInstances().size(), 3u);
    EXPECT_EQ(CullTrees(camera).size(), 3u) << "reloaded at the next pass: two old trees and the new one";
    EXPECT_EQ(Trees(camera)->sceneNodes.size(), 3u);
    // Outside a pass an addition is injected at once.
    TreeInstance more = TreeAt(0, 0, 0);
    more.position = Vector3f(0.5f, 0, 0.95f);
    terrain.AddTreeInstance(more);
    EXPECT_EQ(Trees(camera)->sceneNodes.size(), 4u);
}
