// Mesh renderers to pixels on the real ES 2.0 and ES 3.0 devices (Mesa): 100 cubes handed to one
// draw batcher become one draw call, dynamically batched and as one static batch of the combined
// mesh, with the picture of the same cubes drawn one by one; a cube under a non-uniform scale
// shades with correct normals through its scaled copy; a two-bone bending cylinder skinned on the
// CPU (ES 2.0) and by transform feedback (ES 3.0) gives one picture.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <cstdlib>

namespace
{
// The world-space normal as a colour, not renormalised: a normal that a scale stretched shows.
#define VOREL_NORMAL_PASS(kind, stub, header, vin, vout, fin, fout)                                             \
    "  Pass { Cull Off ZTest LEqual ZWrite On\n"                                                          \
    "    Program \"vp\" { SubProgram \"" kind " \" { Bind \"vertex\" Vertex Bind \"normal\" Normal "     \
    "Bind \"texcoord\" TexCoord0\n"                                                                      \
    "\"" header "\n"                                                                                     \
    "#ifdef VERTEX\n" vin " vec4 _glesVertex;\n" vin " vec3 _glesNormal;\n" vin " vec4 _glesMultiTexCoord0;\n" \
    "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n" vout " lowp vec3 n;\n"  \
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                  \
    "  n = (_Object2World * vec4(_glesNormal, 0.0)).xyz * 0.5 + 0.5 + _glesMultiTexCoord0.xyz * 0.0; }\n" \
    "#endif\n"                                                                                           \
    "#ifdef FRAGMENT\n" fin " lowp vec3 n;\n" fout                                                       \
    "#endif\n"                                                                                           \
    "\" } }\n"                                                                                           \
    "    Program \"fp\" { SubProgram \"" kind " \" { \"" stub "\" } }\n"                                \
    "  }\n"

const char kNormalShader2[] = "Shader \"Test/Normals\" {\nSubShader {\n" VOREL_NORMAL_PASS(
    "gles", "!!GLES", "!!GLES", "attribute", "varying", "varying", "void main () { gl_FragColor = vec4(n, 1.0); }\n") "}\n}\n";
const char kNormalShader3[] = "Shader \"Test/Normals 3\" {\nSubShader {\n" VOREL_NORMAL_PASS(
    "gles3", "!!GLES3", "!!GLES3#version 300 es", "in", "out", "in",
    "out lowp vec4 color;\nvoid main () { color = vec4(n, 1.0); }\n") "}\n}\n";
#undef VOREL_NORMAL_PASS

bool PixelBatchingOn() { return true; }
bool GPUSkinningOn() { return true; }
int FourBones() { return 4; }

class RendererPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 128;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        SetDynamicBatchingQuery(&PixelBatchingOn);
        m_Material = Material::CreateFromShaderText(GetParam() == 3 ? kNormalShader3 : kNormalShader2, 0);
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
        // A cube of 24 vertices with position, normal and UV only.
        Mesh* built = Mesh::ConstructComplete(kMemBaseObject);
        ASSERT_TRUE(BuildPrimitiveMesh("cube", *built));
        m_Cube = Mesh::ConstructComplete(kMemBaseObject);
        std::vector<Vector3f> positions(built->GetVertexCount());
        std::vector<Vector2f> uvs(positions.size());
        built->CopyVertexPositions(positions.data());
        built->GetUv(0, uvs.data());
        std::vector<Vector3f> normals(positions.size());
        {
            StrideIterator<Vector3f> in = built->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal);
            for (size_t i = 0; i < normals.size(); ++i)
                normals[i] = in[i];
        }
        std::vector<uint32_t> indices;
        built->GetIndices(indices, 0);
        m_Cube->SetVertices(positions.data(), positions.size());
        m_Cube->SetNormals(normals.data(), normals.size());
        m_Cube->SetUv(0, uvs.data(), uvs.size());
        ASSERT_TRUE(m_Cube->SetIndices(indices.data(), indices.size(), 0, 0));
        DeleteObjectLocked(built);
        ASSERT_EQ(m_Cube->GetVertexCount(), 24u);
    }

    void TearDown() override
    {
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        UpdateAllPendingRenderers();
        for (Object* o : {static_cast<Object*>(m_Cube), static_cast<Object*>(m_Combined)})
            if (o)
                DeleteObjectLocked(o);
        if (m_Material)
        {
            Object* shader = m_Material->GetShaderPPtr().Get();
            DeleteObjectLocked(m_Material);
            if (shader)
                DeleteObjectLocked(shader);
        }
        SetDynamicBatchingQuery(nullptr);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    MeshRenderer* MakeCube(const Vector3f& position, const Vector3f& scale)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Cube");
        m_GameObjects.push_back(go->GetInstanceID());
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(position);
        t->SetRotation(EulerToQuaternion(Vector3f(0.6f, 0.8f, 0.1f)));
        t->SetLocalScale(scale);
        auto add = [&](int classID) {
            Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
            c->Reset();
            c->ResetAfterCreate();
            go->AddComponentInternal(*c);
            return c;
        };
        static_cast<MeshFilter*>(add(ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(m_Cube));
        MeshRenderer* r = static_cast<MeshRenderer*>(add(ClassID::MeshRenderer));
        r->SetMaterial(PPtr<Material>(m_Material), 0);
        return r;
    }

    std::vector<MeshRenderer*> MakeGrid()
    {
        std::vector<MeshRenderer*> cubes;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                cubes.push_back(MakeCube(Vector3f(-8.1f + 1.8f * x, -8.1f + 1.8f * y, 0.0f), Vector3f(1, 1, 1)));
        return cubes;
    }

    // Clears, sets the camera and the pass; returns the pass's channel assignment.
    const ChannelAssigns* Begin(float extent = 10.0f)
    {
        GfxDeviceGLES& d = *m_Device;
        Matrix4x4f view, projection;
        view.SetIdentity();
        projection.SetOrtho(-extent, extent, -extent, extent, -10, 10);
        const float clear[4] = {0, 0, 0, 1};
        d.SetViewport(0, 0, kSize, kSize);
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        d.SetViewMatrix(view.m_Data);
        d.SetProjectionMatrix(projection.m_Data);
        d.ResetFrameStats();
        return m_Material->SetPass(0, 0);
    }

    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kSize, kSize);
    }

    static void Entry(MeshRenderer& r, Matrix4x4f& matrix, int& type)
    {
        AABB unused;
        r.GetWorldAABB(unused);
        matrix = r.GetWorldMatrix();
        type = r.GetTransformType();
    }

    std::vector<uint8_t> DrawOneByOne(const std::vector<MeshRenderer*>& cubes)
    {
        const ChannelAssigns* channels = Begin();
        for (MeshRenderer* r : cubes)
        {
            Matrix4x4f matrix;
            int type;
            Entry(*r, matrix, type);
            SetupObjectMatrix(matrix, type);
            r->Render(r->GetSubsetIndex(0), *channels);
        }
        EXPECT_EQ(m_Device->GetFrameStats().counters.drawCalls, int(cubes.size()));
        return Read();
    }

    std::vector<uint8_t> DrawBatched(const std::vector<MeshRenderer*>& cubes, int& drawCalls)
    {
        const ChannelAssigns* channels = Begin();
        DrawBatcher batcher;
        for (MeshRenderer* r : cubes)
        {
            Matrix4x4f matrix;
            int type;
            Entry(*r, matrix, type);
            batcher.Add(*r, r->GetSubsetIndex(0), *channels, matrix, type);
        }
        batcher.Flush();
        drawCalls = m_Device->GetFrameStats().counters.drawCalls;
        return Read();
    }

    int CountLit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 0;
        return lit;
    }

    GraphicsCaps m_SavedCaps;
    Material* m_Material = nullptr;
    Mesh* m_Cube = nullptr;
    Mesh* m_Combined = nullptr;
    std::vector<int> m_GameObjects;
};
} // namespace

