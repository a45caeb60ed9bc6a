// Bodies of the test assembly's VorelTests.MathValueCalls: the engine's matrix products and box
// queries on the script value types' records, the math oracle's rotation rows, and native loops
// timed for the benchmark run.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <cstring>

namespace
{
struct OracleEulerCase { float euler[3]; double matrixRowMajor[9]; double reportedEuler[3]; };
struct OracleQuaternionCase { float p[4]; float q[4]; double product[4]; double matrixOfPRowMajor[9]; };
struct OracleSlerpCase { float q1[4]; float q2[4]; float t; double result[4]; };
struct OracleInverseCase { float m[16]; double inverse[16]; bool affine; };
struct OracleProjectionCase { int kind; float params[6]; float point[3]; double ndc[3]; };

#include "Runtime/Core/Tests/Oracle/MathOracleTable.inc"

constexpr int kOracleRotationCount = int(sizeof(kOracleQuaternion) / sizeof(kOracleQuaternion[0]));

const Matrix4x4f& Native(const ScriptingMatrix4x4& m) { return *reinterpret_cast<const Matrix4x4f*>(&m); }

template<class Loop>
double NanosecondsPerCall(int count, Loop loop)
{
    const auto start = std::chrono::steady_clock::now();
    loop(count);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / (count > 0 ? count : 1);
}
}

ScriptingMatrix4x4 ICall_VorelTests_MathValueCalls_Product(ScriptingMatrix4x4* a, ScriptingMatrix4x4* b)
{
    Matrix4x4f out;
    MultiplyMatrix4x4(&Native(*a), &Native(*b), &out);
    ScriptingMatrix4x4 result;
    std::memcpy(result.Data(), out.m_Data, sizeof(out.m_Data));
    return result;
}

Vector3f ICall_VorelTests_MathValueCalls_MultiplyPoint3(ScriptingMatrix4x4* m, Vector3f* point)
{
    return Native(*m).MultiplyPoint3(*point);
}

Vector3f ICall_VorelTests_MathValueCalls_MultiplyVector3(ScriptingMatrix4x4* m, Vector3f* direction)
{
    return Native(*m).MultiplyVector3(*direction);
}

MonoBoolean ICall_VorelTests_MathValueCalls_Contains(ScriptingBounds* box, Vector3f* point)
{
    return Bounds::Internal_Contains(box->ToAABB(), *point);
}
float ICall_VorelTests_MathValueCalls_SqrDistance(ScriptingBounds* box, Vector3f* point)
{
    return CalculateSqrDistancePointAABB(*point, box->ToAABB());
}

MonoBoolean ICall_VorelTests_MathValueCalls_IntersectRay(ScriptingRay* ray, ScriptingBounds* box, float* distance)
{
    return Bounds::Internal_IntersectRay(*reinterpret_cast<const Ray*>(ray), box->ToAABB(), *distance);
}

int32_t ICall_VorelTests_MathValueCalls_OracleRotationCount() { return kOracleRotationCount; }

Quaternionf ICall_VorelTests_MathValueCalls_OracleRotation(int32_t row)
{
    const float* p = kOracleQuaternion[row >= 0 && row < kOracleRotationCount ? row : 0].p;
    return Quaternionf(p[0], p[1], p[2], p[3]);
}

double ICall_VorelTests_MathValueCalls_OracleRotationElement(int32_t row, int32_t r, int32_t c)
{
    if (row < 0 || row >= kOracleRotationCount || r < 0 || r > 2 || c < 0 || c > 2)
        return 0.0;
    return kOracleQuaternion[row].matrixOfPRowMajor[r * 3 + c];
}

double ICall_VorelTests_MathValueCalls_ProductNanoseconds(int32_t count)
{
    Matrix4x4f a, b;
    for (int i = 0; i < 16; ++i)
    {
        a.m_Data[i] = 0.25f * float(i) - 1.0f;
        b.m_Data[i] = 1.0f / float(i + 1);
    }
    volatile float sink = 0.0f;
    const double ns = NanosecondsPerCall(count, [&](int n) {
        for (int i = 0; i < n; ++i)
        {
            MultiplyMatrix4x4(&a, &b, &b);
            b.m_Data[0] = float(i & 7);
        }
        sink = b.m_Data[5];
    });
    (void)sink;
    return ns;
}

double ICall_VorelTests_MathValueCalls_MultiplyPoint3Nanoseconds(int32_t count)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = 0.25f * float(i) - 1.0f;
    volatile float sink = 0.0f;
    const double ns = NanosecondsPerCall(count, [&](int n) {
        Vector3f p(1.0f, 2.0f, 3.0f);
        Vector3f r(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            p.x = float(i & 15);
            r = m.MultiplyPoint3(p);
            // Keeps every transform: the result is treated as read.
            asm volatile("" : : "r"(&r) : "memory");
        }
        sink = r.x;
    });
    (void)sink;
    return ns;
}
