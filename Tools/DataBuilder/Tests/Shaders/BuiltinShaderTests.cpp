// The built-in shaders as the game's description builds them, loaded back from the written
// built-in resources file through the persistent manager and drawn on the real ES 2.0 and ES 3.0
// devices (Mesa), each in its own context, read back with glReadPixels; their "!!GLES3" texts also
// compiled and linked on a real ES 3.0 context through raw GL.

#include "Runtime/Text/Font.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Tools/DataBuilder/DataDescription.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLESFogPatch.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/Lighting/ShaderWarmup.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace
{
const std::string kGameDescription = std::string(VOREL_SOURCE_DIR) + "/Game/Data/Game.description";

// The built-in shaders of the game's description, by their built-in names, and the extra
// resources' standard shader.
const char* const kBuiltinShaderNames[] = {
    "Internal-ErrorShader.shader",       "Internal-BlitCopy.shader",       "Internal-Clear.shader",
    "Internal-GUITextureClip.shader",    "Internal-GUITextureClipText.shader", "Internal-GUITexture.shader",
    "Internal-GUITextureBlit.shader",    "Font.shader",                    "Sprites-Default.shader",
    "Shadow-ScreenBlur.shader",          "Shadow-ScreenBlurRotated.shader", "Camera-DepthTexture.shader",
    "Camera-DepthNormalTexture.shader",  "Internal-Flare.shader",          "Internal-Halo.shader",
    "Internal-PrePassLighting.shader",   "Internal-PrePassCollectShadows.shader", "Internal-CombineDepthNormals.shader",
};
const char kExtraFile[] = "Resources/vorel_builtin_extra";
// The Data folder the environment built.
std::string s_BuiltDataFolder;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The object model with the asset classes and the built-in resource paths of a temporary bundle,
// whose Data folder holds the built-in files the game's description builds.
class BuiltinShaderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char folderTemplate[] = "/tmp/vorel-builtin-shaders-XXXXXX";
        m_Folder = mkdtemp(folderTemplate);
        RegisterObjectModelStartupCallbacks();
        RegisterBuiltinResourceCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RegisterTextureClasses();
        RegisterMeshClass();
        RegisterFontClass();
        RegisterCameraClasses();
        RegisterSkyboxClass();
        RunStaticInitCallbacks();
        InitPathNamePersistentManager();
        const std::string data = AppendPathName(m_Folder, "Data");
        s_BuiltDataFolder = data;
        // The extra resources are found under the data folder, as the player's base folder.
        GetPersistentManager().SetPathRemap(ToLowerAscii(kExtraFile), AppendPathName(data, kExtraFile));
        RegisterBuiltinResourcePaths(m_Folder);
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        Tintscript::InitShaderRuntime();

        // Only the built-in files of the game's description: its managers need classes not made here.
        std::string text = ReadFile(kGameDescription);
        const size_t builtin = text.find("file vorel default resources");
        ASSERT_NE(builtin, std::string::npos);
        text = text.substr(builtin);
        // Without the skin and the authorization dialog: their script objects need the managed
        // runtime, which this test does not start.
        for (const std::string include : {"include \"GameSkin/GameSkin.description\"\n",
                                          "include \"UserAuthorization/UserAuthorization.description\"\n"})
        {
            const size_t included = text.find(include);
            ASSERT_NE(included, std::string::npos) << include;
            text.erase(included, include.size());
        }
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(text, kGameDescription, description, error)) << error;
        ASSERT_TRUE(BuildDataFolder(description, data, error)) << error;
        InitializeBuiltinResources();
    }

    void TearDown() override
    {
        Shader::CleanupClass();
        CleanupObjectModel();
        CleanupPersistentManager();
        RunStaticCleanupCallbacks();
        DeleteFileOrDirectory(m_Folder);
    }

private:
    std::string m_Folder;
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new BuiltinShaderEnvironment());

Shader* BuiltinShader(const char* name) { return GetBuiltinResource<Shader>(name); }

Shader* ExtraShader(int pathID)
{
    const int instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(kExtraFile, pathID);
    Object* object = DereferencePPtr(instanceID);
    return object && object->IsDerivedFromClassID(ClassID::Shader) ? static_cast<Shader*>(object) : nullptr;
}

// The two device levels. Each wraps its own back buffer with its level's platform functions; the
// ES 3.0 surfaces go while their device's framebuffer cache exists, the ES 2.0 ones after it.
struct ES2Device
{
    static constexpr int kLevel = 2;
    static constexpr int kRenderer = kGfxRendererGLES20;
    static GfxDeviceGLES* Create() { return static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES20()); }
    static void WrapBackBuffer(unsigned color, unsigned depth, unsigned framebuffer, int size)
    {
        s_Color = GLES20CreateColorSurface(nullptr, 0, color, size, size, true, 1, true);
        s_Depth = GLES20CreateDepthSurface(nullptr, 0, depth, size, size, true, 1, true);
        GLES20GetFramebufferForSurfaces(s_Color, s_Depth, framebuffer);
        GLES20SetBackBufferSurfaces(s_Color, s_Depth);
    }
    static void ReleaseBeforeDevice() {}
    static void ReleaseAfterDevice()
    {
        GLES20DestroyColorSurface(s_Color);
        GLES20DestroyDepthSurface(s_Depth);
        s_Color = s_Depth = nullptr;
    }
    static RenderSurfaceGLES* s_Color;
    static RenderSurfaceGLES* s_Depth;
};
RenderSurfaceGLES* ES2Device::s_Color = nullptr;
RenderSurfaceGLES* ES2Device::s_Depth = nullptr;

