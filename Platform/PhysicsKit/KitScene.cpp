// Scenes: the Bullet world, the material table, filtering, stepping, and the contact and trigger
// reports, diffed from the world's manifolds after each step and delivered by fetchResults.

#include "Platform/PhysicsKit/KitBullet.h"

#include <algorithm>
#include <cmath>

namespace
{
uint64_t PairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a); }
uint32_t GroupKey(NxActorGroup a, NxActorGroup b) { return a < b ? (uint32_t(a) << 16 | b) : (uint32_t(b) << 16 | a); }

struct ObjectRef
{
    NxActor* actor = nullptr; // the owning actor
    NxShape* trigger = nullptr; // set for a trigger ghost
};

ObjectRef RefOf(const btCollisionObject* o)
{
    ObjectRef r;
    if (o->getUserIndex() == kKitActorBody)
        r.actor = static_cast<NxActor*>(o->getUserPointer());
    else if (o->getUserIndex() == kKitTriggerGhost)
    {
        r.trigger = static_cast<NxShape*>(o->getUserPointer());
        r.actor = &r.trigger->getActor();
    }
    return r;
}

bool SimulatedDynamic(const NxActor& a) { return a.isDynamic() && !a.readBodyFlag(NX_BF_KINEMATIC); }

NxReal Combine(NxCombineMode mode, NxReal a, NxReal b)
{
    switch (mode)
    {
    case NX_CM_MIN: return std::min(a, b);
    case NX_CM_MULTIPLY: return a * b;
    case NX_CM_MAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

// Bullet's own continuous collision skips compound bodies, and every kit body is one: the layer
// sweeps the body's swept sphere over the substep's motion and stops it at the first surface.
struct CCDSweep : btCollisionWorld::ClosestConvexResultCallback
{
    const btCollisionObject* me;
    btOverlappingPairCache* pairs;
    CCDSweep(const btCollisionObject* self, btOverlappingPairCache* cache, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), me(self), pairs(cache)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == me || !other->hasContactResponse())
            return false;
        return pairs->getOverlapFilterCallback()->needBroadphaseCollision(proxy, const_cast<btBroadphaseProxy*>(me->getBroadphaseHandle()));
    }
};

void ClampContinuous(btDynamicsWorld* world, NxActor& a, btRigidBody* b)
{
    btScalar threshold = b->getCcdMotionThreshold();
    if (threshold <= 0)
        return;
    btTransform start = ToBt(NxKitAccess::ccdStart(a));
    btTransform end = b->getWorldTransform();
    btVector3 from = start.getOrigin(), to = end.getOrigin();
    if ((to - from).length2() <= threshold * threshold)
        return;
    btSphereShape sphere(b->getCcdSweptSphereRadius());
    CCDSweep sweep(b, world->getPairCache(), from, to);
    world->convexSweepTest(&sphere, btTransform(end.getBasis(), from), btTransform(end.getBasis(), to), sweep,
                           world->getDispatchInfo().m_allowedCcdPenetration);
    if (!sweep.hasHit() || sweep.m_closestHitFraction >= 1)
        return;
    end.setOrigin(from.lerp(to, sweep.m_closestHitFraction));
    b->setWorldTransform(end);
    b->setInterpolationWorldTransform(end);
}

void InternalTick(btDynamicsWorld* world, btScalar timeStep)
{
    NxScene* scene = static_cast<NxScene*>(world->getWorldUserInfo());
    NxSceneState& st = NxKitAccess::state(*scene);
    NxReal maxAngularDefault = scene->getPhysicsSDK().getParameter(NX_MAX_ANGULAR_VELOCITY);
    for (NxActor* a : st.actors)
    {
        if (!SimulatedDynamic(*a))
            continue;
        btRigidBody* b = NxKitAccess::body(*a);
        if (!b->isActive())
            continue;
        // Bullet clamps its own damping to [0, 1]; the layer damps by exp(-d * dt) instead.
        btScalar ld = std::exp(-a->getLinearDamping() * timeStep);
        btScalar ad = std::exp(-a->getAngularDamping() * timeStep);
        btVector3 w = b->getAngularVelocity() * ad;
        NxReal maxW = a->getMaxAngularVelocity() >= 0 ? a->getMaxAngularVelocity() : maxAngularDefault;
        btScalar len = w.length();
        if (maxW >= 0 && len > maxW)
            w *= maxW / len;
        b->setLinearVelocity(b->getLinearVelocity() * ld);
        b->setAngularVelocity(w);
        ClampContinuous(world, *a, b);
    }
    KitJointsPostStep(st);
    // The rigid solve is done and the soft solve follows: one-way cloth contacts let go of their
    // bodies here.
    if (!st.cloths.empty())
        KitClothsAfterRigidSolve(*scene);
}

