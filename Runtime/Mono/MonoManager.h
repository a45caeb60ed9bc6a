#pragma once

// The global manager of the scripting runtime (class 116): the names of the script assemblies,
// their loaded images, and the runtime vtables behind wrapper creation.

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <string>
#include <vector>

class MonoManager : public ScriptingManager, public IScriptingTypeProvider
{
    VOREL_OBJECT_CLASS(MonoManager, ScriptingManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the assemblies; the result of the load is kept (GetLastLoadResult).
    void AfterLoad(AwakeFromLoadMode mode) override;
    // The load itself: 0 success, 1 an assembly failed, 2 the engine assembly failed.
    int LoadAssembliesAfterLoad(AwakeFromLoadMode mode);
    int GetLastLoadResult() const { return m_LastLoadResult; }

    void RebuildClassIDToScriptingClass() override;
    void RebuildClassVTables();
    void RebuildCommonClasses();

    ScriptingClassPtr FindClassInAssemblies(const char* namespaze, const char* name);
    ScriptingClassPtr FindClass(const char* assembly, const char* namespaze, const char* name) override;
    int GetAssemblyIndex(const std::string& assemblyName) const;
    ScriptingClassPtr GetScriptClass(const std::string& assemblyName, const char* namespaze, const char* className);
    int GetImageIndex(MonoImage* image) const;
    MonoImage* GetEngineImage() const { return m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0]; }
    MonoImage* GetAssemblyImage(size_t index) const { return index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr; }
    ScriptingObjectPtr InstantiateWrapperForClassID(int classID);

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const std::vector<int>& GetScripts() const { return m_Scripts; }
    std::vector<int>& GetScriptsForWrite() { return m_Scripts; }
    size_t GetClassVTableCount() const { return m_ClassVTables.size(); }

private:
    void BeginReloadAssembly();
    void EndReloadAssembly(uint32_t mask);
    int LoadAssemblies(uint32_t mask);
    void InstallAssemblyHooks();
    void ClearAfterFailedEngineLoad();

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassVTables;
    double m_ReloadStart = 0;
    int m_LastLoadResult = 0;
};

MonoManager* GetMonoManagerPtr();
bool IsMonoManagerAvailable();
ScriptingClassPtr GetEngineScriptingClass(const char* name, bool optional);
MonoMethod* FindEngineMethod(const char* className, const char* methodName);
ScriptingObjectPtr InstantiateWrapperForClassID(int classID);

// Releases the managed instance of a script behaviour (installed by the behaviour lifecycle); the
// reload calls it for every behaviour in execution order. Null until that subsystem exists.
typedef void (*ReleaseBehaviourInstanceFunction)(Object* behaviour);
void SetReleaseBehaviourInstanceFunction(ReleaseBehaviourInstanceFunction function);

// The class-registration hook of the scripting runtime (MonoManager's factory).
void RegisterScriptingClasses();
