#pragma once

// Class 230 Joint2D, the abstract behaviour that ties the Rigidbody2D of its game object to a
// connected Rigidbody2D, or to the module's static ground body when none is set, through one Box2D
// joint; class 229 AnchoredJoint2D adds an anchor on each side. The serialized fields are the lasting
// state: the engine joint is destroyed and built again from them whenever the behaviour is enabled,
// disabled, activated or deactivated, its settings change in a way the engine joint cannot take in
// place, or either body moves, turns, is re-scaled, reset from a non-finite pose or goes away
// (Rigidbody2D destroys the engine joints on its body before the body). An engine joint exists only
// while the game object is active in the hierarchy, the behaviour enabled, the connected body (when
// set) on an active game object, and the two bodies differ; its user data is this component. The
// concrete joints fill their own Box2D definition in CreateJoint (after CreateJointPreamble) and
// finish with FinalizeCreateJoint. Main thread only, never while the world steps.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Physics2DLists.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cmath>

class b2Body;
class b2Joint;
struct b2JointDef;
struct b2Vec2;

class Joint2D : public Behaviour
{
    VOREL_OBJECT_CLASS(Joint2D, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Scaled anchors beyond this distance from their body, or not finite, are taken as (0, 0): Box2D
    // would turn them into non-finite velocities.
    static constexpr float kMaxAnchor = 1000000.0f;

    Joint2D(MemoryLabel label, ObjectCreationMode mode);
    ~Joint2D() override;

    // The Behaviour step; a component made at run time (mode 0, or added or copied: bit 4) then
    // builds its engine joint.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // Destroys the engine joint, clears the connected body and the collision flag.
    void Reset() override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The concrete class's engine joint from the fields (nothing when the preamble stops).
    virtual void CreateJoint() = 0;
    // DestroyJoint, then CreateJoint when the game object is active in the hierarchy and the
    // behaviour enabled.
    virtual void RecreateJoint();
    // Hands the engine joint to the world; nothing more.
    virtual void DestroyJoint();

    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    // Both store and always recreate, also when nothing changed.
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide);

    b2Joint* GetJoint() const { return m_Joint; }
    // Engine joints this component has had made, for tests (Box2D may reuse a freed joint's address).
    int GetJointCreationCountForTests() const { return m_CreationCount; }
    // Called by the module when the world goes away: the engine joint is forgotten, not destroyed.
    void ForgetJoint();

    // Joints whose engine joint takes a stiffness from the bodies' current masses: the manager
    // calls this before every world step while the component is on its stepped list.
    virtual void ApplyStepStiffness() {}
    Physics2DListNode<Joint2D>& GetSteppedLink() { return m_SteppedLink; }

    // The connected Rigidbody2D when the reference resolves to one, else null (the ground body).
    Rigidbody2D* ResolveConnectedRigidbody() const { return m_ConnectedRigidBody.Get(); }
    // The engine body of the first Rigidbody2D on the game object (made on demand); null without.
    b2Body* GetOwnBody() const;
    // The connected Rigidbody2D's engine body (made on demand), else the ground body.
    b2Body* GetConnectedBodyOrGround() const;

protected:
    // The common steps before a definition is filled: false when the own game object, or the game
    // object of a connected body that resolves, is missing or not active in the hierarchy.
    bool CreateJointPreamble() const;
    // Completes the definition (bodies, collision flag, user data) and asks the world for the
    // joint. Refuses with a warning when the game object has no Rigidbody2D or both sides are one
    // body.
    void FinalizeCreateJoint(b2JointDef& def);
    // Links the component on the manager's stepped list (see ApplyStepStiffness).
    void JoinSteppedJoints();

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected;
    b2Joint* m_Joint = nullptr;

private:
    Physics2DListNode<Joint2D> m_SteppedLink;
    int m_CreationCount = 0;
};

class AnchoredJoint2D : public Joint2D
{
    VOREL_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode);

    // The component check, then a non-finite anchor becomes (0, 0) (each anchor on its own).
    void CheckConsistency() override;
    void Reset() override;

    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    // Store the value as given, then recreate only when an engine joint exists.
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);

    // The anchors scaled by the lossy world scale of each side at this moment (the ground side
    // unscaled): localAnchorA from m_Anchor, localAnchorB from m_ConnectedAnchor.
    void ScaledAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const;

protected:
    void RepairAnchors();

    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

namespace Joint2DDetail
{
inline bool Finite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    if constexpr (TransferFunction::kIsReading)
        RepairAnchors();
}
