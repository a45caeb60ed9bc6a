// Script calls of asset bundles: opening from bytes and files, lookups by path and managed type,
// the asynchronous load, unloading, and the two request classes.

#include "Runtime/ScriptBindings/AssetBundleBindings.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSearches.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ScriptBindings/OperationHandles.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace AssetBundleBindingsDetail
{
// Indices of the request classes among the common scripting classes.
const int kCommonAssetBundleCreateRequestClass = 41;
const int kCommonAssetBundleRequestClass = 89;

// A managed type: the wrapper is of its class, or a game object's first component of it.
class ScriptTypeQuery : public AssetTypeQuery
{
public:
    explicit ScriptTypeQuery(MonoObject* type)
        : m_Type(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type)), m_Class(ScriptingClassFromSystemType(m_Type))
    {
    }
    bool Valid() const { return m_Class != nullptr; }
    bool Matches(Object& object) const override
    {
        ScriptingObjectPtr wrapper = ObjectToManagedWrapper(&object);
        return wrapper && mono_object_isinst(wrapper, m_Class);
    }
    Object* FindComponent(GameObject& gameObject) const override
    {
        ScriptingObjectPtr found = FindFirstOfScriptingType(gameObject, m_Type);
        return found ? ScriptingObjectToObject(found) : nullptr;
    }

private:
    ScriptingSystemTypeObjectPtr m_Type;
    ScriptingClassPtr m_Class;
};

AssetBundle& BundleOf(MonoObject* self)
{
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(ScriptingObjectToObject(self));
    if (!bundle)
        RaiseNullReferenceExceptionEmpty();
    return *bundle;
}

void SetReferenceField(MonoObject* object, const char* name, MonoObject* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}

bool LookUpScriptHash(const AssetBundleScriptInfo& script, uint32_t& hash, std::string& fullName)
{
    MonoScript* found = FindScriptByFullName(script.className, script.nameSpace, script.assemblyName);
    if (!found || !found->GetScriptClass())
        return false;
    hash = found->GetPropertiesHash();
    fullName = found->GetScriptFullClassName();
    return true;
}
}

using namespace AssetBundleBindingsDetail;

void RegisterAssetBundleScriptingHooks() { SetAssetBundleScriptHashLookup(&LookUpScriptHash); }

MonoObject* ICall_VorelEngine_AssetBundle_CreateFromMemory(MonoArray* binary)
{
    if (!binary)
        return nullptr;
    const size_t length = GetScriptingArrayLength(binary);
    const void* bytes = length ? GetScriptingArrayElementAddress(binary, 0, 1) : nullptr;
    // The request copies the bytes into its stream before it returns and is queued: the collector
    // may move or free the array while the loading thread still reads the bundle.
    return WrapOperationInHandle(new AssetBundleCreateRequest(bytes, length), kCommonAssetBundleCreateRequestClass);
}

MonoObject* ICall_VorelEngine_AssetBundle_CreateFromFile(MonoString* path)
{
    const std::string file = path ? ICallStringToStdString(&path) : std::string();
    return ObjectToManagedWrapper(AssetBundle::CreateFromFile(file));
}

MonoObject* ICall_VorelEngine_AssetBundle_get_mainAsset(MonoObject* self)
{
    return ObjectToManagedWrapper(BundleOf(self).GetMainAsset());
}

MonoBoolean ICall_VorelEngine_AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle& bundle = BundleOf(self);
    const AssetBundle::Range range = bundle.GetPathRange(name ? ICallStringToStdString(&name) : std::string());
    return range.first != range.second;
}

MonoObject* ICall_VorelEngine_AssetBundle_Load(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    ScriptTypeQuery query(type);
    if (!query.Valid())
        return nullptr;
    return ObjectToManagedWrapper(bundle.Load(name ? ICallStringToStdString(&name) : std::string(), query));
}

MonoObject* ICall_VorelEngine_AssetBundle_LoadAsync(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    MonoString* path = name;
    MonoObject* request = WrapOperationInHandle(bundle.LoadAsync(name ? ICallStringToStdString(&name) : std::string()),
                                                kCommonAssetBundleRequestClass);
    if (request)
    {
        SetReferenceField(request, "m_AssetBundle", self);
        SetReferenceField(request, "m_Path", reinterpret_cast<MonoObject*>(path));
        SetReferenceField(request, "m_Type", type);
    }
    return request;
}

MonoArray* ICall_VorelEngine_AssetBundle_LoadAll(MonoObject* self, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    ScriptTypeQuery query(type);
    std::vector<int> ids;
    if (query.Valid())
    {
        std::vector<Object*> found;
        bundle.LoadAll(query, found);
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
    }
    ScriptingManager* scripting = GetScriptingManagerPtr();
    ScriptingClassPtr elementClass = scripting ? scripting->GetClassForClassID(ClassID::Object) : nullptr;
    ScriptingArrayPtr array = NewScriptingArray(elementClass, ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        SetScriptingArrayElement(array, i, InstanceIDToManagedWrapper(ids[i]));
    return array;
}

void ICall_VorelEngine_AssetBundle_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    BundleOf(self).Unload(unloadAllLoadedObjects != 0);
}

MonoObject* ICall_VorelEngine_AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AssetBundleCreateRequest* request = dynamic_cast<AssetBundleCreateRequest*>(OperationOfHandle(self));
    if (!request)
        return nullptr;
    const int id = request->GetBundleInstanceID();
    return id ? ObjectToManagedWrapper(InstanceIDToObjectOrLoad(id)) : nullptr;
}

void ICall_VorelEngine_AssetBundleCreateRequest_DisableCompatibilityChecks(MonoObject* self)
{
    if (AssetBundleCreateRequest* request = dynamic_cast<AssetBundleCreateRequest*>(OperationOfHandle(self)))
        request->DisableCompatibilityChecks();
}
