// Mesh filter, mesh renderer and draw batcher on the recording device: which runs become static
// batches, dynamic batches or single draws, the scaled copy, the filter's mesh hand-over.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Rendering/RendererScene.h"

#include <string>

namespace
{
bool BatchingOn() { return true; }

struct MeshSpec
{
    int vertices;
    int indices;        // 0: one triangle per three vertices, wrapped
    int topology;
    bool colors;
    bool sparse = false; // three indices spanning every vertex (0, middle, last)
};

ChannelAssigns MakeChannels(bool colors)
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelNormal, 2);
    channels.Bind(kShaderChannelTexCoord0, 3);
    if (colors)
        channels.Bind(kShaderChannelColor, 5);
    return channels;
}

class MeshRendererTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        SetDynamicBatchingQuery(&BatchingOn);
        MaterialsTestDevice().ClearLog();
    }
    void TearDown() override
    {
        SetDynamicBatchingQuery(nullptr);
        for (int id : meshes)
            if (Mesh* m = InstanceIDToObjectOfClass<Mesh>(id))
                DeleteObjectLocked(m);
        meshes.clear();
        RenderersTest::TearDown();
    }

    Mesh* MakeMesh(const MeshSpec& spec)
    {
        Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
        meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(spec.vertices), normals(spec.vertices, Vector3f(0, 1, 0));
        std::vector<Vector2f> uvs(spec.vertices);
        for (int i = 0; i < spec.vertices; ++i)
        {
            positions[i] = Vector3f(float(i % 17), float(i / 17), 0.0f);
            uvs[i] = Vector2f(float(i) / spec.vertices, 0.5f);
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUv(0, uvs.data(), uvs.size());
        if (spec.colors)
        {
            std::vector<ColorRGBA32> colors(spec.vertices);
            mesh->SetColors32(colors.data(), colors.size());
        }
        const int count = spec.indices ? spec.indices : spec.vertices / 3 * 3;
        std::vector<uint32_t> indices(count);
        for (int i = 0; i < count; ++i)
            indices[i] = uint32_t(i % spec.vertices);
        if (spec.sparse)
            indices = {0u, uint32_t(spec.vertices / 2), uint32_t(spec.vertices - 1)};
        EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, spec.topology));
        return mesh;
    }

    MeshRenderer* MakeMeshObject(Mesh* mesh, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeGameObject("Mesh");
        go->QueryComponent<Transform>()->SetPosition(position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return static_cast<MeshRenderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
    }

    // Draws through one batcher run; returns the draw lines of the device log.
    std::vector<std::string> Draw(const std::vector<MeshRenderer*>& renderers, const ChannelAssigns& channels,
                                  const std::vector<int>& transformTypes = {})
    {
        GfxDeviceRecording& device = MaterialsTestDevice();
        device.ClearLog();
        DrawBatcher batcher;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const int type = i < transformTypes.size() ? transformTypes[i] : 0;
            batcher.Add(*renderers[i], 0, channels, renderers[i]->GetLocalToWorldMatrix(), type);
        }
        batcher.Flush();
        EXPECT_EQ(batcher.GetEntryCount(), 0u);
        return Draws();
    }

    static std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        for (const std::string& line : MaterialsTestDevice().Log())
            if (line.rfind("VBO::Draw", 0) == 0 || line.rfind("DynamicVBO::DrawChunk", 0) == 0)
                out.push_back(line.substr(0, line.find('(')));
        return out;
    }

    std::vector<int> meshes;
};

std::vector<std::string> Repeat(const char* line, size_t n) { return std::vector<std::string>(n, line); }
const char kSingle[] = "VBO::DrawVBO";
const char kStatic[] = "VBO::DrawCustomIndexed";
const char kDynamic[] = "DynamicVBO::DrawChunk";
} // namespace

struct MeshBatchCase
{
    const char* name;
    MeshSpec mesh;
    int renderers;
    bool colorChannel;
    std::vector<std::string> draws;
};