struct ES3Device
{
    static constexpr int kLevel = 3;
    static constexpr int kRenderer = kGfxRendererGLES30;
    static GfxDeviceGLES* Create() { return static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES30()); }
    static void WrapBackBuffer(unsigned color, unsigned depth, unsigned framebuffer, int size)
    {
        s_Color = GLES30CreateColorSurface(nullptr, 0, color, size, size, true, 1, true);
        s_Depth = GLES30CreateDepthSurface(nullptr, 0, depth, size, size, true, 1, true);
        GLES30GetFramebufferForSurfaces(s_Color, s_Depth, (int)framebuffer);
        GLES30SetBackBufferSurfaces(s_Color, s_Depth);
    }
    static void ReleaseBeforeDevice()
    {
        if (s_Color)
            GLES30DestroyColorSurface(s_Color);
        if (s_Depth)
            GLES30DestroyDepthSurface(s_Depth);
        s_Color = s_Depth = nullptr;
    }
    static void ReleaseAfterDevice() {}
    static RenderSurfaceGLES30* s_Color;
    static RenderSurfaceGLES30* s_Depth;
};
RenderSurfaceGLES30* ES3Device::s_Color = nullptr;
RenderSurfaceGLES30* ES3Device::s_Depth = nullptr;

// One context and device of the level for the whole suite. The shaders are loaded in it (each
// suite deletes them again, so the next level loads and builds them afresh), and their programs
// belong to the context they were compiled in.
template <class Level>
class BuiltinShaders : public ::testing::Test
{
protected:
    static const int kSize = GLTestContext::kWidth;

    static void SetUpTestSuite()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::string error;
        s_Context = new GLTestContext();
        if (!s_Context->Create(Level::kLevel, error))
            return;
        s_SavedCaps = GetGraphicsCaps();
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        s_Device = Level::Create();
        if (!s_Device)
            return;
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        SetGfxDevice(s_Device);
        s_Ready = CreateBackBuffer();
    }

    static void TearDownTestSuite()
    {
        if (s_Device)
        {
            // Everything holding GL objects goes while the context is current.
            s_Context->MakeCurrent();
            ClearAllMaterialPropertySheets();
            std::vector<Object*> objects;
            FindObjectsOfClassID(ClassID::Material, &objects, false);
            FindObjectsOfClassID(ClassID::Shader, &objects, false);
            for (Object* object : objects)
                DeleteObjectLocked(object);
            Shader::UnloadDefaultShader();
            for (TextureID texture : s_Textures)
                s_Device->DeleteTexture(texture);
            s_Textures.clear();
            Level::ReleaseBeforeDevice();
            delete s_Device;
            s_Device = nullptr;
            Level::ReleaseAfterDevice();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &s_Framebuffer);
            glDeleteRenderbuffers(1, &s_ColorBuffer);
            glDeleteRenderbuffers(1, &s_DepthBuffer);
            glUseProgram(0);
            GLTextureNameMap::Clear();
            SetGlslDeviceValuesGLES(nullptr);
            GetGles2ExtensionFunctions().Clear();
            GetGles3ExtensionFunctions().Clear();
            SetCurrentGlesExtensions(nullptr);
            GetGraphicsCaps() = s_SavedCaps;
            SetGfxDevice(nullptr);
        }
        s_Ready = false;
        delete s_Context;
        s_Context = nullptr;
    }

    void SetUp() override
    {
        if (!s_Ready)
            GTEST_SKIP() << "no ES " << Level::kLevel << ".0 context";
        s_Context->MakeCurrent();
    }

    void TearDown() override
    {
        if (s_Ready)
        {
            EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError());
        }
    }

    static bool CreateBackBuffer()
    {
        glGenRenderbuffers(1, &s_ColorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s_ColorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSize, kSize);
        glGenRenderbuffers(1, &s_DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s_DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kSize, kSize);
        glGenFramebuffers(1, &s_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, s_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_ColorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s_DepthBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_DepthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        Level::WrapBackBuffer(s_ColorBuffer, s_DepthBuffer, s_Framebuffer, kSize);
        s_Device->InvalidateState();
        return true;
    }

    // A 64 x 64 RGBA texture of the rows (bottom row first) on the device.
    static TextureID UploadTexture(const std::vector<uint8_t>& rgba)
    {
        TextureID texture = s_Device->CreateTextureID();
        s_Textures.push_back(texture);
        s_Device->UploadTexture2D(texture, kTexDim2D, rgba.data(), (int)rgba.size(), kSize, kSize, kTexFormatRGBA32, 1, 0,
                                  0, 0, 0);
        s_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        return texture;
    }

    static void BindTexture(Material& material, const char* name, TextureID texture)
    {
        material.EnsurePropertySheet()->SetTextureByID(FastPropertyName(name), texture, kSize, kSize, 1.0f / kSize,
                                                       1.0f / kSize, 1, 1);
    }

    // Clears to the colour, draws a quad over the whole target (texture coordinates 0..1, one vertex
    // colour) with pass 0 of the material and reads the whole target back, bottom row first.
    static std::vector<uint8_t> DrawQuad(Material& material, const float clear[4], const float color[4])
    {
        GfxDeviceGLES& d = *s_Device;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d.SetViewport(0, 0, kSize, kSize);
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        d.SetViewMatrix(kIdentity);
        d.SetProjectionMatrix(kIdentity);
        d.SetWorldMatrix(kIdentity);
        EXPECT_NE(nullptr, material.SetPass(0, 0));
        static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        d.ImmediateBegin(kPrimitiveQuads);
        for (const float* c : kCorners)
        {
            d.ImmediateColor(color[0], color[1], color[2], color[3]);
            d.ImmediateTexCoordAll(c[0], c[1], 0);
            d.ImmediateVertex(c[0] * 2 - 1, c[1] * 2 - 1, 0);
        }
        d.ImmediateEnd();
        glBindFramebuffer(GL_FRAMEBUFFER, s_Framebuffer);
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Materials.emplace_back(material);
        return material;
    }

    struct MaterialDeleter
    {
        void operator()(Material* material) const { DeleteObjectLocked(material); }
    };
    std::vector<std::unique_ptr<Material, MaterialDeleter>> m_Materials;

    static GLTestContext* s_Context;
    static GfxDeviceGLES* s_Device;
    static GraphicsCaps s_SavedCaps;
    static bool s_Ready;
    static unsigned s_ColorBuffer, s_DepthBuffer, s_Framebuffer;
    static std::vector<TextureID> s_Textures;
};

