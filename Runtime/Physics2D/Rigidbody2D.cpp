#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/TimeManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
using Rigidbody2DDetail::Clamp;

const float kMaxPose = 1000000.0f;
// Velocities, forces and torques beyond this are refused: their squares would leave float.
const float kMaxDynamicsValue = 1e15f;
const float kInertiaEpsilon = 1.1920929e-7f;

bool FiniteValue(float v) { return std::isfinite(v); }
bool FiniteDynamics(float v) { return FiniteValue(v) && std::fabs(v) <= kMaxDynamicsValue; }
bool FiniteDynamics(const Vector2f& v) { return FiniteDynamics(v.x) && FiniteDynamics(v.y); }
bool FinitePoint(const Vector2f& v) { return FiniteValue(v.x) && FiniteValue(v.y); }
Vector2f ClampPoint(const Vector2f& v) { return Vector2f(Clamp(v.x, -kMaxPose, kMaxPose), Clamp(v.y, -kMaxPose, kMaxPose)); }

b2Vec2 ToB2(const Vector2f& v) { return b2Vec2(v.x, v.y); }
Vector2f FromB2(const b2Vec2& v) { return Vector2f(v.x, v.y); }

Quaternionf BodyRotationAboutZ(float angle)
{
    const float half = angle * 0.5f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// The z Euler angle (radians) of a rotation; not a number for a non-finite one.
float ZAngleOf(const Quaternionf& q)
{
    if (!FiniteValue(q.x) || !FiniteValue(q.y) || !FiniteValue(q.z) || !FiniteValue(q.w))
        return std::numeric_limits<float>::quiet_NaN();
    return QuaternionToEuler(q).z;
}

// Box2D recomputes the mass from the fixtures' densities in SetType and SetFixedRotation, and
// aborts there when a fixture far from the body leaves a rotational inertia <= 0 in float. With
// every density 0 for the call it computes nothing; the component's own mass follows.
template<class F>
void WithoutFixtureDensities(b2Body& body, F&& f)
{
    std::vector<float> densities;
    for (b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        densities.push_back(fixture->GetDensity());
        fixture->SetDensity(0);
    }
    f();
    size_t i = 0;
    for (b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
        fixture->SetDensity(densities[i++]);
}

// The centre of mass the fixtures' densities give, as Box2D computes it (the origin without mass).
b2Vec2 FixtureCenterOfMass(const b2Body& body)
{
    float mass = 0;
    b2Vec2 center(0, 0);
    for (const b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0)
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        mass += data.mass;
        center += data.mass * data.center;
    }
    if (mass > 0 && FiniteValue(mass))
        center *= 1.0f / mass;
    if (!FiniteValue(center.x) || !FiniteValue(center.y))
        center.SetZero();
    return center;
}

Rigidbody2D& AsRigidbody2D(Object* receiver) { return *static_cast<Rigidbody2D*>(static_cast<Component*>(receiver)); }

void Rigidbody2DTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    AsRigidbody2D(receiver).TransformChanged(int(data.data));
}

void Rigidbody2DRootMotionHandler(Object* receiver, int, MessageData& data)
{
    if (data.data)
        AsRigidbody2D(receiver).ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.data));
}
}

Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* ignore)
{
    for (Transform* t = gameObject.GetTransformPtr(); t; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (!owner)
            continue;
        Rigidbody2D* body = owner->QueryComponent<Rigidbody2D>();
        if (body && body != ignore && owner->IsActiveInHierarchy())
            return body;
    }
    // Without a transform only the object's own component can answer.
    if (!gameObject.GetTransformPtr())
        if (Rigidbody2D* body = gameObject.QueryComponent<Rigidbody2D>())
            if (body != ignore && gameObject.IsActiveInHierarchy())
                return body;
    return nullptr;
}

