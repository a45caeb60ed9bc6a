#pragma once

// Class 115: a script asset names one managed class by assembly, namespace and class name and
// carries its execution order. It holds a reference on the shared method cache of its class.
// The run-time assets are entered in the scripting manager's m_Scripts, which the lookups walk.

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <string>

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    VOREL_OBJECT_CLASS(MonoScript, TextAsset)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~MonoScript() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    const std::string& GetScriptClassName() const override { return m_ClassName; }

    void Init(const std::string& text, const std::string& className, const std::string& namespaze,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);
    // Resolves the class by the three names and takes its cache.
    void Rebuild();
    // For a behaviour read in the same load as this asset (a script of another file, read by the
    // main-thread load, whose awake comes only after the whole batch was read): resolves the class
    // now when the asset has none yet, and its awake then keeps it instead of resolving again.
    void ResolveBeforeAwake();
    void SetScriptCache(ScriptingClassPtr klass);

    ScriptingClassPtr GetScriptClass() const;
    int GetScriptCacheStatus() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    std::string GetScriptFullClassName() const;

    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    // How many times the asset resolved its class.
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    void ReleaseScriptCache();

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
    int m_RebuildCount = 0;
    bool m_ResolvedBeforeAwake = false;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text-asset fields are not stored: the name part, then the script's own fields.
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMetaNotEditable);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kMetaNotEditable);
        transfer.Transfer(m_ClassName, "m_ClassName", kMetaNotEditable);
        transfer.Transfer(m_Namespace, "m_Namespace", kMetaNotEditable);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kMetaNotEditable);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kMetaHideInEditor);
    }
}

// "<image name>:<namespace>:<class name>".
std::string BuildScriptingClassKey(ScriptingClassPtr klass);
// A new run-time script asset for the class, entered in m_Scripts.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
void AddScriptToSet(MonoScript& script);
MonoScript* FindScriptByClassName(const char* className);
MonoScript* FindScriptByFullName(const std::string& className, const std::string& namespaze, const std::string& assemblyName);
MonoScript* FindScriptByClass(ScriptingClassPtr klass);
