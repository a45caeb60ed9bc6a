// A projector with a multiplicative material laying a checker onto a white plane seen by a camera,
// on the ES 2.0 and ES 3.0 devices of Mesa, against a golden picture per device.

#include "Runtime/Camera/Tests/ScenePixels/ScenePixelTest.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
const bool s_ProjectorPixelClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

// One pass; the vertex part computes what the fragment part reads.
std::string OnePassShader(int level, const std::string& name, const std::string& state, const std::string& vertex,
                          const std::string& fragment)
{
    const bool es3 = level == 3;
    const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
    const std::string program = std::string(es3 ? "#version 300 es\n" : "\n") + "#ifdef VERTEX\n" + in +
                                " vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Projector;\n" +
                                out + " highp vec4 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; " +
                                vertex + " }\n#endif\n#ifdef FRAGMENT\n" + fin +
                                " highp vec4 uv;\nuniform sampler2D _ShadowTex;\n" + (es3 ? "out lowp vec4 color;\n" : "") +
                                "void main () { " + fragment + " }\n#endif\n";
    const std::string kind = es3 ? "gles3" : "gles", stub = es3 ? "!!GLES3" : "!!GLES";
    return "Shader \"" + name + "\" {\nProperties { _ShadowTex (\"T\", 2D) = \"white\" {} }\nSubShader { Pass { " + state +
           "\n  Program \"vp\" { SubProgram \"" + kind + " \" { Bind \"vertex\" Vertex\n\"" + stub + program +
           "\" } }\n  Program \"fp\" { SubProgram \"" + kind + " \" { \"" + stub + "\" } }\n} }\n}\n";
}

class ProjectorPixelTest : public ScenePixelTest
{
protected:
    void SetUp() override
    {
        ScenePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        const bool es3 = GetParam() == 3;
        m_White = Material::CreateFromShaderText(
            OnePassShader(GetParam(), "Test/White", "Cull Off ZWrite On ZTest LEqual", "uv = vec4(0.0);",
                          es3 ? "color = vec4(1.0);" : "gl_FragColor = vec4(1.0);"),
            0);
        m_Multiply = Material::CreateFromShaderText(
            OnePassShader(GetParam(), "Test/Projected", "Cull Off ZWrite Off ZTest LEqual Blend DstColor Zero",
                          "uv = _Projector * _glesVertex;",
                          es3 ? "color = uv.w > 0.0 ? textureProj(_ShadowTex, uv) : vec4(1.0);"
                              : "gl_FragColor = uv.w > 0.0 ? texture2DProj(_ShadowTex, uv) : vec4(1.0);"),
            0);
        ASSERT_NE(nullptr, m_White);
        ASSERT_NE(nullptr, m_Multiply);
        ASSERT_TRUE(m_White->GetShaderPPtr().Get()->IsSupported());
        ASSERT_TRUE(m_Multiply->GetShaderPPtr().Get()->IsSupported());
        // A 4 x 4 checker of dark red and light blue, clamped at its edges by a white border.
        std::vector<ColorRGBA32> pixels(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool border = x == 0 || y == 0 || x == 7 || y == 7;
                const bool dark = ((x / 2) + (y / 2)) % 2 == 0;
                pixels[size_t(y * 8 + x)] = border ? ColorRGBA32{255, 255, 255, 255}
                                            : dark ? ColorRGBA32{160, 30, 30, 255}
                                                   : ColorRGBA32{120, 200, 255, 255};
            }
        m_Checker = MakeTexture(8, 8, pixels, 1);
        ASSERT_NE(nullptr, m_Checker);
        m_Multiply->SetTexture(FastPropertyName("_ShadowTex"), m_Checker);

        m_Plane = Mesh::ConstructComplete(kMemBaseObject);
        const Vector3f corners[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Plane->SetVertices(corners, 4);
        ASSERT_TRUE(m_Plane->SetIndices(indices, 6, 0, 0));
    }

    void TearDown() override
    {
        for (GameObject* go : {m_Eye, m_Owner, m_Receiver})
            if (go)
                DestroyGameObjectHierarchy(*go);
        UpdateAllPendingRenderers();
        for (Object* o : {static_cast<Object*>(m_Plane), static_cast<Object*>(m_Checker)})
            if (o)
                DeleteObjectLocked(o);
        for (Material* m : {m_White, m_Multiply})
            DeleteMaterialAndShader(m);
        ScenePixelTest::TearDown();
    }

    Material* m_White = nullptr;
    Material* m_Multiply = nullptr;
    Texture2D* m_Checker = nullptr;
    Mesh* m_Plane = nullptr;
    GameObject* m_Eye = nullptr;
    GameObject* m_Owner = nullptr;
    GameObject* m_Receiver = nullptr;
};
} // namespace

TEST_P(ProjectorPixelTest, ACheckerProjectedOntoAWhitePlaneMatchesItsGolden)
{
    // The plane faces the camera 10 units ahead; the projector sits to its side, turned to it.
    m_Receiver = GameObject::Internal_CreateGameObject("Plane");
    m_Receiver->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 10));
    auto add = [&](int classID) {
        Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        c->ResetAfterCreate();
        m_Receiver->AddComponentInternal(*c);
        return c;
    };
    static_cast<MeshFilter*>(add(ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(m_Plane));
    MeshRenderer* plane = static_cast<MeshRenderer*>(add(ClassID::MeshRenderer));
    plane->SetMaterial(PPtr<Material>(m_White), 0);

    m_Eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(m_Eye->QueryComponentExactClass(ClassID::Camera));
    m_Owner = CreateGameObjectWithComponents("Slide", {"Transform", "Projector"});
    m_Owner->GetTransformPtr()->SetPosition(Vector3f(-2, 1, 2));
    m_Owner->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0.1f, 0.25f, 0.2f)));
    Projector* projector = static_cast<Projector*>(m_Owner->QueryComponentExactClass(ClassID::Projector));
    projector->SetFieldOfView(40.0f);
    projector->SetMaterial(PPtr<Material>(m_Multiply));

    AABB bounds;
    plane->GetWorldAABB(bounds);
    CullResults results;
    VisibleRenderer visible = {};
    visible.worldMatrix = plane->GetWorldMatrix();
    visible.worldAABB = bounds;
    visible.transformType = plane->GetTransformType();
    visible.renderer = plane;
    results.visibleRenderers.push_back(visible);

    const float clear[4] = {0, 0, 0, 1};
    m_Device->SetViewport(0, 0, kSize, kSize);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    m_Device->SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
    m_Device->SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
    const ChannelAssigns* channels = m_White->SetPass(0, 0);
    ASSERT_NE(nullptr, channels);
    SetupObjectMatrix(plane->GetWorldMatrix(), plane->GetTransformType());
    plane->Render(0, *channels);
    m_Device->ResetFrameStats();
    {
        ScopedCurrentCamera current(camera);
        projector->RenderRenderable(results);
    }
    EXPECT_EQ(1, m_Device->GetFrameStats().counters.drawCalls);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    const std::vector<uint8_t> picture = ReadPixelsTopDown(0, 0, kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string("Projector") + (GetParam() == 3 ? "-es3" : "-es2"), kSize, kSize, picture, 2));
}

INSTANTIATE_TEST_SUITE_P(Devices, ProjectorPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
