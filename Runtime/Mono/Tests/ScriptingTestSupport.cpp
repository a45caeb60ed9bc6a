#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdlib>

std::string GetScriptingTestDataFolder()
{
    const char* folder = getenv("VOREL_SCRIPTING_TEST_DATA");
    return folder ? folder : VOREL_SCRIPTING_TEST_DATA;
}

MonoManager* StartScriptingForTests(bool loadAssemblies)
{
    Thread::SetMainThread();
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    // The built-in resource table exists (empty until a test initialises it).
    RegisterBuiltinResourceCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();

    std::string data = GetScriptingTestDataFolder();
    SetBaseDirectoryString(data);
    InstallScriptingObjectHooks();
    if (!InitializeScriptingRuntime({data + "/Managed"}, "/etc"))
        return nullptr;
    RegisterTestInternalCallTable();

    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"VorelEngine.dll", "", "VorelScriptingTests.dll"};
    if (loadAssemblies)
        manager->AfterLoad(0);
    return manager;
}

void StopScriptingForTests()
{
    if (MonoManager* manager = GetMonoManagerPtr())
        DeleteObjectLocked(manager);
    CleanupScriptingRuntime();
    CleanupObjectModel();
    RunStaticCleanupCallbacks();
}

bool WriteOneTransformFile(const std::string& path)
{
    Object* stored = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    SerializedFileWriter writer;
    writer.AddObject(1, *stored);
    const bool written = writer.WriteToFile(path);
    DeleteObjectLocked(stored);
    return written;
}