TEST_P(RendererPixelTest, HundredCubesDynamicallyBatchedAreOneDrawWithTheSamePicture)
{
    const std::vector<MeshRenderer*> cubes = MakeGrid();
    const std::vector<uint8_t> single = DrawOneByOne(cubes);
    EXPECT_GT(CountLit(single), kSize * kSize / 4);
    int drawCalls = 0;
    const std::vector<uint8_t> batched = DrawBatched(cubes, drawCalls);
    EXPECT_EQ(drawCalls, 1);
    std::vector<uint8_t> diff;
    EXPECT_LE(CompareRGBA8(single, batched, &diff), 1);
}

TEST_P(RendererPixelTest, HundredCubesStaticallyBatchedAreOneDrawWithTheSamePicture)
{
    const std::vector<MeshRenderer*> cubes = MakeGrid();
    const std::vector<uint8_t> single = DrawOneByOne(cubes);
    // The static-batching combine: one mesh of the cubes' world-space vertices, a submesh each.
    std::vector<CombineInstance> inputs(cubes.size());
    for (size_t i = 0; i < cubes.size(); ++i)
    {
        inputs[i].mesh = m_Cube;
        inputs[i].transform = cubes[i]->GetLocalToWorldMatrix();
        inputs[i].vertexOffset = int32_t(i * m_Cube->GetVertexCount());
    }
    m_Combined = StaticBatching::InternalCombineVertices(inputs.data(), inputs.size(), "Combined");
    ASSERT_NE(m_Combined, nullptr);
    StaticBatching::InternalCombineIndices(inputs.data(), inputs.size(), *m_Combined);
    ASSERT_EQ(m_Combined->GetSubMeshCount(), cubes.size());
    for (size_t i = 0; i < cubes.size(); ++i)
    {
        cubes[i]->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Combined));
        cubes[i]->SetSubsetIndex(0, int(i));
    }
    int drawCalls = 0;
    const std::vector<uint8_t> batched = DrawBatched(cubes, drawCalls);
    EXPECT_EQ(drawCalls, 1) << "one static batch";
    std::vector<uint8_t> diff;
    EXPECT_LE(CompareRGBA8(single, batched, &diff), 1);
}

