// Joints: descriptions and their validation, the Bullet constraints behind the three kinds (a
// six-degree-of-freedom spring constraint for D6 and revolute joints, a one-row constraint of the
// layer's own for distance joints), the per-substep spring impulses and break checks, and the
// scene's joint list.

#include "Platform/PhysicsKit/KitBullet.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

namespace
{
const NxReal kPi = 3.1415927f;
// The middle Euler angle of the XYZ order cannot reach 90 degrees.
const NxReal kMaxSwing1 = 0.5f * kPi - 0.01f;
const btScalar kStopERP = 0.8f;

bool Finite(NxReal v) { return KitFinite(v); }

bool UsableDirection(const NxVec3& v) { return v.isFinite() && v.magnitudeSquared() > 1e-12f; }

btVector3 PerpendicularTo(const btVector3& n)
{
    btVector3 p, q;
    btPlaneSpace1(n, p, q);
    return p;
}

// Rows of a joint frame: x the axis, y the normal made orthogonal to it, z = x * y.
btTransform FrameOf(const NxVec3& anchor, const NxVec3& axis, const NxVec3& normal)
{
    btVector3 x = ToBt(axis).normalized();
    btVector3 y = ToBt(normal) - x * x.dot(ToBt(normal));
    if (y.length2() < 1e-12f)
        y = PerpendicularTo(x);
    y.normalize();
    btVector3 z = x.cross(y);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(anchor));
}

// The constraint of a distance joint: one row along the line between the two anchors, active
// while the distance is outside an enforced bound (and the spring is off).
class KitDistanceConstraint : public btTypedConstraint
{
public:
    KitDistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB)
    {
    }
    NxReal minDistance = 0, maxDistance = 0;
    bool enforceMin = false, enforceMax = false;

    void positions(btVector3& pa, btVector3& pb) const
    {
        pa = m_rbA.getCenterOfMassTransform() * m_PivotA;
        pb = m_rbB.getCenterOfMassTransform() * m_PivotB;
    }
    void getInfo1(btConstraintInfo1* info) override
    {
        btVector3 pa, pb;
        positions(pa, pb);
        btScalar d = (pb - pa).length();
        m_Sign = 0;
        if (enforceMax && d > maxDistance)
            m_Sign = -1;
        else if (enforceMin && d < minDistance && d > 1e-6f)
            m_Sign = 1;
        info->m_numConstraintRows = m_Sign ? 1 : 0;
        info->nub = m_Sign ? 5 : 6;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 pa, pb;
        positions(pa, pb);
        btVector3 delta = pb - pa;
        btScalar d = delta.length();
        btVector3 n = d > 1e-6f ? delta / d : btVector3(1, 0, 0);
        btVector3 ra = pa - m_rbA.getCenterOfMassPosition();
        btVector3 rb = pb - m_rbB.getCenterOfMassPosition();
        btVector3 ja = -ra.cross(n), jb = rb.cross(n);
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[k] = -n[k];
            info->m_J1angularAxis[k] = ja[k];
            if (info->m_J2linearAxis)
                info->m_J2linearAxis[k] = n[k];
            if (info->m_J2angularAxis)
                info->m_J2angularAxis[k] = jb[k];
        }
        btScalar bound = m_Sign < 0 ? maxDistance : minDistance;
        info->m_constraintError[0] = info->fps * info->erp * (bound - d);
        info->m_lowerLimit[0] = m_Sign < 0 ? -SIMD_INFINITY : 0;
        info->m_upperLimit[0] = m_Sign < 0 ? 0 : SIMD_INFINITY;
    }
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
    const btVector3& pivotA() const { return m_PivotA; }
    const btVector3& pivotB() const { return m_PivotB; }

private:
    btVector3 m_PivotA, m_PivotB;
    int m_Sign = 0;
};

btRigidBody& BodyOf(NxScene& scene, NxActor* actor)
{
    return actor ? *NxKitAccess::body(*actor) : *NxKitAccess::state(scene).worldBody;
}

// The joint frame of slot i in its Bullet body's space (the centre-of-mass frame, turned by a
// folded shape rotation).
btTransform BodyFrame(const NxJointDesc& d, int i)
{
    btTransform f = FrameOf(d.localAnchor[i], d.localAxis[i], d.localNormal[i]);
    if (d.actor[i])
        return ToBt(NxKitAccess::bodyFrame(*d.actor[i])).inverse() * f;
    return f;
}

