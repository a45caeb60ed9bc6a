// The body frame of a human, against a reference in the same run: HumanComputeMassCenter plus
// HumanComputeOrientation on the support humanoid's global pose (the retargeting measures every
// humanoid's pose with them every frame) against the same formulas in plain scalar C++ over plain
// arrays of positions, flags and masses.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"

#include <cmath>
#include <cstdint>

namespace
{
using namespace Kinemor;

void BM_HumanBodyFrame(benchmark::State& state)
{
    HumanoidTestSupport::SupportHumanoid h;
    HumanAdjustMass(*h.human);
    HumanSetupAxes(*h.human, *h.global);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(h.global->m_X.Get());
        float4 centre = HumanComputeMassCenter(*h.human, *h.global);
        float4 q = HumanComputeOrientation(*h.human, *h.global);
        benchmark::DoNotOptimize(centre);
        benchmark::DoNotOptimize(q);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanBodyFrame);

// The plain reference: the positions of the 24 bones as float triples.
struct PlainBody
{
    float p[24][3];
    bool mapped[24];
    float mass[24];
    float root[4];
};

struct V3
{
    float x, y, z;
};

inline V3 At(const PlainBody& b, int i) { return {b.p[i][0], b.p[i][1], b.p[i][2]}; }
inline V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Mul(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 Mid(V3 a, V3 b) { return Mul(Add(a, b), 0.5f); }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 Normalise(V3 a) { return Mul(a, 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }

V3 PlainCentre(const PlainBody& b, int bone)
{
    switch (bone)
    {
    case 0: return Mul(Add(Add(At(b, 1), At(b, 2)), At(b, 7)), 0.33333334f);
    case 1: return Mid(At(b, 1), At(b, 3));
    case 2: return Mid(At(b, 2), At(b, 4));
    case 3: return Mid(At(b, 3), At(b, 5));
    case 4: return Mid(At(b, 4), At(b, 6));
    case 7:
        if (b.mapped[8])
            return Mid(At(b, 7), At(b, 8));
        return Add(Mul(At(b, 7), 0.1f), Mul(Add(At(b, 13), At(b, 14)), 0.45f));
    case 8:
        if (b.mapped[9] && b.mapped[11] && b.mapped[12])
            return Mul(Add(Add(Add(At(b, 8), At(b, 9)), At(b, 11)), At(b, 12)), 0.25f);
        return Mul(Add(Add(At(b, 8), At(b, 13)), At(b, 14)), 0.33333334f);
    case 9: return Mid(At(b, 9), At(b, 10));
    case 11: return Mid(At(b, 11), At(b, 13));
    case 12: return Mid(At(b, 12), At(b, 14));
    case 13: return Mid(At(b, 13), At(b, 15));
    case 14: return Mid(At(b, 14), At(b, 16));
    case 15: return Mid(At(b, 13), At(b, 17));
    case 16: return Mid(At(b, 16), At(b, 18));
    default: return At(b, bone);
    }
}

__attribute__((noinline)) void PlainBodyFrame(const PlainBody& b, float* centre, float* q)
{
    V3 sum{0, 0, 0};
    float mass = 0.0f;
    for (int bone = 0; bone < 24; ++bone)
        if (b.mapped[bone])
        {
            sum = Add(sum, Mul(PlainCentre(b, bone), b.mass[bone]));
            mass += b.mass[bone];
        }
    const V3 c = Mul(sum, 1.0f / mass);
    centre[0] = c.x, centre[1] = c.y, centre[2] = c.z;

    const V3 r = Normalise(Add(Sub(At(b, 2), At(b, 1)), Sub(At(b, 14), At(b, 13))));
    const V3 u = Normalise(Sub(Mid(At(b, 13), At(b, 14)), Mid(At(b, 1), At(b, 2))));
    const V3 z = Cross(r, u), x = Cross(u, z);
    const float m00 = x.x, m10 = x.y, m20 = x.z, m01 = u.x, m11 = u.y, m21 = u.z, m02 = z.x, m12 = z.y, m22 = z.z;
    float f[4];
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            f[0] = m21 - m12, f[1] = m02 - m20, f[2] = m10 - m01, f[3] = 1.0f + m00 + m11 + m22;
        else
            f[0] = 1.0f + m00 - m11 - m22, f[1] = m01 + m10, f[2] = m02 + m20, f[3] = m21 - m12;
    }
    else if (m11 - m22 >= 0.0f)
        f[0] = m01 + m10, f[1] = 1.0f - m00 + m11 - m22, f[2] = m12 + m21, f[3] = m02 - m20;
    else
        f[0] = m02 + m20, f[1] = m12 + m21, f[2] = 1.0f - m00 - m11 + m22, f[3] = m10 - m01;
    float k = 1.0f / std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + f[3] * f[3]);
    for (float& v : f)
        v *= k;
    // f · conj(root)
    const float bx = -b.root[0], by = -b.root[1], bz = -b.root[2], bw = b.root[3];
    const float o[4] = {f[3] * bx + f[0] * bw + f[1] * bz - f[2] * by, f[3] * by - f[0] * bz + f[1] * bw + f[2] * bx,
                        f[3] * bz + f[0] * by - f[1] * bx + f[2] * bw, f[3] * bw - f[0] * bx - f[1] * by - f[2] * bz};
    k = 1.0f / std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3]);
    for (int i = 0; i < 4; ++i)
        q[i] = o[i] * k;
}

void BM_HumanBodyFramePlainScalar(benchmark::State& state)
{
    HumanoidTestSupport::SupportHumanoid h;
    HumanAdjustMass(*h.human);
    HumanSetupAxes(*h.human, *h.global);
    PlainBody body;
    for (int bone = 0; bone < 24; ++bone)
    {
        const float4 p = HumanoidTestSupport::BodyPosition(bone);
        body.p[bone][0] = p.x, body.p[bone][1] = p.y, body.p[bone][2] = p.z;
        body.mapped[bone] = h.human->m_HumanBoneIndex[bone] != -1;
        body.mass[bone] = h.human->m_HumanBoneMass[bone];
    }
    for (int i = 0; i < 4; ++i)
        body.root[i] = h.human->m_RootX.q[i];
    float centre[3], q[4];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&body);
        PlainBodyFrame(body, centre, q);
        benchmark::DoNotOptimize(centre);
        benchmark::DoNotOptimize(q);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanBodyFramePlainScalar);
} // namespace
