#pragma once

// The scripting runtime's answers to the component rules, in terms of the runtime's own class
// handle. The component rules name a managed class as an opaque pointer, the runtime as its
// MonoClass: this header uses neither's typedef so that the adapter can include the rules' header.

#include <string>
#include <vector>

struct _MonoClass;
class Component;
class Object;

namespace MonoComponentBridge
{
_MonoClass* BehaviourClass(Component& behaviour);
bool WillDestroyRan(Component& behaviour);
void SetScript(Component& behaviour, int scriptInstanceID);
void CreateInstance(Component& behaviour, _MonoClass* klass);
_MonoClass* ClassForClassID(int classID);
bool IsSubclassOf(_MonoClass* klass, _MonoClass* base);
std::string ClassName(_MonoClass* klass);
std::string ClassNamespace(_MonoClass* klass);
Object* FindScriptForClass(_MonoClass* klass);
Object* FindScriptByName(const char* name);
_MonoClass* ScriptClass(Object& script);
// In the rules' terms: 0 usable, -1 not loaded, -4 abstract, -6 generic, -2 any other refusal.
int RulesScriptStatus(Object& script);
bool IsEditorScript(Object& script);
std::vector<_MonoClass*> RequiredComponents(_MonoClass* klass);
_MonoClass* ParentDisallowingMultiple(_MonoClass* klass);
[[noreturn]] void RaiseEngine(const std::string& message);
}