void PreTick(btDynamicsWorld* world, btScalar timeStep)
{
    NxScene* scene = static_cast<NxScene*>(world->getWorldUserInfo());
    NxSceneState& st = NxKitAccess::state(*scene);
    KitJointsPreStep(st, timeStep);
    // Wheels push their awake bodies before the substep integrates them: every suspension from
    // the same velocities, then the tires one after the other.
    if (timeStep > 0 && !st.wheels.empty())
    {
        auto awake = [](NxWheelShape* w) {
            return SimulatedDynamic(w->getActor()) && NxKitAccess::body(w->getActor())->isActive();
        };
        for (NxWheelShape* w : st.wheels)
            if (awake(w))
                NxKitAccess::suspendWheel(*w, timeStep);
        for (NxWheelShape* w : st.wheels)
            if (awake(w))
                NxKitAccess::liftWheel(*w);
        for (NxWheelShape* w : st.wheels)
            if (awake(w))
                NxKitAccess::gripWheel(*w, timeStep);
    }
    // Trigger ghosts follow their actors before each substep's collision detection.
    for (NxActor* a : NxKitAccess::state(*scene).actors)
        if (a->isDynamic())
        {
            btRigidBody* b = NxKitAccess::body(*a);
            if (b->getCcdMotionThreshold() > 0)
                NxKitAccess::ccdStart(*a) = ToNx(b->getWorldTransform());
            for (NxU32 i = 0; i < a->getNbShapes(); ++i)
            {
                NxShape* s = a->getShapes()[i];
                if (btCollisionObject* g = NxKitAccess::trigger(*s))
                {
                    g->setWorldTransform(ToBt(s->getGlobalPose()));
                    world->updateSingleAabb(g);
                }
            }
        }
    KitClothsBeforeSubstep(*scene, timeStep);
}
} // namespace

// The pair filter of two objects that collide through single shapes (a body with its one shape
// given directly, a trigger): the shape rules the compound child-pair hook applies otherwise
// (flags, groups, ignored pairs), checked at each step since a pair outlives a change of them.
static void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionShape* g0 = o0->getCollisionShape();
    const btCollisionShape* g1 = o1->getCollisionShape();
    if (!g0->isCompound() && !g1->isCompound())
    {
        const NxShape* s0 = KitShapeOf(g0);
        const NxShape* s1 = KitShapeOf(g1);
        if (s0 && s1 && !KitShapesCollide(s0, s1))
        {
            // The pair's algorithm goes with its manifold, whose points would still push.
            if (pair.m_algorithm)
            {
                pair.m_algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

NxShape* KitShapeOfObject(const btCollisionObject* object, int childIndex)
{
    if (object->getUserIndex() == kKitTriggerGhost)
        return static_cast<NxShape*>(object->getUserPointer());
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* c = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= c->getNumChildShapes())
            return nullptr;
        return KitShapeOf(c->getChildShape(childIndex));
    }
    return KitShapeOf(shape);
}

bool KitShapesCollide(const NxShape* a, const NxShape* b)
{
    if ((a->getFlags() | b->getFlags()) & NX_SF_DISABLE_COLLISION)
        return false;
    if (a->getActor().readActorFlag(NX_AF_DISABLE_COLLISION) || b->getActor().readActorFlag(NX_AF_DISABLE_COLLISION))
        return false;
    const NxSceneState& st = NxKitAccess::state(a->getActor().getScene());
    if (!(st.groupTable[a->getGroup()] & (1u << b->getGroup())))
        return false;
    if (!st.ignoredShapePairs.empty() &&
        st.ignoredShapePairs.count(PairKey(NxKitAccess::serial(*a), NxKitAccess::serial(*b))))
        return false;
    return true;
}

NxU32 KitActorGroupMask(const NxActor& actor)
{
    NxU32 mask = 0;
    if (actor.readActorFlag(NX_AF_DISABLE_COLLISION))
        return 0;
    for (NxU32 i = 0; i < actor.getNbShapes(); ++i)
    {
        const NxShape* s = actor.getShapes()[i];
        if (!s->isTrigger() && !s->getFlag(NX_SF_DISABLE_COLLISION))
            mask |= 1u << s->getGroup();
    }
    return mask;
}

bool KitOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const bool cloth0 = o0->getUserIndex() == kKitClothBody, cloth1 = o1->getUserIndex() == kKitClothBody;
    if (cloth0 || cloth1)
    {
        if (cloth0 && cloth1)
            return false; // cloths do not collide with each other
        const NxCloth* c = static_cast<const NxCloth*>((cloth0 ? o0 : o1)->getUserPointer());
        const btCollisionObject* other = cloth0 ? o1 : o0;
        if (other->getUserIndex() != kKitActorBody)
            return false; // triggers and objects that are not the layer's
        return KitClothPairs(*c, static_cast<const NxActor*>(other->getUserPointer()));
    }
    ObjectRef r0 = RefOf(o0), r1 = RefOf(o1);
    if (!r0.actor || !r1.actor)
        return true; // not the layer's
    if (r0.actor == r1.actor || (r0.trigger && r1.trigger))
        return false;
    if (r0.trigger || r1.trigger)
    {
        // A trigger pairs with any shape but one of another static actor.
        if (!r0.actor->isDynamic() && !r1.actor->isDynamic())
            return false;
        const NxShape* t = r0.trigger ? r0.trigger : r1.trigger;
        const NxActor* other = r0.trigger ? r1.actor : r0.actor;
        if (t->getFlag(NX_SF_DISABLE_COLLISION) || t->getActor().readActorFlag(NX_AF_DISABLE_COLLISION))
            return false;
        return (NxKitAccess::state(other->getScene()).groupTable[t->getGroup()] & KitActorGroupMask(*other)) != 0;
    }
    // Contacts need a simulated body on one side.
    if (!SimulatedDynamic(*r0.actor) && !SimulatedDynamic(*r1.actor))
        return false;
    NxU32 m0 = KitActorGroupMask(*r0.actor), m1 = KitActorGroupMask(*r1.actor);
    const NxSceneState& st = NxKitAccess::state(r0.actor->getScene());
    for (NxU32 g = 0; m0; ++g, m0 >>= 1)
        if ((m0 & 1) && (st.groupTable[g] & m1))
            return true;
    return false;
}