void SoftStop(btGeneric6DofSpring2Constraint& c, int index, const NxJointLimitSoftDesc& limit, NxReal dt)
{
    c.setBounce(index, std::min(std::max(limit.restitution, 0.0f), 1.0f));
    if (limit.spring > 0)
    {
        // A spring-damper stop for one step of dt, as error reduction and constraint mixing.
        const btScalar denominator = dt * limit.spring + limit.damping;
        c.setParam(BT_CONSTRAINT_STOP_ERP, dt * limit.spring / denominator, index);
        c.setParam(BT_CONSTRAINT_STOP_CFM, 1 / denominator, index);
    }
}

void Drive(btGeneric6DofSpring2Constraint& c, int index, const NxJointDriveDesc& drive, NxReal target, NxReal velocity)
{
    if (drive.driveType & NX_D6JOINT_DRIVE_POSITION)
    {
        c.enableSpring(index, true);
        c.setStiffness(index, drive.spring);
        c.setDamping(index, drive.damping);
        c.setEquilibriumPoint(index, target);
    }
    if ((drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) && drive.damping > 0)
    {
        c.enableMotor(index, true);
        c.setTargetVelocity(index, velocity);
        c.setMaxMotorForce(index, drive.forceLimit);
    }
}

btVector3 EulerXYZ(const NxQuat& q)
{
    btVector3 xyz(0, 0, 0);
    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(q)), xyz);
    return xyz;
}

bool FiniteQuat(const NxQuat& q) { return q.isFinite(); }
} // namespace

// ---- Descriptions ----------------------------------------------------------------------------

bool NxJointLimitSoftDesc::isValid() const
{
    return Finite(value) && Finite(restitution) && restitution >= 0 && restitution <= 1 && Finite(spring) && spring >= 0 &&
           Finite(damping) && damping >= 0;
}

bool NxJointLimitDesc::isValid() const
{
    return Finite(value) && Finite(restitution) && restitution >= 0 && restitution <= 1 && Finite(hardness) && hardness >= 0 &&
           hardness <= 1;
}

bool NxJointDriveDesc::isValid() const
{
    return driveType <= 3 && Finite(spring) && spring >= 0 && Finite(damping) && damping >= 0 && forceLimit >= 0 &&
           !std::isnan(forceLimit);
}

bool NxMotorDesc::isValid() const { return !std::isnan(velTarget) && Finite(maxForce) && maxForce >= 0; }

bool NxJointDesc::isCommonValid() const
{
    if (!actor[0] && !actor[1])
        return false;
    if (actor[0] == actor[1])
        return false;
    bool dynamic = false;
    for (int i = 0; i < 2; ++i)
    {
        if (!localAnchor[i].isFinite() || !UsableDirection(localAxis[i]) || !UsableDirection(localNormal[i]))
            return false;
        NxVec3 a = localAxis[i], n = localNormal[i];
        NxReal parallel = a.cross(n).magnitudeSquared();
        if (parallel < 1e-10f * a.magnitudeSquared() * n.magnitudeSquared())
            return false;
        if (actor[i] && actor[i]->isDynamic())
            dynamic = true;
    }
    return dynamic && !std::isnan(maxForce) && maxForce >= 0 && !std::isnan(maxTorque) && maxTorque >= 0;
}

bool NxJointDesc::isValid() const
{
    switch (m_Type)
    {
    case NX_JOINT_D6: return static_cast<const NxD6JointDesc*>(this)->isValid();
    case NX_JOINT_REVOLUTE: return static_cast<const NxRevoluteJointDesc*>(this)->isValid();
    case NX_JOINT_DISTANCE: return static_cast<const NxDistanceJointDesc*>(this)->isValid();
    }
    return false;
}

void NxJointDesc::setGlobalAnchor(const NxVec3& worldAnchor)
{
    for (int i = 0; i < 2; ++i)
        localAnchor[i] = actor[i] ? actor[i]->getGlobalPose().inverseRT() * worldAnchor : worldAnchor;
}

void NxJointDesc::setGlobalAxis(const NxVec3& worldAxis)
{
    btVector3 x = ToBt(worldAxis).normalized();
    NxVec3 normal = ToNx(PerpendicularTo(x));
    for (int i = 0; i < 2; ++i)
    {
        NxMat33 inv = actor[i] ? actor[i]->getGlobalPose().M.transposed() : NxMat33();
        localAxis[i] = inv * ToNx(x);
        localNormal[i] = inv * normal;
    }
}