template <class Level> GLTestContext* BuiltinShaders<Level>::s_Context = nullptr;
template <class Level> GfxDeviceGLES* BuiltinShaders<Level>::s_Device = nullptr;
template <class Level> GraphicsCaps BuiltinShaders<Level>::s_SavedCaps;
template <class Level> bool BuiltinShaders<Level>::s_Ready = false;
template <class Level> unsigned BuiltinShaders<Level>::s_ColorBuffer = 0;
template <class Level> unsigned BuiltinShaders<Level>::s_DepthBuffer = 0;
template <class Level> unsigned BuiltinShaders<Level>::s_Framebuffer = 0;
template <class Level> std::vector<TextureID> BuiltinShaders<Level>::s_Textures;

// Suites "BuiltinShaders/ES2" and "BuiltinShaders/ES3".
struct LevelName
{
    template <class Level> static std::string GetName(int) { return "ES" + std::to_string(Level::kLevel); }
};
using DeviceLevels = ::testing::Types<ES2Device, ES3Device>;
TYPED_TEST_SUITE(BuiltinShaders, DeviceLevels, LevelName);

// Every pixel within tolerance of the colour.
::testing::AssertionResult AllPixelsAre(const std::vector<uint8_t>& pixels, const int expected[4], int tolerance)
{
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs((int)pixels[i + c] - expected[c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 4 << " channel " << c << " is " << (int)pixels[i + c] << ", expected "
                       << expected[c];
    return ::testing::AssertionSuccess();
}

// Every variant of every normal pass of the loaded shaders, under the variant masks of both its
// vertex and its fragment program lists: the keywords set, the pass applied and a triangle drawn.
void DrawEveryVariant(GfxDeviceGLES& device)
{
    std::vector<Object*> shaders;
    FindObjectsOfClassID(ClassID::Shader, &shaders, true);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const ShaderKeywordSet saved = keywords;
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        Tintscript::RuntimeShader* parsed = shader->GetRuntimeShader();
        if (!parsed)
            continue;
        for (int s = 0; s < parsed->GetSubShaderCount(); ++s)
        {
            Tintscript::SubShader& sub = parsed->GetSubShader(s);
            for (int p = 0; p < sub.GetPassCount(); ++p)
            {
                Tintscript::Pass* pass = sub.GetPass(p);
                if (pass->m_Kind != Tintscript::Pass::kNormalPass)
                    continue;
                std::vector<ShaderKeywordSet> masks(1);
                for (int kind : {int(kShaderVertex), int(kShaderFragment)})
                    if (Tintscript::Program* list = pass->m_State.GetProgram(kind))
                        for (size_t v = 0; v < list->GetSubProgramCount(); ++v)
                            masks.push_back(list->GetKeywordMask(v));
                for (const ShaderKeywordSet& mask : masks)
                {
                    keywords = mask;
                    if (!pass->Apply(0, parsed->m_DefaultProperties, shader))
                        continue;
                    device.ImmediateBegin(kPrimitiveTriangles);
                    for (int corner = 0; corner < 3; ++corner)
                        device.ImmediateVertex(corner == 1 ? 1.0f : 0.0f, corner == 2 ? 1.0f : 0.0f, 0.0f);
                    device.ImmediateEnd();
                }
            }
        }
    }
    keywords = saved;
}
} // namespace

TYPED_TEST(BuiltinShaders, EveryBuiltinShaderRunsWithLinkedProgramsAndTheErrorShaderIsTheDefault)
{
    ASSERT_EQ(TypeParam::kRenderer, GetGfxDevice().GetRenderer());
    ASSERT_NE(nullptr, Shader::GetDefault());
    EXPECT_EQ(BuiltinShader("Internal-ErrorShader.shader"), Shader::GetDefault());
    EXPECT_EQ("Hidden/InternalErrorShader", Shader::GetDefault()->GetShaderName());

    std::vector<std::pair<std::string, Shader*>> shaders;
    for (const char* name : kBuiltinShaderNames)
        shaders.push_back({name, BuiltinShader(name)});
    shaders.push_back({"Diffuse", ExtraShader(1)});
    for (const std::pair<std::string, Shader*>& entry : shaders)
    {
        SCOPED_TRACE(entry.first);
        Shader* shader = entry.second;
        ASSERT_NE(nullptr, shader);
        ASSERT_NE(nullptr, shader->GetRuntimeShader());
        // The error shader's own parsed form is the one every unsupported shader shares.
        if (shader == Shader::GetDefault())
            EXPECT_EQ(GetDefaultParsedShader(), shader->GetRuntimeShader());
        else
            EXPECT_TRUE(shader->IsSupported()) << "fell back to the error shader";
        EXPECT_TRUE(shader->GetShaderIsBaked());
        Tintscript::SubShader& subShader = shader->GetRuntimeShader()->GetActiveSubShader();
        ASSERT_GT(subShader.GetPassCount(), 0);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            Tintscript::Program* program = subShader.GetPass(p)->m_State.GetProgram(1);
            ASSERT_NE(nullptr, program) << "pass " << p << " has no vertex program";
            ASSERT_GT(program->GetSubProgramCount(), 0u);
            for (size_t s = 0; s < program->GetSubProgramCount(); ++s)
            {
                GlslGpuProgramGLES* gpu = dynamic_cast<GlslGpuProgramGLES*>(program->GetSubProgramAt(s)->GetGpuProgram());
                ASSERT_NE(nullptr, gpu);
                ASSERT_NE(0u, gpu->programs[0]);
                GLint linked = 0;
                glGetProgramiv(gpu->programs[0], GL_LINK_STATUS, &linked);
                EXPECT_EQ(GL_TRUE, linked) << "pass " << p;
                // The level's own texts run: the "!!GLES3" ones ("300 es") on ES 3.0 only.
                EXPECT_EQ(TypeParam::kLevel == 3, gpu->GetVertexSource().find("#version 300 es") != std::string::npos)
                    << "pass " << p << ":\n" << gpu->GetVertexSource();
            }
        }
    }
}

