// Bodies of VorelTests.ObjectCalls: a virtual clock, the play-mode switch, the layer names, the
// unused-asset collection and managed-heap walks for the hosted object-lifetime, search and
// resource tests; and the test Data folder's mainData with a resource manager over
// "resources.assets".

#include "Runtime/Mono/Tests/ObjectTestData.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Mono/LivenessWalk.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingSearches.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

namespace ObjectCallsDetail
{
double s_Now = 0.0;
double FakeNow() { return s_Now; }

void ForeignCall(Object*, void*) {}

// A walk's reports held by GC handles (made without allocating managed objects).
struct WalkRecord
{
    std::vector<uint32_t> handles;
    std::vector<int> passCounts;
    int maxBatch = 0;
};
WalkRecord s_LastWalk;

void RecordReports(ScriptingObjectPtr* objects, int count, void* userData)
{
    WalkRecord& record = *static_cast<WalkRecord*>(userData);
    record.maxBatch = std::max(record.maxBatch, count);
    record.passCounts.back() += count;
    for (int i = 0; i < count; ++i)
        record.handles.push_back(mono_gchandle_new(objects[i], false));
}

Object* MakeObject(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return object;
}

// Instance IDs that stand for the objects of "resources.assets" while mainData is written.
int ExternalID(int pathID) { return 2000000 + 2 * pathID; }
}

using namespace ObjectCallsDetail;

const ResourceTestEntry kResourceTestEntries[] = {
    {1, "textures/grass", "grass"},     {2, "Textures/Capital", "capital"}, {3, "prefabs/thing", nullptr},
    {5, "dup", "dup-first"},            {6, "dup", "dup-second"},           {7, "ui", "ui"},
    {8, "ui/button", "ui-button"},      {9, "UI/Icons", "ui-icons"},        {10, "uiextra/x", "uiextra"},
    {11, "deps/root", "dep-root"},      {14, "unload/static", "held-by-static"},
    {15, "unload/coroutine", "held-by-coroutine"},                          {16, "unload/none", "held-by-nothing"},
};
const int kResourceTestEntryCount = int(sizeof(kResourceTestEntries) / sizeof(kResourceTestEntries[0]));

bool WriteScriptingTestData(const std::string& dataFolder, const std::vector<std::string>& assemblies)
{
    std::vector<Object*> made;
    auto make = [&](int classID) {
        Object* object = MakeObject(classID);
        made.push_back(object);
        return object;
    };
    bool complete = true;

    // "resources.assets": text assets, a game object asset with its transform, dependency targets.
    SerializedFileWriter assets;
    auto text = [&](int pathID, const char* name) {
        TextAsset* asset = static_cast<TextAsset*>(make(ClassID::TextAsset));
        if (!asset)
            return;
        asset->SetName(name);
        asset->AssignText(std::string("text of ") + name, true);
        assets.AddObject(pathID, *asset);
    };
    for (int i = 0; i < kResourceTestEntryCount; ++i)
        if (kResourceTestEntries[i].textName)
            text(kResourceTestEntries[i].pathID, kResourceTestEntries[i].textName);
    text(12, "dep-cycle");
    text(13, "dep-leaf");
    GameObject* prefab = static_cast<GameObject*>(make(ClassID::GameObject));
    Transform* transform = static_cast<Transform*>(make(ClassID::Transform));
    if (prefab && transform)
    {
        prefab->SetName("thing");
        prefab->AppendComponentRaw(*transform);
        assets.AddObject(3, *prefab);
        assets.AddObject(4, *transform);
    }
    else
        complete = false;
    complete = complete && assets.WriteToFile(AppendPathName(dataFolder, "resources.assets"));

    // mainData: the player's managers, the scripting manager, the resource manager.
    SerializedFileWriter main;
    const int managers[] = {ClassID::PlayerSettings, ClassID::InputManager, ClassID::TagManager, ClassID::TimeManager,
                            ClassID::DelayedCallManager, ClassID::BuildSettings, ClassID::QualitySettings};
    int pathID = 1;
    for (int classID : managers)
        if (Object* manager = make(classID))
            main.AddObject(pathID++, *manager);
        else
            complete = false;
    // The graphics settings are a preload manager wherever their class is built.
    const ClassRecord* graphics = FindClassRecord(ClassID::GraphicsSettings);
    if (graphics && graphics->factory)
        if (Object* settings = make(ClassID::GraphicsSettings))
            main.AddObject(pathID++, *settings);
    if (MonoManager* mono = static_cast<MonoManager*>(make(ClassID::MonoManager)))
    {
        mono->GetAssemblyNames() = assemblies;
        main.AddObject(pathID++, *mono);
    }
    ResourceManager* resources = static_cast<ResourceManager*>(make(ClassID::ResourceManager));
    if (resources)
    {
        for (int id = 1; id <= 16; ++id)
            main.AddExternalObject(ExternalID(id), "resources.assets", id);
        for (int i = 0; i < kResourceTestEntryCount; ++i)
            resources->AddResource(kResourceTestEntries[i].path, ExternalID(kResourceTestEntries[i].pathID));
        // The root needs the cycle and the leaf; the cycle needs the root again.
        resources->AddDependencies(ExternalID(11), {ExternalID(12), ExternalID(13)});
        resources->AddDependencies(ExternalID(12), {ExternalID(11)});
        main.AddObject(pathID++, *resources);
    }
    complete = complete && resources && main.WriteToFile(AppendPathName(dataFolder, "mainData"));

    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (*it)
            DeleteObjectLocked(*it);
    return complete;
}

