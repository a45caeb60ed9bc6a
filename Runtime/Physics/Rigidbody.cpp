#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <limits>

namespace
{
const char* const kRigidbodyInvalidParameter = "Invalid parameter because it was infinity or nan.";
const char* const kInertiaTooSmall = "Inertia tensor must be larger then zero in all coordinates.";
const float kInertiaMinimum = 1.1920929e-7f;
const float kRigidbodyInfiniteSweep = 1000000.0f;
const int kRaycastColliderClassID = 140;


Quaternionf NormalizeRotation(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length > 1e-6f ? q / length : Quaternionf::identity;
}

bool FiniteVector(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool FiniteRotation(const Quaternionf& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }


Rigidbody& AsRigidbodyReceiver(Object* receiver) { return *static_cast<Rigidbody*>(static_cast<Component*>(receiver)); }

void RigidbodyTransformChangedHandler(Object* receiver, int, MessageData& data) { AsRigidbodyReceiver(receiver).TransformChanged(int(data.data)); }

void RootMotionHandler(Object* receiver, int, MessageData& data)
{
    if (data.data)
        AsRigidbodyReceiver(receiver).ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.data));
}

void SendToTransformHierarchy(Transform& transform, const MessageIdentifier& message)
{
    MessageData data;
    transform.GetGameObject().SendMessage(message, data);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            SendToTransformHierarchy(*child, message);
}

void ConvertRigidbodySweepHit(const NxSweepQueryHit& in, float length, RaycastHit& out)
{
    out.point = KitMath::ToVector(in.point);
    out.normal = KitMath::ToVector(in.normal);
    out.faceID = in.faceID;
    out.distance = in.t * length;
    out.barycentric = Vector2f(0, 0);
    out.collider = in.hitShape ? static_cast<Collider*>(in.hitShape->userData) : nullptr;
}
}

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Mass(1.0f), m_Drag(0), m_AngularDrag(0.05f), m_UseGravity(true), m_IsKinematic(false),
      m_Interpolate(kInterpolateNone), m_Constraints(0), m_CollisionDetection(0)
{
    m_Record.previousPosition = Vector3f(0, 0, 0);
    m_Record.previousRotation = Quaternionf::identity;
    m_Record.skip = true;
    m_Record.currentValid = false;
    m_Record.currentSerial = 0;
    m_Record.currentActor = nullptr;
    m_Record.currentTransform = nullptr;
    m_Record.currentPosition = Vector3f(0, 0, 0);
    m_Record.currentRotation = Quaternionf::identity;
}

Rigidbody::~Rigidbody() { ReleaseActor(false); }

