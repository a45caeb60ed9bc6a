#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/PPtr.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
std::vector<MonoVTable*>* s_PublishedVTables = nullptr;
ReleaseBehaviourInstanceFunction s_ReleaseBehaviourInstance = nullptr;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The script asset type named in the stored layout ("PPtr<MonoScript>").
struct MonoScriptReferenceName
{
    static const char* GetClassStringStatic() { return "MonoScript"; }
};

const char* const kEngineNamespaces[] = {"VorelEngine", "VorelEditor", "VorelEditorInternal"};
}

VOREL_IMPLEMENT_CLASS(MonoManager, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<PPtr<MonoScriptReferenceName>> scripts;
    if constexpr (!TransferFunction::kIsReading)
        for (int id : m_Scripts)
            scripts.push_back(PPtr<MonoScriptReferenceName>(id));
    transfer.Transfer(scripts, "m_Scripts");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
    {
        // An ordered set of references: emptied first, ascending, each once.
        m_Scripts.clear();
        for (const auto& script : scripts)
            m_Scripts.push_back(script.GetInstanceID());
        std::sort(m_Scripts.begin(), m_Scripts.end());
        m_Scripts.erase(std::unique(m_Scripts.begin(), m_Scripts.end()), m_Scripts.end());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

void RegisterScriptingClasses()
{
    SetTextAssetTextCheck(&ScriptingRuntimeAcceptsText);
    RegisterClassImplementation(MonoManager::GetClassImplementation());
    // A stand-in registered by an earlier hook (a test's) keeps its class.
    for (const ClassImplementation& implementation :
         {TextAsset::GetClassImplementation(), MonoScript::GetClassImplementation(), MonoBehaviour::GetClassImplementation()})
        if (!HasClassImplementation(implementation.classID))
            RegisterClassImplementation(implementation);
}

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptingManager(label, mode, *this, new ScriptingMethodFactory_Mono())
{
    // The published tables stay those of the manager that read them until this one reads its own.
    ClearCommonScriptingClasses();
}

MonoManager::~MonoManager()
{
    if (s_PublishedVTables == &m_ClassVTables)
        s_PublishedVTables = nullptr;
    SetLogPreprocessHook(nullptr);
}

void MonoManager::AfterLoad(AwakeFromLoadMode mode) { m_LastLoadResult = LoadAssembliesAfterLoad(mode); }

int MonoManager::LoadAssembliesAfterLoad(AwakeFromLoadMode)
{
    BeginReloadAssembly();
    InstallAssemblyHooks();
    if (LoadAssemblies(1u) != 0)
    {
        mono_gc_collect(mono_gc_max_generation());
        ClearAfterFailedEngineLoad();
        return 2;
    }
    mono_gc_collect(mono_gc_max_generation());
    uint32_t mask = 1u;
    for (size_t i = 2; i < m_AssemblyNames.size() && i < 32; ++i)
        if (IsFileCreated(MakeAbsolutePath("Managed/" + m_AssemblyNames[i])))
            mask |= 1u << i;
    int result = LoadAssemblies(mask);
    EndReloadAssembly(mask);
    return result;
}

void MonoManager::BeginReloadAssembly()
{
    PrintConsole("Begin MonoManager ReloadAssembly\n");
    m_ReloadStart = NowSeconds();
    if (!m_AssemblyImages.empty())
        VOREL_ERROR("Reload Assembly may not be called multiple times in the player");

    std::vector<Object*> behaviours;
    FindObjectsOfClassID(ClassID::MonoBehaviour, &behaviours, false);
    if (!behaviours.empty() && s_ReleaseBehaviourInstance)
    {
        auto order = [](Object* object) {
            auto get = GetScriptingObjectHooks().getScriptExecutionOrder;
            return get ? get(object) : 0;
        };
        std::vector<std::pair<int, int>> sorted;
        for (Object* behaviour : behaviours)
            sorted.emplace_back(order(behaviour), behaviour->GetInstanceID());
        std::sort(sorted.begin(), sorted.end());
        for (const auto& entry : sorted)
            if (Object* behaviour = InstanceIDToObjectNoLock(entry.second))
                s_ReleaseBehaviourInstance(behaviour);
    }
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::Object, &objects, false);
    for (Object* object : objects)
        if (object->GetCachedScriptingObject())
            Object::SetCachedScriptingObject(*object, nullptr);

    ClearCommonScriptingClasses();
    m_MethodRegistry->Clear();
    m_TypeRegistry->Clear();
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
}

void MonoManager::InstallAssemblyHooks()
{
    // The platform-assembly callback is installed at runtime start; the verifier and the socket
    // security of this runtime build cannot be changed, so only their settings are recorded.
    SetVerificationLevel(0);
    SetSocketSecurityEnabled(false);
}

void MonoManager::ClearAfterFailedEngineLoad()
{
    for (size_t i = 0; i < 2 && i < m_AssemblyImages.size(); ++i)
        m_AssemblyImages[i] = nullptr;
    m_ClassesByClassID.clear();
    m_ExactClassIndex.clear();
    m_ClassVTables.clear();
    s_PublishedVTables = nullptr;
    ClearCommonScriptingClasses();
}

int MonoManager::LoadAssemblies(uint32_t mask)
{
    if (m_AssemblyNames.empty())
        return 0;
    int result = 0;
    bool engineAttempted = false;
    for (size_t i = 0; i < 32 && i < m_AssemblyNames.size(); ++i)
    {
        if (!(mask & (1u << i)))
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        if (m_AssemblyImages.size() <= i)
            m_AssemblyImages.resize(i + 1, nullptr);
        if (i < 2 && m_AssemblyImages[i])
            continue;
        if (i < 2)
            engineAttempted = true;
        std::string relative = "Managed/" + m_AssemblyNames[i];
        std::string absolute = MakeAbsolutePath(relative);
        MonoImage* loaded = nullptr;
        std::string bytes;
        if (ReadFileToString(bytes, absolute))
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], uint32_t(bytes.size()), 1, &status, 0, absolute.c_str());
            if (!image || status != MONO_IMAGE_OK)
                PrintConsole("Failed loading assembly %s\n", relative.c_str());
            else
            {
                PrintConsole("Loading %s into Vorel Child Domain\n", absolute.c_str());
                MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, 0);
                if (!assembly)
                    PrintConsole("Failed loading assembly '%s'\n", relative.c_str());
                else
                    loaded = mono_assembly_get_image(assembly);
                mono_image_close(image);
            }
        }
        m_AssemblyImages[i] = loaded;
        if (!loaded)
        {
            WriteLogEntry(("Loading script assembly \"" + relative + "\" failed!").c_str(), 0, "", __LINE__,
                          kLogModeAssetError | kLogModeLog, GetInstanceID(), 0);  // mode 68, an error
            result = 1;
        }
    }
    if (engineAttempted)
        CallEngineStaticMethod("UnhandledExceptionHandler", "RegisterUECatcher", nullptr);
    return result;
}

