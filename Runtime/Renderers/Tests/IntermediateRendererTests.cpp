// Immediate mesh draws as transient renderers: bounds, clamping, lists, the mesh's user list and
// the pool they live in.
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <random>

namespace
{
class IntermediateRendererTest : public RenderersTest
{
protected:
    void TearDown() override
    {
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        for (int id : meshes)
            if (Mesh* m = InstanceIDToObjectOfClass<Mesh>(id))
                DeleteObjectLocked(m);
        meshes.clear();
        RenderersTest::TearDown();
    }
    // A mesh of two triangles in two submeshes, bounds (0..2, 0..1, 0).
    Mesh* MakeMesh()
    {
        Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
        meshes.push_back(mesh->GetInstanceID());
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(2, 1, 0)};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(2);
        const uint32_t a[] = {0, 1, 2};
        const uint32_t b[] = {1, 3, 2};
        EXPECT_TRUE(mesh->SetIndices(a, 3, 0, 0));
        EXPECT_TRUE(mesh->SetIndices(b, 3, 1, 0));
        mesh->RecalculateBounds();
        return mesh;
    }
    std::vector<int> meshes;
};

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTranslate(t);
    return m;
}
} // namespace

TEST_F(IntermediateRendererTest, EdgeCases)
{
    Mesh* mesh = MakeMesh();
    struct Case
    {
        const char* name;
        bool withMesh;
        int submesh, layer;
        int expectedSubmesh, expectedLayer;
    } cases[] = {
        {"null mesh keeps its submesh", false, 5, 3, 5, 3},
        {"submesh -1", true, -1, 0, 0, 0},
        {"submesh = count", true, 2, 0, 0, 0},
        {"submesh in range", true, 1, 31, 1, 31},
        {"layer 40", true, 0, 40, 0, 0},
        {"layer -1", true, 0, -1, 0, 0},
    };
    IntermediateRendererList& shared = GetRendererScene().GetIntermediateRenderers();
    for (const Case& c : cases)
    {
        const size_t before = shared.GetCount();
        MeshIntermediateRenderer* r = DrawMeshIntermediate(Translation(Vector3f(5, 6, 7)), c.withMesh ? mesh : nullptr,
                                                           PPtr<Material>(), c.layer, true, false, c.submesh, nullptr);
        ASSERT_EQ(before + 1, shared.GetCount()) << c.name;
        EXPECT_EQ(c.expectedSubmesh, r->GetSubmeshIndex()) << c.name;
        EXPECT_EQ(c.expectedLayer, r->GetLayer()) << c.name;
        EXPECT_EQ(c.expectedLayer, shared.GetNodes()[before].layer) << c.name;
        EXPECT_EQ(1u << c.expectedLayer, r->GetLayerMask()) << c.name;
        EXPECT_EQ(r, shared.GetNodes()[before].renderer);
        EXPECT_EQ(-1, shared.GetNodes()[before].staticIndex);
        EXPECT_FALSE(shared.GetNodes()[before].wantsWillRender);
        EXPECT_TRUE(r->IsVisible()) << c.name;
        EXPECT_EQ(1, r->GetMaterialCount());
        EXPECT_EQ(kRendererIntermediate, r->GetRendererType());
        const AABB& bounds = shared.GetBounds()[before];
        if (c.withMesh)
        {
            EXPECT_EQ(Vector3f(6, 6.5f, 7), bounds.GetCenter()) << c.name;
            EXPECT_EQ(Vector3f(1, 0.5f, 0), bounds.GetExtent()) << c.name;
        }
        else
        {
            // Zero bounds at the matrix's translation; nothing drawn.
            EXPECT_EQ(Vector3f(5, 6, 7), bounds.GetCenter()) << c.name;
            EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetExtent()) << c.name;
        }
    }

    // Clear from 3 keeps 3; the destroyed mesh leaves the others without a mesh.
    shared.Clear(3);
    EXPECT_EQ(3u, shared.GetCount());
    EXPECT_EQ(3u, MeshIntermediateRenderer::GetLiveBlockCount());
    DeleteObjectLocked(mesh);
    for (size_t i = 0; i < shared.GetCount(); ++i)
        EXPECT_EQ(nullptr, static_cast<MeshIntermediateRenderer*>(shared.GetNodes()[i].renderer)->GetMesh());
    GetRendererScene().EndFrame();
    EXPECT_EQ(0u, shared.GetCount());
    EXPECT_EQ(0u, MeshIntermediateRenderer::GetLiveBlockCount());
}

TEST_F(IntermediateRendererTest, CameraListsAndRendering)
{
    Mesh* mesh = MakeMesh();
    IntermediateRendererList cameraList;
    DrawMeshIntermediate(Translation(Vector3f(0, 0, 0)), mesh, PPtr<Material>(), 0, true, true, 1, &cameraList);
    // The frame's end clears only the shared list: the camera's own survives until it rendered.
    GetRendererScene().EndFrame();
    ASSERT_EQ(1u, cameraList.GetCount());
    EXPECT_EQ(0u, GetRendererScene().GetIntermediateRenderers().GetCount());

    GfxDeviceRecording& device = MaterialsTestDevice();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    for (bool withBlock : {false, true})
    {
        MeshIntermediateRenderer* r = static_cast<MeshIntermediateRenderer*>(cameraList.GetNodes()[0].renderer);
        if (withBlock)
        {
            MaterialPropertyBlock block;
            block.properties.push_back(MaterialPropertyBlock::Property{7, 1, 4, 1, 0, 0});
            block.values = {1, 2, 3, 4};
            r->SetPropertyBlock(block);
        }
        device.ClearLog();
        r->Render(0, channels);
        int setProps = -1, firstDraw = -1;
        for (size_t i = 0; i < device.Log().size(); ++i)
        {
            const std::string& e = device.Log()[i];
            if (e.compare(0, 21, "SetMaterialProperties") == 0 && setProps < 0)
                setProps = int(i);
            if (e.find("Draw") != std::string::npos && firstDraw < 0)
                firstDraw = int(i);
        }
        EXPECT_GE(firstDraw, 0) << withBlock;
        if (withBlock)
            EXPECT_TRUE(setProps >= 0 && setProps < firstDraw);
        else
            EXPECT_EQ(-1, setProps);
    }
    cameraList.Clear(0);
    EXPECT_EQ(0u, cameraList.GetCount());
}