// Friction and restitution of a new contact point from the two shapes' materials: the mode of
// higher priority wins (average < minimum < multiply < maximum); a material flagged to disable
// friction gives friction 0. The hook is process-wide: it finds the scene from the shapes.
// The kit shape a wrapper stands for: its own shape's, or, for a temporary triangle of a mesh,
// the nearest parent's.
static NxShape* KitShapeOfWrapper(const btCollisionObjectWrapper* w)
{
    for (; w; w = w->m_parent)
        if (NxShape* s = KitShapeOf(w->getCollisionShape()))
            return s;
    return nullptr;
}

bool KitContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                     const btCollisionObjectWrapper* w1, int, int index1)
{
    NxShape* s0 = KitShapeOfWrapper(w0);
    NxShape* s1 = KitShapeOfWrapper(w1);
    if (!s0)
        s0 = KitShapeOfObject(w0->getCollisionObject(), index0);
    if (!s1)
        s1 = KitShapeOfObject(w1->getCollisionObject(), index1);
    // Under a triangle-mesh child Bullet records the triangle's index: the later walks look the
    // shape up by child index, so the point gets the mesh shape's.
    auto concave = [](const NxShape* s) { return s->getType() == NX_SHAPE_MESH || s->getType() == NX_SHAPE_HEIGHTFIELD; };
    if (s0 && concave(s0) && NxKitAccess::childIndex(*s0) >= 0)
        cp.m_index0 = NxKitAccess::childIndex(*s0);
    if (s1 && concave(s1) && NxKitAccess::childIndex(*s1) >= 0)
        cp.m_index1 = NxKitAccess::childIndex(*s1);
    if (!s0 || !s1)
        return false;
    NxScene& scene = s0->getActor().getScene();
    NxMaterial* m0 = scene.getMaterialFromIndex(KitReportedMaterial(*s0));
    NxMaterial* m1 = scene.getMaterialFromIndex(KitReportedMaterial(*s1));
    if (!m0)
        m0 = scene.getMaterialFromIndex(0);
    if (!m1)
        m1 = scene.getMaterialFromIndex(0);
    NxCombineMode fm = std::max(m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
    NxCombineMode rm = std::max(m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
    bool noFriction = ((m0->getFlags() | m1->getFlags()) & NX_MF_DISABLE_FRICTION) != 0;
    cp.m_combinedFriction = noFriction ? 0 : Combine(fm, m0->getDynamicFriction(), m1->getDynamicFriction());
    cp.m_combinedRestitution = Combine(rm, m0->getRestitution(), m1->getRestitution());
    return true;
}

// ---- Scene ---------------------------------------------------------------------------------

void* NxScene::operator new(size_t size) { return NxKitAlloc(size); }
void NxScene::operator delete(void* block) { NxKitFree(block); }

NxScene::NxScene(NxPhysicsSDK* sdk, const NxSceneDesc& desc)
    : m_SDK(sdk), m_Gravity(desc.gravity), m_ContactReport(desc.userContactReport),
      m_TriggerReport(desc.userTriggerReport), m_Notify(desc.userNotify), m_MaxTimestep(desc.maxTimestep),
      m_MaxIter(desc.maxIter), m_TimeStepMethod(desc.timeStepMethod)
{
    userData = desc.userData;
    m_State = new (NxKitAlloc(sizeof(NxSceneState))) NxSceneState();
    NxSceneState& st = *m_State;
    for (NxU32& row : st.groupTable)
        row = 0xffffffffu;
    st.configuration = new btSoftBodyRigidBodyCollisionConfiguration();
    st.dispatcher = new btCollisionDispatcher(st.configuration);
    st.dispatcher->setNearCallback(KitNearCallback);
    st.broadphase = new btDbvtBroadphase();
    st.solver = new btSequentialImpulseConstraintSolver();
    st.world = new btSoftRigidDynamicsWorld(st.dispatcher, st.broadphase, st.solver, st.configuration);
    st.world->getPairCache()->setOverlapFilterCallback(&st.filter);
    st.world->setGravity(ToBt(m_Gravity));
    st.world->getWorldInfo().m_gravity = ToBt(m_Gravity);
    // Cloth meets rigid shapes through Bullet's sampled distance fields: 5 cm samples keep a
    // particle within a few millimetres of a 30 cm sphere (the default 25 cm does not).
    st.world->getWorldInfo().m_sparsesdf.setDefaultVoxelsz(0.05f);
    st.world->getWorldInfo().m_sparsesdf.Reset();
    st.world->setWorldUserInfo(this);
    st.world->setInternalTickCallback(PreTick, this, true);
    st.world->setInternalTickCallback(InternalTick, this, false);
    st.world->getSolverInfo().m_restitutionVelocityThreshold = -sdk->getParameter(NX_BOUNCE_THRESHOLD);
    // Penetration is always resolved by the split position pass: Bullet's velocity correction of
    // shallow penetration leaves bodies moving away from surfaces they hit (without gravity a
    // ball stopped by the bounce threshold would float off at 0.2 m/s).
    st.world->getSolverInfo().m_splitImpulse = 1;
    st.world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    NxMaterialDesc defaults;
    defaults.dynamicFriction = 0.5f;
    defaults.staticFriction = 0.5f;
    st.materials.push_back(new (NxKitAlloc(sizeof(NxMaterial))) NxMaterial(this, 0, defaults));
    // The world's side of one-actor joints: a static body of the scene's own, outside the world.
    st.worldBody = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr));
}

