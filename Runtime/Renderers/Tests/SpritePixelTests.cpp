// Sprite renderers to pixels on the real ES 2.0 and ES 3.0 devices: ten sprites of one atlas
// collected by one draw batcher become one draw call whose picture equals the same sprites drawn
// one by one, and matches its golden.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdlib>

namespace
{
// Texture times vertex colour; the texture comes from the renderer's property block.
std::string SpriteShader(int level)
{
    const bool es3 = level == 3;
    const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying", fin = es3 ? "in" : "varying";
    const std::string program =
        std::string(es3 ? "#version 300 es\n" : "\n") + "#ifdef VERTEX\n" + in + " vec4 _glesVertex;\n" + in +
        " vec4 _glesColor;\n" + in + " vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" + out +
        " lowp vec4 tint;\n" + out + " highp vec2 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; "
        "tint = _glesColor; uv = _glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\n" + fin + " lowp vec4 tint;\n" +
        fin + " highp vec2 uv;\nuniform sampler2D _MainTex;\n" + (es3 ? "out lowp vec4 color;\n" : "") +
        "void main () { " + (es3 ? "color = texture(_MainTex, uv) * tint;" : "gl_FragColor = texture2D(_MainTex, uv) * tint;") +
        " }\n#endif\n";
    const std::string kind = es3 ? "gles3" : "gles", stub = es3 ? "!!GLES3" : "!!GLES";
    return std::string("Shader \"Test/Sprites\" {\nProperties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                       "SubShader { Pass { Cull Off ZWrite Off ZTest Always\n"
                       "  Program \"vp\" { SubProgram \"") + kind + " \" { Bind \"vertex\" Vertex Bind \"color\" Color "
           "Bind \"texcoord\" TexCoord0\n\"" + stub + program + "\" } }\n"
           "  Program \"fp\" { SubProgram \"" + kind + " \" { \"" + stub + "\" } }\n} }\n}\n";
}

class SpritePixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 128;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        m_Material = Material::CreateFromShaderText(SpriteShader(GetParam()), 0);
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
        // A 32 x 32 atlas of four 16 x 16 cells with a gradient in each.
        m_Atlas = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Atlas->Reset();
        ASSERT_TRUE(m_Atlas->InitTexture(32, 32, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y * 32 + x)] = ColorRGBA32{uint8_t(x < 16 ? 240 : 40), uint8_t(y < 16 ? 60 : 220),
                                                         uint8_t((x % 16) * 16), 255};
        m_Atlas->SetPixels32(0, pixels.data(), pixels.size());
        m_Atlas->SetFilterMode(0);
        m_Atlas->UpdateImageDataKeepMipmaps();
        for (int cell = 0; cell < 4; ++cell)
        {
            Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemTexture, kCreateObjectDefault));
            sprite->Create(m_Atlas, Rectf(float(cell % 2) * 16, float(cell / 2) * 16, 16, 16), Vector2f(0.5f, 0.5f),
                           16.0f, 0, false, Vector4f(0, 0, 0, 0));
            sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
            m_Sprites.push_back(sprite);
        }
    }

    void TearDown() override
    {
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        UpdateAllPendingRenderers();
        for (Sprite* s : m_Sprites)
            DeleteObjectLocked(s);
        if (m_Atlas)
            DeleteObjectLocked(m_Atlas);
        if (m_Material)
        {
            Object* shader = m_Material->GetShaderPPtr().Get();
            DeleteObjectLocked(m_Material);
            if (shader)
                DeleteObjectLocked(shader);
        }
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // Ten sprite renderers of the atlas's cells in a row of two lines, tinted differently.
    std::vector<SpriteRenderer*> MakeSprites()
    {
        std::vector<SpriteRenderer*> out;
        for (int i = 0; i < 10; ++i)
        {
            GameObject* go = GameObject::Internal_CreateGameObject("Sprite");
            m_GameObjects.push_back(go->GetInstanceID());
            go->QueryComponent<Transform>()->SetPosition(Vector3f(-3.2f + 1.6f * float(i % 5), i < 5 ? 1.2f : -1.2f, 0));
            go->QueryComponent<Transform>()->SetLocalScale(Vector3f(1.2f, 1.2f, 1));
            Component* c = static_cast<Component*>(Object::Produce(ClassID::SpriteRenderer, 0, kMemBaseObject, kCreateObjectDefault));
            c->Reset();
            c->ResetAfterCreate();
            go->AddComponentInternal(*c);
            SpriteRenderer* r = static_cast<SpriteRenderer*>(c);
            r->SetMaterial(PPtr<Material>(m_Material), 0);
            r->SetSprite(PPtr<Sprite>(m_Sprites[size_t(i % 4)]));
            r->SetColor(ColorRGBA(1.0f, 1.0f - 0.08f * i, 0.5f + 0.05f * i, 1.0f));
            AABB unused;
            r->GetWorldAABB(unused);
            out.push_back(r);
        }
        return out;
    }

    const ChannelAssigns* Begin()
    {
        Matrix4x4f view, projection;
        view.SetIdentity();
        projection.SetOrtho(-4, 4, -4, 4, -10, 10);
        const float clear[4] = {0, 0, 0, 1};
        m_Device->SetViewport(0, 0, kSize, kSize);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        m_Device->SetViewMatrix(view.m_Data);
        m_Device->SetProjectionMatrix(projection.m_Data);
        m_Device->ResetFrameStats();
        return m_Material->SetPass(0, 0);
    }

    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kSize, kSize);
    }

    GraphicsCaps m_SavedCaps;
    Material* m_Material = nullptr;
    Texture2D* m_Atlas = nullptr;
    std::vector<Sprite*> m_Sprites;
    std::vector<int> m_GameObjects;
};

TEST_P(SpritePixelTest, OneBatchOfTenSpritesEqualsTheSpritesDrawnOneByOne)
{
    const std::vector<SpriteRenderer*> sprites = MakeSprites();

    const ChannelAssigns* channels = Begin();
    ASSERT_NE(channels, nullptr);
    for (SpriteRenderer* r : sprites)
    {
        SetupObjectMatrix(r->GetWorldMatrix(), r->GetTransformType());
        r->Render(0, *channels);
    }
    EXPECT_EQ(m_Device->GetFrameStats().counters.drawCalls, 10);
    const std::vector<uint8_t> single = Read();

    channels = Begin();
    DrawBatcher batcher;
    for (SpriteRenderer* r : sprites)
        batcher.Add(*r, 0, *channels, r->GetWorldMatrix(), r->GetTransformType());
    batcher.Flush();
    EXPECT_EQ(m_Device->GetFrameStats().counters.drawCalls, 1);
    const std::vector<uint8_t> batched = Read();

    int worst = 0;
    for (size_t i = 0; i < single.size(); ++i)
        worst = std::max(worst, std::abs(int(single[i]) - int(batched[i])));
    EXPECT_LE(worst, 2);
    EXPECT_TRUE(MatchesGolden(std::string("SpriteBatch") + (GetParam() == 3 ? "-es3" : "-es2"), kSize, kSize, batched, 2));
}

INSTANTIATE_TEST_SUITE_P(Devices, SpritePixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
} // namespace