TEST_F(MeshRendererTest, DynamicBatchingLimits)
{
    const MeshBatchCase cases[] = {
        {"300 vertices, three channels", {300, 0, 0, false}, 2, false, {kDynamic}},
        {"300 vertices, four channels", {300, 0, 0, true}, 2, true, Repeat(kSingle, 2)},
        {"301 vertices", {301, 303, 0, false}, 2, false, Repeat(kSingle, 2)},
        {"a lone renderer", {24, 36, 0, false}, 1, false, {kSingle}},
        {"line strips never batch", {24, 24, 4, false}, 3, false, Repeat(kSingle, 3)},
        {"strips batch", {24, 24, 1, false}, 3, false, {kDynamic}},
        // 35 x 900 indices fit under 32,000; the 36th starts a group of one.
        {"index limit", {300, 900, 0, false}, 36, false, {kDynamic, kSingle}},
        // 218 x 300 vertices stay below 65,536; the 219th starts a group of one.
        {"vertex limit", {300, 3, 0, false, true}, 219, false, {kDynamic, kSingle}},
    };
    for (const MeshBatchCase& c : cases)
    {
        Mesh* mesh = MakeMesh(c.mesh);
        std::vector<MeshRenderer*> renderers;
        for (int i = 0; i < c.renderers; ++i)
            renderers.push_back(MakeMeshObject(mesh, Vector3f(float(i), 0, 0)));
        EXPECT_EQ(Draw(renderers, MakeChannels(c.colorChannel)), c.draws) << c.name;
    }
}

TEST_F(MeshRendererTest, StreamCompressionAndTheBuildSettingKeepMeshesApart)
{
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    std::vector<MeshRenderer*> renderers = {MakeMeshObject(mesh), MakeMeshObject(mesh)};
    EXPECT_EQ(Draw(renderers, MakeChannels(false)), std::vector<std::string>{kDynamic});
    mesh->SetStreamCompression(1);
    EXPECT_EQ(Draw(renderers, MakeChannels(false)), Repeat(kSingle, 2));
    mesh->SetStreamCompression(0);
    SetDynamicBatchingQuery(nullptr);
    EXPECT_EQ(Draw(renderers, MakeChannels(false)), Repeat(kSingle, 2));
}

TEST_F(MeshRendererTest, StaticBatchGroups)
{
    // A combined mesh of three submeshes; each renderer draws one of them.
    Mesh* mesh = MakeMesh({30, 30, 0, false});
    mesh->SetSubMeshCount(3);
    std::vector<uint32_t> part(9);
    for (int s = 0; s < 3; ++s)
    {
        for (int i = 0; i < 9; ++i)
            part[i] = uint32_t(s * 10 + i);
        ASSERT_TRUE(mesh->SetIndices(part.data(), part.size(), s, 0));
    }
    std::vector<MeshRenderer*> renderers;
    for (int s = 0; s < 3; ++s)
    {
        MeshRenderer* r = MakeMeshObject(mesh);
        r->SetSubsetIndex(0, s);
        ASSERT_EQ(r->GetStaticBatchIndex(), mesh->GetInstanceID());
        renderers.push_back(r);
    }
    EXPECT_EQ(Draw(renderers, MakeChannels(false)), std::vector<std::string>{kStatic});
    // Different transform types: a group of two and a lone one.
    EXPECT_EQ(Draw(renderers, MakeChannels(false), {0, 0, 1}), (std::vector<std::string>{kStatic, kSingle}));
    EXPECT_EQ(Draw({renderers[0], renderers[1]}, MakeChannels(false), {0, 1}), Repeat(kSingle, 2));
    // The static batch draws untransformed: no root, so the identity transform.
    EXPECT_EQ(&renderers[0]->GetTransformForRendering(), Renderer::GetIdentityTransform());
}