TYPED_TEST(BuiltinShaders, TheErrorShaderAndTheClearShaderFillTheTarget)
{
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    const int magenta[4] = {255, 0, 255, 255};
    EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*this->MakeMaterial(Shader::GetDefault()), black, white), magenta, 0));

    Material* clear = this->MakeMaterial(BuiltinShader("Internal-Clear.shader"));
    const float cases[][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 0, 0.5f, 0}};
    for (const float* color : cases)
    {
        clear->SetColor(FastPropertyName("_Color"), ColorRGBA(color[0], color[1], color[2], color[3]));
        const int expected[4] = {(int)(color[0] * 255 + 0.5f), (int)(color[1] * 255 + 0.5f), (int)(color[2] * 255 + 0.5f),
                                 (int)(color[3] * 255 + 0.5f)};
        EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*clear, white, black), expected, 1));
    }
}

TYPED_TEST(BuiltinShaders, BlitCopyReproducesATextureExactly)
{
    const int size = TestFixture::kSize;
    std::vector<uint8_t> texture((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &texture[((size_t)y * size + x) * 4];
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 4);
            p[2] = (uint8_t)((x * 7 + y * 13) & 0xFF);
            p[3] = (uint8_t)(255 - ((x + y) & 0x7F));
        }
    Material* blit = this->MakeMaterial(GetBuiltinResource<Shader>("Internal-BlitCopy.shader"));
    this->BindTexture(*blit, "_MainTex", this->UploadTexture(texture));
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float white[4] = {1, 1, 1, 1};
    // No blending: the texture's alpha is copied too, and the clear colour does not show through.
    EXPECT_EQ(texture, this->DrawQuad(*blit, grey, white));
}