TEST_P(RendererPixelTest, NonUniformlyScaledCubeShadesWithUnitNormals)
{
    MeshRenderer* r = MakeCube(Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    const ChannelAssigns* channels = Begin(1.5f);
    Matrix4x4f matrix;
    int type;
    Entry(*r, matrix, type);
    SetupObjectMatrix(matrix, type);
    r->Render(0, *channels);
    ASSERT_NE(r->GetScaledMesh(), nullptr) << "drawn through the scaled copy";
    const std::vector<uint8_t> pixels = Read();
    // Every lit pixel shows a unit normal: |2c - 1| has length 1 within the 8-bit rounding.
    int lit = 0, off = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        if (pixels[i] + pixels[i + 1] + pixels[i + 2] == 0)
            continue;
        ++lit;
        float length = 0;
        for (int c = 0; c < 3; ++c)
        {
            const float v = pixels[i + c] / 255.0f * 2.0f - 1.0f;
            length += v * v;
        }
        off += std::fabs(std::sqrt(length) - 1.0f) > 0.03f;
    }
    EXPECT_GT(lit, kSize * kSize / 8);
    EXPECT_EQ(off, 0);
    EXPECT_TRUE(MatchesGolden(GetParam() == 3 ? "RendererScaledCube-es3" : "RendererScaledCube-es2", kSize, kSize,
                              pixels, 2));
}