TEST_F(MeshRendererTest, StaticIndexLimitStartsANewGroup)
{
    // Three submeshes of 20,001 indices: two fit under 49,152, the third would pass it.
    const int perPart = 20001;
    Mesh* mesh = MakeMesh({3000, 3, 0, false});
    mesh->SetSubMeshCount(3);
    std::vector<uint32_t> part(perPart);
    for (int s = 0; s < 3; ++s)
    {
        for (int i = 0; i < perPart; ++i)
            part[i] = uint32_t(i % 3000);
        ASSERT_TRUE(mesh->SetIndices(part.data(), part.size(), s, 0));
    }
    std::vector<MeshRenderer*> renderers;
    for (int s = 0; s < 3; ++s)
    {
        renderers.push_back(MakeMeshObject(mesh));
        renderers.back()->SetSubsetIndex(0, s);
    }
    EXPECT_EQ(Draw(renderers, MakeChannels(false)), (std::vector<std::string>{kStatic, kSingle}));
}

TEST_F(MeshRendererTest, BatcherRunsFollowTheChannelAssignment)
{
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    MeshRenderer* a = MakeMeshObject(mesh);
    MeshRenderer* b = MakeMeshObject(mesh);
    MeshRenderer* c = MakeMeshObject(mesh);
    const ChannelAssigns first = MakeChannels(false), second = MakeChannels(false);
    ChannelAssigns noPosition;
    noPosition.Bind(kShaderChannelNormal, 2);

    GfxDeviceRecording& device = MaterialsTestDevice();
    device.ClearLog();
    DrawBatcher batcher;
    batcher.Add(*a, 0, first, a->GetLocalToWorldMatrix(), 0);
    batcher.Add(*b, 0, first, b->GetLocalToWorldMatrix(), 0);
    EXPECT_EQ(batcher.GetEntryCount(), 2u);
    EXPECT_TRUE(Draws().empty());
    batcher.Add(*c, 0, second, c->GetLocalToWorldMatrix(), 0);
    EXPECT_EQ(Draws(), std::vector<std::string>{kDynamic}) << "the first two went out together";
    EXPECT_EQ(batcher.GetEntryCount(), 1u);
    // A pass that does not read positions flushes and draws at once.
    batcher.Add(*a, 0, noPosition, a->GetLocalToWorldMatrix(), 0);
    EXPECT_EQ(Draws(), (std::vector<std::string>{kDynamic, kSingle, kSingle}));
    EXPECT_EQ(batcher.GetEntryCount(), 0u);
    batcher.Flush();
    EXPECT_EQ(Draws().size(), 3u);

    // With tex-gen or projective units in use nothing is collected.
    for (int which = 0; which < 2; ++which)
    {
        device.SetUsesTexGenUnits(which == 0);
        device.SetUsesProjectiveTextureUnits(which == 1);
        device.ClearLog();
        batcher.Add(*a, 0, first, a->GetLocalToWorldMatrix(), 0);
        batcher.Add(*b, 0, first, b->GetLocalToWorldMatrix(), 0);
        EXPECT_EQ(batcher.GetEntryCount(), 0u);
        EXPECT_EQ(Draws(), Repeat(kSingle, 2));
        batcher.Flush();
    }
    device.SetUsesTexGenUnits(false);
    device.SetUsesProjectiveTextureUnits(false);
    // The units are asked at a run's first draw: the next run of the same pass collects again.
    batcher.Add(*a, 0, first, a->GetLocalToWorldMatrix(), 0);
    batcher.Add(*b, 0, first, b->GetLocalToWorldMatrix(), 0);
    EXPECT_EQ(batcher.GetEntryCount(), 2u);
    batcher.Flush();
}

