#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Objects/PPtr.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <algorithm>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
VOREL_IMPLEMENT_CLASS(MonoScript, nullptr, nullptr, nullptr)

MonoScript::~MonoScript() { ReleaseScriptCache(); }

void MonoScript::ReleaseScriptCache()
{
    if (MonoScriptCache* cache = m_ScriptCache)
    {
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoScript::AfterLoad(AwakeFromLoadMode mode)
{
    TextAsset::AfterLoad(mode);
    // An asset read on the loading thread resolved its class there, one a behaviour needed while
    // being read in the same batch did so then.
    if (!(mode & kAwakeDidLoadThreaded) && !m_ResolvedBeforeAwake)
        Rebuild();
    m_ResolvedBeforeAwake = false;
}

void MonoScript::ResolveBeforeAwake()
{
    if (m_ScriptCache)
        return;
    Rebuild();
    m_ResolvedBeforeAwake = true;
}

void MonoScript::AwakeOnLoadingThread() { Rebuild(); }

void MonoScript::Init(const std::string& text, const std::string& className, const std::string& namespaze,
                      const std::string& assemblyName, bool isEditorScript)
{
    AssignCheckedText(text);
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    AddScriptToSet(*this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    MonoImage* image = mono_class_get_image(klass);
    std::string assembly = image ? mono_image_get_name(image) : "";
    // A nested class has no namespace of its own: it is found by the outermost class's namespace and
    // the chain of names joined with '/', as the runtime's lookup by name takes it.
    std::string name = mono_class_get_name(klass);
    MonoClass* outermost = klass;
    while (MonoClass* outer = mono_class_get_nesting_type(outermost))
    {
        name = std::string(mono_class_get_name(outer)) + "/" + name;
        outermost = outer;
    }
    Init("", name, mono_class_get_namespace(outermost), assembly + "." + "dll", false);
}

void MonoScript::Rebuild()
{
    ++m_RebuildCount;
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingClassPtr klass =
        manager ? manager->GetScriptClass(m_AssemblyName, m_Namespace.c_str(), m_ClassName.c_str()) : nullptr;
    SetScriptCache(klass);
}

void MonoScript::SetScriptCache(ScriptingClassPtr klass)
{
    ReleaseScriptCache();
    // Lookup and retain under one lock, so that two threads resolving one class share one cache.
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, m_IsEditorScript, this);
    cache->Retain();
    m_ScriptCache = cache;
}

ScriptingClassPtr MonoScript::GetScriptClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }

int MonoScript::GetScriptCacheStatus() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

std::string BuildScriptingClassKey(ScriptingClassPtr klass)
{
    MonoImage* image = mono_class_get_image(klass);
    return std::string(image ? mono_image_get_name(image) : "") + ":" + mono_class_get_namespace(klass) + ":" +
           mono_class_get_name(klass);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    Object* object = Object::Produce(ClassID::MonoScript, 0, kMemScriptManager, kCreateObjectDefault);
    MonoScript* script = static_cast<MonoScript*>(object);
    if (!script)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    script->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return script;
}

void AddScriptToSet(MonoScript& script)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return;
    std::vector<int>& scripts = manager->GetScriptsForWrite();
    int id = script.GetInstanceID();
    auto at = std::lower_bound(scripts.begin(), scripts.end(), id);
    if (at == scripts.end() || *at != id)
        scripts.insert(at, id);
}

namespace MonoScriptLookupDetail
{
// The first asset of m_Scripts, ascending, that matches; entries that no longer resolve are dropped.
template<class Match>
MonoScript* FindScript(Match match)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    std::vector<int>& scripts = manager->GetScriptsForWrite();
    for (size_t i = 0; i < scripts.size();)
    {
        MonoScript* script = PPtr<MonoScript>(scripts[i]);
        if (!script)
        {
            scripts.erase(scripts.begin() + i);
            continue;
        }
        if (match(*script))
            return script;
        ++i;
    }
    return nullptr;
}
}

MonoScript* FindScriptByClassName(const char* className)
{
    if (!className)
        return nullptr;
    return MonoScriptLookupDetail::FindScript([&](MonoScript& s) { return s.GetScriptClassName() == className; });
}

MonoScript* FindScriptByFullName(const std::string& className, const std::string& namespaze, const std::string& assemblyName)
{
    return MonoScriptLookupDetail::FindScript([&](MonoScript& s) {
        return s.GetScriptClassName() == className && s.GetNameSpace() == namespaze && s.GetAssemblyName() == assemblyName;
    });
}

MonoScript* FindScriptByClass(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    return MonoScriptLookupDetail::FindScript([&](MonoScript& s) { return s.GetScriptClass() == klass; });
}