float Rigidbody2DDetail::PositiveInertiaAboutOrigin(float mass, float centerX, float centerY, float inertia)
{
    // Box2D: m_I = I - mass * dot(center, center), asserted positive. Step up one float at a time.
    const float m = mass > 0 ? mass : 1.0f;
    const float lever = m * (centerX * centerX + centerY * centerY);
    if (!FiniteValue(inertia) || !FiniteValue(lever))
        return inertia;
    for (int i = 0; i < 64 && !(inertia - lever > 0); ++i)
        inertia = std::nextafter(std::max(inertia, lever), std::numeric_limits<float>::infinity());
    return inertia;
}

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Mass(1.0f), m_LinearDrag(0), m_AngularDrag(0.05f), m_GravityScale(1.0f),
      m_FixedAngle(false), m_IsKinematic(false), m_Interpolate(kInterpolation2DNone),
      m_SleepingMode(kSleepMode2DStartAwake), m_CollisionDetection(kCollisionDetection2DDiscrete)
{
    m_Interpolation.link.owner = this;
    m_DepthLink.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
    m_DepthLink.Unlink();
    m_Interpolation.link.Unlink();
}

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler(ClassID::Rigidbody2D, Messages::OnTransformChanged, &Rigidbody2DTransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(ClassID::Rigidbody2D, Messages::OnAnimatorMoveBuiltin, &Rigidbody2DRootMotionHandler,
                           kMessageParamAnimatorMove);
}

// Life cycle ----------------------------------------------------------------------------------------

void Rigidbody2D::Reset()
{
    Component::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kInterpolation2DNone;
    m_SleepingMode = kSleepMode2DStartAwake;
    m_CollisionDetection = kCollisionDetection2DDiscrete;
}

void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    RepairValues();
}

void Rigidbody2D::RepairValues()
{
    m_Mass = FiniteValue(m_Mass) ? Clamp(m_Mass, kMinMass, kMaxValue) : kMinMass;
    m_LinearDrag = FiniteValue(m_LinearDrag) ? Clamp(m_LinearDrag, 0, kMaxValue) : 0;
    m_AngularDrag = FiniteValue(m_AngularDrag) ? Clamp(m_AngularDrag, 0, kMaxValue) : 0;
    m_GravityScale = FiniteValue(m_GravityScale) ? Clamp(m_GravityScale, -kMaxValue, kMaxValue) : 1.0f;
    if (m_Interpolate > kInterpolation2DExtrapolate)
        m_Interpolate = kInterpolation2DNone;
    if (m_SleepingMode > kSleepMode2DStartAsleep)
        m_SleepingMode = kSleepMode2DStartAwake;
    if (m_CollisionDetection > kCollisionDetection2DContinuous)
        m_CollisionDetection = kCollisionDetection2DDiscrete;
}

b2Body* Rigidbody2D::CreateBody()
{
    if (m_Body)
        return m_Body;
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return nullptr;
    RepairValues();
    b2BodyDef def;
    def.position.Set(0, 0);
    def.angle = 0;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.bullet = m_CollisionDetection == kCollisionDetection2DContinuous;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.fixedRotation = m_FixedAngle;
    def.allowSleep = m_SleepingMode != kSleepMode2DNeverSleep;
    def.awake = m_SleepingMode != kSleepMode2DStartAsleep;
    def.enabled = true;
    if (IsActiveInHierarchy())
        if (const Transform* transform = GetTransformPtr())
        {
            const Vector3f p = transform->GetPosition();
            const float angle = ZAngleOf(transform->GetRotation());
            // A pose Box2D cannot take leaves the body at the origin.
            if (FiniteValue(p.x) && FiniteValue(p.y) && std::fabs(p.x) <= kMaxPose && std::fabs(p.y) <= kMaxPose && FiniteValue(angle))
            {
                def.position.Set(p.x, p.y);
                def.angle = angle;
            }
        }
    m_Body = world->CreateBody(&def);
    m_BodyTransform = GetTransformPtr();
    m_SleepTime = 0;
    UpdateMass();
    m_Interpolation.previousPoseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
    return m_Body;
}

