#pragma once

// The spring record of the hinge joint and of the wheel collider's suspension: spring strength,
// damper and target position (an angle in degrees for a hinge). Same layout as the script value
// type, passed to the internal calls by reference.

struct JointSpring
{
    float spring = 0;
    float damper = 0;
    float targetPosition = 0;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
};
