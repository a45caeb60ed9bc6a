// Script calls of the frustum-plane extraction and the box-against-planes test.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Rendering/CameraUtility.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

// The six planes go into the array's first six elements; a shorter array is refused before any
// element is written.
void ICall_VorelEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, ScriptingMatrix4x4* matrix)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(CheckArgNotNullOrRaise(planes));
    if (GetScriptingArrayLength(array) < size_t(kPlaneFrustumCount))
        RaiseArgumentException("The planes array must hold at least six planes");
    Matrix4x4f m;
    std::memcpy(m.m_Data, matrix, sizeof(m.m_Data));
    Plane extracted[kPlaneFrustumCount];
    ExtractProjectionPlanes(m, extracted);
    std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Plane)), extracted, sizeof(extracted));
}

// Every plane of the array takes part, however many there are: the native test selects at most
// 32 planes at a time, so longer arrays are tested in runs of 32.
MonoBoolean ICall_VorelEngine_GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, ScriptingBounds* bounds)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(CheckArgNotNullOrRaise(planes));
    const size_t count = GetScriptingArrayLength(array);
    if (count == 0)
        return true;
    const Plane* all = reinterpret_cast<const Plane*>(GetScriptingArrayElementAddress(array, 0, sizeof(Plane)));
    const AABB box(bounds->m_Center, bounds->m_Extent);
    for (size_t start = 0; start < count; start += 32)
    {
        const int run = int(std::min<size_t>(32, count - start));
        if (!GeometryUtility::TestPlanesAABB(all + start, run, box))
            return false;
    }
    return true;
}