NxScene::~NxScene()
{
    NxSceneState& st = *m_State;
    m_ContactReport = nullptr;
    m_TriggerReport = nullptr;
    m_Notify = nullptr;
    st.pendingContacts.clear();
    st.pendingTriggers.clear();
    st.pendingWake.clear();
    st.pendingSleep.clear();
    KitReleaseAllJoints(*this, st);
    while (!st.cloths.empty())
        releaseCloth(*st.cloths.back());
    KitReleaseClothProxies(st);
    while (!st.actors.empty())
        releaseActor(*st.actors.back());
    for (NxActor* a : st.deferredActors)
        delete a;
    for (NxShape* s : st.deferredShapes)
        delete s;
    st.deferredActors.clear();
    st.deferredShapes.clear();
    for (NxMaterial* m : st.materials)
        if (m)
        {
            m->~NxMaterial();
            NxKitFree(m);
        }
    delete st.world;
    delete st.worldBody;
    delete st.solver;
    delete st.broadphase;
    delete st.dispatcher;
    delete st.configuration;
    st.~NxSceneState();
    NxKitFree(m_State);
}

void NxScene::setGravity(const NxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        KitError(*m_SDK, "NxScene::setGravity: gravity is not finite");
        return;
    }
    m_Gravity = gravity;
    m_State->world->setGravity(ToBt(gravity));
    m_State->world->getWorldInfo().m_gravity = ToBt(gravity); // the cloths' gravity
    for (NxActor* a : m_State->actors)
        if (a->isDynamic() && !a->readBodyFlag(NX_BF_DISABLE_GRAVITY))
            NxKitAccess::body(*a)->setGravity(ToBt(gravity));
}

NxU32 NxScene::getNbActors() const { return NxU32(m_State->actors.size()); }
NxActor** NxScene::getActors() { return m_State->actors.data(); }

NxU32 NxScene::getNbStaticShapes() const
{
    NxU32 n = 0;
    for (NxActor* a : m_State->actors)
        if (!a->isDynamic())
            n += a->getNbShapes();
    return n;
}

NxU32 NxScene::getNbDynamicShapes() const
{
    NxU32 n = 0;
    for (NxActor* a : m_State->actors)
        if (a->isDynamic())
            n += a->getNbShapes();
    return n;
}

NxActor* NxScene::createActor(const NxActorDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*m_SDK, "NxScene::createActor: invalid actor description (a pose, size, velocity or mass is not finite or negative, or a group is not below 32)");
        return nullptr;
    }
    for (const NxShapeDesc* s : desc.shapes)
    {
        if (!getMaterialFromIndex(s->materialIndex))
        {
            KitError(*m_SDK, "NxScene::createActor: unknown material index");
            return nullptr;
        }
        if ((s->type == NX_SHAPE_MESH || s->type == NX_SHAPE_HEIGHTFIELD) && desc.body && !(desc.body->flags & NX_BF_KINEMATIC))
        {
            KitError(*m_SDK, "NxScene::createActor: a triangle mesh or height field goes on a static or kinematic actor only");
            return nullptr;
        }
    }
    NxActor* actor = new NxActor(this, desc);
    return actor;
}

// ---- Materials -----------------------------------------------------------------------------

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*m_SDK, "NxScene::createMaterial: invalid material description");
        return nullptr;
    }
    KitVector<NxMaterial*>& table = m_State->materials;
    size_t index = 1;
    while (index < table.size() && table[index])
        ++index;
    if (index > 0xffff)
    {
        KitError(*m_SDK, "NxScene::createMaterial: the material table is full");
        return nullptr;
    }
    NxMaterial* m = new (NxKitAlloc(sizeof(NxMaterial))) NxMaterial(this, NxMaterialIndex(index), desc);
    if (index == table.size())
        table.push_back(m);
    else
        table[index] = m;
    return m;
}

