#pragma once

// The spring record shared by the hinge joint and the wheel collider: spring and damper
// strengths and the target the spring pulls towards, stored as "JointSpring" ("spring",
// "damper", "targetPosition", floats).

#include "Runtime/Objects/Serialize/SerializeTraits.h"

struct JointSpring
{
    float spring = 0;
    float damper = 0;
    float targetPosition = 0;
};

VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(JointSpring, "JointSpring")

template<class TransferFunction>
inline void TransferStructFields(JointSpring& data, TransferFunction& transfer)
{
    transfer.Transfer(data.spring, "spring");
    transfer.Transfer(data.damper, "damper");
    transfer.Transfer(data.targetPosition, "targetPosition");
}