void Rigidbody2D::DestroyBody()
{
    if (!m_Body)
        return;
    if (m_Body->GetFixtureList())
    {
        std::vector<Collider2D*> colliders;
        for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            colliders.push_back(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer));
        const bool active = IsActiveInHierarchy();
        for (Collider2D* collider : colliders)
        {
            // A compound lists its collider once per fixture: the first visit moved them all.
            if (!collider || collider->GetShapeCount() == 0 || collider->GetAttachedRigidbody() != this)
                continue;
            if (active)
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    // The joint components on the body (its own and those it is the connected body of) lose their
    // engine joints first: Box2D would free them with the body behind their backs.
    for (Joint2D* joint : AttachedJoints())
        joint->DestroyJoint();
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    m_BodyTransform = nullptr;
    m_Interpolation.positionMovePending = m_Interpolation.rotationMovePending = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
    else
    {
        m_DepthLink.Unlink();
        m_Interpolation.link.Unlink();
    }
}

namespace
{
void RecreateCollidersUnder(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (IsDerivedFrom(component.GetClassID(), ClassID::Collider2D))
        {
            Collider2D& collider = static_cast<Collider2D&>(component);
            if (collider.GetEnabled())
                collider.Recreate(false, nullptr);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            RecreateCollidersUnder(*child);
}
}

std::vector<Joint2D*> Rigidbody2D::AttachedJoints() const
{
    std::vector<Joint2D*> joints;
    if (m_Body)
        for (b2JointEdge* edge = m_Body->GetJointList(); edge; edge = edge->next)
            if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
                joints.push_back(joint);
    return joints;
}

void Rigidbody2D::RecreateAttachedJoints()
{
    // Collected first: each recreation takes its joint off the body's list and puts a new one on.
    for (Joint2D* joint : AttachedJoints())
        joint->RecreateJoint();
}

void Rigidbody2D::RecreateColliders()
{
    if (Transform* transform = GetTransformPtr())
        RecreateCollidersUnder(*transform);
}

void Rigidbody2D::ForgetBody()
{
    m_Body = nullptr;
    m_BodyTransform = nullptr;
    m_DepthLink.Unlink();
    m_Interpolation.link.Unlink();
}

void Rigidbody2D::AfterLoad(AwakeFromLoadMode mode)
{
    Component::AfterLoad(mode);
    if (IsActiveInHierarchy() && !m_Body)
        CreateBody();
    // Data read from a file or copied from another component already made the body as stored.
    const int kept = kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded | kAwakeInstantiateOrCreateFromCode;
    if (!(mode & kept) && m_Body)
    {
        SetMass(m_Mass);
        SetDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        SetFixedAngle(m_FixedAngle);
        SetCollisionDetection(m_CollisionDetection);
        SetSleepingMode(m_SleepingMode);
    }
    // A rigidbody just added or copied: colliders on the ground body or another body move here.
    if ((mode & kAwakeInstantiateOrCreateFromCode) && m_Body)
        RecreateColliders();
}

void Rigidbody2D::Deactivate(int operation)
{
    DestroyBody();
    Component::Deactivate(operation);
}

void Rigidbody2D::SetMassData(const Vector2f& center, float inertiaAboutOrigin)
{
    b2MassData data;
    data.mass = m_Mass;
    data.center = ToB2(center);
    data.I = Rigidbody2DDetail::PositiveInertiaAboutOrigin(m_Mass, center.x, center.y, inertiaAboutOrigin);
    m_Body->SetMassData(&data);
}

void Rigidbody2D::UpdateMass()
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody)
        return;
    const float mass = m_Mass;
    if (m_CustomMassData)
    {
        const Vector2f c = m_CustomCenterOfMass;
        SetMassData(c, mass * (c.x * c.x + c.y * c.y) + m_CustomInertia + kInertiaEpsilon);
        return;
    }
    const Vector2f c = FromB2(FixtureCenterOfMass(*m_Body));
    SetMassData(c, (mass + 0.1f) + mass * (c.x * c.x + c.y * c.y));
}