void MonoManager::EndReloadAssembly(uint32_t)
{
    RebuildClassVTables();
    RebuildCommonClasses();
    if (FindObjectsOfClassID(ClassID::MonoBehaviour, nullptr, false) != 0)
        VOREL_ERROR("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (FindObjectsOfClassID(ClassID::MonoScript, nullptr, false) != 0)
        VOREL_ERROR("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    PrintConsole("- Completed reload, in %6.3f seconds\n", NowSeconds() - m_ReloadStart);
}

void MonoManager::RebuildClassIDToScriptingClass() { ScriptingManager::RebuildClassIDToScriptingClass(); }

void MonoManager::RebuildClassVTables()
{
    RebuildClassIDToScriptingClass();
    m_ClassVTables.assign(m_ClassesByClassID.size(), nullptr);
    MonoDomain* domain = mono_domain_get();
    for (size_t i = 0; i < m_ClassesByClassID.size(); ++i)
        if (m_ClassesByClassID[i])
            m_ClassVTables[i] = mono_class_vtable(domain, m_ClassesByClassID[i]);
    s_PublishedVTables = &m_ClassVTables;
    ReadManagedWrapperLayout();
    RegisterEnginePointerWrapperClasses();
    ReadPointerWrapperLayouts();
}

void MonoManager::RebuildCommonClasses()
{
    FillCommonScriptingClasses();
    ScriptingMethod* setProjectFolder = GetCommonScriptingMethod(kCommonStackTraceUtilitySetProjectFolder);
    if (setProjectFolder && CheckThreadAttachedToScriptingRuntime())
    {
        std::string folder = GetBaseDirectoryString();
        if (!folder.empty())
            folder += "/";
        void* arguments[] = {NewScriptingStringOrEmpty(folder.c_str())};
        InvokeStaticScriptingMethod(setProjectFolder->method, arguments, nullptr);
    }
}

ScriptingClassPtr MonoManager::FindClassInAssemblies(const char* namespaze, const char* name)
{
    if (ScriptingClassPtr klass = mono_class_from_name(mono_get_corlib(), namespaze, name))
        return klass;
    for (MonoImage* image : m_AssemblyImages)
        if (image)
            if (ScriptingClassPtr klass = mono_class_from_name(image, namespaze, name))
                return klass;
    return nullptr;
}

ScriptingClassPtr MonoManager::FindClass(const char*, const char* namespaze, const char* name)
{
    return FindClassInAssemblies(namespaze, name);
}

int MonoManager::GetAssemblyIndex(const std::string& assemblyName) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == assemblyName)
            return int(i);
    return -1;
}

