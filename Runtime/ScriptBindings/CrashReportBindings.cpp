// Script calls over the stored crash reports (VorelEngine.CrashReport).

#include "Runtime/HostServices/CrashReportStorage.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

MonoArray* ICall_VorelEngine_CrashReport_GetReports()
{
    const std::vector<std::string> names = ListCrashReports();
    ScriptingArrayPtr array = NewScriptingArray(reinterpret_cast<ScriptingClassPtr>(mono_get_string_class()), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptingArrayStringElement(array, i, StdStringToScriptingString(names[i]));
    return reinterpret_cast<MonoArray*>(array);
}

void ICall_VorelEngine_CrashReport_GetReportData(MonoString* id, double* secondsSinceUnixEpoch, MonoString** text)
{
    double time = 0.0;
    std::string report;
    if (!GetCrashReportData(ScriptingStringToUTF8(id), time, report))
        return; // the outputs keep what the caller put in
    *secondsSinceUnixEpoch = time;
    mono_gc_wbarrier_generic_store(text, reinterpret_cast<MonoObject*>(StdStringToScriptingString(report)));
}

MonoBoolean ICall_VorelEngine_CrashReport_RemoveReport(MonoString* id)
{
    return RemoveCrashReport(ScriptingStringToUTF8(id)) ? 1 : 0;
}