// Transform changes and root motion ------------------------------------------------------------------

bool Rigidbody2D::SetBodyPoseFromTransform()
{
    const Transform* transform = GetTransformPtr();
    if (!m_Body || !transform)
        return false;
    const Vector3f p = transform->GetPosition();
    const float angle = ZAngleOf(transform->GetRotation());
    if (!FiniteValue(p.x) || !FiniteValue(p.y) || std::fabs(p.x) > kMaxPose || std::fabs(p.y) > kMaxPose || !FiniteValue(angle))
        return false;
    m_Body->SetTransform(b2Vec2(p.x, p.y), angle);
    return true;
}

void Rigidbody2D::TransformChanged(int changeBits)
{
    // The manager writing this body's own pose (its messages are off then).
    if (!m_Body || m_Interpolation.writingPose)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool scriptMove = !manager || manager->GetColliderTransformMessagesEnabled();
    // During the manager's write-back: the body's own pose and awake dynamic bodies are left alone;
    // kinematic and sleeping bodies carried by a moving parent follow.
    if (!scriptMove && (m_Interpolation.writingPose || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;
    if (changeBits & kParentChanged)
    {
        m_BodyTransform = GetTransformPtr();
        if (manager)
            manager->AddRigidbody(*this);
    }
    if (changeBits & (kPositionChanged | kRotationChanged))
    {
        if (SetBodyPoseFromTransform())
            m_Body->SetAwake(true);
        if (scriptMove)
        {
            m_Interpolation.previousPoseValid = false;
            EndPositionMove();
            EndRotationMove();
        }
    }
    // Joint anchors and reference angles are taken at creation: a moved, turned or scaled body
    // gets its joints built again.
    if (changeBits & (kPositionChanged | kRotationChanged | kScaleChanged))
        RecreateAttachedJoints();
}

void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Body || motion.didApply)
        return;
    const Vector3f& d = motion.deltaPosition;
    const Quaternionf& q = motion.targetRotation;
    const float targetAngle = ZAngleOf(q);
    if (!FiniteValue(d.x) || !FiniteValue(d.y) || !FiniteValue(d.z) || !FiniteValue(targetAngle) || !FiniteValue(motion.gravityWeight))
        return;
    const float g = Clamp(motion.gravityWeight, 0, 1);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const Vector2f target = ClampPoint(FromB2(m_Body->GetPosition()) + Vector2f(d.x, d.y));
        m_Body->SetTransform(ToB2(target), targetAngle);
    }
    else
    {
        const Transform* transform = GetTransformPtr();
        const Quaternionf r = transform ? transform->GetRotation() : Quaternionf::identity;
        const Vector2f v = GetVelocity();
        if (m_GravityScale > 0)
            if (const Physics2DSettings* settings = GetPhysics2DSettings())
                AddForce(settings->GetGravity() * (-(1 - g) * m_Mass * m_GravityScale), kForceMode2DForce);
        const float k = GetTimeManagerPtr() ? GetTimeManager().GetInverseDeltaTime() : 1.0f;
        const Quaternionf inverse = Conjugate(r);
        Vector3f local = RotateVectorByQuat(inverse, d * k);
        const Vector3f own = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0));
        local.y = g * own.y + (1 - g) * local.y;
        const Vector3f velocity = RotateVectorByQuat(r, local);
        SetVelocity(Vector2f(velocity.x, velocity.y));
        MoveRotation(targetAngle * kRadToDeg);
    }
    m_Body->SetAwake(true);
    motion.didApply = true;
}

// Settings ------------------------------------------------------------------------------------------

void Rigidbody2D::SetMass(float mass)
{
    if (!FiniteValue(mass))
        return;
    m_Mass = Clamp(mass, kMinMass, kMaxValue);
    UpdateMass();
}