void NxScene::releaseMaterial(NxMaterial& material)
{
    NxMaterialIndex i = material.getMaterialIndex();
    if (i == 0 || i >= m_State->materials.size() || m_State->materials[i] != &material)
    {
        KitError(*m_SDK, "NxScene::releaseMaterial: the default material cannot be released");
        return;
    }
    m_State->materials[i] = nullptr;
    material.~NxMaterial();
    NxKitFree(&material);
}

NxMaterial* NxScene::getMaterialFromIndex(NxMaterialIndex index)
{
    return index < m_State->materials.size() ? m_State->materials[index] : nullptr;
}

NxU32 NxScene::getNbMaterials() const
{
    NxU32 n = 0;
    for (NxMaterial* m : m_State->materials)
        n += m != nullptr;
    return n;
}

NxMaterialIndex NxScene::getHighestMaterialIndex() const { return NxMaterialIndex(m_State->materials.size() - 1); }

// ---- Filtering -----------------------------------------------------------------------------

static void RefreshPairs(NxSceneState& st, btCollisionObject* o)
{
    // A changed filter takes effect at once: forget the object's pairs so the broadphase asks
    // the filter again.
    if (o && o->getBroadphaseHandle())
        st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), st.dispatcher);
}

static void RefreshAllPairs(NxSceneState& st)
{
    for (NxActor* a : st.actors)
    {
        RefreshPairs(st, NxKitAccess::body(*a));
        for (NxU32 i = 0; i < a->getNbShapes(); ++i)
            RefreshPairs(st, NxKitAccess::trigger(*a->getShapes()[i]));
    }
    for (NxCloth* c : st.cloths)
        RefreshPairs(st, NxKitAccess::softBody(*c));
}

void NxScene::setShapePairFlags(NxShape& a, NxShape& b, NxU32 flags)
{
    uint64_t key = PairKey(NxKitAccess::serial(a), NxKitAccess::serial(b));
    if (flags & NX_IGNORE_PAIR)
        m_State->ignoredShapePairs.insert(key);
    else
        m_State->ignoredShapePairs.erase(key);
    RefreshPairs(*m_State, NxKitAccess::body(a.getActor()));
}

NxU32 NxScene::getShapePairFlags(NxShape& a, NxShape& b) const
{
    return m_State->ignoredShapePairs.count(PairKey(NxKitAccess::serial(a), NxKitAccess::serial(b))) ? NX_IGNORE_PAIR : 0;
}

void NxScene::setGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b, bool enable)
{
    if (a >= NX_NUM_SHAPE_GROUPS || b >= NX_NUM_SHAPE_GROUPS)
    {
        KitError(*m_SDK, "NxScene::setGroupCollisionFlag: groups are below 32");
        return;
    }
    if (enable)
    {
        m_State->groupTable[a] |= 1u << b;
        m_State->groupTable[b] |= 1u << a;
    }
    else
    {
        m_State->groupTable[a] &= ~(1u << b);
        m_State->groupTable[b] &= ~(1u << a);
    }
    RefreshAllPairs(*m_State);
}

bool NxScene::getGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b) const
{
    if (a >= NX_NUM_SHAPE_GROUPS || b >= NX_NUM_SHAPE_GROUPS)
        return false;
    return (m_State->groupTable[a] >> b) & 1;
}

void NxScene::setActorGroupPairFlags(NxActorGroup a, NxActorGroup b, NxU32 flags)
{
    m_State->actorGroupFlags[GroupKey(a, b)] = flags & NX_NOTIFY_ALL;
}

NxU32 NxScene::getActorGroupPairFlags(NxActorGroup a, NxActorGroup b) const
{
    auto it = m_State->actorGroupFlags.find(GroupKey(a, b));
    return it == m_State->actorGroupFlags.end() ? 0 : it->second;
}

// ---- Stepping ------------------------------------------------------------------------------

void NxScene::setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method)
{
    if (!KitFinite(maxTimestep) || maxTimestep <= 0 || maxIter == 0)
    {
        KitError(*m_SDK, "NxScene::setTiming: invalid timing");
        return;
    }
    m_MaxTimestep = maxTimestep;
    m_MaxIter = maxIter;
    m_TimeStepMethod = method;
}

void NxScene::getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method) const
{
    maxTimestep = m_MaxTimestep;
    maxIter = m_MaxIter;
    method = m_TimeStepMethod;
}

static void CollectReports(NxScene& scene, NxSceneState& st, NxReal dt);

