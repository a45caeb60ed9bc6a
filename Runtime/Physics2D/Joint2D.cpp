#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"

#include <box2d/box2d.h>

namespace
{
bool ActiveGameObject(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject && gameObject->IsActiveInHierarchy();
}

// A scaled anchor Box2D can take: finite and within kMaxAnchor, else (0, 0).
b2Vec2 UsableAnchor(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > Joint2D::kMaxAnchor || std::fabs(y) > Joint2D::kMaxAnchor)
        return b2Vec2(0, 0);
    return b2Vec2(x, y);
}
}

// Joint2D ---------------------------------------------------------------------------------------------

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_CollideConnected(false)
{
    m_SteppedLink.owner = this;
}

Joint2D::~Joint2D()
{
    DestroyJoint();
    m_SteppedLink.Unlink();
}

void Joint2D::AfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    // Made at run time: from code (mode 0), or added or copied (bit 4), where the reset before the
    // after-load has destroyed the joint the component's attachment made.
    if (mode == kAwakeDefault || (mode & kAwakeInstantiateOrCreateFromCode))
        RecreateJoint();
}

void Joint2D::Reset()
{
    Behaviour::Reset();
    DestroyJoint();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
}

void Joint2D::Deactivate(int operation)
{
    DestroyJoint();
    Behaviour::Deactivate(operation);
}

void Joint2D::AddToManager() { RecreateJoint(); }
void Joint2D::RemoveFromManager() { DestroyJoint(); }

void Joint2D::RecreateJoint()
{
    DestroyJoint();
    if (!ActiveGameObject(*this) || !GetEnabled())
        return;
    CreateJoint();
}

void Joint2D::DestroyJoint()
{
    m_SteppedLink.Unlink();
    if (!m_Joint)
        return;
    b2Joint* joint = m_Joint;
    m_Joint = nullptr;
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(joint);
}

void Joint2D::ForgetJoint()
{
    m_Joint = nullptr;
    m_SteppedLink.Unlink();
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    m_ConnectedRigidBody = body;
    RecreateJoint();
}

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    RecreateJoint();
}

b2Body* Joint2D::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody2D* own = gameObject ? gameObject->QueryComponent<Rigidbody2D>() : nullptr;
    return own ? own->CreateBody() : nullptr;
}

b2Body* Joint2D::GetConnectedBodyOrGround() const
{
    if (Rigidbody2D* connected = ResolveConnectedRigidbody())
        return connected->CreateBody();
    return GetPhysics2DGroundBody();
}

bool Joint2D::CreateJointPreamble() const
{
    if (!ActiveGameObject(*this) || !GetPhysics2DWorld())
        return false;
    if (const Rigidbody2D* connected = ResolveConnectedRigidbody())
        if (!ActiveGameObject(*connected))
            return false;
    return true;
}

void Joint2D::FinalizeCreateJoint(b2JointDef& def)
{

    if (!ActiveGameObject(*this))
        return;
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    GameObject& gameObject = GetGameObject();
    if (!gameObject.QueryComponent<Rigidbody2D>())
    {
        VOREL_WARNING_OBJECT(FormatString("Cannot create 2D joint on '%s' as it has no Rigidbody2D.\n", gameObject.GetName()),
                             GetInstanceID());
        return;
    }
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBodyOrGround();
    if (!bodyA || !bodyB)
        return;
    if (bodyA == bodyB)
    {
        VOREL_WARNING_OBJECT(FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n", gameObject.GetName()),
                             GetInstanceID());
        return;
    }
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.collideConnected = m_CollideConnected;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&def);
    ++m_CreationCount;
}

void Joint2D::JoinSteppedJoints()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddSteppedJoint(*this);
}

// AnchoredJoint2D ---------------------------------------------------------------------------------------

AnchoredJoint2D::AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_Anchor(0, 0), m_ConnectedAnchor(0, 0)
{
}

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    RepairAnchors();
}

void AnchoredJoint2D::RepairAnchors()
{
    if (!Joint2DDetail::Finite(m_Anchor))
        m_Anchor = Vector2f(0, 0);
    if (!Joint2DDetail::Finite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::Reset()
{
    Joint2D::Reset();
    m_Anchor = Vector2f(0, 0);
    m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint)
        RecreateJoint();
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint)
        RecreateJoint();
}

void AnchoredJoint2D::ScaledAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const
{
    const Transform* own = GetTransformPtr();
    const Vector3f ownScale = own ? own->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    localAnchorA = UsableAnchor(m_Anchor.x * ownScale.x, m_Anchor.y * ownScale.y);
    Vector3f connectedScale(1, 1, 1);
    if (const Rigidbody2D* connected = ResolveConnectedRigidbody())
        if (const Transform* transform = connected->GetTransformPtr())
            connectedScale = transform->GetWorldScaleLossy();
    localAnchorB = UsableAnchor(m_ConnectedAnchor.x * connectedScale.x, m_ConnectedAnchor.y * connectedScale.y);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Joint2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)
VOREL_IMPLEMENT_ABSTRACT_CLASS(AnchoredJoint2D, nullptr, nullptr, nullptr)
