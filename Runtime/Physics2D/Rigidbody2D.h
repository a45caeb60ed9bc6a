#pragma once

// Class 50, the component that makes a game object a simulated 2D body: one b2Body in the module's
// world (user data: this component) while the game object is active in the hierarchy. The body's
// mass is the component's mass whatever its shapes (the rotational inertia about the centre is
// mass + 0.1 unless scripts set their own centre or inertia). Transform moves from scripts and
// parents reach the body through "OnTransformChanged"; the manager writes the body pose back and
// interpolates through the record kept here. Angles are degrees at this interface and radians in
// Box2D. Values out of range are clamped as each setter says; non-finite values (and velocities,
// forces and torques beyond +-1e15, whose squares would overflow) are refused without a message,
// so nothing Box2D would abort on reaches it. Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics2D/Physics2DLists.h"

#include <cmath>
#include <cstdint>
#include <vector>

class b2Body;
class Joint2D;
class Rigidbody2D;
class GameObject;
struct RootMotionData;

enum RigidbodyInterpolation2D : uint8_t { kInterpolation2DNone = 0, kInterpolation2DInterpolate = 1, kInterpolation2DExtrapolate = 2 };
enum RigidbodySleepMode2D : uint8_t { kSleepMode2DNeverSleep = 0, kSleepMode2DStartAwake = 1, kSleepMode2DStartAsleep = 2 };
enum CollisionDetectionMode2D : uint8_t { kCollisionDetection2DDiscrete = 0, kCollisionDetection2DContinuous = 1 };
enum ForceMode2D { kForceMode2DForce = 0, kForceMode2DImpulse = 1 };

// The per-body record the manager links into its interpolation list.
struct InterpolationInfo2D
{
    Physics2DListNode<Rigidbody2D> link;
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf::identity;
    float previousAngle = 0; // radians: previousRotation is the rotation about z by it
    Vector2f savedVelocity = Vector2f(0, 0);
    float savedAngularVelocity = 0; // radians per second
    bool writingPose = false;
    bool previousPoseValid = false;
    bool positionMovePending = false;
    bool rotationMovePending = false;
};

class Rigidbody2D : public Component
{
    VOREL_OBJECT_CLASS(Rigidbody2D, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxValue = 1000000.0f;
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kRadToDeg = 57.29578f;

    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    // Makes the body when the game object is active in the hierarchy; unless the component was
    // read from data or instantiated, pushes the stored settings into the body again.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;

    b2Body* GetBody() const { return m_Body; }
    // The game object's transform, kept while the body exists (a game object keeps its transform
    // for its whole life): the write-back and the interpolation skip the component lookup.
    Transform* GetBodyTransform() const { return m_BodyTransform; }
    // The body (made when missing) in the world; null without a world.
    b2Body* CreateBody();
    // The colliders on the body first move to the rigidbody above or the ground body (or lose their
    // fixtures when the game object is inactive), the joints on it lose their engine joints, then
    // the body goes.
    void DestroyBody();
    // Every enabled collider of the game object and its active descendants is built again.
    void RecreateColliders();
    // The joint components whose engine joints are on the body (user data of its joint list), and
    // RecreateJoint on each of them.
    std::vector<Joint2D*> AttachedJoints() const;
    void RecreateAttachedJoints();
    // Gives the body the component's mass and the centre and inertia (see the class comment).
    void UpdateMass();
    // Called by the module when the world goes away: the body is forgotten, not destroyed.
    void ForgetBody();

    // Handlers of "OnTransformChanged" (change bits) and "OnAnimatorMoveBuiltin".
    void TransformChanged(int changeBits);
    void ApplyRootMotion(RootMotionData& motion);

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetFixedAngle(bool fixed);
    int GetCollisionDetection() const { return m_CollisionDetection; }
    void SetCollisionDetection(int mode);
    int GetSleepingMode() const { return m_SleepingMode; }
    void SetSleepingMode(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);

    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const; // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    Vector2f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    float GetInertia() const;
    void SetInertia(float inertia);
    bool IsSleeping() const;
    // A body exists, is enabled and awake: the bodies the manager writes back.
    bool IsSimulatedAndAwake() const;
    void Sleep();
    void WakeUp();
    bool IsSimulated() const;
    void SetSimulated(bool simulated);

    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode);
    void AddTorque(float torque, int mode);
    Vector2f GetPoint(const Vector2f& worldPoint) const;
    Vector2f GetRelativePoint(const Vector2f& localPoint) const;
    Vector2f GetVector(const Vector2f& worldVector) const;
    Vector2f GetRelativeVector(const Vector2f& localVector) const;
    Vector2f GetPointVelocity(const Vector2f& worldPoint) const;
    Vector2f GetRelativePointVelocity(const Vector2f& localPoint) const;