TEST_F(MeshRendererTest, ScaledCopyFollowsTheScale)
{
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    MeshRenderer* r = MakeMeshObject(mesh);
    Transform* t = r->GetGameObject().QueryComponent<Transform>();
    EXPECT_EQ(r->GetMeshForRendering(), mesh);
    t->SetLocalScale(Vector3f(2, 1, 1));
    Mesh* copy = r->GetMeshForRendering();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(r->GetScaledMesh(), copy);
    std::vector<Vector3f> original(mesh->GetVertexCount()), scaled(copy->GetVertexCount());
    ASSERT_EQ(original.size(), scaled.size());
    mesh->CopyVertexPositions(original.data());
    copy->CopyVertexPositions(scaled.data());
    EXPECT_FLOAT_EQ(scaled[5].x, 2.0f * original[5].x);
    EXPECT_FLOAT_EQ(scaled[20].y, original[20].y);
    EXPECT_EQ(r->GetMeshForRendering(), copy) << "kept while the scale stays";
    t->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(r->GetMeshForRendering(), mesh);
    EXPECT_EQ(r->GetScaledMesh(), nullptr);
}

TEST_F(MeshRendererTest, FilterHandsItsMeshOver)
{
    Mesh* first = MakeMesh({24, 36, 0, false});
    Mesh* second = MakeMesh({24, 36, 0, false});
    // A renderer added after the filter gets the mesh through OnDidAddComponent.
    MeshRenderer* r = MakeMeshObject(first);
    EXPECT_EQ(r->GetCachedMesh(), first);
    MeshFilter* filter = r->GetGameObject().QueryComponent<MeshFilter>();

    // Replacing the mesh of a statically batched renderer ends its batch.
    r->SetSubsetIndex(0, 0);
    ASSERT_FALSE(r->GetSubsetIndices().empty());
    filter->SetSharedMesh(PPtr<Mesh>(second));
    EXPECT_EQ(r->GetCachedMesh(), second);
    EXPECT_TRUE(r->GetSubsetIndices().empty());

    // The filter's own mesh is made once.
    Mesh* own = filter->GetMesh();
    ASSERT_NE(own, nullptr);
    meshes.push_back(own->GetInstanceID());
    EXPECT_NE(own, second);
    EXPECT_EQ(filter->GetSharedMesh().Get(), own);
    EXPECT_EQ(r->GetCachedMesh(), own);
    EXPECT_EQ(filter->GetMesh(), own);

    // A deleted mesh only clears the renderer's pointer.
    DeleteObjectLocked(own);
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    EXPECT_EQ(r->GetMeshForRendering(), nullptr);
}

TEST_F(MeshRendererTest, BoundsFromSubmeshes)
{
    Mesh* mesh = MakeMesh({30, 30, 0, false});
    mesh->SetSubMeshCount(2);
    const uint32_t low[3] = {0, 1, 2}, high[3] = {27, 28, 29};
    ASSERT_TRUE(mesh->SetIndices(low, 3, 0, 0));
    ASSERT_TRUE(mesh->SetIndices(high, 3, 1, 0));
    MeshRenderer* r = MakeMeshObject(mesh);
    AABB bounds;
    r->GetWorldAABB(bounds);
    EXPECT_EQ(bounds.GetExtent().x, mesh->GetBounds().GetExtent().x);

    r->SetSubsetIndex(0, 1);
    r->GetWorldAABB(bounds);
    const AABB& part = mesh->GetSubMesh(1).localAABB;
    EXPECT_FLOAT_EQ(bounds.GetCenter().y, part.GetCenter().y);
    // Two slots: the union; a subset past the end means the last submesh.
    r->SetMaterialCount(2);
    r->SetSubsetIndex(1, 0);
    r->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.GetMin().x, 0.0f);
    r->SetSubsetIndex(0, 7);
    r->SetSubsetIndex(1, 7);
    r->GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(bounds.GetCenter().y, part.GetCenter().y);
}