void Rigidbody2D::SetDrag(float drag)
{
    if (!FiniteValue(drag))
        return;
    m_LinearDrag = Clamp(drag, 0, kMaxValue);
    if (m_Body && !m_Interpolation.positionMovePending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (!FiniteValue(drag))
        return;
    m_AngularDrag = Clamp(drag, 0, kMaxValue);
    if (m_Body && !m_Interpolation.rotationMovePending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (!FiniteValue(scale))
        return;
    m_GravityScale = Clamp(scale, -kMaxValue, kMaxValue);
    if (m_Body && !m_Interpolation.positionMovePending)
    {
        m_Body->SetGravityScale(m_GravityScale);
        if (m_GravityScale != 0)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (!m_Body)
        return;
    const b2BodyType type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    if (m_Body->GetType() != type)
        WithoutFixtureDensities(*m_Body, [&] { m_Body->SetType(type); });
    m_Body->SetAwake(true);
    if (kinematic)
    {
        if (m_Interpolation.positionMovePending || m_Interpolation.rotationMovePending)
        {
            m_Interpolation.savedVelocity = Vector2f(0, 0);
            m_Interpolation.savedAngularVelocity = 0;
        }
        else
        {
            m_Body->SetLinearVelocity(b2Vec2(0, 0));
            m_Body->SetAngularVelocity(0);
        }
    }
    UpdateMass();
}

void Rigidbody2D::SetFixedAngle(bool fixed)
{
    m_FixedAngle = fixed;
    if (!m_Body)
        return;
    if (m_Body->IsFixedRotation() != fixed)
        WithoutFixtureDensities(*m_Body, [&] { m_Body->SetFixedRotation(fixed); });
    UpdateMass();
}

void Rigidbody2D::SetCollisionDetection(int mode)
{
    m_CollisionDetection = uint8_t(mode);
    if (m_Body)
        m_Body->SetBullet(mode == kCollisionDetection2DContinuous);
}

void Rigidbody2D::SetSleepingMode(int mode)
{
    m_SleepingMode = uint8_t(mode);
    if (!m_Body)
        return;
    m_Body->SetSleepingAllowed(mode != kSleepMode2DNeverSleep);
    if (mode == kSleepMode2DNeverSleep)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    m_Interpolation.previousPoseValid = false;
}

// Pose and velocities -------------------------------------------------------------------------------

Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body)
        return FromB2(m_Body->GetPosition());
    const Transform* transform = GetTransformPtr();
    if (!transform)
        return Vector2f(0, 0);
    const Vector3f p = transform->GetPosition();
    return Vector2f(p.x, p.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (!m_Body || !FinitePoint(position))
        return;
    m_Body->SetTransform(ToB2(ClampPoint(position)), m_Body->GetAngle());
    EndPositionMove();
    m_Interpolation.previousPoseValid = false;
}

float Rigidbody2D::GetRotation() const
{
    if (m_Body)
        return m_Body->GetAngle() * kRadToDeg;
    const Transform* transform = GetTransformPtr();
    return transform ? ZAngleOf(transform->GetRotation()) * kRadToDeg : 0;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (!m_Body || !FiniteValue(degrees))
        return;
    m_Body->SetTransform(m_Body->GetPosition(), Clamp(degrees, -kMaxValue, kMaxValue) * kDegToRad);
    EndRotationMove();
    m_Interpolation.previousPoseValid = false;
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (!m_Body || !FinitePoint(target))
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    if (!(dt > 0))
        return;
    if (!m_Interpolation.positionMovePending)
        m_Interpolation.savedVelocity = FromB2(m_Body->GetLinearVelocity());
    if (m_Body->GetType() != b2_staticBody)
    {
        const Vector2f v = (ClampPoint(target) - FromB2(m_Body->GetPosition())) * (1.0f / dt);
        if (v.x != 0 || v.y != 0)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(ToB2(v));
    }
    m_Body->SetGravityScale(0);
    m_Body->SetLinearDamping(0);
    m_Interpolation.positionMovePending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (!m_Body || !FiniteValue(degrees))
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    if (!(dt > 0))
        return;
    const float target = Clamp(degrees, -kMaxValue, kMaxValue) * kDegToRad;
    const float difference = target - m_Body->GetAngle();
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    if (!m_Interpolation.rotationMovePending)
        m_Interpolation.savedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody)
    {
        const float w = delta / dt;
        if (w != 0)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0);
    m_Interpolation.rotationMovePending = true;
}

void Rigidbody2D::EndPositionMove()
{
    if (!m_Interpolation.positionMovePending)
        return;
    m_Interpolation.positionMovePending = false;
    if (!m_Body)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        const Vector2f v = m_Interpolation.savedVelocity;
        if (v.x != 0 || v.y != 0)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(ToB2(v));
    }
    m_Body->SetGravityScale(m_GravityScale);
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::EndRotationMove()
{
    if (!m_Interpolation.rotationMovePending)
        return;
    m_Interpolation.rotationMovePending = false;
    if (!m_Body)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        const float w = m_Interpolation.savedAngularVelocity;
        if (w != 0)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Interpolation.positionMovePending)
        return m_Interpolation.savedVelocity;
    return m_Body ? FromB2(m_Body->GetLinearVelocity()) : Vector2f(0, 0);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!FiniteDynamics(velocity))
        return;
    if (m_Interpolation.positionMovePending)
    {
        m_Interpolation.savedVelocity = velocity;
        return;
    }
    if (!m_Body || m_Body->GetType() == b2_staticBody)
        return;
    if (velocity.x != 0 || velocity.y != 0)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(ToB2(velocity));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Interpolation.rotationMovePending)
        return m_Interpolation.savedAngularVelocity * kRadToDeg;
    return m_Body ? m_Body->GetAngularVelocity() * kRadToDeg : 0;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!FiniteDynamics(degreesPerSecond))
        return;
    const float w = degreesPerSecond * kDegToRad;
    if (m_Interpolation.rotationMovePending)
    {
        m_Interpolation.savedAngularVelocity = w;
        return;
    }
    if (!m_Body || m_Body->GetType() == b2_staticBody)
        return;
    if (w != 0)
        m_Body->SetAwake(true);
    m_Body->SetAngularVelocity(w);
}