void NxScene::simulate(NxReal elapsedTime)
{
    if (!KitFinite(elapsedTime) || elapsedTime < 0)
    {
        KitError(*m_SDK, "NxScene::simulate: the elapsed time is not finite or negative");
        return;
    }
    NxSceneState& st = *m_State;
    btContactSolverInfo& info = st.world->getSolverInfo();
    // Bullet's solver iterations are per world: the largest any actor asks for.
    NxU32 iterations = 4;
    for (NxActor* a : st.actors)
        if (a->isDynamic())
            iterations = std::max(iterations, a->getSolverIterationCount());
    info.m_numIterations = int(iterations);
    info.m_restitutionVelocityThreshold = -m_SDK->getParameter(NX_BOUNCE_THRESHOLD);
    st.stepTime = elapsedTime;
    if (elapsedTime == 0)
    {
        PreTick(st.world, 0);
        // Bullet's zero step makes no manifolds: detect collisions by hand, move nothing.
        st.world->updateAabbs();
        st.world->performDiscreteCollisionDetection();
    }
    else if (m_TimeStepMethod == NX_TIMESTEP_VARIABLE)
        st.world->stepSimulation(elapsedTime, 0);
    else
        st.world->stepSimulation(elapsedTime, int(m_MaxIter), m_MaxTimestep);
    KitClothsAfterStep(*this);
    CollectReports(*this, st, elapsedTime);
}

bool NxScene::fetchResults(NxSimulationStatus, bool, NxU32* errorState)
{
    if (errorState)
        *errorState = 0;
    NxSceneState& st = *m_State;
    if (st.delivering)
        return true;
    st.delivering = true;
    KitClothsWriteBuffers(*this);
    KitVector<NxContactPatch> patches;
    // Callbacks may create and release actors: iterate by index over lists that only grow, and
    // skip entries whose objects were released meanwhile (their memory waits in the deferred list).
    for (size_t i = 0; i < st.pendingContacts.size(); ++i)
    {
        KitContactEvent& e = st.pendingContacts[i];
        if (!e.events || !m_ContactReport || e.actors[0]->m_Released || e.actors[1]->m_Released)
            continue;
        NxContactPair pair;
        pair.actors[0] = e.actors[0];
        pair.actors[1] = e.actors[1];
        pair.sumNormalForce = e.normalForce;
        pair.sumFrictionForce = e.frictionForce;
        patches.clear();
        for (uint32_t k = 0; k < e.patchCount; ++k)
        {
            const KitPooledPatch& pooled = st.patchPool[e.patchBegin + k];
            patches.push_back(pooled.patch);
            patches.back().points = st.pointPool.data() + pooled.pointBegin;
        }
        pair.patchCount = e.patchCount;
        pair.patches = patches.data();
        NxU32 events = e.events;
        m_ContactReport->onContactNotify(pair, events);
    }
    for (size_t i = 0; i < st.pendingTriggers.size(); ++i)
    {
        KitTriggerEvent e = st.pendingTriggers[i];
        if (!m_TriggerReport || e.trigger->m_ShapeReleased || e.other->m_ShapeReleased ||
            e.trigger->getActor().m_Released || e.other->getActor().m_Released)
            continue;
        m_TriggerReport->onTrigger(*e.trigger, *e.other, e.status);
    }
    KitDeliverJointBreaks(*this, st);
    auto alive = [](KitVector<NxActor*>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](NxActor* a) { return a->m_Released; }), list.end());
    };
    alive(st.pendingWake);
    alive(st.pendingSleep);
    if (m_Notify && !st.pendingWake.empty())
        m_Notify->onWake(st.pendingWake.data(), NxU32(st.pendingWake.size()));
    alive(st.pendingSleep);
    if (m_Notify && !st.pendingSleep.empty())
        m_Notify->onSleep(st.pendingSleep.data(), NxU32(st.pendingSleep.size()));
    st.pendingContacts.clear();
    st.patchPool.clear();
    st.pointPool.clear();
    st.pendingTriggers.clear();
    st.pendingWake.clear();
    st.pendingSleep.clear();
    st.delivering = false;
    flushCaches();
    return true;
}

void NxScene::flushCaches()
{
    NxSceneState& st = *m_State;
    if (st.delivering || !st.pendingContacts.empty() || !st.pendingTriggers.empty() || !st.pendingWake.empty() ||
        !st.pendingSleep.empty())
        return;
    KitFlushDeferredJoints(st);
    KitVector<NxActor*> actors;
    actors.swap(st.deferredActors);
    KitVector<NxShape*> shapes;
    shapes.swap(st.deferredShapes);
    for (NxShape* s : shapes)
        delete s;
    for (NxActor* a : actors)
        delete a;
}