void Rigidbody::InitializeClass()
{
    RegisterMessageHandler(ClassID::Rigidbody, Messages::OnTransformChanged, &RigidbodyTransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(ClassID::Rigidbody, Messages::OnAnimatorMoveBuiltin, &RootMotionHandler, kMessageParamAnimatorMove);
}

bool Rigidbody::Kinematic() const { return m_Actor && m_Actor->readBodyFlag(NX_BF_KINEMATIC); }

// Life cycle ----------------------------------------------------------------------------------------

void Rigidbody::CreateActor(bool inActiveScene)
{
    NxScene* scene = inActiveScene ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (!scene)
        return;
    if (m_Actor && m_InActiveScene == inActiveScene && &m_Actor->getScene() == scene)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    NxBodyDesc body;
    body.setToDefault();
    body.wakeUpCounter = kWakeCounter;
    if (manager)
    {
        body.maxAngularVelocity = manager->GetMaxAngularVelocity();
        body.sleepLinearVelocity = manager->GetSleepVelocity();
        body.sleepAngularVelocity = manager->GetSleepAngularVelocity();
        body.solverIterationCount = NxU32(manager->GetSolverIterationCount());
    }
    NxActorDesc desc;
    if (m_Actor)
    {
        // The pose and the body state go over to the new actor.
        desc.globalPose = m_Actor->getGlobalPose();
        m_Actor->saveBodyToDesc(body);
        ReleaseActor(true);
    }
    else
    {
        body.massSpaceInertia = NxVec3(1, 1, 1);
        body.mass = std::max(m_Mass, kMinimumMass);
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.flags = (m_UseGravity ? 0 : NX_BF_DISABLE_GRAVITY) | (m_IsKinematic ? NX_BF_KINEMATIC : 0) |
                     NxU32(m_Constraints & kConstraintBits);
        if (const Transform* transform = GetTransformPtr())
        {
            const NxMat34 pose(NxMat33(KitMath::ToNx(transform->GetRotation())), KitMath::ToNx(transform->GetPosition()));
            if (pose.isFinite())
                desc.globalPose = pose;
        }
    }
    desc.body = &body;
    desc.userData = this;
    {
        PhysicsSceneMutation lock;
        m_Actor = scene->createActor(desc);
    }
    m_InActiveScene = inActiveScene && m_Actor;
    if (m_Actor && inActiveScene && GetGameObjectPtr())
        m_Actor->setGroup(KitMath::ActorGroupOfMask(GetGameObject().GetMessageMask()));
    UpdateInterpolationRecord();
}

void Rigidbody::CollectColliders(std::vector<Collider*>& colliders) const
{
    if (!m_Actor)
        return;
    for (NxU32 i = 0; i < m_Actor->getNbShapes(); ++i)
        if (Collider* collider = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
            colliders.push_back(collider);
}

void Rigidbody::ReleaseActor(bool reattachShapes)
{
    if (m_Actor)
    {
        std::vector<Collider*> colliders;
        CollectColliders(colliders);
        for (Collider* collider : colliders)
            collider->ReleaseShape();
        {
            PhysicsSceneMutation lock;
            m_Actor->getScene().releaseActor(*m_Actor);
        }
        m_Actor = nullptr;
        m_InActiveScene = false;
        if (reattachShapes)
            for (Collider* collider : colliders)
                collider->CreateIfActive(this);
        UpdateInterpolationRecord();
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbodyFromDepthList(*this);
}

void Rigidbody::PushSettingsToActor()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetConstraints(m_Constraints);
}

void Rigidbody::RegisterAtDepth()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const Transform* transform = GetTransformPtr();
    if (manager && transform && m_InActiveScene)
        manager->AddRigidbodyAtDepth(transform->CountAncestors(), *this);
}

void Rigidbody::AfterLoad(AwakeFromLoadMode mode)
{
    Component::AfterLoad(mode);
    const bool active = GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy();
    CreateActor(active);
    if (!(mode & kAwakeDidLoadFromDisk))
        PushSettingsToActor();
    else if (m_Actor)
        m_Actor->setSolverIterationCount(m_Actor->getSolverIterationCount());
    UpdateInterpolationRecord();
    if (active)
        SetActorPoseFromTransform();
    if (!m_IsKinematic)
        m_KinematicMoved = false;
    // Colliders below move their shapes onto this actor: on activation, and also when the body
    // is added to a live game object (loaded colliders attach themselves as they load).
    const bool loaded = (mode & (kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded)) != 0;
    if (active && ((mode & kAwakeActivate) || !loaded) && GetTransformPtr())
        SendToTransformHierarchy(*GetTransformPtr(), Messages::ForceRecreateCollider);
    if (m_InActiveScene)
        RegisterAtDepth();
}

void Rigidbody::Deactivate(int operation)
{
    if (operation != kWillDestroyGameObjectDeactivate)
        CreateActor(false);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbodyFromDepthList(*this);
    Component::Deactivate(operation);
}

void Rigidbody::MessageMaskChanged(uint32_t mask)
{
    if (m_Actor)
        m_Actor->setGroup(KitMath::ActorGroupOfMask(mask));
}

void Rigidbody::Reset()
{
    Component::Reset();
    m_Interpolate = kInterpolateNone;
    if (m_Actor)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0);
        SetConstraints(0);
        SetIsKinematic(false);
        m_KinematicMoved = false;
        SetUseGravity(true);
        m_Actor->wakeUp(kWakeCounter);
        SetCollisionDetectionMode(0);
        UpdateInterpolationRecord();
        return;
    }
    m_Mass = 1.0f;
    m_AngularDrag = 0.05f;
    m_Drag = 0;
    m_Constraints = 0;
    m_IsKinematic = false;
    m_UseGravity = true;
    m_CollisionDetection = 0;
}

void Rigidbody::CheckConsistency()
{
    if (!(m_Mass > kMinimumMass))
        m_Mass = kMinimumMass;
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        return;
    const bool wanted = m_Interpolate != kInterpolateNone && m_Actor && m_InActiveScene;
    if (wanted && m_InterpolationIndex < 0)
    {
        m_Record.previousPosition = Vector3f(0, 0, 0);
        m_Record.previousRotation = Quaternionf::identity;
        m_Record.skip = true;
        manager->AddInterpolationRecord(*this);
    }
    else if (!wanted && m_InterpolationIndex >= 0)
        manager->RemoveInterpolationRecord(*this);
}