Vector2f Rigidbody2D::GetCenterOfMass() const { return m_Body ? FromB2(m_Body->GetLocalCenter()) : Vector2f(0, 0); }

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    if (!m_Body || !FinitePoint(center))
        return;
    const float inertia = GetInertia();
    m_CustomCenterOfMass = ClampPoint(center);
    if (!m_CustomMassData)
    {
        m_CustomInertia = inertia;
        m_CustomMassData = true;
    }
    UpdateMass();
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const { return m_Body ? FromB2(m_Body->GetWorldCenter()) : Vector2f(0, 0); }

float Rigidbody2D::GetInertia() const
{
    if (m_CustomMassData)
        return m_CustomInertia;
    // Box2D's inertia is about the body origin: about the centre plus mass x |centre|^2.
    return m_Body ? m_Body->GetInertia() : 0;
}

void Rigidbody2D::SetInertia(float inertia)
{
    if (!m_Body || !FiniteValue(inertia))
        return;
    m_CustomInertia = Clamp(inertia, kMinMass, kMaxValue);
    if (!m_CustomMassData)
    {
        m_CustomCenterOfMass = FromB2(m_Body->GetLocalCenter());
        m_CustomMassData = true;
    }
    UpdateMass();
}

bool Rigidbody2D::IsSleeping() const { return m_Body && !m_Body->IsAwake(); }
bool Rigidbody2D::IsSimulatedAndAwake() const { return m_Body && m_Body->IsEnabled() && m_Body->IsAwake(); }

void Rigidbody2D::Sleep()
{
    if (m_Body)
        m_Body->SetAwake(false);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body)
        m_Body->SetAwake(true);
}

