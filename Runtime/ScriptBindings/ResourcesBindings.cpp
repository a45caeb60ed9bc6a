#include "Runtime/ScriptBindings/ResourcesBindings.h"

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSearches.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Player/ResourceManager.h"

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

// ---- assets by path ----

namespace ResourcesBindingsDetail
{
// The wrapper of the object when it is of the class, else, for a game object, of its first
// component of that class; null otherwise.
ScriptingObjectPtr MatchingAsset(Object& object, ScriptingClassPtr klass, ScriptingSystemTypeObjectPtr type)
{
    ScriptingObjectPtr wrapper = ObjectToManagedWrapper(&object);
    if (wrapper && mono_object_isinst(wrapper, klass))
        return wrapper;
    if (GameObject* gameObject = dynamic_cast<GameObject*>(&object))
        return FindFirstOfScriptingType(*gameObject, type);
    return nullptr;
}
}

ScriptingObjectPtr LoadResourceOfType(const std::string& path, ScriptingSystemTypeObjectPtr type)
{
    CheckNotNullOrRaise(type);
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ResourceManager* manager = GetResourceManagerPtr();
    if (!klass || !manager)
        return nullptr;
    const ResourceManager::Range range = manager->GetPathRange(path);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = InstanceIDToObjectOrLoad(it->second.GetInstanceID());
        if (!object)
            continue;
        manager->PreloadDependencies(object->GetInstanceID());
        if (ScriptingObjectPtr answer = ResourcesBindingsDetail::MatchingAsset(*object, klass, type))
            return answer;
    }
    return nullptr;
}

ScriptingArrayPtr LoadAllResourcesOfType(const std::string& path, ScriptingSystemTypeObjectPtr type)
{
    CheckNotNullOrRaise(type);
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ScriptingManager* scripting = GetScriptingManagerPtr();
    ScriptingClassPtr elementClass = scripting ? scripting->GetClassForClassID(ClassID::Object) : nullptr;
    std::vector<int> collected;
    ResourceManager* manager = GetResourceManagerPtr();
    const std::string folded = ToLowerAscii(path);
    if (klass && manager)
    {
        const ResourceManager::Range all = manager->GetAllResources();
        for (auto it = all.first; it != all.second; ++it)
        {
            if (!IsPathUnder(it->first, folded))
                continue;
            Object* object = InstanceIDToObjectOrLoad(it->second.GetInstanceID());
            if (!object)
                continue;
            manager->PreloadDependencies(object->GetInstanceID());
            if (ScriptingObjectPtr answer = ResourcesBindingsDetail::MatchingAsset(*object, klass, type))
                collected.push_back(GetScriptingObjectInstanceID(answer));
        }
    }
    ScriptingArrayPtr array = NewScriptingArray(elementClass, collected.size());
    for (size_t i = 0; i < collected.size(); ++i)
        SetScriptingArrayElement(array, i, InstanceIDToManagedWrapper(collected[i]));
    return array;
}

MonoObject* ICall_VorelEngine_Resources_Load(MonoString* path, MonoObject* systemTypeInstance)
{
    return LoadResourceOfType(ICallStringToStdString(&path), reinterpret_cast<ScriptingSystemTypeObjectPtr>(systemTypeInstance));
}

MonoArray* ICall_VorelEngine_Resources_LoadAll(MonoString* path, MonoObject* systemTypeInstance)
{
    return LoadAllResourcesOfType(ICallStringToStdString(&path),
                                  reinterpret_cast<ScriptingSystemTypeObjectPtr>(systemTypeInstance));
}

MonoArray* ICall_VorelEngine_Resources_FindObjectsOfTypeAll(MonoObject* type)
{
    return FindAllObjectsOfType(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type), kFindAll);
}

// A null object does nothing; otherwise it is deleted (it can be loaded again from its file).
void ICall_VorelEngine_Resources_UnloadAsset(MonoObject* assetToUnload)
{
    if (Object* object = ScriptingObjectToObject(assetToUnload))
        DeleteObjectLocked(object);
}
