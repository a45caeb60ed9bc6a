#pragma once

// Class 143, a capsule moved by scripts through the scene rather than by forces: Move and
// SimpleMove hand a displacement to the kit's capsule controller (collide-and-slide with step
// offset and slope limit), report each shape touched to the game object's scripts as
// "OnControllerColliderHit" once the kit's move is over, then place the transform so its centre
// is where the capsule ended. Its shape is the kinematic capsule of the controller, made by the
// module's controller manager; it is never a trigger and never on a rigidbody. The controller
// exists while the game object is active and the component enabled. Main thread only.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics/Collider.h"

struct RootMotionData;
class NxControllerManager;

// One shape touched during a move, as the hit report collected it.
struct ControllerHitRecord
{
    PPtr<Collider> collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

class CharacterController : public Collider
{
    VOREL_OBJECT_CLASS(CharacterController, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum CollisionFlags
    {
        kCollidedSides = 1,
        kCollidedAbove = 2,
        kCollidedBelow = 4
    };

    CharacterController(MemoryLabel label, ObjectCreationMode mode);
    ~CharacterController() override;

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void TransformChanged(int mask) override;

    // Answers the collision flags; without a controller 0. A non-finite motion is refused with
    // "Invalid parameter because it was infinity or nan." and moves nothing.
    int Move(const Vector3f& motion);
    // Moves by a speed under gravity; answers whether the move ended grounded.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & kCollidedBelow) != 0; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // "OnAnimatorMoveBuiltin": the record's motion with gravity by its weight; false when disabled.
    bool ApplyRootMotion(RootMotionData& motion);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }

    // World radius and height between the end spheres' centres.
    void GetWorldSize(float& radius, float& height) const;
    NxController* GetController() const { return m_Controller; }

    static void InitializeClass();

protected:
    Vector3f GetWorldCenter() const override;

private:
    // The stored values as the kit takes them: finite, sizes and offsets not negative.
    void SanitizeStoredValues();

    NxController* m_Controller = nullptr;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastGroundedSpeed = Vector3f(0, 0, 0);
    int m_CollisionFlags = 0;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // The component part alone: a controller has no material and no trigger of its own.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    NoteDamagedData(transfer);
    if constexpr (TransferFunction::kIsReading)
        SanitizeStoredValues();
}

// The script's hit object of one record, its fields written at Mono's offsets (references through
// the write barrier); null without the scripting runtime or its class.
struct _MonoObject;
_MonoObject* CreateScriptControllerHit(CharacterController& controller, const ControllerHitRecord& hit);

// The module's controller manager: made by InitializePhysics with an SDK, destroyed first by
// CleanupPhysics. Null without one.
void CreateCharacterControllerManager();
void DestroyCharacterControllerManager();
NxControllerManager* GetCharacterControllerManager();