bool Rigidbody2D::IsSimulated() const { return m_Body && m_Body->IsEnabled(); }

void Rigidbody2D::SetSimulated(bool simulated)
{
    if (m_Body)
        m_Body->SetEnabled(simulated);
}

// Forces --------------------------------------------------------------------------------------------

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody || !FiniteDynamics(force))
        return;
    m_Body->SetAwake(true);
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        m_Body->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (!m_Body || !FiniteDynamics(force))
        return;
    AddForce(FromB2(m_Body->GetWorldVector(ToB2(force))), mode);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode)
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody || !FiniteDynamics(force) || !FinitePoint(position))
        return;
    m_Body->SetAwake(true);
    const b2Vec2 point = ToB2(ClampPoint(position));
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyLinearImpulse(ToB2(force), point, true);
    else
        m_Body->ApplyForce(ToB2(force), point, true);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody || !FiniteDynamics(torque))
        return;
    m_Body->SetAwake(true);
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyAngularImpulse(torque, true);
    else
        m_Body->ApplyTorque(torque, true);
}

Vector2f Rigidbody2D::GetPoint(const Vector2f& worldPoint) const
{
    return m_Body && FinitePoint(worldPoint) ? FromB2(m_Body->GetLocalPoint(ToB2(worldPoint))) : Vector2f(0, 0);
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& localPoint) const
{
    return m_Body && FinitePoint(localPoint) ? FromB2(m_Body->GetWorldPoint(ToB2(localPoint))) : Vector2f(0, 0);
}

Vector2f Rigidbody2D::GetVector(const Vector2f& worldVector) const
{
    return m_Body && FinitePoint(worldVector) ? FromB2(m_Body->GetLocalVector(ToB2(worldVector))) : Vector2f(0, 0);
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& localVector) const
{
    return m_Body && FinitePoint(localVector) ? FromB2(m_Body->GetWorldVector(ToB2(localVector))) : Vector2f(0, 0);
}

Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& worldPoint) const
{
    if (!m_Body || !FinitePoint(worldPoint))
        return Vector2f(0, 0);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    const float w = m_Body->GetAngularVelocity();
    const b2Vec2 c = m_Body->GetWorldCenter();
    return Vector2f(v.x - w * (worldPoint.y - c.y), v.y + w * (worldPoint.x - c.x));
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& localPoint) const
{
    return m_Body ? GetPointVelocity(GetRelativePoint(localPoint)) : Vector2f(0, 0);
}

// The manager's record ------------------------------------------------------------------------------

Vector3f Rigidbody2D::GetBodyPosition3() const
{
    const Transform* transform = GetTransformPtr();
    const float z = transform ? transform->GetPosition().z : 0;
    if (!m_Body)
        return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    return Vector3f(m_Body->GetPosition().x, m_Body->GetPosition().y, z);
}

Quaternionf Rigidbody2D::GetBodyRotation() const
{
    if (m_Body)
        return BodyRotationAboutZ(m_Body->GetAngle());
    const Transform* transform = GetTransformPtr();
    return transform ? transform->GetRotation() : Quaternionf::identity;
}

void Rigidbody2D::CapturePreviousPose()
{
    m_Interpolation.previousPosition = GetBodyPosition3();
    m_Interpolation.previousRotation = GetBodyRotation();
    m_Interpolation.previousAngle = m_Body ? m_Body->GetAngle() : ZAngleOf(m_Interpolation.previousRotation);
    m_Interpolation.previousPoseValid = true;
}

void Rigidbody2D::ResetInvalidPose()
{
    if (!m_Body)
        return;
    m_Body->SetTransform(b2Vec2(0, 0), 0);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0, 0));
        m_Body->SetAngularVelocity(0);
    }
    RecreateAttachedJoints();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)
VOREL_IMPLEMENT_CLASS(Rigidbody2D, &Rigidbody2D::InitializeClass, nullptr, nullptr)