// A cylinder (height 2 around the origin) whose upper half follows a second bone at the origin,
// bent by 40 degrees about z; bone 0 stays at the bind pose.
TEST_P(RendererPixelTest, BendingCylinderSkinsToOnePictureOnEitherDevice)
{
    const bool es3 = GetParam() == 3;
    SetSkinnedMeshSettingsQueries(&GPUSkinningOn, &FourBones);
    Mesh* cylinder = Mesh::ConstructComplete(kMemBaseObject);
    ASSERT_TRUE(BuildPrimitiveMesh("cylinder", *cylinder));
    std::vector<Vector3f> positions(cylinder->GetVertexCount());
    cylinder->CopyVertexPositions(positions.data());
    std::vector<BoneInfluence> weights(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const float t = std::min(std::max(positions[i].y + 0.5f, 0.0f), 1.0f);
        weights[i] = BoneInfluence{{1.0f - t, t, 0, 0}, {0, 1, 0, 0}};
    }
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetIdentity();
    cylinder->SetBindposes(bind, 2);
    ASSERT_TRUE(cylinder->SetBoneWeights(weights.data(), weights.size()));

    GameObject* go = GameObject::Internal_CreateGameObject("Skinned cylinder");
    m_GameObjects.push_back(go->GetInstanceID());
    GameObject* upper = GameObject::Internal_CreateGameObject("Upper bone");
    m_GameObjects.push_back(upper->GetInstanceID());
    upper->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.7f)));
    Component* c = static_cast<Component*>(Object::Produce(ClassID::SkinnedMeshRenderer, 0, kMemBaseObject,
                                                           kCreateObjectDefault));
    c->Reset();
    c->ResetAfterCreate();
    go->AddComponentInternal(*c);
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(c);
    r->SetMaterial(PPtr<Material>(m_Material), 0);
    r->SetMesh(cylinder);
    DynamicArray<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(go->QueryComponent<Transform>()->GetInstanceID()));
    bones.push_back(PPtr<Transform>(upper->QueryComponent<Transform>()->GetInstanceID()));
    r->SetBones(bones);
    r->BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    ASSERT_NE(nullptr, r->GetVertexBuffer());
    // ES 3.0 skins by transform feedback into a static buffer; ES 2.0 maps a dynamic one.
    EXPECT_EQ(es3, r->GetGPUSkinning() != nullptr && r->GetGPUSkinning()->GetDestVBO() == r->GetVertexBuffer());
    EXPECT_EQ(es3, r->GetVertexBuffer()->GetStreamMode(0) != kStreamModeDynamic);

    auto draw = [&] {
        const ChannelAssigns* channels = Begin(1.5f);
        AABB bounds;
        r->GetWorldAABB(bounds);
        SetupObjectMatrix(r->GetWorldMatrix(), r->GetTransformType());
        r->Render(0, *channels);
        return Read();
    };
    const std::vector<uint8_t> pixels = draw();
    EXPECT_GT(CountLit(pixels), kSize * kSize / 10);
    EXPECT_TRUE(MatchesGolden(es3 ? "SkinnedCylinder-es3" : "SkinnedCylinder-es2", kSize, kSize, pixels, 2));
    // Each device's picture equals the other's within 2 (not while the goldens are rewritten).
    const char* updating = std::getenv("VOREL_UPDATE_GOLDENS");
    if (!updating || std::string(updating) != "1")
    {
        EXPECT_TRUE(MatchesGolden(es3 ? "SkinnedCylinder-es2" : "SkinnedCylinder-es3", kSize, kSize, pixels, 2));
    }

    // An active blend shape rules GPU skinning out: the CPU job into a dynamic buffer.
    BlendShapeData& shapes = cylinder->GetBlendShapeData();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0.2f, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.push_back(MeshBlendShapeChannel{"nudge", 0, 0, 1});
    r->UpdateCachedMesh();
    r->SetBlendShapeWeight(0, 1.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(kStreamModeDynamic, r->GetVertexBuffer()->GetStreamMode(0));
    if (r->GetGPUSkinning())
    {
        EXPECT_EQ(nullptr, r->GetGPUSkinning()->GetDestVBO());
    }
    EXPECT_GT(CountLit(draw()), kSize * kSize / 10);

    SetSkinnedMeshSettingsQueries(nullptr, nullptr);
    DestroyGameObjectHierarchy(*go);
    DeleteObjectLocked(cylinder);
}

INSTANTIATE_TEST_SUITE_P(Levels, RendererPixelTest, ::testing::Values(2, 3));