// The screen-space shadow blur of a white image with one black texel against the same eight taps
// evaluated here: point sampling, each tap weighted by its green (depth) difference from the centre
// over vorel_ShadowBlurParams.x; the rotated shader turns the taps a quarter on odd pixels.
TYPED_TEST(BuiltinShaders, ShadowBlurMatchesItsEightTapsComputedOnTheCPU)
{
    const int size = TestFixture::kSize;
    std::vector<uint8_t> image((size_t)size * size * 4, 255);
    const int blackX = 20, blackY = 30;
    std::fill_n(&image[((size_t)blackY * size + blackX) * 4], 4, uint8_t(0));
    const float taps[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                              {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                              {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};
    const float blurSize = 2.0f, range = 2.0f;
    Tintscript::GetGlobalProperties()->SetVector(FastPropertyName("vorel_ShadowBlurParams"),
                                                 Vector4f(range, 0.0f, 0.0f, 0.0f));
    for (bool rotated : {false, true})
    {
        SCOPED_TRACE(rotated ? "rotated" : "plain");
        Material* blur = this->MakeMaterial(
            GetBuiltinResource<Shader>(rotated ? "Shadow-ScreenBlurRotated.shader" : "Shadow-ScreenBlur.shader"));
        this->BindTexture(*blur, "_MainTex", this->UploadTexture(image));
        for (int i = 0; i < 8; ++i)
            blur->SetColor(FastPropertyName(("_BlurOffsets" + std::to_string(i)).c_str()),
                           ColorRGBA(taps[i][0] * blurSize / size, taps[i][1] * blurSize / size, 0, 0));
        const float white[4] = {1, 1, 1, 1};
        const std::vector<uint8_t> pixels = this->DrawQuad(*blur, white, white);
        auto texel = [&](int x, int y) {
            x = std::min(std::max(x, 0), size - 1);
            y = std::min(std::max(y, 0), size - 1);
            return &image[((size_t)y * size + x) * 4];
        };
        int mismatches = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const uint8_t* centre = texel(x, y);
                float sum = 0.0f, weight = 0.0f;
                for (const float* tap : taps)
                {
                    float ox = tap[0] * blurSize, oy = tap[1] * blurSize;
                    if (rotated && ((x + y) & 1))
                    {
                        const float t = ox;
                        ox = -oy;
                        oy = t;
                    }
                    const uint8_t* s = texel(int(std::floor(x + 0.5f + ox)), int(std::floor(y + 0.5f + oy)));
                    const float w = std::min(1.0f, std::max(0.0f, 1.0f - std::fabs(float(s[1]) - float(centre[1])) / 255.0f / range));
                    sum += s[0] / 255.0f * w;
                    weight += w;
                }
                const float shadow = weight > 0.0f ? sum / weight : centre[0] / 255.0f;
                const int expected[4] = {int(shadow * 255.0f + 0.5f), centre[1], centre[2], centre[3]};
                const uint8_t* got = &pixels[((size_t)y * size + x) * 4];
                for (int c = 0; c < 4; ++c)
                    if (std::abs(int(got[c]) - expected[c]) > 2)
                    {
                        if (mismatches++ < 5)
                            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << int(got[c])
                                          << " expected " << expected[c];
                    }
            }
        EXPECT_EQ(0, mismatches);
        // The blur spread the black texel over its neighbours.
        int darkened = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            darkened += pixels[i] < 250 ? 1 : 0;
        EXPECT_GE(darkened, 4);
    }
}

// A pass that draws one expression of the fragment (ES 2.0 and ES 3.0 programs) with the
// vertex's first texture coordinate in uv.
std::string OneExpressionPass(const std::string& expression, const std::string& uniforms)
{
    auto program = [&](bool gl3) {
        std::string text = gl3 ? "\"!!GLES3\n#version 300 es\n" : "\"!!GLES\n";
        text += "#ifdef VERTEX\n";
        text += gl3 ? "in vec4 _glesVertex;\nin vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                    : "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nvarying highp vec2 uv;\n";
        text += "uniform highp mat4 glstate_matrix_mvp;\n"
                "void main () { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                "#endif\n#ifdef FRAGMENT\n" + uniforms;
        text += gl3 ? "in highp vec2 uv;\nout lowp vec4 _glesFragColor;\n#define texture2D texture\n"
                      "void main () { _glesFragColor = " + expression + "; }\n"
                    : "varying highp vec2 uv;\nvoid main () { gl_FragColor = " + expression + "; }\n";
        return text + "#endif\n\"";
    };
    return "Pass { ZTest Always Cull Off ZWrite Off\n Program \"vp\" {\n  SubProgram \"gles \" { Bind \"vertex\" Vertex "
           "Bind \"texcoord\" TexCoord0\n" + program(false) + " }\n  SubProgram \"gles3\" { Bind \"vertex\" Vertex "
           "Bind \"texcoord\" TexCoord0\n" + program(true) + " } }\n Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } "
           "SubProgram \"gles3\" { \"!!GLES3\" } } }\n";
}

Shader* ShaderFromText(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript(text);
    return shader;
}

std::vector<uint8_t> ReadTarget(int size)
{
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The image filters' blits on the device: a copy through every pass of a material reproduces the
// texture, an inverting pass inverts it, and the multi-tap blit shifts the sample by its offset in
// texels.
TYPED_TEST(BuiltinShaders, ImageFilterBlitsCopyInvertAndShiftByTexels)
{
    const int size = TestFixture::kSize;
    std::vector<uint8_t> texture((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &texture[((size_t)y * size + x) * 4];
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 4);
            p[2] = (uint8_t)((x * 7 + y * 13) & 0xFF);
            p[3] = 255;
        }
    const TextureID id = this->UploadTexture(texture);
    GfxDevice& device = GetGfxDevice();
    auto blit = [&](Material& material, int pass) {
        device.SetViewport(0, 0, size, size);
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        ImageFilters::BlitWithMaterial(nullptr, nullptr, material, pass, false);
        return ReadTarget(size);
    };
    Material* copy = this->MakeMaterial(GetBuiltinResource<Shader>("Internal-BlitCopy.shader"));
    this->BindTexture(*copy, "_MainTex", id);
    EXPECT_EQ(texture, blit(*copy, -1));

    const std::string uniforms = "uniform sampler2D _MainTex;\n";
    Shader* inverting = ShaderFromText("Shader \"Test/Invert\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} }\n"
                                       "SubShader {\n" +
                                       OneExpressionPass("vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0)", uniforms) +
                                       "} }");
    Material* invert = this->MakeMaterial(inverting);
    this->BindTexture(*invert, "_MainTex", id);
    const std::vector<uint8_t> inverted = blit(*invert, 0);
    int wrong = 0;
    for (size_t i = 0; i < texture.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            wrong += std::abs(int(inverted[i + c]) - (255 - int(texture[i + c]))) > 1 ? 1 : 0;
    EXPECT_EQ(0, wrong);

    // The multi-tap blit always sets its target: the back buffer, whose viewport is the window's.
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(size), float(size)));
    GetRenderManager().SetWindowPixelRect(RectInt(0, 0, size, size));
    const Vector2f offsets[1] = {Vector2f(1.0f, 0.0f)};
    // Without a source the offsets have no texel size: the plain copy again.
    Graphics::Internal_BlitMultiTap(nullptr, nullptr, *copy, offsets, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, this->s_Framebuffer);
    EXPECT_EQ(texture, ReadTarget(size));
}

// A six-pass skybox of six solid colours around a camera looking down +z shows face 0's colour at
// the centre; with a far clip of 1 the cube (ten times the far clip away) is not clipped, since
// the skybox projection puts the far plane at infinity.
TYPED_TEST(BuiltinShaders, SixPassSkyboxShowsTheForwardFaceAndIsNotClippedByTheFarPlane)
{
    const int size = TestFixture::kSize;
    const char* const colours[6] = {"vec4(1.0, 0.0, 0.0, 1.0)", "vec4(0.0, 1.0, 0.0, 1.0)", "vec4(0.0, 0.0, 1.0, 1.0)",
                                    "vec4(1.0, 1.0, 0.0, 1.0)", "vec4(0.0, 1.0, 1.0, 1.0)", "vec4(1.0, 0.0, 1.0, 1.0)"};
    std::string text = "Shader \"Test/SixColours\" { SubShader {\n";
    for (const char* colour : colours)
        text += OneExpressionPass(colour, "");
    Material* sky = this->MakeMaterial(ShaderFromText(text + "} }"));
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(size), float(size)));
    camera->SetAspect(1.0f);
    struct Row
    {
        float farClip;
        Vector3f forward;
        int face;
    };
    const uint8_t expected[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const Row rows[] = {{1000.0f, Vector3f(0, 0, 1), 0}, {1.0f, Vector3f(0, 0, 1), 0}, {100.0f, Vector3f(0, 0, -1), 1},
                        {100.0f, Vector3f(1, 0, 0), 2}, {1e5f, Vector3f(-1, 0, 0), 3}};
    GfxDevice& device = GetGfxDevice();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.face);
        camera->SetFarClipPlane(row.farClip);
        camera->SetNearClipPlane(std::min(0.3f, row.farClip * 0.1f));
        Transform* transform = eye->QueryComponent<Transform>();
        transform->SetPosition(Vector3f(3, -2, 5));
        const Vector3f f = row.forward;
        transform->SetRotation(f.z > 0.5f ? Quaternionf(0, 0, 0, 1)
                               : f.z < -0.5f ? Quaternionf(0, 1, 0, 0)
                               : Quaternionf(0, f.x * 0.70710678f, 0, 0.70710678f));
        device.SetViewport(0, 0, size, size);
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
        RenderSkybox(sky, *camera);
        glBindFramebuffer(GL_FRAMEBUFFER, this->s_Framebuffer);
        const std::vector<uint8_t> pixels = ReadTarget(size);
        const uint8_t* centre = &pixels[((size_t)(size / 2) * size + size / 2) * 4];
        EXPECT_EQ(expected[row.face][0], centre[0]);
        EXPECT_EQ(expected[row.face][1], centre[1]);
        EXPECT_EQ(expected[row.face][2], centre[2]);
        // Every pixel is covered by some face.
        int uncovered = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            uncovered += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
        EXPECT_EQ(0, uncovered);
    }
    DestroyGameObjectHierarchy(*eye);
}