ScriptingClassPtr MonoManager::GetScriptClass(const std::string& assemblyName, const char* namespaze, const char* className)
{
    int index = GetAssemblyIndex(assemblyName);
    MonoImage* image = nullptr;
    if (index == -1)
    {
        std::string name = assemblyName;
        size_t dll = name.rfind(".dll");
        if (dll != std::string::npos)
            name.erase(dll);
        MonoAssemblyName* parsed = mono_assembly_name_new(name.c_str());
        if (!parsed)
            return nullptr;
        MonoAssembly* assembly = mono_assembly_loaded(parsed);
        mono_assembly_name_free(parsed);
        if (!assembly)
            return nullptr;
        image = mono_assembly_get_image(assembly);
    }
    else
        image = GetAssemblyImage(size_t(index));
    return image ? mono_class_from_name(image, namespaze, className) : nullptr;
}

int MonoManager::GetImageIndex(MonoImage* image) const
{
    auto found = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    return found == m_AssemblyImages.end() ? -1 : int(found - m_AssemblyImages.begin());
}

ScriptingObjectPtr MonoManager::InstantiateWrapperForClassID(int classID) { return ::InstantiateWrapperForClassID(classID); }

MonoManager* GetMonoManagerPtr()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager && manager->GetClassID() == ClassID::MonoManager ? static_cast<MonoManager*>(manager) : nullptr;
}

bool IsMonoManagerAvailable() { return GetScriptingManagerPtr() != nullptr; }

ScriptingClassPtr GetEngineScriptingClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    ScriptingClassPtr klass = image ? mono_class_from_name(image, "VorelEngine", name) : nullptr;
    if (!klass && !optional)
        VOREL_ERROR_FORMAT("Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

MonoMethod* FindEngineMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    for (const char* namespaze : kEngineNamespaces)
        if (ScriptingClassPtr klass = manager->FindClassInAssemblies(namespaze, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

ScriptingObjectPtr InstantiateWrapperForClassID(int classID)
{
    if (!s_PublishedVTables || classID < 0 || size_t(classID) >= s_PublishedVTables->size())
        return nullptr;
    MonoVTable* vtable = (*s_PublishedVTables)[classID];
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

void SetReleaseBehaviourInstanceFunction(ReleaseBehaviourInstanceFunction function) { s_ReleaseBehaviourInstance = function; }