static void CollectReports(NxScene& scene, NxSceneState& st, NxReal dt)
{
    if (scene.getUserNotify())
        for (NxActor* a : st.actors)
        {
            bool& was = NxKitAccess::wasSleeping(*a);
            if (a->isDynamic() && a->isSleeping() != was)
            {
                was = !was;
                (was ? st.pendingSleep : st.pendingWake).push_back(a);
            }
        }
    btDispatcher* dispatcher = st.world->getDispatcher();
    int count = dispatcher->getNumManifolds();
    bool contacts = scene.getUserContactReport() != nullptr;
    bool triggers = scene.getUserTriggerReport() != nullptr || !st.triggerOverlaps.empty();
    if (!contacts && !triggers && st.touching.empty())
        return;

    KitMap<uint64_t, KitTouch> touching;
    touching.reserve(st.touching.size());
    KitMap<NxShape*, KitVector<NxShape*>> overlaps;
    size_t firstPatch = st.patchPool.size();
    NxReal invDt = dt > 0 ? 1.0f / dt : 0;

    for (int m = 0; m < count; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        int n = manifold->getNumContacts();
        if (n == 0)
            continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        ObjectRef r0 = RefOf(o0), r1 = RefOf(o1);
        if (!r0.actor || !r1.actor)
            continue;
        if (r0.trigger || r1.trigger)
        {
            if (r0.trigger && r1.trigger)
                continue;
            bool penetrating = false;
            for (int i = 0; i < n; ++i)
                penetrating |= manifold->getContactPoint(i).getDistance() <= 0;
            if (!penetrating)
                continue;
            NxShape* t = r0.trigger ? r0.trigger : r1.trigger;
            const btManifoldPoint& pt = manifold->getContactPoint(0);
            NxShape* other = r0.trigger ? KitShapeOfObject(o1, pt.m_index1) : KitShapeOfObject(o0, pt.m_index0);
            if (!other)
                continue;
            KitVector<NxShape*>& inside = overlaps[t];
            if (std::find(inside.begin(), inside.end(), other) == inside.end())
                inside.push_back(other);
            continue;
        }
        NxActor* a0 = r0.actor;
        NxActor* a1 = r1.actor;
        NxU32 flags = scene.getActorGroupPairFlags(a0->getGroup(), a1->getGroup());
        if (!flags)
            continue;
        bool swap = NxKitAccess::serial(*a0) > NxKitAccess::serial(*a1);
        uint64_t key = PairKey(NxKitAccess::serial(*a0), NxKitAccess::serial(*a1));
        KitTouch& touch = touching[key];
        if (touch.shapePairs.empty())
        {
            touch.actors[0] = swap ? a1 : a0;
            touch.actors[1] = swap ? a0 : a1;
            auto previous = st.touching.find(key);
            touch.flags = previous != st.touching.end() ? previous->second.flags : flags;
        }
        const btManifoldPoint& first = manifold->getContactPoint(0);
        NxShape* s0 = KitShapeOfObject(o0, first.m_index0);
        NxShape* s1 = KitShapeOfObject(o1, first.m_index1);
        if (!s0 || !s1)
            continue;
        if (swap)
            std::swap(s0, s1);
        touch.shapePairs.push_back(std::make_pair(s0, s1));
        if (!contacts)
            continue;
        // The event's points, one patch per shape pair (Bullet keeps one manifold per child pair).
        if (touch.event < 0)
        {
            touch.event = int32_t(st.pendingContacts.size());
            st.pendingContacts.emplace_back();
            KitContactEvent& e = st.pendingContacts.back();
            e.actors[0] = touch.actors[0];
            e.actors[1] = touch.actors[1];
            e.events = 0;
        }
        KitContactEvent& e = st.pendingContacts[touch.event];
        KitPooledPatch pooled;
        pooled.event = uint32_t(touch.event);
        pooled.pointBegin = uint32_t(st.pointPool.size());
        pooled.patch.shapes[0] = s0;
        pooled.patch.shapes[1] = s1;
        btVector3 normal(0, 0, 0), normalForce(0, 0, 0), frictionForce(0, 0, 0);
        for (int i = 0; i < n; ++i)
        {
            const btManifoldPoint& pt = manifold->getContactPoint(i);
            // Bullet's normal points from body 1 to body 0; the pair's from actor 1 to actor 0.
            btVector3 nrm = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            normal += nrm;
            NxContactPoint cp;
            cp.point = ToNx(pt.getPositionWorldOnB());
            cp.separation = pt.getDistance();
            cp.normalImpulse = pt.getAppliedImpulse();
            st.pointPool.push_back(cp);
            normalForce += nrm * pt.getAppliedImpulse();
            frictionForce += pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                             pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
        }
        e.normalForce += ToNx(normalForce * invDt);
        e.frictionForce += ToNx(frictionForce * invDt);
        pooled.patch.normal = ToNx(normal.safeNormalize());
        pooled.patch.pointCount = NxU32(n);
        st.patchPool.push_back(pooled);
    }
    // Each event's patches side by side, in manifold order.
    std::stable_sort(st.patchPool.begin() + firstPatch, st.patchPool.end(),
                     [](const KitPooledPatch& a, const KitPooledPatch& b) { return a.event < b.event; });
    for (size_t i = firstPatch; i < st.patchPool.size(); ++i)
    {
        KitContactEvent& e = st.pendingContacts[st.patchPool[i].event];
        if (e.patchCount++ == 0)
            e.patchBegin = uint32_t(i);
    }

    // Start, touch and end, against the previous step's touching set.
    for (auto& entry : touching)
    {
        bool started = st.touching.find(entry.first) == st.touching.end();
        NxU32 f = entry.second.flags;
        NxU32 events = (started ? (f & NX_NOTIFY_ON_START_TOUCH) : 0) | (f & NX_NOTIFY_ON_TOUCH);
        if (entry.second.event >= 0)
            st.pendingContacts[entry.second.event].events = events;
        entry.second.event = -1;
    }
    for (auto& entry : st.touching)
        if (touching.find(entry.first) == touching.end() && (entry.second.flags & NX_NOTIFY_ON_END_TOUCH) && contacts)
        {
            st.pendingContacts.emplace_back();
            KitContactEvent& e = st.pendingContacts.back();
            e.actors[0] = entry.second.actors[0];
            e.actors[1] = entry.second.actors[1];
            e.events = NX_NOTIFY_ON_END_TOUCH;
        }
    st.touching.swap(touching);

    // Enter, stay and leave per trigger shape.
    for (auto& entry : overlaps)
    {
        NxShape* t = entry.first;
        auto previous = st.triggerOverlaps.find(t);
        for (NxShape* other : entry.second)
        {
            bool was = previous != st.triggerOverlaps.end() &&
                       std::find(previous->second.begin(), previous->second.end(), other) != previous->second.end();
            NxU32 want = was ? NX_TRIGGER_ON_STAY : NX_TRIGGER_ON_ENTER;
            if (t->getFlags() & want)
                st.pendingTriggers.push_back({t, other, was ? NX_TRIGGER_ON_STAY_FLAG : NX_TRIGGER_ON_ENTER_FLAG});
        }
    }
    for (auto& entry : st.triggerOverlaps)
    {
        NxShape* t = entry.first;
        auto now = overlaps.find(t);
        for (NxShape* other : entry.second)
            if ((now == overlaps.end() ||
                 std::find(now->second.begin(), now->second.end(), other) == now->second.end()) &&
                t->getFlag(NX_TRIGGER_ON_LEAVE))
                st.pendingTriggers.push_back({t, other, NX_TRIGGER_ON_LEAVE_FLAG});
    }
    st.triggerOverlaps.swap(overlaps);
}