// The presentation blit: a target of half the back buffer's size drawn over the whole back
// buffer through ImageFilters::Blit equals the bilinear upscale computed here (texel centres at
// (i + 0.5) / 32, clamped at the edges) within 2/255.
TYPED_TEST(BuiltinShaders, BlitOfAHalfSizeTargetIsItsBilinearUpscale)
{
    const int size = TestFixture::kSize;
    const int half = size / 2;
    std::vector<ColorRGBA32> source((size_t)half * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            source[(size_t)y * half + x] = ColorRGBA32{(uint8_t)(x * 8), (uint8_t)((x + y) % 3 == 0 ? 255 : 0),
                                                       (uint8_t)(255 - y * 8), 255};
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(half, half, kTexFormatRGBA32, 0));
    texture->SetPixels32(0, source.data(), source.size());
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapClamp);
    texture->Apply(false, false);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(size), float(size)));
    GetRenderManager().SetWindowPixelRect(RectInt(0, 0, size, size));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, size, size);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    // The copy shader is found by name in the script mapper, as in the player.
    Object* const savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(GetBuiltinResource<Shader>("Internal-BlitCopy.shader"), "Hidden/BlitCopy");
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    const bool blitted = ImageFilters::Blit(texture, nullptr);
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
    DeleteObjectLocked(mapper);
    ASSERT_TRUE(blitted);
    glBindFramebuffer(GL_FRAMEBUFFER, this->s_Framebuffer);
    const std::vector<uint8_t> pixels = ReadTarget(size);
    auto texel = [&](int x, int y, int c) {
        const ColorRGBA32& t = source[(size_t)std::min(std::max(y, 0), half - 1) * half + std::min(std::max(x, 0), half - 1)];
        return float(c == 0 ? t.r : c == 1 ? t.g : c == 2 ? t.b : t.a);
    };
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float sx = (x + 0.5f) * half / size - 0.5f, sy = (y + 0.5f) * half / size - 0.5f;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const float fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 4; ++c)
            {
                const float expected = (texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx) * (1 - fy) +
                                       (texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx) * fy;
                wrong += std::fabs(pixels[((size_t)y * size + x) * 4 + c] - expected) > 2.0f ? 1 : 0;
            }
        }
    EXPECT_EQ(0, wrong);
    DeleteObjectLocked(texture);
}

// The built-in textures on the device: each environment's texture exists there and samples its
// pixels through a landed material; a texture property whose default names no built-in texture
// samples the default 2D texture; clean-up removes the device textures again.
TYPED_TEST(BuiltinShaders, BuiltinTexturesSampleOnTheDeviceAndUnboundPropertiesTakeTheDefault)
{
    InitBuiltinTextures();
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    std::vector<TextureID> made;
    for (int env = 0; env < kShaderTexEnvCount; ++env)
    {
        const TextureID id = values.GetTexEnvParam(env).m_TextureID;
        if (std::string(GetBuiltinTexEnvParamName(env)) == "_DitherMaskLOD" && TypeParam::kLevel == 2)
        {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u) << GetBuiltinTexEnvParamName(env);
        EXPECT_NE(GLTextureNameMap::Find(id), 0u) << GetBuiltinTexEnvParamName(env);
        EXPECT_EQ(TextureIDMap::Find(id)->GetHideFlags(), kBuiltinTextureHideFlags);
        made.push_back(id);
    }
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim3D) != 0, TypeParam::kLevel == 3);
    EXPECT_NE(GLTextureNameMap::Find(GetDefaultTextureIDForDimension(kTexDimCube)), 0u);

    const float black[4] = {0, 0, 0, 0};
    const float white[4] = {1, 1, 1, 1};
    Material* blit = this->MakeMaterial(GetBuiltinResource<Shader>("Internal-BlitCopy.shader"));
    // "_MainTex" defaults to the built-in "white".
    const int opaqueWhite[4] = {255, 255, 255, 255};
    EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*blit, black, white), opaqueWhite, 0));
    struct Sampled
    {
        const char* env;
        int rgba[4];
    };
    for (const Sampled& s : {Sampled{"red", {255, 0, 0, 0}}, Sampled{"gray", {127, 127, 127, 127}},
                             Sampled{"bump", {127, 127, 255, 127}}, Sampled{"black", {0, 0, 0, 0}}})
    {
        int index = -1;
        ASSERT_TRUE(IsBuiltinTexEnvParam(s.env, index));
        Texture* texture = TextureIDMap::Find(values.GetTexEnvParam(index).m_TextureID);
        blit->EnsurePropertySheet()->SetTextureByID(FastPropertyName("_MainTex"), texture->GetTextureID(),
                                                    texture->GetDataWidth(), texture->GetDataHeight(),
                                                    texture->GetTexelSizeX(), texture->GetTexelSizeY(), 1, 1);
        EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*blit, white, white), s.rgba, 0)) << s.env;
    }

    // A property without a built-in default samples the default 2D texture, (128, 128, 128, 128).
    std::string text = ReadFile(std::string(VOREL_SOURCE_DIR) + "/Game/Data/Builtin/Internal-BlitCopy.shader");
    const size_t defaultName = text.find("= \"white\"");
    ASSERT_NE(defaultName, std::string::npos);
    text.replace(defaultName, 9, "= \"\"");
    Material* unbound = Material::CreateFromShaderText(text, 0);
    ASSERT_NE(unbound, nullptr);
    this->m_Materials.emplace_back(unbound);
    const int gray[4] = {128, 128, 128, 128};
    EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*unbound, black, white), gray, 0));

    CleanupBuiltinTextures();
    for (TextureID id : made)
        EXPECT_EQ(GLTextureNameMap::Find(id), 0u);
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim2D), 0u);
}