bool NxD6JointDesc::isValid() const
{
    auto motion = [](NxD6JointMotion m) { return m >= NX_D6JOINT_MOTION_LOCKED && m <= NX_D6JOINT_MOTION_FREE; };
    if (!motion(xMotion) || !motion(yMotion) || !motion(zMotion) || !motion(swing1Motion) || !motion(swing2Motion) ||
        !motion(twistMotion))
        return false;
    if (!linearLimit.isValid() || linearLimit.value < 0 || !swing1Limit.isValid() || swing1Limit.value < 0 ||
        !swing2Limit.isValid() || swing2Limit.value < 0 || !twistLimit.isValid())
        return false;
    for (const NxJointDriveDesc* d : {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive})
        if (!d->isValid())
            return false;
    if (!drivePosition.isFinite() || !FiniteQuat(driveOrientation) || !driveLinearVelocity.isFinite() ||
        !driveAngularVelocity.isFinite())
        return false;
    if (projectionMode < NX_JPM_NONE || projectionMode > NX_JPM_LINEAR_MINDIST || !Finite(projectionDistance) ||
        projectionDistance < 0 || !Finite(projectionAngle) || projectionAngle < 0 || !Finite(gearRatio))
        return false;
    return isCommonValid();
}

bool NxRevoluteJointDesc::isValid() const
{
    if (!limit.isValid() || !motor.isValid() || !spring.isValid())
        return false;
    if (!Finite(projectionDistance) || projectionDistance < 0 || !Finite(projectionAngle) || projectionAngle < 0 ||
        projectionMode < NX_JPM_NONE || projectionMode > NX_JPM_LINEAR_MINDIST)
        return false;
    return isCommonValid();
}

bool NxDistanceJointDesc::isValid() const
{
    if (!Finite(maxDistance) || maxDistance < 0 || !Finite(minDistance) || minDistance < 0 || !spring.isValid())
        return false;
    if ((flags & NX_DJF_MAX_DISTANCE_ENABLED) && (flags & NX_DJF_MIN_DISTANCE_ENABLED) && minDistance > maxDistance)
        return false;
    return isCommonValid();
}

// ---- Joints ----------------------------------------------------------------------------------

void* NxJoint::operator new(size_t size) { return NxKitAlloc(size); }
void NxJoint::operator delete(void* block) { NxKitFree(block); }

NxJoint::~NxJoint() { unbind(NX_JS_UNBOUND); }

NxD6Joint* NxJoint::isD6Joint() { return getType() == NX_JOINT_D6 ? static_cast<NxD6Joint*>(this) : nullptr; }
NxRevoluteJoint* NxJoint::isRevoluteJoint() { return getType() == NX_JOINT_REVOLUTE ? static_cast<NxRevoluteJoint*>(this) : nullptr; }
NxDistanceJoint* NxJoint::isDistanceJoint() { return getType() == NX_JOINT_DISTANCE ? static_cast<NxDistanceJoint*>(this) : nullptr; }

void NxJoint::getActors(NxActor** actor1, NxActor** actor2) const
{
    if (actor1)
        *actor1 = m_Desc->actor[0];
    if (actor2)
        *actor2 = m_Desc->actor[1];
}

void NxJoint::setBreakable(NxReal maxForce, NxReal maxTorque)
{
    if (std::isnan(maxForce) || maxForce < 0 || std::isnan(maxTorque) || maxTorque < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxJoint::setBreakable: a limit is negative or not a number");
        return;
    }
    m_Desc->maxForce = std::min(maxForce, NX_MAX_REAL);
    m_Desc->maxTorque = std::min(maxTorque, NX_MAX_REAL);
    if (m_Constraint)
    {
        const bool breakable = m_Desc->maxForce < NX_MAX_REAL || m_Desc->maxTorque < NX_MAX_REAL;
        if (breakable && !m_Feedback)
        {
            m_Feedback = new (NxKitAlloc(sizeof(btJointFeedback))) btJointFeedback();
            m_Constraint->setJointFeedback(m_Feedback);
            m_Constraint->enableFeedback(true);
        }
    }
}

void NxJoint::getBreakable(NxReal& maxForce, NxReal& maxTorque) const
{
    maxForce = m_Desc->maxForce;
    maxTorque = m_Desc->maxTorque;
}

void NxJoint::unbind(NxJointState state)
{
    if (m_Constraint)
    {
        NxKitAccess::world(*m_Scene)->removeConstraint(m_Constraint);
        delete m_Constraint;
        m_Constraint = nullptr;
    }
    if (m_Feedback)
    {
        NxKitFree(m_Feedback);
        m_Feedback = nullptr;
    }
    m_State = state;
}

void NxJoint::storeCommon(const NxJointDesc& desc)
{
    m_Desc->maxForce = std::min(desc.maxForce, NX_MAX_REAL);
    m_Desc->maxTorque = std::min(desc.maxTorque, NX_MAX_REAL);
}

