// Canvases to pixels on the real ES 2.0 and ES 3.0 devices (Mesa), 160 x 120: an overlay canvas
// with two textured images, one clipped by a stencil mask, drawn by the overlay hook; a camera
// canvas queued by the world hook and drawn with a camera's matrices over a scene quad; and a
// shader that shows the GUI depth-test value each hook sets. Each picture matches its golden.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kWidth = 160, kHeight = 120;

// The program text of one pass; the ES 3.0 form when level is 3.
std::string UIShader(const char* name, int level, const char* fragmentBody, const char* state)
{
    const bool es3 = level == 3;
    const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
    std::string program = std::string(es3 ? "#version 300 es\n" : "") + "#ifdef VERTEX\n" + in + " vec4 _glesVertex;\n" + in +
                          " vec4 _glesColor;\n" + in + " vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" +
                          out + " lowp vec4 tint;\n" + out + " highp vec2 uv;\n" +
                          "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; uv = "
                          "_glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\n" +
                          fin + " lowp vec4 tint;\n" + fin + " highp vec2 uv;\nuniform sampler2D _MainTex;\n" +
                          "uniform highp float vorel_GUIZTestMode;\n" + (es3 ? "out lowp vec4 color;\n" : "") +
                          "void main () { " + fragmentBody + " }\n#endif\n";
    if (!es3)
        for (size_t at; (at = program.find("color =")) != std::string::npos;)
            program.replace(at, 7, "gl_FragColor =");
    if (es3)
        for (size_t at; (at = program.find("texture2D(")) != std::string::npos;)
            program.replace(at, 10, "texture(");
    const std::string kind = es3 ? "gles3" : "gles", stub = es3 ? "!!GLES3" : "!!GLES";
    return std::string("Shader \"") + name + "\" {\n"
           "Properties { _MainTex (\"T\", 2D) = \"white\" {} _Stencil (\"S\", Float) = 0 _StencilOp (\"O\", Float) = 0 "
           "_ColorMask (\"M\", Float) = 15 }\n"
           "SubShader { Pass { Cull Off ZWrite Off " + state + "\n"
           "  Program \"vp\" { SubProgram \"" + kind + " \" { Bind \"vertex\" Vertex Bind \"color\" Color "
           "Bind \"texcoord\" TexCoord0\n\"" + stub + (es3 ? "" : "\n") + program + "\" } }\n"
           "  Program \"fp\" { SubProgram \"" + kind + " \" { \"" + stub + "\" } }\n"
           "} }\n}\n";
}

const char kImageState[] =
    "ZTest Always Blend SrcAlpha OneMinusSrcAlpha Stencil { Ref [_Stencil] Comp Equal Pass [_StencilOp] } "
    "ColorMask [_ColorMask]";

class CanvasPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kWidth) : StartDevice(kWidth));
        SetTestScreenSize(kWidth, kHeight);
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        GetPlayerLoopHooks().ScreenManagerGetWidth = [] { return kWidth; };
        GetPlayerLoopHooks().ScreenManagerGetHeight = [] { return kHeight; };
    }

    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(*it))
                DestroyGameObjectHierarchy(*go);
        GetRendererScene().GetIntermediateRenderers().Clear();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = InstanceIDToObjectNoLock(*it))
                DeleteObjectLocked(o);
        GetPlayerLoopHooks().ScreenManagerGetWidth = nullptr;
        GetPlayerLoopHooks().ScreenManagerGetHeight = nullptr;
        GetRenderManager().SetWindowRect(m_SavedWindow);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    Material* MakeMaterial(const char* fragmentBody, const char* state = kImageState, float stencil = 0)
    {
        const std::string text = UIShader("Test/UI Pixels", GetParam(), fragmentBody, state);
        Material* material = Material::CreateFromShaderText(text, 0);
        EXPECT_NE(material, nullptr);
        if (!material)
            return nullptr;
        m_Objects.push_back(material->GetShaderPPtr().GetInstanceID());
        m_Objects.push_back(material->GetInstanceID());
        EXPECT_TRUE(material->GetShaderPPtr().Get()->IsSupported()) << text;
        material->SetFloat(FastPropertyName("_Stencil"), stencil);
        return material;
    }

    // A 2 x 2 texture of two colours in a checker, point filtered.
    Texture2D* MakeChecker(ColorRGBA32 a, ColorRGBA32 b)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(t->GetInstanceID());
        t->Reset();
        EXPECT_TRUE(t->InitTexture(2, 2, kTexFormatRGBA32, 0));
        const ColorRGBA32 pixels[4] = {a, b, b, a};
        t->SetPixels32(0, pixels, 4);
        t->SetFilterMode(0);
        t->UpdateImageDataKeepMipmaps();
        return t;
    }

    GameObject* MakeObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = GameObject::Internal_CreateGameObject(name);
        if (!parent)
            m_GameObjects.push_back(go->GetInstanceID());
        else
            go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
        return go;
    }

    Component* Add(GameObject& go, int classID)
    {
        Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        go.AddComponentInternal(*c);
        c->AfterLoad(0);
        return c;
    }

    UI::UIRenderer* AddImage(GameObject& go, float x, float y, float w, float h, Material* material, Texture* texture,
                             ColorRGBA32 tint = ColorRGBA32{255, 255, 255, 255})
    {
        UI::UIRenderer* r = static_cast<UI::UIRenderer*>(Add(go, ClassID::UIRenderer));
        const std::vector<UIVertex> quad = MakeQuad(x, y, w, h);
        r->SetVertices(quad.data(), 4);
        r->SetMaterial(material, texture);
        r->SetColor(tint);
        return r;
    }

    void Clear()
    {
        const float clear[4] = {0.1f, 0.1f, 0.1f, 1};
        m_Device->SetViewport(0, 0, kWidth, kHeight);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clear, 1.0f, 0);
    }

    // Draws the queued renderers the way a camera's loop would: its matrices, each renderer's own.
    void DrawQueued(Camera& camera, IntermediateRendererList& list)
    {
        m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix().m_Data);
        m_Device->SetProjectionMatrix(camera.GetProjectionMatrix().m_Data);
        for (size_t i = 0; i < list.GetCount(); ++i)
        {
            auto* r = static_cast<MeshIntermediateRenderer*>(list.GetNodes()[i].renderer);
            Material* material = r->GetMaterial(0).Get();
            ASSERT_NE(material, nullptr);
            SetupObjectMatrix(r->GetWorldMatrix(), 0);
            const ChannelAssigns* channels = material->SetPass(0, 0);
            ASSERT_NE(channels, nullptr);
            r->Render(0, *channels);
        }
    }

    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kWidth, kHeight);
    }

    std::string Golden(const char* name) const { return std::string(name) + (GetParam() == 3 ? "-es3" : "-es2"); }

    // RGBA at (x, y) counted from the top-left.
    static ColorRGBA32 At(const std::vector<uint8_t>& p, int x, int y)
    {
        const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
        return ColorRGBA32{p[i], p[i + 1], p[i + 2], p[i + 3]};
    }

    GraphicsCaps m_SavedCaps;
    Rectf m_SavedWindow;
    std::vector<int> m_GameObjects;
    std::vector<int> m_Objects;
};

