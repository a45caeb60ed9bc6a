#pragma once

// The animator runtime's four-lane vector record: positions and scales (x, y, z and a fourth lane),
// quaternions (x, y, z, w) and muscle values. 16 bytes, 16-byte aligned, so the SSE2 code loads
// and stores it whole; the stored form is the four floats in this order.

namespace Kinemor
{
struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int lane) { return (&x)[lane]; }
    float operator[](int lane) const { return (&x)[lane]; }

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 is one SSE register");
} // namespace Kinemor
