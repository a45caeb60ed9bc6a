// Bodies of the test assembly's VorelTests.MathCalls: the landed math operations over the script
// value records, and native loops the benchmarks compare the raw math calls with.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"

#include "ICallPrototypes.gen.h"

#include <chrono>

MonoBoolean ICall_VorelTests_MathCalls_SinglePrecisionForced() { return IsScriptingSinglePrecisionForced(); }
int32_t ICall_VorelTests_MathCalls_ReleasedCurveCount() { return int32_t(GetReleasedScriptCurveCount()); }
Vector3f ICall_VorelTests_MathCalls_Normalize(Vector3f* v) { return Normalize(*v); }
float ICall_VorelTests_MathCalls_Dot(Vector3f* a, Vector3f* b) { return Dot(*a, *b); }
Vector3f ICall_VorelTests_MathCalls_Cross(Vector3f* a, Vector3f* b) { return Cross(*a, *b); }
float ICall_VorelTests_MathCalls_Magnitude(Vector3f* v) { return Magnitude(*v); }
Vector3f ICall_VorelTests_MathCalls_Lerp(Vector3f* a, Vector3f* b, float t) { return Lerp(*a, *b, t); }
Quaternionf ICall_VorelTests_MathCalls_Multiply(Quaternionf* a, Quaternionf* b) { return *a * *b; }
Vector3f ICall_VorelTests_MathCalls_Rotate(Quaternionf* q, Vector3f* v) { return RotateVectorByQuat(*q, *v); }

namespace
{
// Keeps the loop's results alive without a store the compiler could drop.
volatile float g_Sink;
}

double ICall_VorelTests_MathCalls_NativeLoopNanoseconds(int32_t which, int32_t count)
{
    if (count <= 0)
        return 0.0;
    Quaternionf a(0.1f, 0.2f, 0.3f, 0.927f), b(-0.3f, 0.5f, 0.1f, 0.806f);
    Vector3f euler(0.3f, 1.2f, -0.4f);
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Normalize(a), Vector3f(1.0f, 2.0f, 0.5f));
    Matrix4x4f inverse;
    float sum = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
    {
        const float t = float(i & 255) * (1.0f / 256.0f);
        switch (which)
        {
        case 0:
            // Both inputs change every step, so nothing of the call is loop-invariant.
            b.w = 0.806f + t * 0.01f;
            sum += QuaternionSlerp(a, b, t).x;
            break;
        case 1:
            euler = Vector3f(t, 1.2f + t * 0.01f, -0.4f + t * 0.02f);
            sum += EulerToQuaternion(euler).y;
            break;
        default:
            m.m_Data[12] = t;
            InvertMatrix4x4Full(m, inverse);
            sum += inverse.m_Data[12];
            break;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    g_Sink = sum;
    return std::chrono::duration<double, std::nano>(end - start).count() / count;
}
