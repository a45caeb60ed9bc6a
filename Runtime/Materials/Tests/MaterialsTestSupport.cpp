#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <unistd.h>

const char kTestErrorShaderText[] =
    "Shader \"Hidden/InternalErrorShader\" {\n"
    "SubShader { Pass { Color (1,0,1,1) } }\n"
    "}\n";

namespace MaterialsTestDetail
{
// Console lines (kept off standard output) and every log entry, while a test runs.
std::optional<LogRecorder> g_Console;
std::optional<LogRecorder> g_Errors;
bool g_Linear = false;
GfxDeviceRecording* g_Device = nullptr;

int ColorSpaceQuery() { return g_Linear ? 1 : 0; }

// The test programs of "!!GLES" sub-programs: always supported.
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

GpuProgram* MakeTestProgram(const std::string& text, CreateGpuProgramOutput&)
{
    return new TestProgram(text);
}

class MaterialsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char folderTemplate[] = "/tmp/vorel-materials-XXXXXX";
        m_Folder = mkdtemp(folderTemplate);
        CreateDirectoryRecursive(AppendPathName(m_Folder, "Data"));

        RegisterObjectModelStartupCallbacks();
        RegisterBuiltinResourceCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RegisterTextureClasses();
        RunStaticInitCallbacks();
        InitPathNamePersistentManager();
        RegisterBuiltinResourcePaths(m_Folder);
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();

        g_Device = new GfxDeviceRecording();
        SetGfxDevice(g_Device);
        SetGLESProgramFactory(&MakeTestProgram);
        Tintscript::InitShaderRuntime();

        // The built-in resources file: the error shader at its local ID.
        Shader* error = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        error->StoreText(kTestErrorShaderText);
        SerializedFileWriter writer;
        writer.AddObject(17, *error);
        const std::string path = AppendPathName(AppendPathName(m_Folder, "Data"), "vorel default resources");
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObjectLocked(error);
        InitializeBuiltinResources();
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
        DestroyAllTestObjects();
        Shader::CleanupClass();
        SetGLESProgramFactory(nullptr);
        SetGfxDevice(nullptr);
        delete g_Device;
        CleanupObjectModel();
        CleanupPersistentManager();
        RunStaticCleanupCallbacks();
        DeleteFileOrDirectory(m_Folder);
    }

    static void DestroyAllTestObjects()
    {
        ClearAllMaterialPropertySheets();
        std::vector<Object*> objects;
        FindObjectsOfClassID(ClassID::Object, &objects, false);
        for (Object* o : objects)
            DeleteObjectLocked(o);
    }

private:
    std::string m_Folder;
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new MaterialsEnvironment());
} // namespace MaterialsTestDetail

using namespace MaterialsTestDetail;

void InstallMaterialsTestProgramFactory()
{
    SetGLESProgramFactory(&MakeTestProgram);
}

GfxDeviceRecording& MaterialsTestDevice()
{
    return *g_Device;
}

std::string ShaderText(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" {\n" + body + "\n}\n";
}

void MaterialsTest::SetUp()
{
    g_Console.emplace(LogRecorder::kConsole);
    g_Errors.emplace(LogRecorder::kPreprocess);
    g_Linear = false;
    SetActiveColorSpaceQuery(&ColorSpaceQuery);
    mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    // The colour space query answers only with player settings present. Binaries that register the
    // real class get one, so code that reads the settings reads a real object; the others have no
    // reader of the slot and take any object as its stand-in.
    playerSettings = IsClassRegistered(ClassID::PlayerSettings)
                         ? Object::Produce(ClassID::PlayerSettings, 0, kMemBaseObject, kCreateObjectDefault)
                         : nullptr;
    SetManagerPtrInContext(ManagerSlot::PlayerSettings, playerSettings ? playerSettings : mapper);
}

void MaterialsTest::TearDown()
{
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLock(*it))
            DeleteObjectLocked(o);
    created.clear();
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, nullptr);
    SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
    if (playerSettings)
        DeleteObjectLocked(playerSettings);
    playerSettings = nullptr;
    DeleteObjectLocked(mapper);
    SetActiveColorSpaceQuery(nullptr);
    g_Console.reset();
    g_Errors.reset();
    GetGlobalShaderKeywords().Reset();
}

Shader* MaterialsTest::MakeShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(shader->GetInstanceID());
    shader->SetScript(text);
    return shader;
}

Material* MaterialsTest::MakeMaterial(Shader* shader)
{
    return Track(Material::CreateMaterial(shader, 0));
}

Material* MaterialsTest::Track(Material* material)
{
    if (material)
        created.push_back(material->GetInstanceID());
    return material;
}

void MaterialsTest::SetLinear(bool linear)
{
    g_Linear = linear;
}

std::string MaterialsTest::TakeConsole()
{
    return g_Console->TakeText();
}

std::vector<std::string> MaterialsTest::TakeErrors()
{
    std::vector<std::string> out;
    for (const LogRecorder::Entry& entry : g_Errors->Take())
        out.push_back(entry.message);
    return out;
}

void MaterialsTest::Destroy(Object* object)
{
    for (auto it = created.begin(); it != created.end(); ++it)
        if (*it == object->GetInstanceID())
        {
            created.erase(it);
            break;
        }
    DeleteObjectLocked(object);
}
