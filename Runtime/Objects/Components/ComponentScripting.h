#pragma once

// What the component rules need of the scripting runtime: the managed class of a script component
// (class 114), the managed classes that stand for engine classes, script assets and their status,
// the required-component and disallow-multiple attributes, and attaching a script to a new
// behaviour. The scripting runtime installs its implementation at start-up; without one no script
// class exists, every script question answers "none" and only native components can be added.
// Main thread only.

#include <string>
#include <vector>

class Component;
class Object;

// An opaque managed class (the runtime's class handle); null means none.
typedef void* ScriptingClassPtr;

// Script status of a script asset: 0 usable; the negative codes name why it cannot be attached.
enum ScriptStatus : int
{
    kScriptUsable = 0,
    kScriptNotLoaded = -1,
    kScriptClassNameMismatch = -3,
    kScriptClassIsAbstract = -4,
    kScriptClassIsInterface = -5,
    kScriptClassIsGeneric = -6
};

class ComponentScripting
{
public:
    virtual ~ComponentScripting() {}

    // The script class a script component runs; null without a script.
    virtual ScriptingClassPtr GetBehaviourClass(Component& behaviour) = 0;
    // Whether the script component's will-destroy notification has run.
    virtual bool HasBehaviourWillDestroyRun(Component& behaviour) = 0;
    // Sets the behaviour's script asset (by instance ID) and creates its script instance.
    virtual void SetBehaviourScript(Component& behaviour, int scriptInstanceID) = 0;
    // Creates the behaviour's script instance from a class that has no script asset.
    virtual void CreateBehaviourScriptInstance(Component& behaviour, ScriptingClassPtr scriptClass) = 0;

    // The managed class that stands for an engine class; null when none.
    virtual ScriptingClassPtr GetClassForClassID(int classID) = 0;
    // Equal or derived, interfaces included.
    virtual bool IsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) = 0;
    virtual std::string GetClassName(ScriptingClassPtr scriptClass) = 0;
    // Empty for the global namespace.
    virtual std::string GetClassNamespace(ScriptingClassPtr scriptClass) = 0;

    // Script assets: the one registered for a class, or under a class name; null when none.
    virtual Object* FindScriptForClass(ScriptingClassPtr scriptClass) = 0;
    virtual Object* FindScriptByClassName(const char* className) = 0;
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;
    // A ScriptStatus value; kScriptNotLoaded when the asset has no status record.
    virtual int GetScriptStatus(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;

    // The classes the script class's required-component attributes name (null entries allowed).
    virtual std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr scriptClass) = 0;
    // The class, among the script class and its bases, that disallows multiple inclusion; or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr scriptClass) = 0;

    // Raises the engine's script exception with the message in the calling script.
    virtual void RaiseEngineException(const std::string& message) = 0;
};

// Null until the scripting runtime installs its implementation.
void SetComponentScripting(ComponentScripting* scripting);
ComponentScripting* GetComponentScripting();

// The script full class name: namespace and name joined by ".", or the name alone.
std::string GetScriptFullClassName(ScriptingClassPtr scriptClass);