bool NxJoint::checkLoad(const NxJointDesc& desc, bool valid, const char* what)
{
    if (!valid)
    {
        KitError(m_Scene->getPhysicsSDK(), what);
        return false;
    }
    for (NxActor* a : desc.actor)
        if (a && (&a->getScene() != m_Scene || NxKitAccess::released(*a)))
        {
            KitError(m_Scene->getPhysicsSDK(), what);
            return false;
        }
    return true;
}

bool NxJoint::bind()
{
    unbind(NX_JS_UNBOUND);
    NxJointDesc& d = *m_Desc;
    if (!d.actor[0] && !d.actor[1])
        return false;
    btRigidBody& a = BodyOf(*m_Scene, d.actor[0]);
    btRigidBody& b = BodyOf(*m_Scene, d.actor[1]);
    const btTransform fa = BodyFrame(d, 0), fb = BodyFrame(d, 1);
    NxReal dt = 1.0f / 60.0f;
    {
        NxU32 iterations;
        NxTimeStepMethod method;
        m_Scene->getTiming(dt, iterations, method);
    }
    if (getType() == NX_JOINT_DISTANCE)
    {
        const NxDistanceJointDesc& dd = static_cast<NxDistanceJoint*>(this)->m_Distance;
        KitDistanceConstraint* c = new KitDistanceConstraint(a, b, fa.getOrigin(), fb.getOrigin());
        const bool spring = (dd.flags & NX_DJF_SPRING_ENABLED) != 0;
        c->minDistance = dd.minDistance;
        c->maxDistance = dd.maxDistance;
        c->enforceMin = !spring && (dd.flags & NX_DJF_MIN_DISTANCE_ENABLED);
        c->enforceMax = !spring && (dd.flags & NX_DJF_MAX_DISTANCE_ENABLED);
        m_Constraint = c;
    }
    else
    {
        btGeneric6DofSpring2Constraint* c = new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
        for (int i = 0; i < 6; ++i)
        {
            c->setLimit(i, 0, 0);
            // Locked and limited motions correct most of their error each step: with Bullet's
            // default (0.2) a loaded chain stretches by centimetres per joint.
            c->setParam(BT_CONSTRAINT_STOP_ERP, kStopERP, i);
        }
        if (getType() == NX_JOINT_REVOLUTE)
        {
            NxRevoluteJointDesc& r = static_cast<NxRevoluteJoint*>(this)->m_Revolute;
            if (r.flags & NX_RJF_LIMIT_ENABLED)
            {
                NxReal lo = r.limit.low.value, hi = r.limit.high.value;
                if (lo < -kPi || hi > kPi)
                {
                    if (!m_LoggedClamp)
                        KitError(m_Scene->getPhysicsSDK(), "NxRevoluteJoint: limits beyond 180 degrees are clamped to 180 degrees");
                    m_LoggedClamp = true;
                    lo = std::max(lo, -kPi);
                    hi = std::min(hi, kPi);
                }
                c->setLimit(3, lo, hi);
                c->setBounce(3, std::max(r.limit.low.restitution, r.limit.high.restitution));
            }
            else
                c->setLimit(3, 1, -1);
            if (r.flags & NX_RJF_MOTOR_ENABLED)
            {
                c->enableMotor(3, true);
                c->setTargetVelocity(3, std::max(-NX_MAX_REAL, std::min(r.motor.velTarget, NX_MAX_REAL)));
                c->setMaxMotorForce(3, r.motor.maxForce);
            }
            if (r.flags & NX_RJF_SPRING_ENABLED)
            {
                c->enableSpring(3, true);
                c->setStiffness(3, r.spring.spring);
                c->setDamping(3, r.spring.damper);
                c->setEquilibriumPoint(3, r.spring.targetValue);
            }
            if (r.projectionMode != NX_JPM_NONE && !m_LoggedProjection)
            {
                KitError(m_Scene->getPhysicsSDK(), "NxRevoluteJoint: projection is not carried out");
                m_LoggedProjection = true;
            }
        }
        else
        {
            NxD6JointDesc& x = static_cast<NxD6Joint*>(this)->m_D6;
            const NxD6JointMotion linear[3] = {x.xMotion, x.yMotion, x.zMotion};
            for (int i = 0; i < 3; ++i)
            {
                if (linear[i] == NX_D6JOINT_MOTION_FREE)
                    c->setLimit(i, 1, -1);
                else if (linear[i] == NX_D6JOINT_MOTION_LIMITED)
                {
                    c->setLimit(i, -x.linearLimit.value, x.linearLimit.value);
                    SoftStop(*c, i, x.linearLimit, dt);
                }
            }
            NxReal swing1 = x.swing1Limit.value, swing2 = x.swing2Limit.value;
            if (x.swing1Motion == NX_D6JOINT_MOTION_LIMITED && x.swing2Motion == NX_D6JOINT_MOTION_LIMITED)
                swing1 = swing2 = std::max(swing1, swing2);
            swing1 = std::min(swing1, kMaxSwing1);
            swing2 = std::min(swing2, kPi);
            const NxD6JointMotion angular[3] = {x.twistMotion, x.swing1Motion, x.swing2Motion};
            const NxJointLimitSoftDesc* stops[3] = {&x.twistLimit.low, &x.swing1Limit, &x.swing2Limit};
            const NxReal lows[3] = {std::max(x.twistLimit.low.value, -kPi), -swing1, -swing2};
            const NxReal highs[3] = {std::min(x.twistLimit.high.value, kPi), swing1, swing2};
            for (int i = 0; i < 3; ++i)
            {
                if (angular[i] == NX_D6JOINT_MOTION_FREE)
                    c->setLimit(3 + i, i == 1 ? -kMaxSwing1 : 1, i == 1 ? kMaxSwing1 : -1);
                else if (angular[i] == NX_D6JOINT_MOTION_LIMITED)
                {
                    c->setLimit(3 + i, lows[i], highs[i]);
                    SoftStop(*c, 3 + i, *stops[i], dt);
                }
            }
            const bool slerp = (x.flags & NX_D6JOINT_SLERP_DRIVE) != 0;
            const NxJointDriveDesc* drives[6] = {&x.xDrive, &x.yDrive, &x.zDrive, slerp ? &x.slerpDrive : &x.twistDrive,
                                                 slerp ? &x.slerpDrive : &x.swingDrive, slerp ? &x.slerpDrive : &x.swingDrive};
            const btVector3 euler = EulerXYZ(x.driveOrientation);
            for (int i = 0; i < 6; ++i)
            {
                if ((i < 3 ? linear[i] : angular[i - 3]) == NX_D6JOINT_MOTION_LOCKED)
                    continue;
                const NxReal target = i < 3 ? (&x.drivePosition.x)[i] : euler[i - 3];
                const NxReal velocity = i < 3 ? (&x.driveLinearVelocity.x)[i] : (&x.driveAngularVelocity.x)[i - 3];
                Drive(*c, i, *drives[i], target, velocity);
            }
            if (x.projectionMode != NX_JPM_NONE && !m_LoggedProjection)
            {
                KitError(m_Scene->getPhysicsSDK(), "NxD6Joint: projection is not carried out");
                m_LoggedProjection = true;
            }
        }
        m_Constraint = c;
    }
    if (d.maxForce < NX_MAX_REAL || d.maxTorque < NX_MAX_REAL)
    {
        m_Feedback = new (NxKitAlloc(sizeof(btJointFeedback))) btJointFeedback();
        m_Constraint->setJointFeedback(m_Feedback);
        m_Constraint->enableFeedback(true);
    }
    m_Constraint->setUserConstraintPtr(this);
    NxKitAccess::world(*m_Scene)->addConstraint(m_Constraint, !(d.jointFlags & NX_JF_COLLISION_ENABLED));
    for (NxActor* actor : d.actor)
        if (actor && actor->isDynamic())
            NxKitAccess::body(*actor)->activate(true);
    m_State = NX_JS_SIMULATING;
    m_BreakPending = false;
    return true;
}