// Transform changes and root motion ------------------------------------------------------------------

void Rigidbody::TransformChanged(int changeBits)
{
    if (!m_Actor)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool kinematic = Kinematic();
    if (manager && !manager->GetColliderTransformMessages() && !kinematic && !m_Actor->isSleeping())
        return;
    const Transform* transform = GetTransformPtr();
    if (!transform)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    // Bit 0x10 of the change mask is never set by the transform (its bits are 1, 2, 8 and 32):
    // physics' own writes are kept from this handler by switching the handler bits off instead.
    const bool both = ((changeBits & kPositionChanged) && (changeBits & kRotationChanged)) || (changeBits & kScaleChanged);
    // A kinematic body is only moved to the new pose: a teleport first would leave it no motion
    // over the step, and it would not carry what rests on it.
    PhysicsSceneMutation lock;
    if (both)
    {
        const NxMat34 pose(NxMat33(KitMath::ToNx(rotation)), KitMath::ToNx(position));
        if (!pose.isFinite())
            return;
        if (kinematic)
            m_Actor->moveGlobalPose(pose);
        else
            m_Actor->setGlobalPose(pose);
    }
    else if (changeBits & kRotationChanged)
    {
        if (kinematic)
            m_Actor->moveGlobalPose(NxMat34(NxMat33(KitMath::ToNx(rotation)), m_Actor->getGlobalPosition()));
        else
            m_Actor->setGlobalOrientationQuat(KitMath::ToNx(rotation));
    }
    else if (changeBits & kPositionChanged)
    {
        if (kinematic)
            m_Actor->moveGlobalPosition(KitMath::ToNx(position));
        else
            m_Actor->setGlobalPosition(KitMath::ToNx(position));
    }
    else
        return;
    if (kinematic)
        m_KinematicMoved = true;
    if (!kinematic)
        m_Record.skip = true;
}

void Rigidbody::SetActorPoseFromTransform()
{
    const Transform* transform = GetTransformPtr();
    if (!m_Actor || !transform)
        return;
    const NxMat34 pose(NxMat33(KitMath::ToNx(transform->GetRotation())), KitMath::ToNx(transform->GetPosition()));
    if (!pose.isFinite())
        return;
    PhysicsSceneMutation lock;
    m_Actor->setGlobalPose(pose);
    if (Kinematic())
    {
        m_Actor->moveGlobalPose(pose);
        m_KinematicMoved = true;
    }
}

void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Actor || motion.didApply)
        return;
    if (!FiniteVector(motion.deltaPosition) || !FiniteRotation(motion.targetRotation) || !std::isfinite(motion.gravityWeight))
    {
        VOREL_ERROR_OBJECT(kRigidbodyInvalidParameter, GetInstanceID());
        return;
    }
    if (Kinematic())
    {
        // One target for both: a rotation move alone would take the current position again.
        const NxVec3 target = m_Actor->getGlobalPosition() + KitMath::ToNx(motion.deltaPosition);
        {
            PhysicsSceneMutation lock;
            m_Actor->moveGlobalPose(NxMat34(NxMat33(KitMath::ToNx(NormalizeRotation(motion.targetRotation))), target));
        }
        m_KinematicMoved = false;
        motion.didApply = true;
        return;
    }
    // The reciprocal frame time answers 1 on a frame of no time, so nothing non-finite results.
    const float k = GetTimeManager().GetInverseDeltaTime();
    const float w = motion.gravityWeight;
    const NxMat33 r(m_Actor->getGlobalOrientationQuat());
    const NxMat33 rt = r.transposed();
    const NxVec3 m = rt * (KitMath::ToNx(motion.deltaPosition) * k);
    const NxVec3 u = rt * m_Actor->getLinearVelocity();
    const NxVec3 velocity = r * NxVec3(m.x, w * u.y + (1 - w) * m.y, m.z);
    if (!m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY))
        if (const PhysicsManager* manager = GetPhysicsManagerPtr())
            m_Actor->addForce(KitMath::ToNx(manager->GetGravity()) * -(1 - w), NX_FORCE);
    if (velocity.isFinite())
        m_Actor->setLinearVelocity(velocity);
    MoveRotation(motion.targetRotation);
    motion.didApply = true;
}

// Settings ------------------------------------------------------------------------------------------

