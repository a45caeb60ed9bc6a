#pragma once

// The pose of one hand inside a human pose: the grab transform, the 20 finger muscle values in
// finger muscle order, and the four hand-wide values. A default hand pose has an identity grab
// transform and every value 0. Its stored form is the fields in this order, the finger values as a
// fixed-capacity array.

#include "Runtime/Animator/Kinemor/Math/Xform.h"

#include <cstddef>

namespace Kinemor
{
const size_t kHandDoFCount = 20;

struct alignas(16) HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        transfer.Transfer(m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};
} // namespace Kinemor