void NxD6Joint::loadFromDesc(const NxD6JointDesc& desc)
{
    if (!checkLoad(desc, desc.isValid(), "NxD6Joint::loadFromDesc: invalid description"))
        return;
    m_D6 = desc;
    storeCommon(desc);
    bind();
}

void NxD6Joint::applyDriveTargets()
{
    if (!m_Constraint)
        return;
    btGeneric6DofSpring2Constraint* c = static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    const btVector3 euler = EulerXYZ(m_D6.driveOrientation);
    for (int i = 0; i < 6; ++i)
    {
        c->setEquilibriumPoint(i, i < 3 ? (&m_D6.drivePosition.x)[i] : euler[i - 3]);
        c->setTargetVelocity(i, i < 3 ? (&m_D6.driveLinearVelocity.x)[i] : (&m_D6.driveAngularVelocity.x)[i - 3]);
    }
    for (NxActor* actor : m_D6.actor)
        if (actor && actor->isDynamic())
            NxKitAccess::body(*actor)->activate(true);
}

void NxD6Joint::setDrivePosition(const NxVec3& position)
{
    if (!position.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxD6Joint::setDrivePosition: the position is not finite");
    m_D6.drivePosition = position;
    applyDriveTargets();
}

void NxD6Joint::setDriveOrientation(const NxQuat& orientation)
{
    if (!orientation.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxD6Joint::setDriveOrientation: the orientation is not finite");
    m_D6.driveOrientation = orientation;
    applyDriveTargets();
}

void NxD6Joint::setDriveLinearVelocity(const NxVec3& velocity)
{
    if (!velocity.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxD6Joint::setDriveLinearVelocity: the velocity is not finite");
    m_D6.driveLinearVelocity = velocity;
    applyDriveTargets();
}

void NxD6Joint::setDriveAngularVelocity(const NxVec3& velocity)
{
    if (!velocity.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxD6Joint::setDriveAngularVelocity: the velocity is not finite");
    m_D6.driveAngularVelocity = velocity;
    applyDriveTargets();
}

void NxRevoluteJoint::loadFromDesc(const NxRevoluteJointDesc& desc)
{
    if (!checkLoad(desc, desc.isValid(), "NxRevoluteJoint::loadFromDesc: invalid description"))
        return;
    m_Revolute = desc;
    storeCommon(desc);
    bind();
}

NxReal NxRevoluteJoint::getAngle() const
{
    if (!m_Constraint)
        return 0;
    btGeneric6DofSpring2Constraint* c = static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    c->calculateTransforms();
    return c->getAngle(0);
}

NxReal NxRevoluteJoint::getVelocity() const
{
    if (!m_Constraint)
        return 0;
    btGeneric6DofSpring2Constraint* c = static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    c->calculateTransforms();
    const btVector3 axis = c->getCalculatedTransformA().getBasis().getColumn(0);
    const btVector3 w = c->getRigidBodyA().getAngularVelocity() - c->getRigidBodyB().getAngularVelocity();
    return w.dot(axis);
}

void NxRevoluteJoint::setLimits(const NxJointLimitPairDesc& limits)
{
    if (!limits.isValid())
        return KitError(m_Scene->getPhysicsSDK(), "NxRevoluteJoint::setLimits: invalid limits");
    m_Revolute.limit = limits;
    if (m_State == NX_JS_SIMULATING)
        bind();
}

bool NxRevoluteJoint::getMotor(NxMotorDesc& motor) const
{
    motor = m_Revolute.motor;
    return (m_Revolute.flags & NX_RJF_MOTOR_ENABLED) != 0;
}

void NxRevoluteJoint::setMotor(const NxMotorDesc& motor)
{
    if (!motor.isValid())
        return KitError(m_Scene->getPhysicsSDK(), "NxRevoluteJoint::setMotor: invalid motor");
    m_Revolute.motor = motor;
    if (m_State == NX_JS_SIMULATING)
        bind();
}

bool NxRevoluteJoint::getSpring(NxSpringDesc& spring) const
{
    spring = m_Revolute.spring;
    return (m_Revolute.flags & NX_RJF_SPRING_ENABLED) != 0;
}

void NxRevoluteJoint::setSpring(const NxSpringDesc& spring)
{
    if (!spring.isValid())
        return KitError(m_Scene->getPhysicsSDK(), "NxRevoluteJoint::setSpring: invalid spring");
    m_Revolute.spring = spring;
    if (m_State == NX_JS_SIMULATING)
        bind();
}

void NxRevoluteJoint::setFlags(NxU32 flags)
{
    m_Revolute.flags = flags & (NX_RJF_LIMIT_ENABLED | NX_RJF_MOTOR_ENABLED | NX_RJF_SPRING_ENABLED);
    if (m_State == NX_JS_SIMULATING)
        bind();
}

void NxDistanceJoint::loadFromDesc(const NxDistanceJointDesc& desc)
{
    if (!checkLoad(desc, desc.isValid(), "NxDistanceJoint::loadFromDesc: invalid description"))
        return;
    m_Distance = desc;
    storeCommon(desc);
    bind();
}

// ---- Scene -----------------------------------------------------------------------------------

NxJoint* NxScene::createJoint(const NxJointDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*m_SDK, "NxScene::createJoint: invalid joint description (no actor, the same actor twice, no dynamic actor, "
                         "a frame, limit, drive or break value not finite or out of range)");
        return nullptr;
    }
    for (NxActor* a : desc.actor)
        if (a && (&a->getScene() != this || NxKitAccess::released(*a)))
        {
            KitError(*m_SDK, "NxScene::createJoint: an actor is not this scene's");
            return nullptr;
        }
    NxJoint* joint = nullptr;
    switch (desc.getType())
    {
    case NX_JOINT_D6: joint = new NxD6Joint(this, static_cast<const NxD6JointDesc&>(desc)); break;
    case NX_JOINT_REVOLUTE: joint = new NxRevoluteJoint(this, static_cast<const NxRevoluteJointDesc&>(desc)); break;
    case NX_JOINT_DISTANCE: joint = new NxDistanceJoint(this, static_cast<const NxDistanceJointDesc&>(desc)); break;
    }
    joint->userData = desc.userData;
    joint->storeCommon(desc);
    joint->bind();
    m_State->joints.push_back(joint);
    return joint;
}

void NxScene::releaseJoint(NxJoint& joint)
{
    NxSceneState& st = *m_State;
    auto it = std::find(st.joints.begin(), st.joints.end(), &joint);
    if (it == st.joints.end() || joint.m_Released)
    {
        KitError(*m_SDK, "NxScene::releaseJoint: the joint is not this scene's");
        return;
    }
    st.joints.erase(it);
    joint.m_Released = true;
    joint.m_BreakPending = false;
    joint.unbind(NX_JS_UNBOUND);
    if (st.delivering)
        st.deferredJoints.push_back(&joint);
    else
    {
        st.pendingBreaks.erase(std::remove(st.pendingBreaks.begin(), st.pendingBreaks.end(), &joint), st.pendingBreaks.end());
        NxKitAccess::destroy(&joint);
    }
}

NxU32 NxScene::getNbJoints() const { return NxU32(m_State->joints.size()); }
NxJoint** NxScene::getJoints() { return m_State->joints.data(); }

// Called by releaseActor before the body leaves the world.
void KitDetachJoints(NxScene& scene, NxActor& actor)
{
    for (NxJoint* j : NxKitAccess::state(scene).joints)
        NxKitAccess::detachJoint(*j, actor);
}

void NxKitAccess::detachJoint(NxJoint& joint, NxActor& actor)
{
    NxJointDesc& d = *joint.m_Desc;
    if (d.actor[0] != &actor && d.actor[1] != &actor)
        return;
    joint.unbind(NX_JS_UNBOUND);
    joint.m_BreakPending = false;
    d.actor[0] = d.actor[1] = nullptr;
}

// Before each substep: distance springs push the bodies; break feedback starts from zero.
void KitJointsPreStep(NxSceneState& st, btScalar dt)
{
    st.rewoundKinematics.clear();
    for (NxJoint* j : st.joints)
    {
        NxKitAccess::preStepJoint(*j, dt);
        btTypedConstraint* c = NxKitAccess::constraint(*j);
        if (!c || dt <= 0)
            continue;
        // A kinematic body already stands at its end pose while moving at its velocity: a joint
        // solved against it would carry the other body one step too far.
        for (btRigidBody* b : {&c->getRigidBodyA(), &c->getRigidBodyB()})
        {
            if (!b->isKinematicObject() || b == st.worldBody)
                continue;
            bool seen = false;
            for (const auto& entry : st.rewoundKinematics)
                seen |= entry.first == b;
            if (seen)
                continue;
            st.rewoundKinematics.emplace_back(b, b->getWorldTransform());
            btTransform start;
            btTransformUtil::integrateTransform(b->getWorldTransform(), b->getLinearVelocity(), b->getAngularVelocity(), -dt, start);
            b->setWorldTransform(start);
        }
    }
}

void NxKitAccess::preStepJoint(NxJoint& joint, btScalar dt)
{
    if (!joint.m_Constraint)
        return;
    if (joint.m_Feedback)
        *joint.m_Feedback = btJointFeedback();
    joint.m_SpringForce = NxVec3(0, 0, 0);
    if (joint.getType() != NX_JOINT_DISTANCE || dt <= 0)
        return;
    const NxDistanceJointDesc& d = static_cast<NxDistanceJoint&>(joint).m_Distance;
    if (!(d.flags & NX_DJF_SPRING_ENABLED))
        return;
    KitDistanceConstraint& c = *static_cast<KitDistanceConstraint*>(joint.m_Constraint);
    btRigidBody& a = c.getRigidBodyA();
    btRigidBody& b = c.getRigidBodyB();
    btVector3 pa, pb;
    c.positions(pa, pb);
    btVector3 delta = pb - pa;
    btScalar dist = delta.length();
    if (dist < 1e-6f)
        return;
    btVector3 n = delta / dist;
    btScalar excess = 0;
    if ((d.flags & NX_DJF_MAX_DISTANCE_ENABLED) && dist > d.maxDistance)
        excess = dist - d.maxDistance;
    else if ((d.flags & NX_DJF_MIN_DISTANCE_ENABLED) && dist < d.minDistance)
        excess = dist - d.minDistance;
    if (excess == 0)
        return;
    btVector3 ra = pa - a.getCenterOfMassPosition(), rb = pb - b.getCenterOfMassPosition();
    btScalar rate = (b.getVelocityInLocalPoint(rb) - a.getVelocityInLocalPoint(ra)).dot(n);
    btScalar impulse = (-d.spring.spring * excess - d.spring.damper * rate) * dt;
    joint.m_SpringForce = ToNx(-n * (impulse / dt));
    if (b.getInvMass() > 0)
    {
        b.activate();
        b.applyImpulse(n * impulse, rb);
    }
    if (a.getInvMass() > 0)
    {
        a.activate();
        a.applyImpulse(-n * impulse, ra);
    }
}

// After each substep: a breakable joint whose constraint force or torque (about its anchor) went
// above its limit stops acting and waits for fetchResults.
void KitJointsPostStep(NxSceneState& st)
{
    for (const auto& entry : st.rewoundKinematics)
        entry.first->setWorldTransform(entry.second);
    st.rewoundKinematics.clear();
    for (NxJoint* j : st.joints)
        if (NxKitAccess::breaks(*j))
            st.pendingBreaks.push_back(j);
}

bool NxKitAccess::breaks(NxJoint& joint)
{
    if (!joint.m_Feedback || !joint.m_Constraint || joint.m_State != NX_JS_SIMULATING)
        return false;
    const btJointFeedback& f = *joint.m_Feedback;
    btTypedConstraint& c = *joint.m_Constraint;
    const bool useA = joint.m_Desc->actor[0] != nullptr;
    const btRigidBody& body = useA ? c.getRigidBodyA() : c.getRigidBodyB();
    const btVector3 spring = ToBt(joint.m_SpringForce);
    const btVector3 force = useA ? f.m_appliedForceBodyA + spring : f.m_appliedForceBodyB - spring;
    const btVector3 torqueAtCentre = useA ? f.m_appliedTorqueBodyA : f.m_appliedTorqueBodyB;
    const btTransform frame = BodyFrame(*joint.m_Desc, useA ? 0 : 1);
    const btVector3 anchor = body.getCenterOfMassTransform() * frame.getOrigin();
    const btVector3 torque = torqueAtCentre - (anchor - body.getCenterOfMassPosition()).cross(force);
    const btScalar forceMagnitude = force.length(), torqueMagnitude = torque.length();
    NxReal impulse;
    if (forceMagnitude > joint.m_Desc->maxForce)
        impulse = forceMagnitude;
    else if (torqueMagnitude > joint.m_Desc->maxTorque)
        impulse = torqueMagnitude;
    else
        return false;
    joint.unbind(NX_JS_BROKEN);
    joint.m_BreakImpulse = impulse;
    joint.m_BreakPending = true;
    return true;
}

// In fetchResults, after the contact and trigger reports.
void KitDeliverJointBreaks(NxScene& scene, NxSceneState& st)
{
    NxUserNotify* notify = scene.getUserNotify();
    for (size_t i = 0; i < st.pendingBreaks.size(); ++i)
    {
        NxJoint* j = st.pendingBreaks[i];
        if (!NxKitAccess::takeBreak(*j))
            continue;
        if (notify && notify->onJointBreak(NxKitAccess::breakImpulse(*j), *j) && !NxKitAccess::released(*j))
            scene.releaseJoint(*j);
    }
    st.pendingBreaks.clear();
}

bool NxKitAccess::takeBreak(NxJoint& joint)
{
    if (joint.m_Released || !joint.m_BreakPending)
        return false;
    joint.m_BreakPending = false;
    return true;
}

NxReal NxKitAccess::breakImpulse(const NxJoint& joint) { return joint.m_BreakImpulse; }
bool NxKitAccess::released(const NxJoint& joint) { return joint.m_Released; }
btTypedConstraint* NxKitAccess::constraint(NxJoint& joint) { return joint.m_Constraint; }

void KitReleaseAllJoints(NxScene& scene, NxSceneState& st)
{
    st.pendingBreaks.clear();
    while (!st.joints.empty())
        scene.releaseJoint(*st.joints.back());
    for (NxJoint* j : st.deferredJoints)
        NxKitAccess::destroy(j);
    st.deferredJoints.clear();
}

void KitFlushDeferredJoints(NxSceneState& st)
{
    KitVector<NxJoint*> joints;
    joints.swap(st.deferredJoints);
    for (NxJoint* j : joints)
        NxKitAccess::destroy(j);
}