#define VOREL_REFUSE_NON_FINITE(condition)                  \
    if (!(condition))                                       \
    {                                                       \
        VOREL_ERROR_OBJECT(kRigidbodyInvalidParameter, GetInstanceID()); \
        return;                                             \
    }

void Rigidbody::SetMass(float mass)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(mass));
    m_Mass = mass;
    if (!m_Actor)
        return;
    if (m_AutomaticMass)
        UpdateMassProperties();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMass() const { return m_Actor ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDensity(float density)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(density));
    if (m_Actor)
        m_Actor->updateMassFromShapes(density, 0);
}

void Rigidbody::SetDrag(float drag)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(drag));
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const { return m_Actor ? m_Actor->getLinearDamping() : m_Drag; }

void Rigidbody::SetAngularDrag(float drag)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(drag));
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const { return m_Actor ? m_Actor->getAngularDamping() : m_AngularDrag; }

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (!m_Actor)
        return;
    if (use)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        m_Actor->wakeUp(kWakeCounter);
    }
    else
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
}

bool Rigidbody::GetUseGravity() const { return m_Actor ? !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) : m_UseGravity; }

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    UpdateInterpolationRecord();
    m_KinematicMoved = false;
}

bool Rigidbody::GetIsKinematic() const { return m_Actor ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic; }

void Rigidbody::SetConstraints(int constraints)
{
    const int wanted = constraints & kConstraintBits;
    if (!m_Actor)
    {
        m_Constraints = wanted;
        return;
    }
    const int current = GetConstraints();
    if (current & ~wanted)
        m_Actor->wakeUp(kWakeCounter);
    for (int bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        if (wanted & bit)
            m_Actor->raiseBodyFlag(NxBodyFlag(bit));
        else
            m_Actor->clearBodyFlag(NxBodyFlag(bit));
    m_Constraints = wanted;
}

int Rigidbody::GetConstraints() const
{
    if (!m_Actor)
        return m_Constraints;
    int bits = 0;
    for (int bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        if (m_Actor->readBodyFlag(NxBodyFlag(bit)))
            bits |= bit;
    return bits;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    const int current = GetConstraints();
    SetConstraints(freeze ? current | kFreezeRotationBits : current & ~kFreezeRotationBits);
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    std::vector<Collider*> colliders;
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode >= kInterpolateNone && mode <= kExtrapolate ? mode : kInterpolateNone);
    UpdateInterpolationRecord();
}

void Rigidbody::SetVelocity(const Vector3f& v)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(v));
    if (m_Actor)
        m_Actor->setLinearVelocity(KitMath::ToNx(v));
}

Vector3f Rigidbody::GetVelocity() const { return m_Actor ? KitMath::ToVector(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0); }

void Rigidbody::SetAngularVelocity(const Vector3f& w)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(w));
    if (m_Actor)
        m_Actor->setAngularVelocity(KitMath::ToNx(w));
}

Vector3f Rigidbody::GetAngularVelocity() const { return m_Actor ? KitMath::ToVector(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0); }

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(center));
    m_AutomaticMass = false;
    if (m_Actor)
        m_Actor->setCMassOffsetLocalPosition(KitMath::ToNx(center));
}

Vector3f Rigidbody::GetCenterOfMass() const { return m_Actor ? KitMath::ToVector(m_Actor->getCMassLocalPose().t) : Vector3f(0, 0, 0); }

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor ? KitMath::ToVector(m_Actor->getCMassGlobalPose().t) : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(tensor));
    m_AutomaticMass = false;
    if (!(tensor.x > kInertiaMinimum && tensor.y > kInertiaMinimum && tensor.z > kInertiaMinimum))
    {
        VOREL_ERROR_OBJECT(kInertiaTooSmall, GetInstanceID());
        return;
    }
    if (m_Actor)
        m_Actor->setMassSpaceInertiaTensor(KitMath::ToNx(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const { return m_Actor ? KitMath::ToVector(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1); }

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    VOREL_REFUSE_NON_FINITE(FiniteRotation(rotation));
    m_AutomaticMass = false;
    if (!m_Actor)
        return;
    NxMat34 pose = m_Actor->getCMassLocalPose();
    pose.M.fromQuat(KitMath::ToNx(NormalizeRotation(rotation)));
    m_Actor->setCMassOffsetLocalPose(pose);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor ? KitMath::ToQuaternion(m_Actor->getCMassLocalPose().M.toQuat()) : Quaternionf::identity;
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (!m_Actor)
        return;
    PhysicsSceneMutation lock;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

bool Rigidbody::GetDetectCollisions() const { return !m_Actor || !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION); }

void Rigidbody::SetUseConeFriction(bool use)
{
    if (!m_Actor)
        return;
    if (use)
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
    else
        m_Actor->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

bool Rigidbody::GetUseConeFriction() const { return !m_Actor || !m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION); }

void Rigidbody::SetMaxAngularVelocity(float value)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(value));
    if (m_Actor)
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxAngularVelocity() const { return m_Actor ? m_Actor->getMaxAngularVelocity() : 0.0f; }

