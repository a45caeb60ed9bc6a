#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"

#include <cmath>

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Force(0, 0, 0), m_RelativeForce(0, 0, 0), m_Torque(0, 0, 0), m_RelativeTorque(0, 0, 0),
      m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce() { m_FixedUpdateNode.Unlink(); }

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1); }
void ConstantForce::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode); }

void ConstantForce::FixedUpdate()
{
    Rigidbody* body = GetGameObjectPtr() ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    if (!body)
    {
        VOREL_ERROR_OBJECT("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    // Each does nothing on a kinematic body and wakes the body otherwise.
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

bool ConstantForce::Accept(const Vector3f& v) const
{
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    if (!finite)
        VOREL_ERROR_OBJECT(kJointInvalidParameter, GetInstanceID());
    return finite;
}

void ConstantForce::SetForce(const Vector3f& v)
{
    if (Accept(v))
        m_Force = v;
}

void ConstantForce::SetRelativeForce(const Vector3f& v)
{
    if (Accept(v))
        m_RelativeForce = v;
}

void ConstantForce::SetTorque(const Vector3f& v)
{
    if (Accept(v))
        m_Torque = v;
}

void ConstantForce::SetRelativeTorque(const Vector3f& v)
{
    if (Accept(v))
        m_RelativeTorque = v;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)
VOREL_IMPLEMENT_CLASS(ConstantForce, nullptr, nullptr, nullptr)
