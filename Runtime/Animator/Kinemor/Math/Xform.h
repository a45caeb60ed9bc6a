#pragma once

// A transform triple: translation t (fourth lane 0), rotation quaternion q (x, y, z, w) and scale s
// (fourth lane 1). A default xform is the identity. 48 bytes, 16-byte aligned; arrays of them are
// the skeleton poses.

#include "Runtime/Animator/Kinemor/Math/Float4.h"

namespace Kinemor
{
struct alignas(16) xform
{
    float4 t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4(1.0f, 1.0f, 1.0f, 1.0f);

    xform() = default;
    constexpr xform(const float4& t_, const float4& q_, const float4& s_) : t(t_), q(q_), s(s_) {}

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

static_assert(sizeof(xform) == 48 && alignof(xform) == 16, "xform is three float4 values");
} // namespace Kinemor