void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor)
        m_Actor->setSolverIterationCount(NxU32(std::max(count, 0)));
}

int Rigidbody::GetSolverIterationCount() const { return m_Actor ? int(m_Actor->getSolverIterationCount()) : 0; }

void Rigidbody::SetSleepVelocity(float value)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(value));
    if (m_Actor)
        m_Actor->setSleepLinearVelocity(value);
}

float Rigidbody::GetSleepVelocity() const { return m_Actor ? m_Actor->getSleepLinearVelocity() : 0.0f; }

void Rigidbody::SetSleepAngularVelocity(float value)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(value));
    if (m_Actor)
        m_Actor->setSleepAngularVelocity(value);
}

float Rigidbody::GetSleepAngularVelocity() const { return m_Actor ? m_Actor->getSleepAngularVelocity() : 0.0f; }

void Rigidbody::UpdateMassProperties()
{
    if (!m_AutomaticMass || !m_Actor)
        return;
    PhysicsSceneMutation lock;
    for (NxU32 i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        const NxShape* shape = m_Actor->getShapes()[i];
        const Collider* collider = static_cast<const Collider*>(shape->userData);
        if (shape->isTrigger() || (collider && collider->GetClassID() == kRaycastColliderClassID))
            continue;
        m_Actor->updateMassFromShapes(0, std::max(m_Mass, kMinimumMass));
        return;
    }
    m_Actor->setMass(std::max(m_Mass, kMinimumMass));
    m_Actor->setCMassOffsetLocalPosition(NxVec3(0, 0, 0));
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1, 1, 1));
}

// Pose ----------------------------------------------------------------------------------------------

Vector3f Rigidbody::GetPosition() const { return m_Actor ? KitMath::ToVector(m_Actor->getGlobalPosition()) : Vector3f(0, 0, 0); }

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? KitMath::ToQuaternion(m_Actor->getGlobalOrientationQuat()) : Quaternionf::identity;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(position));
    if (!m_Actor)
        return;
    PhysicsSceneMutation lock;
    if (Kinematic())
    {
        m_Actor->setGlobalPosition(KitMath::ToNx(position));
        m_Actor->moveGlobalPosition(KitMath::ToNx(position));
        m_KinematicMoved = false;
        return;
    }
    m_Record.skip = true;
    m_Actor->setGlobalPosition(KitMath::ToNx(position));
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    VOREL_REFUSE_NON_FINITE(FiniteRotation(rotation));
    if (!m_Actor)
        return;
    const NxQuat q = KitMath::ToNx(NormalizeRotation(rotation));
    PhysicsSceneMutation lock;
    if (Kinematic())
    {
        m_Actor->setGlobalOrientationQuat(q);
        m_Actor->moveGlobalPose(m_Actor->getGlobalPose());
        m_KinematicMoved = false;
        return;
    }
    m_Record.skip = true;
    m_Actor->setGlobalOrientationQuat(q);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(position));
    if (!m_Actor)
        return;
    PhysicsSceneMutation lock;
    if (Kinematic())
    {
        m_Actor->moveGlobalPosition(KitMath::ToNx(position));
        m_KinematicMoved = false;
    }
    else
        m_Actor->setGlobalPosition(KitMath::ToNx(position));
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    VOREL_REFUSE_NON_FINITE(FiniteRotation(rotation));
    if (!m_Actor)
        return;
    const NxQuat q = KitMath::ToNx(NormalizeRotation(rotation));
    PhysicsSceneMutation lock;
    if (Kinematic())
    {
        // The position of a move earlier in this step stays the target.
        m_Actor->moveGlobalOrientationQuat(q);
        m_KinematicMoved = false;
    }
    else
        m_Actor->setGlobalOrientationQuat(q);
}

