// The component rules' interface over the scripting runtime. This file sees the rules' opaque class
// handle only; everything is answered by the bridge (MonoComponentBridge.h).

#include "Runtime/Mono/MonoComponentBridge.h"
#include "Runtime/Objects/Components/ComponentScripting.h"

namespace
{
_MonoClass* ToMono(ScriptingClassPtr klass) { return static_cast<_MonoClass*>(klass); }

class MonoComponentScripting final : public ComponentScripting
{
public:
    ScriptingClassPtr GetBehaviourClass(Component& behaviour) override { return MonoComponentBridge::BehaviourClass(behaviour); }
    bool HasBehaviourWillDestroyRun(Component& behaviour) override { return MonoComponentBridge::WillDestroyRan(behaviour); }
    void SetBehaviourScript(Component& behaviour, int id) override { MonoComponentBridge::SetScript(behaviour, id); }
    void CreateBehaviourScriptInstance(Component& behaviour, ScriptingClassPtr klass) override
    {
        MonoComponentBridge::CreateInstance(behaviour, ToMono(klass));
    }
    ScriptingClassPtr GetClassForClassID(int classID) override { return MonoComponentBridge::ClassForClassID(classID); }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        return MonoComponentBridge::IsSubclassOf(ToMono(klass), ToMono(base));
    }
    std::string GetClassName(ScriptingClassPtr klass) override { return MonoComponentBridge::ClassName(ToMono(klass)); }
    std::string GetClassNamespace(ScriptingClassPtr klass) override { return MonoComponentBridge::ClassNamespace(ToMono(klass)); }
    Object* FindScriptForClass(ScriptingClassPtr klass) override { return MonoComponentBridge::FindScriptForClass(ToMono(klass)); }
    Object* FindScriptByClassName(const char* name) override { return MonoComponentBridge::FindScriptByName(name); }
    ScriptingClassPtr GetScriptClass(Object& script) override { return MonoComponentBridge::ScriptClass(script); }
    int GetScriptStatus(Object& script) override { return MonoComponentBridge::RulesScriptStatus(script); }
    bool IsEditorScript(Object& script) override { return MonoComponentBridge::IsEditorScript(script); }
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) override
    {
        std::vector<ScriptingClassPtr> out;
        for (_MonoClass* required : MonoComponentBridge::RequiredComponents(ToMono(klass)))
            out.push_back(required);
        return out;
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        return MonoComponentBridge::ParentDisallowingMultiple(ToMono(klass));
    }
    void RaiseEngineException(const std::string& message) override { MonoComponentBridge::RaiseEngine(message); }
};

MonoComponentScripting s_MonoComponentScripting;
}

void InstallMonoComponentScripting() { SetComponentScripting(&s_MonoComponentScripting); }
