#pragma once

// The content builder's use of the managed runtime, kept apart from the object-model code (the two
// layers name the scripting class type differently). In a build without the managed runtime every
// function answers that scripts cannot be made. Main thread; the caller starts the runtime.

#include <string>

class Object;

// Adds the script classes (MonoManager, TextAsset, MonoScript, MonoBehaviour) to the class
// registration, for programs that build the registry without the player's start-up.
void RegisterDataBuilderScriptClasses();
bool IsDataBuilderScriptingAvailable();
// Loads the assemblies of the scripting manager's m_AssemblyNames from "<dataFolder>/Managed", as
// the player does; false when the manager is not the installed one or a load failed.
bool LoadDataBuilderAssemblies(Object& monoManager, const std::string& dataFolder);
// Resolves the script asset's class; false with its full class name and assembly when the
// assemblies hold no such class.
bool ResolveDataBuilderScript(Object& script, std::string& fullClassName, std::string& assemblyName);
// The script asset's resolved class (the object model's opaque class pointer).
void* GetDataBuilderScriptClass(Object& script);
// Gives the script component its script asset (MonoBehaviour::SetScript); false when no managed
// instance could be made.
bool SetDataBuilderBehaviourScript(Object& behaviour, int scriptInstanceID);
// The script class name of a script component (empty without script), and its full name.
std::string GetDataBuilderBehaviourClassName(Object& behaviour);
std::string GetDataBuilderBehaviourFullClassName(Object& behaviour);