const char kTextured[] = "color = texture2D(_MainTex, uv) * tint;";
} // namespace

TEST_P(CanvasPixelTest, OverlayCanvasWithAMaskedImage)
{
    Material* plain = MakeMaterial(kTextured);
    Material* masked = MakeMaterial(kTextured, kImageState, 1.0f);  // draws only where a mask marked 1
    Texture2D* warm = MakeChecker(ColorRGBA32{255, 64, 0, 255}, ColorRGBA32{255, 220, 0, 255});
    Texture2D* cool = MakeChecker(ColorRGBA32{0, 64, 255, 255}, ColorRGBA32{0, 220, 255, 255});
    Texture2D* white = MakeChecker(ColorRGBA32{255, 255, 255, 255}, ColorRGBA32{200, 200, 200, 255});

    GameObject* root = MakeObject("Overlay");
    Add(*root, ClassID::RectTransform);
    UI::Canvas* canvas = static_cast<UI::Canvas*>(Add(*root, ClassID::Canvas));
    canvas->SetRenderMode(UI::Canvas::kScreenOverlay);
    CanvasLayoutHook();
    ASSERT_EQ(root->GetTransformPtr()->GetLocalPosition(), Vector3f(80, 60, 0));
    // Canvas space runs from (-80, -60) to (80, 60). A warm image on the left; a mask in the
    // middle right whose child, a larger cool image, shows only inside it.
    AddImage(*MakeObject("Warm", root), -70, -40, 60, 80, plain, warm);
    GameObject* maskObject = MakeObject("Mask", root);
    AddImage(*maskObject, 10, -30, 50, 50, plain, white, ColorRGBA32{255, 255, 255, 96})->SetMask(true);
    AddImage(*MakeObject("Cool", maskObject), 0, -50, 80, 60, masked, cool);

    Clear();
    CanvasOverlayRenderHook();
    const std::vector<uint8_t> pixels = Read();
    // Inside the mask the cool image shows; beside it, within the cool quad but outside the mask,
    // only the background.
    const ColorRGBA32 inside = At(pixels, 80 + 35, 60 - (-5));
    EXPECT_GT(inside.b, 200) << "the masked image inside the mask";
    const ColorRGBA32 outside = At(pixels, 80 + 5, 60 - (-45));
    EXPECT_LT(outside.b, 40) << "the masked image is cut outside the mask";
    EXPECT_GT(At(pixels, 80 - 40, 60).r, 200) << "the warm image";
    EXPECT_EQ(canvas->GetBatchedMesh().GetBatchCount(), 4u);
    EXPECT_TRUE(MatchesGolden(Golden("CanvasOverlayMasked"), kWidth, kHeight, pixels, 2));
}

