#pragma once

// Conversions between the engine's vectors and rotations and the kit's, and the actor group that
// a game object's message mask asks for (2: touch reports too, 1: start and end, 0: none).

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"

namespace KitMath
{
inline NxVec3 ToNx(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }
inline NxQuat ToNx(const Quaternionf& q) { return NxQuat(q.x, q.y, q.z, q.w); }
inline Vector3f ToVector(const NxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToQuaternion(const NxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline NxActorGroup ActorGroupOfMask(uint32_t mask)
{
    if (mask & kCollisionStayMask)
        return 2;
    return (mask & kCollisionEnterExitMask) ? 1 : 0;
}
}