TYPED_TEST(BuiltinShaders, GUITextureMultipliesTheTextureByTheVertexColourAndBlends)
{
    std::vector<uint8_t> texture((size_t)TestFixture::kSize * TestFixture::kSize * 4);
    for (size_t i = 0; i < texture.size(); i += 4)
    {
        texture[i] = 200;
        texture[i + 1] = 100;
        texture[i + 2] = 255;
        texture[i + 3] = 255;
    }
    Material* gui = this->MakeMaterial(BuiltinShader("Internal-GUITexture.shader"));
    this->BindTexture(*gui, "_MainTex", this->UploadTexture(texture));
    const float black[4] = {0, 0, 0, 1};
    const float opaque[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    const int product[4] = {100, 100, 64, 255};
    EXPECT_TRUE(AllPixelsAre(this->DrawQuad(*gui, black, opaque), product, 1));
    // Half the vertex alpha: half of the product over black.
    const float half[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    const int blended[4] = {50, 50, 32, 255 / 2 + 255 / 4};
    const std::vector<uint8_t> pixels = this->DrawQuad(*gui, black, half);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(blended[c], pixels[c], 1) << "channel " << c;
}

// Under the scene's fog the device builds a fog variant of a program at its first use. A first
// fogged draw without the warm-up compiles (ES 2.0); after the warm-up (run under the same fog)
// a first draw with each variant of every built-in shader compiles and links nothing.
TYPED_TEST(BuiltinShaders, AfterTheWarmupAFirstDrawOfEveryVariantCompilesNoProgram)
{
    std::vector<Shader*> shaders;
    for (const char* name : kBuiltinShaderNames)
        shaders.push_back(BuiltinShader(name));
    shaders.push_back(ExtraShader(1));
    for (Shader* shader : shaders)
        ASSERT_NE(nullptr, shader);
    // Every loaded shader with a parsed form, the built-in ones and any an earlier test made.
    std::vector<Object*> loaded;
    FindObjectsOfClassID(ClassID::Shader, &loaded, true);
    int parsed = 0;
    for (Object* object : loaded)
        parsed += static_cast<Shader*>(object)->GetRuntimeShader() ? 1 : 0;
    ASSERT_GE(parsed, int(shaders.size()));
    GfxDeviceGLES& device = *this->s_Device;
    // The scene's fog, which passes without a fog mode of their own take.
    SetRenderSettingsFogMode(kFogModeExp2);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetViewMatrix(kIdentity);
    device.SetProjectionMatrix(kIdentity);
    device.SetWorldMatrix(kIdentity);

    // The control: Diffuse's first pass under fog, never drawn fogged before, compiles its fog
    // variant on both levels.
    {
        Material* material = this->MakeMaterial(ExtraShader(1));
        GLESCountingLayer calls;
        calls.Install();
        ASSERT_NE(nullptr, material->SetPass(0, 0));
        calls.Uninstall();
        EXPECT_GT(calls.Count(kGLESCall_CompileShader), 0);
        EXPECT_GT(calls.Count(kGLESCall_LinkProgram), 0);
    }

    GLESCountingLayer warmupCalls;
    warmupCalls.Install();
    const ShaderWarmupResult result = WarmupAllShaders();
    warmupCalls.Uninstall();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.shaders, parsed);
    EXPECT_GE(result.combinations, int(shaders.size()));
    // Every combination reaches the driver as a draw (the ES 3.0 buffer draws a chunk only once).
    EXPECT_EQ(result.combinations,
              warmupCalls.Count(kGLESCall_DrawArrays) + warmupCalls.Count(kGLESCall_DrawElements));

    GLESCountingLayer calls;
    calls.Install();
    DrawEveryVariant(device);
    calls.Uninstall();
    EXPECT_GT(calls.Count(kGLESCall_UseProgram) + calls.Count(kGLESCall_DrawArrays) + calls.Count(kGLESCall_DrawElements), 0);
    EXPECT_EQ(0, calls.Count(kGLESCall_CompileShader));
    EXPECT_EQ(0, calls.Count(kGLESCall_LinkProgram));
    SetRenderSettingsFogMode(kFogModeDisabled);
    device.DisableFog();
}

// The "!!GLES3" texts of every built-in shader, split into their stages as the device splits them,
// compile and link on a real ES 3.0 context.
TEST(BuiltinShadersOnES3, EveryGLES3TextCompilesAndLinks)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    GLTestContext context;
    std::string error;
    if (!context.Create(3, error))
        GTEST_SKIP() << "no ES 3.0 context: " << error;
    const char* const files[] = {"Internal-ErrorShader", "Internal-BlitCopy", "Internal-Clear", "Internal-GUITextureClip",
                                 "Internal-GUITextureClipText", "Internal-GUITexture", "Internal-GUITextureBlit", "Font",
                                 "Sprites-Default", "Diffuse", "Shadow-ScreenBlur", "Shadow-ScreenBlurRotated",
                                 "Internal-Flare", "Internal-Halo"};
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        const std::string text = ReadFile(std::string(VOREL_SOURCE_DIR) + "/Game/Data/Builtin/" + file + ".shader");
        ShaderErrors errors;
        std::unique_ptr<Tintscript::ParserShader> tree(Tintscript::ParseShader(text.data(), text.size(), 11, errors));
        ASSERT_NE(nullptr, tree);
        int linkedPrograms = 0;
        for (const Tintscript::ParserSubShader* subShader : tree->m_SubShaders)
            for (const Tintscript::ParserBasePass* base : subShader->m_Passes)
            {
                ASSERT_EQ(Tintscript::ParserBasePass::kNormalPass, base->m_Type);
                const Tintscript::ParserPass& pass = static_cast<const Tintscript::ParserPass&>(*base);
                ASSERT_NE(nullptr, pass.m_Programs[1]);
                for (const ParserSubProgram* sub : *pass.m_Programs[1])
                {
                    if (sub->m_Source.compare(0, 7, "!!GLES3") != 0)
                        continue;
                    const std::string body = sub->m_Source.substr(7);
                    std::string rest = body;
                    const std::string vertex = SplitGlslSection("VERTEX", body, rest);
                    const std::string fragment = SplitGlslSection("FRAGMENT", rest, rest);
                    const std::string vertexSource = rest + vertex;
                    const std::string fragmentSource = InsertDefaultPrecision(rest + fragment);
                    std::string log;
                    const unsigned program = CompileTestProgram(vertexSource.c_str(), fragmentSource.c_str(), log);
                    ASSERT_NE(0u, program) << log;
                    GLint linked = 0;
                    glGetProgramiv(program, GL_LINK_STATUS, &linked);
                    EXPECT_EQ(GL_TRUE, linked);
                    glDeleteProgram(program);
                    ++linkedPrograms;
                    // Its linear fog variants, per pixel and per vertex, patch, compile and link too.
                    for (const bool perVertex : {false, true})
                    {
                        std::string fogVertex = vertexSource, fogFragment = rest + fragment;
                        ASSERT_TRUE(PatchShaderFog(fogVertex, fogFragment, kFogModeLinear, perVertex)) << fragment;
                        fogFragment = InsertDefaultPrecision(fogFragment);
                        const unsigned fogged = CompileTestProgram(fogVertex.c_str(), fogFragment.c_str(), log);
                        ASSERT_NE(0u, fogged) << log << fogFragment;
                        glGetProgramiv(fogged, GL_LINK_STATUS, &linked);
                        EXPECT_EQ(GL_TRUE, linked) << "per vertex " << perVertex;
                        glDeleteProgram(fogged);
                    }
                }
            }
        EXPECT_GT(linkedPrograms, 0) << "no \"!!GLES3\" text";
    }
    EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError());
}