    // The manager's operations on the record.
    InterpolationInfo2D& GetInterpolationInfo() { return m_Interpolation; }
    Physics2DListNode<Rigidbody2D>& GetDepthLink() { return m_DepthLink; }
    void CapturePreviousPose();
    void EndPositionMove();
    void EndRotationMove();
    // Position (0, 0), angle 0, zero velocities, then every joint on the body is recreated.
    void ResetInvalidPose();
    Vector3f GetBodyPosition3() const;
    Quaternionf GetBodyRotation() const;
    // Seconds the body has stayed below the sleep tolerances, for the manager's own sleeping.
    float& SleepTime() { return m_SleepTime; }

    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer, float& mass, float& linearDrag, float& angularDrag,
                        float& gravityScale, bool& fixedAngle, bool& isKinematic, uint8_t& interpolate,
                        uint8_t& sleepingMode, uint8_t& collisionDetection);
    // Repairs the stored settings only. Reading and body creation call it, not CheckConsistency: the
    // component check asks the game object for its component list, which on the loading thread
    // would load the game object's components a second time.
    void RepairValues();
    bool SetBodyPoseFromTransform();
    void SetMassData(const Vector2f& center, float inertiaAboutOrigin);

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_FixedAngle;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;

    b2Body* m_Body = nullptr;
    Transform* m_BodyTransform = nullptr;
    InterpolationInfo2D m_Interpolation;
    Physics2DListNode<Rigidbody2D> m_DepthLink;
    Vector2f m_CustomCenterOfMass = Vector2f(0, 0);
    float m_CustomInertia = 1.0f;
    bool m_CustomMassData = false;
    float m_SleepTime = 0;
};

// The rigidbody a collider of the game object attaches to: the object's own when it is not the
// ignored one and its game object is active in the hierarchy, else the nearest ancestor's that is
// not the ignored one and whose game object is active in the hierarchy; null when there is none.
Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* ignore);

namespace Rigidbody2DDetail
{
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The inertia about the origin SetMassData is given: the asked value, or the next float above it
// that leaves Box2D (which subtracts mass x |centre|^2 in float) a positive rotational inertia.
float PositiveInertiaAboutOrigin(float mass, float centerX, float centerY, float inertia);
}

template<class TransferFunction>
void Rigidbody2D::TransferFields(TransferFunction& transfer, float& mass, float& linearDrag, float& angularDrag,
                                 float& gravityScale, bool& fixedAngle, bool& isKinematic, uint8_t& interpolate,
                                 uint8_t& sleepingMode, uint8_t& collisionDetection)
{
    transfer.Transfer(mass, "m_Mass");
    transfer.Transfer(linearDrag, "m_LinearDrag");
    transfer.Transfer(angularDrag, "m_AngularDrag");
    transfer.Transfer(gravityScale, "m_GravityScale");
    transfer.Transfer(fixedAngle, "m_FixedAngle");
    transfer.Transfer(isKinematic, "m_IsKinematic");
    transfer.Transfer(interpolate, "m_Interpolate");
    transfer.Transfer(sleepingMode, "m_SleepingMode");
    transfer.Transfer(collisionDetection, "m_CollisionDetection");
    transfer.Align();
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsReading)
    {
        TransferFields(transfer, m_Mass, m_LinearDrag, m_AngularDrag, m_GravityScale, m_FixedAngle, m_IsKinematic,
                       m_Interpolate, m_SleepingMode, m_CollisionDetection);
    }
    else
    {
        float mass = m_Mass, linearDrag = m_LinearDrag, angularDrag = m_AngularDrag, gravityScale = m_GravityScale;
        bool fixedAngle = m_FixedAngle, isKinematic = m_IsKinematic;
        uint8_t interpolate = m_Interpolate, sleepingMode = m_SleepingMode, collisionDetection = m_CollisionDetection;
        TransferFields(transfer, mass, linearDrag, angularDrag, gravityScale, fixedAngle, isKinematic, interpolate,
                       sleepingMode, collisionDetection);
        // Data that ends early changes nothing; a non-finite float keeps the stored value, the rest
        // is repaired as CheckConsistency repairs it.
        if (transfer.IsCorrupted())
            return;
        if (std::isfinite(mass))
            m_Mass = mass;
        if (std::isfinite(linearDrag))
            m_LinearDrag = linearDrag;
        if (std::isfinite(angularDrag))
            m_AngularDrag = angularDrag;
        if (std::isfinite(gravityScale))
            m_GravityScale = gravityScale;
        m_FixedAngle = fixedAngle;
        m_IsKinematic = isKinematic;
        m_Interpolate = interpolate;
        m_SleepingMode = sleepingMode;
        m_CollisionDetection = collisionDetection;
        RepairValues();
    }
}