// Forces --------------------------------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(force));
    if (m_Actor && !Kinematic())
        m_Actor->addForce(KitMath::ToNx(force), NxForceMode(mode));
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(force));
    if (m_Actor && !Kinematic())
        m_Actor->addLocalForce(KitMath::ToNx(force), NxForceMode(mode));
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(torque));
    if (m_Actor && !Kinematic())
        m_Actor->addTorque(KitMath::ToNx(torque), NxForceMode(mode));
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(torque));
    if (m_Actor && !Kinematic())
        m_Actor->addLocalTorque(KitMath::ToNx(torque), NxForceMode(mode));
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    VOREL_REFUSE_NON_FINITE(FiniteVector(force) && FiniteVector(position));
    if (m_Actor && !Kinematic())
        m_Actor->addForceAtPos(KitMath::ToNx(force), KitMath::ToNx(position), NxForceMode(mode));
}

void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    sqrDistance = std::numeric_limits<float>::infinity();
    closest = point;
    if (!m_Actor)
        return;
    if (m_Actor->getNbShapes() == 0)
    {
        closest = KitMath::ToVector(m_Actor->getCMassGlobalPose().t);
        sqrDistance = SqrMagnitude(point - closest);
        return;
    }
    for (NxU32 i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        const NxBounds3 b = m_Actor->getShapes()[i]->getWorldBounds();
        const Vector3f lo = KitMath::ToVector(b.min), hi = KitMath::ToVector(b.max);
        Vector3f candidate;
        float d2;
        CalculateClosestPointOnAABB(point, AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), candidate, d2);
        if (d2 < sqrDistance)
        {
            sqrDistance = d2;
            closest = candidate;
        }
    }
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    VOREL_REFUSE_NON_FINITE(std::isfinite(force) && FiniteVector(position) && std::isfinite(radius) && std::isfinite(upwardsModifier));
    if (!m_Actor)
        return;
    const Vector3f e = position - Vector3f(0, upwardsModifier, 0);
    Vector3f c;
    float d2;
    ClosestPointOnBounds(position, c, d2);
    if (upwardsModifier != 0)
    {
        float ignored;
        ClosestPointOnBounds(e, c, ignored);
    }
    const float k = radius <= 1e-5f ? 1.0f : 1.0f - std::min(std::max(std::sqrt(d2) / radius, 0.0f), 1.0f);
    Vector3f direction = c - e;
    const float length = Magnitude(direction);
    direction = length > 1e-5f ? direction / length : Vector3f(0, 1, 0);
    if (!Kinematic())
        m_Actor->addForceAtPos(KitMath::ToNx(direction * (k * force)), KitMath::ToNx(c), NxForceMode(mode));
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor && FiniteVector(worldPoint) ? KitMath::ToVector(m_Actor->getPointVelocity(KitMath::ToNx(worldPoint))) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor && FiniteVector(localPoint) ? KitMath::ToVector(m_Actor->getLocalPointVelocity(KitMath::ToNx(localPoint))) : Vector3f(0, 0, 0);
}

// Sleep and sweeps ----------------------------------------------------------------------------------

void Rigidbody::Sleep()
{
    if (m_Actor)
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor)
        m_Actor->wakeUp(kWakeCounter);
}

bool Rigidbody::IsSleeping() const { return m_Actor && m_Actor->isSleeping(); }

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    if (!m_Actor)
        return false;
    const float length = std::isinf(distance) ? kRigidbodyInfiniteSweep : distance;
    NxSweepQueryHit kitHit;
    if (!m_Actor->linearSweep(KitMath::ToNx(direction * length), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kitHit, nullptr))
        return false;
    ConvertRigidbodySweepHit(kitHit, length, hit);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    static std::vector<RaycastHit> s_Hits;
    static NxSweepQueryHit s_KitHits[kMaxSweepHits];
    s_Hits.clear();
    if (!m_Actor)
        return s_Hits;
    const float length = std::isinf(distance) ? kRigidbodyInfiniteSweep : distance;
    const NxU32 count = m_Actor->linearSweep(KitMath::ToNx(direction * length), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                             nullptr, kMaxSweepHits, s_KitHits, nullptr);
    s_Hits.resize(count);
    for (NxU32 i = 0; i < count; ++i)
        ConvertRigidbodySweepHit(s_KitHits[i], length, s_Hits[i]);
    return s_Hits;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)
VOREL_IMPLEMENT_CLASS(Rigidbody, &Rigidbody::InitializeClass, nullptr, nullptr)
