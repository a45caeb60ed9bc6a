#pragma once

// Class 54, the component that puts a game object's colliders under the simulation: one dynamic
// kit actor whose user data is the body, in the active scene while the game object is active in
// the hierarchy and in the inactive scene otherwise (moved across through the saved body
// description). Colliders of the game object and of its children without a closer body put their
// shapes on it. Settings are stored first, then applied to the actor; non-finite values from
// scripts are refused with "Invalid parameter because it was infinity or nan.". Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics/Collider.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct RootMotionData;

class Rigidbody : public Component
{
    VOREL_OBJECT_CLASS(Rigidbody, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum Interpolation { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };
    static constexpr int kConstraintBits = 0x7E;
    static constexpr int kFreezeRotationBits = 0x70;
    static constexpr float kWakeCounter = 0.4f;
    static constexpr float kMinimumMass = 1e-7f;

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MessageMaskChanged(uint32_t mask) override;
    void Deactivate(int operation) override;

    NxActor* GetActor() const { return m_Actor; }
    bool IsInActiveScene() const { return m_InActiveScene; }
    // Makes the actor in the requested scene, keeping the body state of an existing one.
    void CreateActor(bool inActiveScene);
    // Detaches the shapes, releases the actor; with reattach the colliders make their shapes
    // again without this body.
    void ReleaseActor(bool reattachShapes);

    // Handlers of "OnTransformChanged" and "OnAnimatorMoveBuiltin".
    void TransformChanged(int changeBits);
    void ApplyRootMotion(RootMotionData& motion);
    void SetActorPoseFromTransform();

    void SetMass(float mass);
    float GetMass() const;
    void SetDensity(float density);
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const { return (GetConstraints() & kFreezeRotationBits) == kFreezeRotationBits; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }

    void SetVelocity(const Vector3f& v);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& w);
    Vector3f GetAngularVelocity() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    Vector3f GetWorldCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;
    void SetUseConeFriction(bool use);
    bool GetUseConeFriction() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    bool GetAutomaticMass() const { return m_AutomaticMass; }

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // The actor's sweep of all its shapes; directions are unit length, +infinity sweeps 1,000,000.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);
    static constexpr int kMaxSweepHits = 128;

    // Mass, centre and inertia from the shapes while the automatic-mass flag is set.
    void UpdateMassProperties();
    // The kinematic-moved flag: while set the fixed step does not write the pose back.
    bool GetKinematicMoved() const { return m_KinematicMoved; }

    // The interpolation record (Interpolate and Extrapolate in the active scene only).
    struct InterpolationRecord
    {
        Vector3f previousPosition;
        Quaternionf previousRotation;
        bool skip;
        // The pose and transform the last fixed step wrote back, valid while the actor's pose
        // serial is the one read with them (the interpolation then reads neither the actor's
        // pose nor the game object's transform again).
        bool currentValid;
        NxU32 currentSerial;
        const NxActor* currentActor;
        Transform* currentTransform;
        Vector3f currentPosition;
        Quaternionf currentRotation;
    };
    bool HasInterpolationRecord() const { return m_InterpolationIndex >= 0; }
    InterpolationRecord& GetInterpolationRecord() { return m_Record; }
    void UpdateInterpolationRecord();

    // Positions in the manager's lists (-1: not linked); the manager keeps them.
    int m_DepthList = -1, m_DepthIndex = -1;
    int m_InterpolationIndex = -1;

    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer, float& mass, float& drag, float& angularDrag, bool& useGravity,
                        bool& isKinematic, uint8_t& interpolate, int32_t& constraints, int32_t& collision);
    void PushSettingsToActor();
    void CollectColliders(std::vector<Collider*>& colliders) const;
    void RegisterAtDepth();
    bool Kinematic() const;

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;

    NxActor* m_Actor = nullptr;
    bool m_InActiveScene = false;
    bool m_AutomaticMass = true;
    int m_AppliedCollisionDetection = 0;
    bool m_KinematicMoved = false;
    InterpolationRecord m_Record;
};

template<class TransferFunction>
void Rigidbody::TransferFields(TransferFunction& transfer, float& mass, float& drag, float& angularDrag, bool& useGravity,
                               bool& isKinematic, uint8_t& interpolate, int32_t& constraints, int32_t& collision)
{
    transfer.SetVersion(2);
    transfer.Transfer(mass, "m_Mass", 2048);
    transfer.Transfer(drag, "m_Drag", 2048);
    transfer.Transfer(angularDrag, "m_AngularDrag", 2048);
    transfer.Transfer(useGravity, "m_UseGravity", 2048);
    transfer.Transfer(isKinematic, "m_IsKinematic");
    transfer.Transfer(interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(constraints, "m_Constraints", 0x400001);
    transfer.Transfer(collision, "m_CollisionDetection");
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsReading)
    {
        TransferFields(transfer, m_Mass, m_Drag, m_AngularDrag, m_UseGravity, m_IsKinematic, m_Interpolate, m_Constraints,
                       m_CollisionDetection);
        return;
    }
    else
    {
        float mass = m_Mass, drag = m_Drag, angularDrag = m_AngularDrag;
        bool useGravity = m_UseGravity, isKinematic = m_IsKinematic;
        uint8_t interpolate = m_Interpolate;
        int32_t constraints = m_Constraints, collision = m_CollisionDetection;
        TransferFields(transfer, mass, drag, angularDrag, useGravity, isKinematic, interpolate, constraints, collision);
        // Data that ends early changes nothing; out-of-range values are refused field by field, so
        // nothing non-finite reaches the kit.
        if (transfer.IsCorrupted())
            return;
        if (std::isfinite(mass))
            m_Mass = mass;
        if (std::isfinite(drag) && drag >= 0)
            m_Drag = drag;
        if (std::isfinite(angularDrag) && angularDrag >= 0)
            m_AngularDrag = angularDrag;
        m_UseGravity = useGravity;
        m_IsKinematic = isKinematic;
        m_Interpolate = interpolate <= kExtrapolate ? interpolate : uint8_t(kInterpolateNone);
        m_Constraints = constraints & kConstraintBits;
        m_CollisionDetection = collision >= 0 && collision <= 2 ? collision : 0;
    }
}