void ICall_VorelTests_ObjectCalls_UseFakeClock(MonoBoolean on)
{
    SetTimeManagerClock(on ? &FakeNow : nullptr);
}

void ICall_VorelTests_ObjectCalls_AdvanceClock(double seconds) { s_Now += seconds; }

void ICall_VorelTests_ObjectCalls_SetWorldPlaying(MonoBoolean playing) { SetIsWorldPlaying(playing != 0); }

int32_t ICall_VorelTests_ObjectCalls_UnloadUnusedAssets() { return int32_t(UnloadUnusedAssetsImmediate()); }

MonoBoolean ICall_VorelTests_ObjectCalls_IsLoaded(int32_t instanceID) { return InstanceIDToObjectNoLock(instanceID) != nullptr; }

MonoString* ICall_VorelTests_ObjectCalls_NameOf(int32_t instanceID)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    return NewScriptingStringOrEmpty(object ? object->GetName() : "");
}

void ICall_VorelTests_ObjectCalls_SetHideFlags(MonoObject* target, int32_t flags)
{
    if (Object* object = ScriptingObjectToObject(target))
        object->SetHideFlags(flags);
}

void ICall_VorelTests_ObjectCalls_SetPersistent(MonoObject* target, MonoBoolean persistent)
{
    if (Object* object = ScriptingObjectToObject(target))
        Object::SetIsPersistent(*object, persistent != 0);
}

void ICall_VorelTests_ObjectCalls_ScheduleForeignCall(MonoObject* target)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CallDelayed(&ForeignCall, ScriptingObjectToInstanceID(target), 1000.0f, nullptr, 0.0f, nullptr, 3);
}

MonoBoolean ICall_VorelTests_ObjectCalls_HasForeignCall(MonoObject* target)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(ScriptingObjectToInstanceID(target), &ForeignCall, nullptr, nullptr);
}

void ICall_VorelTests_ObjectCalls_CancelForeignCall(MonoObject* target)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(ScriptingObjectToInstanceID(target), &ForeignCall, nullptr, nullptr);
}

int32_t ICall_VorelTests_ObjectCalls_PendingDelayedCalls()
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager ? int32_t(manager->GetPendingCallCount()) : 0;
}

MonoBoolean ICall_VorelTests_ObjectCalls_SearchBufferOnStack(int32_t count) { return FindObjectsBufferFitsOnStack(size_t(count)); }

MonoArray* ICall_VorelTests_ObjectCalls_Walk(MonoObject* filter, MonoBoolean statics, MonoArray* roots)
{
    for (uint32_t handle : s_LastWalk.handles)
        mono_gchandle_free(handle);
    s_LastWalk = WalkRecord();
    MonoClass* filterClass = filter ? ScriptingClassFromSystemType(reinterpret_cast<ScriptingSystemTypeObjectPtr>(filter)) : nullptr;
    LivenessState* state = LivenessWalkBegin(filterClass, 1, &RecordReports, &s_LastWalk);
    if (statics)
    {
        s_LastWalk.passCounts.push_back(0);
        LivenessWalkFromStatics(state);
    }
    const size_t rootCount = roots ? GetScriptingArrayLength(roots) : 0;
    for (size_t i = 0; i < rootCount; ++i)
    {
        s_LastWalk.passCounts.push_back(0);
        LivenessWalkFromRoot(state, GetScriptingArrayObjectElement(roots, i));
    }
    LivenessWalkEnd(state);
    MonoArray* reported = mono_array_new(mono_domain_get(), mono_get_object_class(), s_LastWalk.handles.size());
    for (size_t i = 0; i < s_LastWalk.handles.size(); ++i)
        SetScriptingArrayElement(reported, i, mono_gchandle_get_target(s_LastWalk.handles[i]));
    return reported;
}

int32_t ICall_VorelTests_ObjectCalls_LastWalkMaxBatch() { return s_LastWalk.maxBatch; }

int32_t ICall_VorelTests_ObjectCalls_LastWalkPassCount(int32_t pass)
{
    return pass >= 0 && size_t(pass) < s_LastWalk.passCounts.size() ? s_LastWalk.passCounts[size_t(pass)] : -1;
}

void ICall_VorelTests_ObjectCalls_ResetLayerNames(MonoBoolean builtIn)
{
    if (builtIn)
        RegisterDefaultTagsAndLayerMasks();
    else
        ClearTagAndLayerTables();
}

void ICall_VorelTests_ObjectCalls_NameLayer(int32_t layer, MonoString* name)
{
    RegisterLayer(layer, MonoStringToUTF8String(name));
}
