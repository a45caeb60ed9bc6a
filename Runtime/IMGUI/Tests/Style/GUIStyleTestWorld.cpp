#include "Runtime/IMGUI/Tests/Style/GUIStyleTestWorld.h"

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace GUIStyleTestDetail
{
GfxDeviceRecording* g_Device = nullptr;
std::vector<DrawnMesh>* g_Draws = nullptr;

class TestProgram : public GpuProgramGL
{
public:
    explicit TestProgram(const std::string& text)
    {
        m_GpuProgramType = kShaderProgramGLSLES;
        m_Source = text;
    }
    void ApplyGpuProgram() override {}
};

GpuProgram* MakeTestProgram(const std::string& text, CreateGpuProgramOutput&) { return new TestProgram(text); }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RecordChunk()
{
    if (!g_Draws)
        return;
    RecordingDynamicVBO& vbo = g_Device->GetRecordingDynamicVBO();
    DrawnMesh mesh;
    const UIVertex* v = reinterpret_cast<const UIVertex*>(vbo.VertexData());
    for (uint32_t i = 0; i < vbo.vertexCount; ++i)
    {
        mesh.positions.push_back(v[i].position);
        mesh.colors.push_back(v[i].color);
        mesh.uvs.push_back(v[i].uv);
    }
    mesh.clipMatrix = g_Device->GetBuiltinParamValues().GetMatrixParam(kShaderMatGUIClipTexture);
    std::copy(g_Device->GetWorldMatrix(), g_Device->GetWorldMatrix() + 16, mesh.world.m_Data);
    g_Draws->push_back(mesh);
}

std::string g_Folder;
} // namespace GUIStyleTestDetail

using namespace GUIStyleTestDetail;

bool StartGUIStyleWorld()
{
        char folderTemplate[] = "/tmp/vorel-guistyle-XXXXXX";
        g_Folder = mkdtemp(folderTemplate);
        CreateDirectoryRecursive(AppendPathName(g_Folder, "Data"));

        RegisterObjectModelStartupCallbacks();
        RegisterBuiltinResourceCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RegisterTextureClasses();
        RegisterFontClass();
        RegisterMeshClass();
        RegisterTextMeshClass();
        RunStaticInitCallbacks();
        InitPathNamePersistentManager();
        RegisterBuiltinResourcePaths(g_Folder);
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();

        g_Device = new GfxDeviceRecording();
        g_Device->SetUsesGLClipSpace(true);
        SetGfxDevice(g_Device);
        SetGLESProgramFactory(&MakeTestProgram);
        Tintscript::InitShaderRuntime();

        // The built-in resources file: the error shader, the GUI shaders and the default font.
        SerializedFileWriter writer;
        std::vector<Object*> stored;
        struct Row
        {
            int localID;
            const char* file;
        };
        const Row shaders[] = {{17, "Internal-ErrorShader"},
                               {9000, "Internal-GUITextureClip"},
                               {9001, "Internal-GUITextureClipText"},
                               {9002, "Internal-GUITexture"},
                               {9003, "Internal-GUITextureBlit"}};
        for (const Row& row : shaders)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
            shader->StoreText(ReadText(std::string(VOREL_SOURCE_DIR) + "/Game/Data/Builtin/" + row.file + ".shader"));
            writer.AddObject(row.localID, *shader);
            stored.push_back(shader);
        }
        Font* arial = MakeGUITestFont(GUIReadFileBytes(GUIDejaVuPath("DejaVuSans")), 16);
        writer.AddObject(10102, *arial);
        stored.push_back(arial);
        const std::string path = AppendPathName(AppendPathName(g_Folder, "Data"), "vorel default resources");
        if (!writer.WriteToFile(path))
            return false;
        for (Object* o : stored)
            DeleteObjectLocked(o);
        InitializeBuiltinResources();
        InitBuiltinTextures();
        RecordingDynamicVBO::s_OnDrawChunk = &RecordChunk;
    return true;
}

void StopGUIStyleWorld()
{
        RecordingDynamicVBO::s_OnDrawChunk = nullptr;
        TextMeshGenerator::Flush();
        CleanupBuiltinTextures();
        ClearAllMaterialPropertySheets();
        std::vector<Object*> objects;
        FindObjectsOfClassID(ClassID::Object, &objects, false);
        for (Object* o : objects)
            DeleteObjectLocked(o);
        Shader::CleanupClass();
        SetGLESProgramFactory(nullptr);
        SetGfxDevice(nullptr);
        delete g_Device;
        CleanupObjectModel();
        CleanupPersistentManager();
        RunStaticCleanupCallbacks();
        DeleteFileOrDirectory(g_Folder);
}

void SetDrawnMeshRecord(std::vector<DrawnMesh>* record) { g_Draws = record; }


GfxDeviceRecording& GUIStyleTestDevice() { return *g_Device; }

void InstallGUIStyleTestProgramFactory() { SetGLESProgramFactory(&MakeTestProgram); }

std::string GUIDejaVuPath(const std::string& baseName) { return std::string(VOREL_DEJAVU_FONT_DIR) + "/" + baseName + ".ttf"; }

std::vector<uint8_t> GUIReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Font* MakeGUITestFont(const std::vector<uint8_t>& bytes, int fontSize)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->GetFontData().assign(bytes.begin(), bytes.end());
    font->SetFontNamesField({"DejaVu Sans"});
    font->SetFontSize(fontSize);
    font->LoadFaceFromFontData();
    // The line spacing and ascent the content builder gives a font: FreeType's metrics at its size.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0)
    {
        FT_Set_Char_Size(face, 0, fontSize * 64, 72, 72);
        font->SetLineSpacing(float(face->size->metrics.height) / 64.0f);
        font->SetAscent(float(face->size->metrics.ascender) / 64.0f);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return font;
}

Font* MakeGUITestFontWithTexture(const std::vector<uint8_t>& bytes, int fontSize, Texture2D*& texture)
{
    Font* font = MakeGUITestFont(bytes, fontSize);
    texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    font->SetTexture(PPtr<Texture>(texture));
    font->ResetCachedTexture();
    return font;
}

float DrawnMesh::Left() const
{
    float v = 1e9f;
    for (const Vector3f& p : positions)
        v = std::min(v, p.x + world.m_Data[12]);
    return v;
}
float DrawnMesh::Right() const
{
    float v = -1e9f;
    for (const Vector3f& p : positions)
        v = std::max(v, p.x + world.m_Data[12]);
    return v;
}
float DrawnMesh::Top() const
{
    float v = 1e9f;
    for (const Vector3f& p : positions)
        v = std::min(v, p.y + world.m_Data[13]);
    return v;
}
float DrawnMesh::Bottom() const
{
    float v = -1e9f;
    for (const Vector3f& p : positions)
        v = std::max(v, p.y + world.m_Data[13]);
    return v;
}

