// Bodies of the test assembly's VorelTests.ScriptApiCalls (native views of the time manager, the
// script random generator, the preference store and a text generator's requests) and
// VorelTests.ArrayCalls.

#include "Platform/Host/UserDefaults.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBindings/NativeTextGenerator.h"
#include "Runtime/ScriptBindings/ScriptRandom.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

double ICall_VorelTests_ScriptApiCalls_NativeTime(int32_t which)
{
    const TimeManager* manager = GetTimeManagerPtr();
    if (!manager)
        return -1.0;
    switch (which)
    {
    case 0: return manager->GetCurTime();
    case 1: return manager->GetTimeSinceSceneLoad();
    case 2: return manager->GetDeltaTime();
    case 3: return manager->GetFixedTime();
    case 4: return manager->GetRealtimeAtFrameStart();
    case 5: return manager->GetUnscaledDeltaTime();
    case 6: return manager->GetFixedDeltaTime();
    case 7: return manager->GetMaximumDeltaTime();
    case 8: return manager->GetSmoothDeltaTime();
    case 9: return manager->GetTimeScale();
    case 10: return manager->GetFrameCount();
    case 11: return manager->GetRenderedFrameCount();
    case 12: return manager->GetCaptureFramerate();
    default: return -1.0;
    }
}

void ICall_VorelTests_ScriptApiCalls_PlaceFrameClock(double levelLoadTime, double frameTime)
{
    if (TimeManager* manager = GetTimeManagerPtr())
    {
        manager->AdvanceFrameClockTo(levelLoadTime);
        manager->NoteSceneLoaded();
        manager->AdvanceFrameClockTo(frameTime);
    }
}

uint32_t ICall_VorelTests_ScriptApiCalls_RandomWord(int32_t index)
{
    const ScriptRandomState& state = GetScriptRandomState();
    const uint32_t words[] = {state.x, state.y, state.z, state.w};
    return index >= 0 && index < 4 ? words[index] : 0;
}

// An empty path puts back the store the host starts with.
void ICall_VorelTests_ScriptApiCalls_UsePreferencesFile(MonoString* path)
{
    const std::string file = ICallStringToStdString(&path);
    UserDefaults::SetStandardUserDefaultsPath(file.empty() ? UserDefaults::GetDefaultStandardPath() : file);
}

namespace
{
// The native record of a RecordHolder: its strings' texts and the count.
struct HolderRecord
{
    std::string first, second;
    int count;
};

std::vector<HolderRecord> s_LastRecords;

struct HolderLayout
{
    MonoClass* klass;
    size_t first, second, count;
};

HolderLayout GetHolderLayout()
{
    HolderLayout layout;
    layout.klass = GetMonoManagerPtr()->FindClassInAssemblies("VorelTests", "RecordHolder");
    layout.first = ScriptingFieldGetOffset(ScriptingClassGetField(layout.klass, "first"));
    layout.second = ScriptingFieldGetOffset(ScriptingClassGetField(layout.klass, "second"));
    layout.count = ScriptingFieldGetOffset(ScriptingClassGetField(layout.klass, "count"));
    return layout;
}

void StoreReference(MonoObject* object, size_t offset, MonoObject* value)
{
    mono_gc_wbarrier_set_field(object, reinterpret_cast<char*>(object) + offset, value);
}

template<class T>
T& FieldAt(MonoObject* object, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}
}

MonoArray* ICall_VorelTests_ArrayCalls_Strings(int32_t which)
{
    std::vector<std::string> strings;
    if (which == 1)
        strings = {"a", "\xC3\x28", "\xE2\x82\xAC"};
    return StringVectorToScriptingArray(strings);
}

MonoArray* ICall_VorelTests_ArrayCalls_Records(int32_t count, int32_t collectEvery)
{
    std::vector<HolderRecord> records;
    for (int32_t i = 0; i < count; ++i)
        records.push_back(HolderRecord{"f" + std::to_string(i), "s" + std::to_string(i), 7 * i});
    const HolderLayout layout = GetHolderLayout();
    int32_t filled = 0;
    return RecordVectorToScriptingArray(records, layout.klass, [&](const HolderRecord& record, MonoObject* element) {
        if (collectEvery > 0 && filled++ % collectEvery == 0)
            mono_gc_collect(0);
        StoreReference(element, layout.first, reinterpret_cast<MonoObject*>(StdStringToScriptingString(record.first)));
        StoreReference(element, layout.second, reinterpret_cast<MonoObject*>(StdStringToScriptingString(record.second)));
        FieldAt<int32_t>(element, layout.count) = record.count;
    });
}

int32_t ICall_VorelTests_ArrayCalls_RecordSum(MonoArray* holders, int32_t collectEvery)
{
    const HolderLayout layout = GetHolderLayout();
    int32_t filled = 0;
    s_LastRecords.assign(3, HolderRecord{"stale", "stale", -1});
    ScriptingArrayToRecordVector(holders, s_LastRecords, [&](MonoObject* element, HolderRecord& record) {
        if (collectEvery > 0 && filled++ % collectEvery == 0)
            mono_gc_collect(0);
        record.first = MonoStringToUTF8String(FieldAt<MonoString*>(element, layout.first));
        record.second = MonoStringToUTF8String(FieldAt<MonoString*>(element, layout.second));
        record.count = FieldAt<int32_t>(element, layout.count);
    });
    int32_t sum = 0;
    for (size_t i = 0; i < s_LastRecords.size(); ++i)
    {
        const HolderRecord& record = s_LastRecords[i];
        // Each record read back what Records wrote for its index.
        if (record.first != "f" + std::to_string(record.count / 7) || record.second != "s" + std::to_string(record.count / 7))
            RaiseEngineException("record %zu read back as (%s, %s, %d)", i, record.first.c_str(), record.second.c_str(), record.count);
        sum += record.count;
    }
    return sum;
}

int32_t ICall_VorelTests_ArrayCalls_LastRecordCount() { return int32_t(s_LastRecords.size()); }

MonoString* ICall_VorelTests_ArrayCalls_Arrival(MonoArray* values)
{
    const ScriptingArrayRange<int32_t> range = GetScriptingArrayRange<int32_t>(values);
    return StdStringToScriptingString(std::string(range.elements ? "set " : "null ") + std::to_string(range.length));
}

int32_t ICall_VorelTests_ArrayCalls_ElementAt(MonoArray* values, int32_t index)
{
    return GetScriptingArrayRange<int32_t>(values).At(index);
}

void ICall_VorelTests_ArrayCalls_SetElementAt(MonoArray* values, int32_t index, int32_t value)
{
    GetScriptingArrayRange<int32_t>(values).At(index) = value;
}

int32_t ICall_VorelTests_ScriptApiCalls_TextGeneratorRequests(MonoObject* generator, int32_t which)
{
    const NativeTextGenerator::Requests& r = GetPointerWrapperRecordOrRaise<NativeTextGenerator>(generator)->m_Requests;
    const int values[] = {r.layouts, r.vertexCountReads, r.vertexFills, r.lastFontSize, r.lastStyle, r.lastWrapMode};
    return which >= 0 && which < 6 ? values[which] : -1;
}