TEST_F(MeshRendererTest, EnabledRenderersJoinTheSceneAndDraw)
{
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    MeshRenderer* r = MakeMeshObject(mesh, Vector3f(3, 0, 0));
    UpdateAllPendingRenderers();
    ASSERT_TRUE(r->IsInScene());
    EXPECT_NEAR(GetRendererScene().GetBoundingBoxes()[r->GetSceneHandle()].GetCenter().x,
                3.0f + mesh->GetBounds().GetCenter().x, 1e-5f);
    MaterialsTestDevice().ClearLog();
    r->Render(0, MakeChannels(false));
    EXPECT_EQ(Draws(), std::vector<std::string>{kSingle});
}

namespace
{
void ExpectBox(const AABB& actual, const AABB& expected)
{
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(actual.GetCenter()[k], expected.GetCenter()[k], 1e-4f) << "centre " << k;
        EXPECT_NEAR(actual.GetExtent()[k], expected.GetExtent()[k], 1e-4f) << "extent " << k;
    }
}
} // namespace

// The local-bounds query components size themselves to: the world box of an enabled, visible
// renderer brought back into the object's space (a turned object gets the larger box), else the
// mesh filter's mesh bounds; nothing without either.
TEST_F(MeshRendererTest, LocalBoundsAreTheVisibleRenderersWorldBoxInTheObjectsSpace)
{
    struct Case
    {
        const char* name;
        bool turned;    // 45 degrees about y
        bool scaled;    // by 2
        bool enabled;
        bool visible;
        bool worldBox;  // the renderer's world box back in local space, else the mesh bounds
    };
    const Case cases[] = {
        {"visible, turned", true, false, true, true, true},
        {"visible, scaled", false, true, true, true, true},
        {"invisible, turned", true, false, true, false, false},
        {"disabled, visible, turned", true, false, false, true, false},
    };
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    const AABB meshBox = mesh->GetBounds();
    const Vector3f e = meshBox.GetExtent();
    ASSERT_GT(e.x, 0.0f);
    for (const Case& c : cases)
    {
        MeshRenderer* r = MakeMeshObject(mesh, Vector3f(5, 0, 0));
        Transform* transform = r->GetGameObject().QueryComponent<Transform>();
        if (c.turned)
            transform->SetRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
        if (c.scaled)
            transform->SetLocalScale(Vector3f(2, 2, 2));
        r->SetEnabled(c.enabled);
        if (c.visible)
            r->RendererBecameVisible();
        else
            r->RendererBecameInvisible();
        AABB local;
        EXPECT_TRUE(GetObjectLocalBounds(r->GetGameObject(), local)) << c.name;
        // Turned by 45 degrees there and back, x and z each grow to ex + ez.
        const AABB expected = c.worldBox && c.turned ? AABB(meshBox.GetCenter(), Vector3f(e.x + e.z, e.y, e.x + e.z)) : meshBox;
        SCOPED_TRACE(c.name);
        ExpectBox(local, expected);
    }
}

TEST_F(MeshRendererTest, ObjectBoundsFromRendererOrMeshFilter)
{
    Mesh* mesh = MakeMesh({24, 36, 0, false});
    const AABB meshBox = mesh->GetBounds();
    MeshRenderer* r = MakeMeshObject(mesh, Vector3f(5, 0, 0));
    r->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    const AABB scaled(meshBox.GetCenter() * 2.0f + Vector3f(5, 0, 0), meshBox.GetExtent() * 2.0f);
    for (bool enabled : {true, false})
    {
        r->SetEnabled(enabled);
        AABB local, world;
        EXPECT_TRUE(GetObjectLocalBounds(r->GetGameObject(), local)) << enabled;
        ExpectBox(local, meshBox);
        EXPECT_TRUE(GetObjectWorldBounds(r->GetGameObject(), world)) << enabled;
        ExpectBox(world, scaled);
    }

    GameObject* bare = MakeGameObject("Bare");
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetObjectLocalBounds(*bare, box));
    ExpectBox(box, AABB(Vector3f::zero, Vector3f::zero));
    box = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetObjectWorldBounds(*bare, box));
    ExpectBox(box, AABB(Vector3f::zero, Vector3f::zero));
}