TEST_P(CanvasPixelTest, CameraCanvasDrawnOverAScene)
{
    Material* plain = MakeMaterial(kTextured, "ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha");
    Texture2D* warm = MakeChecker(ColorRGBA32{255, 64, 0, 255}, ColorRGBA32{255, 220, 0, 255});
    Texture2D* ground = MakeChecker(ColorRGBA32{40, 120, 40, 255}, ColorRGBA32{60, 160, 60, 255});

    GameObject* eye = MakeObject("Eye");
    Camera* camera = static_cast<Camera*>(Add(*eye, ClassID::Camera));
    eye->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(6);

    // The scene: a large ground quad behind the canvas, drawn first.
    Mesh* scene = Mesh::ConstructComplete(kMemBaseObject);
    m_Objects.push_back(scene->GetInstanceID());
    {
        const std::vector<UIVertex> quad = MakeQuad(-8, -6, 16, 12);
        std::vector<Vector3f> p;
        std::vector<Vector2f> uv;
        std::vector<ColorRGBA32> c;
        for (const UIVertex& v : quad)
            p.push_back(v.position + Vector3f(0, 0, 5)), uv.push_back(v.uv * 4.0f), c.push_back(v.color);
        scene->SetVertices(p.data(), 4);
        scene->SetUv(0, uv.data(), 4);
        scene->SetColors32(c.data(), 4);
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        ASSERT_TRUE(scene->SetIndices(indices, 6, 0, 0));
    }
    // A world canvas of 0.05 units per canvas unit, turned a little, with two images.
    GameObject* root = MakeObject("World canvas");
    root->GetTransformPtr()->SetLocalScale(Vector3f(0.05f, 0.05f, 0.05f));
    root->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.2f)));
    UI::Canvas* canvas = static_cast<UI::Canvas*>(Add(*root, ClassID::Canvas));
    canvas->SetRenderMode(UI::Canvas::kCameras);
    AddImage(*MakeObject("Left", root), -90, -40, 80, 80, plain, warm);
    AddImage(*MakeObject("Right", root), 10, -40, 80, 80, plain, warm, ColorRGBA32{255, 255, 255, 128});

    Clear();
    m_Device->SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
    m_Device->SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        SetupObjectMatrix(identity, 0);
        MaterialPropertyBlock block;
        block.AddTexture(FastPropertyName("_MainTex").index, ground->GetDimension(), ground->GetTextureID());
        const ChannelAssigns* channels = plain->SetPass(0, 0);
        ASSERT_NE(channels, nullptr);
        m_Device->SetMaterialProperties(block);
        DrawMeshRaw(*channels, *scene, 0);
    }
    CanvasWorldRenderHook();
    IntermediateRendererList& queued = GetRendererScene().GetIntermediateRenderers();
    ASSERT_EQ(queued.GetCount(), 1u) << "both images share one batch";
    DrawQueued(*camera, queued);
    CanvasOverlayRenderHook();  // a camera canvas is not drawn again
    const std::vector<uint8_t> pixels = Read();
    EXPECT_GT(At(pixels, 80, 10).g, 100) << "the scene shows around the canvas";
    EXPECT_TRUE(MatchesGolden(Golden("CanvasCameraOverScene"), kWidth, kHeight, pixels, 2));
}

TEST_P(CanvasPixelTest, GUIDepthTestValueOfEachHook)
{
    Material* probe = MakeMaterial("color = vec4(vorel_GUIZTestMode / 8.0, 0.0, 0.0, 1.0) + tint * 0.0 + "
                                   "texture2D(_MainTex, uv) * 0.0;",
                                   "ZTest Always");
    GameObject* eye = MakeObject("Eye");
    Camera* camera = static_cast<Camera*>(Add(*eye, ClassID::Camera));
    eye->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(6);
    // The camera canvas covers the left half, the overlay canvas the right half.
    GameObject* world = MakeObject("World");
    UI::Canvas* worldCanvas = static_cast<UI::Canvas*>(Add(*world, ClassID::Canvas));
    worldCanvas->SetRenderMode(UI::Canvas::kCameras);
    AddImage(*MakeObject("Left", world), -8, -6, 8, 12, probe, nullptr);
    GameObject* overlay = MakeObject("Overlay");
    Add(*overlay, ClassID::RectTransform);
    static_cast<UI::Canvas*>(Add(*overlay, ClassID::Canvas))->SetRenderMode(UI::Canvas::kScreenOverlay);
    CanvasLayoutHook();
    AddImage(*MakeObject("Right", overlay), 0, -60, 80, 120, probe, nullptr);

    Clear();
    CanvasWorldRenderHook();
    DrawQueued(*camera, GetRendererScene().GetIntermediateRenderers());
    CanvasOverlayRenderHook();
    const std::vector<uint8_t> pixels = Read();
    EXPECT_NEAR(At(pixels, 40, 60).r, 128, 1) << "4.0 for the camera-drawn canvas";
    EXPECT_NEAR(At(pixels, 120, 60).r, 255, 1) << "8.0 for the overlay";
    EXPECT_TRUE(MatchesGolden(Golden("CanvasGUIZTestMode"), kWidth, kHeight, pixels, 2));
}

INSTANTIATE_TEST_SUITE_P(Levels, CanvasPixelTest, ::testing::Values(2, 3));