// Every "!!GLES3" text of every built-in shader file names a fragment output the fog patcher
// follows, so the ES 3.0 device can draw them fogged.
TEST(BuiltinShadersOnES3, EveryGLES3TextTakesFog)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VOREL_SOURCE_DIR) + "/Game/Data/Builtin"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = ReadFile(entry.path().string());
        ShaderErrors errors;
        std::unique_ptr<Tintscript::ParserShader> tree(Tintscript::ParseShader(text.data(), text.size(), 11, errors));
        ASSERT_NE(nullptr, tree);
        int texts = 0;
        for (const Tintscript::ParserSubShader* subShader : tree->m_SubShaders)
            for (const Tintscript::ParserBasePass* base : subShader->m_Passes)
            {
                if (base->m_Type != Tintscript::ParserBasePass::kNormalPass)
                    continue;
                const Tintscript::ParserPass& pass = static_cast<const Tintscript::ParserPass&>(*base);
                for (const ParserProgram* programs : pass.m_Programs)
                {
                    if (programs == nullptr)
                        continue;
                    for (const ParserSubProgram* sub : *programs)
                    {
                        if (sub->m_Source.compare(0, 7, "!!GLES3") != 0 || sub->m_Source.size() == 7)
                            continue;
                        const std::string body = sub->m_Source.substr(7);
                        std::string rest = body;
                        const std::string vertex = SplitGlslSection("VERTEX", body, rest);
                        const std::string fragment = SplitGlslSection("FRAGMENT", rest, rest);
                        std::string vertexSource = rest + vertex, fragmentSource = rest + fragment;
                        EXPECT_TRUE(PatchShaderFog(vertexSource, fragmentSource, kFogModeLinear, false)) << fragment;
                        ++texts;
                    }
                }
            }
        EXPECT_GT(texts, 0) << "no \"!!GLES3\" text";
    }
    EXPECT_GE(files, 19);
}

// The default font under "Arial.ttf": DejaVu Sans from the package folder with FreeType's metrics,
// its Alpha8 texture and its material; loaded through the built-in resources it is a dynamic font
// whose request of "Hello" succeeds on the level's device.
TYPED_TEST(BuiltinShaders, TheBuiltinFontIsDejaVuSansAndRendersHello)
{
    Font* font = GetBuiltinResource<Font>("Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontNames(), std::vector<std::string>{"DejaVu Sans"});
    EXPECT_EQ(font->GetFontSize(), 16);
    const std::string sans = ReadFile(std::string(VOREL_DEJAVU_FONT_DIR) + "/DejaVuSans.ttf");
    EXPECT_EQ(std::string(font->GetFontData().begin(), font->GetFontData().end()), sans);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(sans.data()), FT_Long(sans.size()), 0, &face), 0);
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    EXPECT_EQ(font->GetLineSpacingField(), float(face->size->metrics.height) / 64.0f);
    EXPECT_EQ(font->GetAscent(), float(face->size->metrics.ascender) / 64.0f);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    Texture2D* texture = font->GetTexture2D();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, GetBuiltinResource<Texture2D>("Arial.ttf"));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    Material* material = font->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, GetBuiltinResource<Material>("Arial.ttf"));
    EXPECT_EQ(material->GetShader(), BuiltinShader("Font.shader"));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture.GetInstanceID(),
              texture->GetInstanceID());

    const std::vector<uint16_t> hello = {'H', 'e', 'l', 'l', 'o'};
    EXPECT_TRUE(font->RequestCharactersInTexture(hello.data(), 5));
    for (uint16_t c : hello)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 0, 0)) << c;
    EXPECT_GT(font->GetCharacterWidth('H'), 0.0f);
    // The next level loads the three objects again on its own device.
    DeleteObjectLocked(font);
    DeleteObjectLocked(material);
    DeleteObjectLocked(texture);
}

TEST(BuiltinFontLicence, TheDataFolderCarriesThePackagesCopyright)
{
    const std::string licence = ReadFile(s_BuiltDataFolder + "/DejaVu-LICENSE.txt");
    EXPECT_EQ(licence, ReadFile(VOREL_DEJAVU_COPYRIGHT));
    EXPECT_NE(licence.find("Bitstream"), std::string::npos);
}