// Reports the end of every touch and trigger overlap of the actor (or of one of its shapes),
// at once: the objects are still alive while the callbacks run.
void KitReportRelease(NxScene& scene, NxActor* actor, NxShape* shape)
{
    NxSceneState& st = NxKitAccess::state(scene);
    // Wheels forget ground that goes away.
    for (NxWheelShape* w : st.wheels)
    {
        NxShape*& ground = NxKitAccess::wheelContact(*w);
        if (ground && (shape ? ground == shape : &ground->getActor() == actor))
            ground = nullptr;
    }
    KitVector<KitContactEvent> ends;
    for (auto it = st.touching.begin(); it != st.touching.end();)
    {
        KitTouch& t = it->second;
        bool involved = t.actors[0] == actor || t.actors[1] == actor;
        bool ended = involved && !shape;
        if (involved && shape)
        {
            auto& sp = t.shapePairs;
            sp.erase(std::remove_if(sp.begin(), sp.end(),
                                    [&](const std::pair<NxShape*, NxShape*>& p) { return p.first == shape || p.second == shape; }),
                     sp.end());
            ended = sp.empty();
        }
        if (ended)
        {
            if (t.flags & NX_NOTIFY_ON_END_TOUCH)
            {
                ends.emplace_back();
                ends.back().actors[0] = t.actors[0];
                ends.back().actors[1] = t.actors[1];
                ends.back().events = NX_NOTIFY_ON_END_TOUCH;
            }
            it = st.touching.erase(it);
        }
        else
            ++it;
    }
    KitVector<KitTriggerEvent> leaves;
    auto belongs = [&](NxShape* s) { return shape ? s == shape : &s->getActor() == actor; };
    for (auto it = st.triggerOverlaps.begin(); it != st.triggerOverlaps.end();)
    {
        NxShape* t = it->first;
        auto& inside = it->second;
        bool triggerGoes = belongs(t);
        for (size_t i = 0; i < inside.size();)
            if (triggerGoes || belongs(inside[i]))
            {
                if (t->getFlag(NX_TRIGGER_ON_LEAVE))
                    leaves.push_back({t, inside[i], NX_TRIGGER_ON_LEAVE_FLAG});
                inside.erase(inside.begin() + i);
            }
            else
                ++i;
        if (triggerGoes || inside.empty())
            it = st.triggerOverlaps.erase(it);
        else
            ++it;
    }
    if (NxUserContactReport* report = scene.getUserContactReport())
        for (KitContactEvent& e : ends)
        {
            NxContactPair pair;
            pair.actors[0] = e.actors[0];
            pair.actors[1] = e.actors[1];
            pair.isDeletedActor[0] = e.actors[0] == actor;
            pair.isDeletedActor[1] = e.actors[1] == actor;
            report->onContactNotify(pair, NX_NOTIFY_ON_END_TOUCH);
        }
    if (NxUserTriggerReport* report = scene.getUserTriggerReport())
        for (KitTriggerEvent& e : leaves)
            report->onTrigger(*e.trigger, *e.other, e.status);
}