TEST_F(IntermediateRendererTest, RandomDrawsClearsAndMeshDestruction)
{
    std::mt19937 random(77);
    std::vector<Mesh*> live;
    IntermediateRendererList cameraList;
    for (int step = 0; step < 100000; ++step)
    {
        switch (random() % 8)
        {
        case 0:
            if (live.size() < 4)
                live.push_back(MakeMesh());
            break;
        case 1:
            if (!live.empty())
            {
                const size_t i = random() % live.size();
                DeleteObjectLocked(live[i]);
                live.erase(live.begin() + long(i));
            }
            break;
        case 2:
            GetRendererScene().EndFrame();
            break;
        case 3:
            cameraList.Clear(cameraList.GetCount() / 2);
            break;
        default:
        {
            Mesh* mesh = live.empty() || random() % 4 == 0 ? nullptr : live[random() % live.size()];
            DrawMeshIntermediate(Translation(Vector3f(1, 2, 3)), mesh, PPtr<Material>(), int(random() % 40) - 4,
                                 true, true, int(random() % 4) - 1, random() % 2 ? &cameraList : nullptr);
        }
        }
    }
    cameraList.Clear(0);
    GetRendererScene().EndFrame();
    EXPECT_EQ(0u, MeshIntermediateRenderer::GetLiveBlockCount());
}

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Startup/PlayerHookOwners.h"

TEST_F(IntermediateRendererTest, PlayerRowsHoldTheSceneFrameSteps)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const PlayerLoopHooks saved = hooks;
    RegisterPlayerHookOwners();
    ASSERT_NE(nullptr, hooks.RendererSceneBeginFrame);
    ASSERT_NE(nullptr, hooks.RendererSceneEndFrame);
    RendererScene& scene = GetRendererScene();
    // The begin row runs NotifyInvisible: seen this frame becomes seen last frame.
    const int handle = scene.AddNode(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    const int dynamicIndex = handle - scene.GetStaticObjectCount();
    scene.NotifyVisible(nullptr, 0, &dynamicIndex, 1);
    EXPECT_EQ(5, scene.GetVisibilityBytes()[handle]);
    PlayerHook::RendererSceneBeginFrame();
    EXPECT_EQ(2, scene.GetVisibilityBytes()[handle]);
    scene.RemoveRenderer(handle);
    // The end row runs EndFrame: the shared intermediate renderers are cleared.
    DrawMeshIntermediate(Translation(Vector3f(0, 0, 0)), nullptr, PPtr<Material>(), 0, true, true, 0, nullptr);
    EXPECT_EQ(1u, scene.GetIntermediateRenderers().GetCount());
    PlayerHook::RendererSceneEndFrame();
    EXPECT_EQ(0u, scene.GetIntermediateRenderers().GetCount());
    hooks = saved;
}

#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

// Real mesh renderers culled by CullScene: a mesh without vertices but with explicit bounds in
// view is announced visible; one out of view is not; the notices age over frames.
TEST_F(IntermediateRendererTest, MeshRenderersAreCulledAndAnnounced)
{
    Mesh* empty = Mesh::ConstructComplete(kMemBaseObject);
    meshes.push_back(empty->GetInstanceID());
    empty->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    MeshRenderer* renderers[2];
    const Vector3f positions[2] = {Vector3f(0, 0, -10), Vector3f(0, 0, 30)};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* go = MakeGameObject("Culled");
        go->QueryComponent<Transform>()->SetPosition(positions[i]);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter));
        filter->SetSharedMesh(PPtr<Mesh>(empty));
        renderers[i] = static_cast<MeshRenderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
    }
    UpdateAllPendingRenderers();
    RendererScene& scene = GetRendererScene();
    ASSERT_GE(renderers[0]->GetSceneHandle(), 0);
    ASSERT_GE(renderers[1]->GetSceneHandle(), 0);

    auto cull = [&scene]() {
        CullingParameters p = PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
        scene.ApplyPendingBoundsUpdates();
        SetRendererSceneSources(p, scene);
        CullResults results;
        results.AllocateVisibleLists(p);
        CullScene(p, results);
        std::vector<BaseRenderer*> visible;
        for (size_t i = 0; i < results.visibleRenderers.size(); ++i)
            visible.push_back(results.visibleRenderers[i].renderer);
        return visible;
    };
    scene.NotifyInvisible();
    EXPECT_EQ(std::vector<BaseRenderer*>{renderers[0]}, cull());
    EXPECT_TRUE(renderers[0]->IsVisibleInScene());
    EXPECT_FALSE(renderers[1]->IsVisibleInScene());
    scene.EndFrame();
    // Not seen in the next frame: invisible at the start of the one after.
    scene.NotifyInvisible();
    EXPECT_TRUE(renderers[0]->IsVisibleInScene());
    scene.EndFrame();
    scene.NotifyInvisible();
    EXPECT_FALSE(renderers[0]->IsVisibleInScene());
}
