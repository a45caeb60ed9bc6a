#include "Runtime/ScriptBindings/ResourcesBindings.h"

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/BuiltinResourceManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

ScriptingObjectPtr GetBuiltinResourceOfType(ScriptingSystemTypeObjectPtr type, const std::string& path)
{
    if (path.empty())
        RaiseArgumentException("Invalid path");
    if (!type)
        return nullptr;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (!klass)
        return nullptr;
    const int classID = ClassIDForScriptingClass(klass);
    if (classID < 0)
        return nullptr;
    Object* resource = FindBuiltinResource(classID, path.c_str());
    if (!resource)
        return nullptr;
    ScriptingObjectPtr wrapper = ObjectToManagedWrapper(resource);
    return wrapper && mono_object_isinst(wrapper, klass) ? wrapper : nullptr;
}

// A null type is refused before the look-up, as every type-taking resource call refuses it.
MonoObject* ICall_VorelEngine_Resources_GetBuiltinResource(MonoObject* type, MonoString* path)
{
    CheckNotNullOrRaise(type);
    return GetBuiltinResourceOfType(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type), ICallStringToStdString(&path));
}
