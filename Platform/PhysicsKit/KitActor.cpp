// Actors and shapes: Bullet rigid bodies over compound shapes with one child per kit shape, and
// trigger shapes as separate non-responding collision objects.

#include "Platform/PhysicsKit/KitBullet.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btConvexHullComputer.h>

bool KitShapeDescValid(const NxShapeDesc& d);
void KitReportRelease(NxScene& scene, NxActor* actor, NxShape* shape);

uint32_t NxKitAccess::serial(const NxShape& s) { return s.m_Serial; }
uint32_t NxKitAccess::serial(const NxActor& a) { return a.m_Serial; }

namespace
{
// The pose a kinematic body reaches over the next step.
struct KinematicState : btMotionState
{
    btTransform target;
    void getWorldTransform(btTransform& t) const override { t = target; }
    void setWorldTransform(const btTransform&) override {}
};

NxReal Volume(const NxShape& s)
{
    const NxReal pi = 3.14159265f;
    switch (s.getType())
    {
    case NX_SHAPE_BOX:
    {
        NxVec3 d = const_cast<NxShape&>(s).isBox()->getDimensions();
        return 8 * d.x * d.y * d.z;
    }
    case NX_SHAPE_SPHERE:
    {
        NxReal r = const_cast<NxShape&>(s).isSphere()->getRadius();
        return 4.0f / 3.0f * pi * r * r * r;
    }
    case NX_SHAPE_CAPSULE:
    {
        NxCapsuleShape* c = const_cast<NxShape&>(s).isCapsule();
        NxReal r = c->getRadius();
        return pi * r * r * c->getHeight() + 4.0f / 3.0f * pi * r * r * r;
    }
    case NX_SHAPE_CONVEX: return const_cast<NxShape&>(s).isConvexMesh()->getConvexMesh().getVolume();
    default: return 0;
    }
}

// A hull whose inertia is the exact one of its mesh (Bullet's own answer is its bounds' box).
struct KitHullShape : btConvexHullShape
{
    btVector3 inertiaPerMass{0, 0, 0};
    KitHullShape(const btScalar* points, int count) : btConvexHullShape(points, count, sizeof(btVector3)) {}
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override { inertia = inertiaPerMass * mass; }
};

// Bullet's height field is centred on its bounds: it sits in a compound of its own, moved so the
// corner sample is at the shape's origin, over a kept copy of the scaled heights.
struct KitHeightFieldShape : btCompoundShape
{
    KitVector<float> heights;
    btHeightfieldTerrainShape* field = nullptr;
    KitHeightFieldShape() : btCompoundShape(false, 1) {}
    ~KitHeightFieldShape() override { delete field; }
};

// The heights of a field's samples (stored by row) times the scale, into column-major floats, and
// their least and greatest. Copied in bands of 16 rows, so that both the reads and the writes run
// along cache lines instead of striding the whole field.
// Out of line: inlined, the compiler kept the running least and greatest in memory.
__attribute__((noinline)) std::pair<float, float> CopyHeightsByColumn(const NxU32* samples, NxU32 rows, NxU32 columns,
                                                                      float scale, float* __restrict out)
{
    float least = rows && columns ? float(int16_t(samples[0] & 0xffff)) * scale : 0, most = least;
    for (NxU32 r0 = 0; r0 < rows; r0 += 16)
    {
        const NxU32 r1 = std::min(rows, r0 + 16);
        for (NxU32 c = 0; c < columns; ++c)
        {
            float* column = out + size_t(c) * rows;
            for (NxU32 r = r0; r < r1; ++r)
            {
                const float h = float(int16_t(samples[size_t(r) * columns + c] & 0xffff)) * scale;
                column[r] = h;
                least = h < least ? h : least;
                most = h > most ? h : most;
            }
        }
    }
    return {least, most};
}

btCollisionShape* MakeHeightField(const NxHeightField& hf, const NxVec3& scale, NxShape* owner)
{
    KitHeightFieldShape* shape = new KitHeightFieldShape();
    const NxU32 rows = hf.getNbRows(), columns = hf.getNbColumns();
    shape->heights.resize(size_t(rows) * columns);
    const std::pair<float, float> range = CopyHeightsByColumn(hf.getSamples(), rows, columns, scale.x, shape->heights.data());
    const float lo = range.first, hi = range.second;
    // Bit 23 of a sample asks for each cell split from (i, j) to (i + 1, j + 1), Bullet's
    // flipQuadEdges; the field takes sample 0's choice for every cell.
    const bool flip = rows && columns && (hf.getSample(0, 0) & (1u << 23)) != 0;
    shape->field = new btHeightfieldTerrainShape(int(rows), int(columns), shape->heights.data(), 1, lo, hi, 1, PHY_FLOAT, flip);
    shape->field->setLocalScaling(btVector3(scale.y, 1, scale.z));
    shape->field->setUserPointer(owner);
    const btVector3 centre((rows - 1) * scale.y * 0.5f, (lo + hi) * 0.5f, (columns - 1) * scale.z * 0.5f);
    shape->addChildShape(btTransform(btMatrix3x3::getIdentity(), centre), shape->field);
    return shape;
}

btCollisionShape* MakeHull(const NxConvexMesh& mesh, NxReal skin)
{
    // Shrunk by the margin Bullet adds back, so faces stay where the mesh has them.
    btConvexHullComputer hull;
    btScalar shrink = hull.compute(&mesh.getPoints()[0].x, 12, int(mesh.getNbVertices()), skin, 0.1f);
    if (shrink < 0 || hull.vertices.size() < 4)
        shrink = hull.compute(&mesh.getPoints()[0].x, 12, int(mesh.getNbVertices()), 0, 0);
    KitHullShape* shape = new KitHullShape(&hull.vertices[0][0], hull.vertices.size());
    shape->setMargin(std::max<btScalar>(shrink, 0));
    NxReal volume = mesh.getVolume();
    shape->inertiaPerMass = volume > 0 ? ToBt(mesh.getInertia()) / volume : btVector3(0, 0, 0);
    return shape;
}

} // namespace

// ---- Shapes --------------------------------------------------------------------------------

void* NxShape::operator new(size_t size) { return NxKitAlloc(size); }
void NxShape::operator delete(void* block) { NxKitFree(block); }

NxShape::NxShape(NxActor* actor, const NxShapeDesc& desc)
    : m_Type(desc.type), m_Actor(actor), m_LocalPose(desc.localPose), m_Flags(desc.shapeFlags), m_Group(desc.group),
      m_Material(desc.materialIndex), m_SkinWidth(desc.skinWidth), m_Name(desc.name)
{
    userData = desc.userData;
    m_Serial = NxKitAccess::state(actor->getScene()).nextSerial++;
    m_Density = desc.density;
    m_ShapeMass = desc.mass;
    m_CCDSkeleton = desc.ccdSkeleton;
    switch (m_Type)
    {
    case NX_SHAPE_BOX: m_Size = static_cast<const NxBoxShapeDesc&>(desc).dimensions; break;
    case NX_SHAPE_SPHERE: m_Size = NxVec3(static_cast<const NxSphereShapeDesc&>(desc).radius, 0, 0); break;
    case NX_SHAPE_CAPSULE:
    {
        const NxCapsuleShapeDesc& c = static_cast<const NxCapsuleShapeDesc&>(desc);
        m_Size = NxVec3(c.radius, c.height, 0);
        break;
    }
    case NX_SHAPE_MESH:
    {
        const NxTriangleMeshShapeDesc& m = static_cast<const NxTriangleMeshShapeDesc&>(desc);
        m_MeshData = m.meshData;
        m_MeshFlags = m.meshFlags;
        ++m.meshData->m_References;
        break;
    }
    case NX_SHAPE_CONVEX:
    {
        const NxConvexShapeDesc& c = static_cast<const NxConvexShapeDesc&>(desc);
        m_MeshData = c.meshData;
        m_MeshFlags = c.meshFlags;
        ++c.meshData->m_References;
        break;
    }
    case NX_SHAPE_HEIGHTFIELD:
    {
        const NxHeightFieldShapeDesc& h = static_cast<const NxHeightFieldShapeDesc&>(desc);
        m_MeshData = h.heightField;
        m_MeshFlags = h.meshFlags;
        m_FieldScale = NxVec3(h.heightScale, h.rowScale, h.columnScale);
        {
            const NxU32 sample = h.heightField->getNbRows() && h.heightField->getNbColumns() ? h.heightField->getSample(0, 0) : 0;
            m_FieldMaterial = NxMaterialIndex(((sample >> 16) & 0x7F) | NxU32(h.materialIndexHighBits) << 7);
        }
        ++h.heightField->m_References;
        break;
    }
    default: break;
    }
    rebuildGeometry();
}

NxShape* NxShape::create(NxActor* actor, const NxShapeDesc& desc)
{
    switch (desc.type)
    {
    case NX_SHAPE_BOX: return new NxBoxShape(actor, desc);
    case NX_SHAPE_SPHERE: return new NxSphereShape(actor, desc);
    case NX_SHAPE_MESH: return new NxTriangleMeshShape(actor, desc);
    case NX_SHAPE_CONVEX: return new NxConvexShape(actor, desc);
    case NX_SHAPE_HEIGHTFIELD: return new NxHeightFieldShape(actor, desc);
    case NX_SHAPE_WHEEL: return new NxWheelShape(actor, desc);
    default: return new NxCapsuleShape(actor, desc);
    }
}

NxShape::~NxShape()
{
    delete m_Trigger;
    delete m_Geometry;
    if (m_Type == NX_SHAPE_MESH)
        --static_cast<NxTriangleMesh*>(m_MeshData)->m_References;
    else if (m_Type == NX_SHAPE_CONVEX)
        --static_cast<NxConvexMesh*>(m_MeshData)->m_References;
    else if (m_Type == NX_SHAPE_HEIGHTFIELD)
        --static_cast<NxHeightField*>(m_MeshData)->m_References;
}

void NxTriangleMeshShape::saveToDesc(NxTriangleMeshShapeDesc& desc) const
{
    desc.localPose = m_LocalPose;
    desc.shapeFlags = m_Flags;
    desc.group = m_Group;
    desc.materialIndex = m_Material;
    desc.skinWidth = m_SkinWidth;
    desc.name = m_Name;
    desc.userData = userData;
    desc.meshData = static_cast<NxTriangleMesh*>(m_MeshData);
    desc.meshFlags = m_MeshFlags;
}

void NxConvexShape::saveToDesc(NxConvexShapeDesc& desc) const
{
    desc.localPose = m_LocalPose;
    desc.shapeFlags = m_Flags;
    desc.group = m_Group;
    desc.materialIndex = m_Material;
    desc.density = m_Density;
    desc.mass = m_ShapeMass;
    desc.skinWidth = m_SkinWidth;
    desc.name = m_Name;
    desc.userData = userData;
    desc.meshData = static_cast<NxConvexMesh*>(m_MeshData);
    desc.meshFlags = m_MeshFlags;
}

void NxShape::rebuildGeometry()
{
    NxReal skin = m_SkinWidth >= 0 ? m_SkinWidth : m_Actor->getScene().getPhysicsSDK().getParameter(NX_SKIN_WIDTH);
    btCollisionShape* shape = nullptr;
    switch (m_Type)
    {
    case NX_SHAPE_BOX:
    {
        btBoxShape* box = new btBoxShape(ToBt(m_Size));
        NxReal smallest = 2 * std::min(m_Size.x, std::min(m_Size.y, m_Size.z));
        box->setMargin(std::min(skin, 0.1f * smallest));
        shape = box;
        break;
    }
    case NX_SHAPE_SPHERE: shape = new btSphereShape(m_Size.x); break;
    case NX_SHAPE_CAPSULE: shape = new btCapsuleShape(m_Size.x, m_Size.y); break;
    case NX_SHAPE_CONVEX: shape = MakeHull(*static_cast<NxConvexMesh*>(m_MeshData), skin); break;
    case NX_SHAPE_MESH:
    {
        // Each shape has its own Bullet shape (for its user pointer) over the mesh's shared tree.
        NxTriangleMesh& mesh = *static_cast<NxTriangleMesh*>(m_MeshData);
        btBvhTriangleMeshShape* tri = new btBvhTriangleMeshShape(mesh.m_Interface, true, false);
        tri->setOptimizedBvh(mesh.m_Tree->getOptimizedBvh());
        shape = tri;
        break;
    }
    case NX_SHAPE_HEIGHTFIELD:
        shape = MakeHeightField(*static_cast<NxHeightField*>(m_MeshData), m_FieldScale, this);
        break;
    default: return;
    }
    shape->setUserPointer(this);
    btCollisionShape* old = m_Geometry;
    m_Geometry = shape;
    if (m_Trigger)
    {
        m_Trigger->setCollisionShape(shape);
        NxKitAccess::world(m_Actor->getScene())->updateSingleAabb(m_Trigger);
    }
    else if (m_ChildIndex >= 0)
    {
        btCompoundShape* compound = NxKitAccess::compound(*m_Actor);
        btCompoundShapeChild& child = compound->getChildList()[m_ChildIndex];
        child.m_childShape = shape;
        child.m_childShapeType = shape->getShapeType();
        child.m_childMargin = shape->getMargin();
        compound->updateChildTransform(m_ChildIndex, child.m_transform, true);
        // A body colliding through the old shape directly takes the new one.
        m_Actor->chooseCollisionShape();
        NxKitAccess::world(m_Actor->getScene())->updateSingleAabb(NxKitAccess::body(*m_Actor));
    }
    delete old;
}

NxMat34 NxShape::getGlobalPose() const { return m_Actor->getGlobalPose() * m_LocalPose; }

void NxShape::setLocalPose(const NxMat34& pose)
{
    if (!pose.isFinite())
    {
        KitError(m_Actor->getScene().getPhysicsSDK(), "NxShape::setLocalPose: the pose is not finite");
        return;
    }
    m_LocalPose = pose;
    m_Actor->syncBody(false);
}

void NxShape::setLocalPosition(const NxVec3& pos)
{
    NxMat34 p = m_LocalPose;
    p.t = pos;
    setLocalPose(p);
}

void NxShape::setGroup(NxCollisionGroup group)
{
    if (group >= NX_NUM_SHAPE_GROUPS)
    {
        KitError(m_Actor->getScene().getPhysicsSDK(), "NxShape::setGroup: groups are below 32");
        return;
    }
    m_Group = group;
    m_Actor->refreshPairs();
}

void NxShape::setFlag(NxShapeFlag flag, bool value)
{
    bool wasTrigger = isTrigger();
    if (value)
        m_Flags |= flag;
    else
        m_Flags &= ~NxU32(flag);
    if (wasTrigger != isTrigger())
    {
        // A trigger is a separate object; a solid shape is a compound child.
        m_Actor->detachShape(this);
        m_Actor->attachShape(this);
    }
    m_Actor->refreshPairs();
}

void NxShape::setMaterial(NxMaterialIndex index)
{
    if (!m_Actor->getScene().getMaterialFromIndex(index))
    {
        KitError(m_Actor->getScene().getPhysicsSDK(), "NxShape::setMaterial: unknown material index");
        return;
    }
    m_Material = index;
}

void NxShape::setSkinWidth(NxReal width)
{
    if (!KitFinite(width))
    {
        KitError(m_Actor->getScene().getPhysicsSDK(), "NxShape::setSkinWidth: the width is not finite");
        return;
    }
    m_SkinWidth = width;
    rebuildGeometry();
}

NxBounds3 NxShape::getWorldBounds() const
{
    if (m_Type == NX_SHAPE_WHEEL)
    {
        const NxReal r = static_cast<const NxWheelShape*>(this)->getRadius();
        const NxVec3 c = getGlobalPose().t;
        NxBounds3 b;
        b.min = c - NxVec3(r);
        b.max = c + NxVec3(r);
        return b;
    }
    btVector3 lo, hi;
    m_Geometry->getAabb(ToBt(getGlobalPose()), lo, hi);
    NxBounds3 b;
    b.min = ToNx(lo);
    b.max = ToNx(hi);
    return b;
}

static bool CheckSize(NxShape& s, bool ok, const char* what)
{
    if (!ok)
        KitError(s.getActor().getScene().getPhysicsSDK(), what);
    return ok;
}

void NxBoxShape::setDimensions(const NxVec3& d)
{
    if (!CheckSize(*this, d.isFinite() && d.x >= 0 && d.y >= 0 && d.z >= 0,
                   "NxBoxShape::setDimensions: the size is not finite or negative"))
        return;
    m_Size = d;
    rebuildGeometry();
}

void NxBoxShape::getWorldOBB(NxBox& box) const
{
    NxMat34 p = getGlobalPose();
    box = NxBox(p.t, m_Size, p.M);
}

void NxSphereShape::setRadius(NxReal r)
{
    if (!CheckSize(*this, KitFinite(r) && r >= 0, "NxSphereShape::setRadius: the radius is not finite or negative"))
        return;
    m_Size.x = r;
    rebuildGeometry();
}

void NxCapsuleShape::setDimensions(NxReal radius, NxReal height)
{
    if (!CheckSize(*this, KitFinite(radius) && radius >= 0 && KitFinite(height) && height >= 0,
                   "NxCapsuleShape::setDimensions: the size is not finite or negative"))
        return;
    m_Size = NxVec3(radius, height, 0);
    rebuildGeometry();
}

void NxCapsuleShape::getWorldCapsule(NxCapsule& capsule) const
{
    NxMat34 p = getGlobalPose();
    NxVec3 half = p.M.getColumn(1) * (m_Size.y * 0.5f);
    capsule = NxCapsule(p.t - half, p.t + half, m_Size.x);
}

// ---- Actors --------------------------------------------------------------------------------

void* NxActor::operator new(size_t size) { return NxKitAlloc(size); }
void NxActor::operator delete(void* block) { NxKitFree(block); }

NxActor::NxActor(NxScene* scene, const NxActorDesc& desc)
    : m_Scene(scene), m_Dynamic(desc.body != nullptr), m_Pose(desc.globalPose), m_ActorFlags(desc.flags), m_Group(desc.group),
      m_Name(desc.name)
{
    NxSceneState& st = NxKitAccess::state(*scene);
    userData = desc.userData;
    m_Serial = st.nextSerial++;
    m_Compound = new btCompoundShape(true, int(desc.shapes.size()));
    m_Compound->setUserPointer(nullptr);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_Compound, btVector3(0, 0, 0));
    m_Body = new btRigidBody(info);
    m_Body->setUserPointer(this);
    m_Body->setUserIndex(kKitActorBody);
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Body->setDamping(0, 0);
    for (const NxShapeDesc* sd : desc.shapes)
    {
        NxShape* s = NxShape::create(this, *sd);
        m_Shapes.push_back(s);
        if (!s->isTrigger() && s->m_Type != NX_SHAPE_WHEEL)
        {
            m_Compound->addChildShape(ToBt(s->m_LocalPose), s->m_Geometry);
            s->m_ChildIndex = m_Compound->getNumChildShapes() - 1;
        }
    }
    if (m_Dynamic)
    {
        const NxBodyDesc& b = *desc.body;
        m_BodyFlags = b.flags;
        m_LinearDamping = b.linearDamping;
        m_AngularDamping = b.angularDamping;
        m_MaxAngularVelocity = b.maxAngularVelocity;
        m_SleepLinear = b.sleepLinearVelocity;
        m_SleepAngular = b.sleepAngularVelocity;
        m_SolverIterations = b.solverIterationCount;
        m_CCDThreshold = b.CCDMotionThreshold;
        bool inertiaGiven = b.mass > 0 && b.massSpaceInertia != NxVec3(0, 0, 0);
        if (inertiaGiven)
        {
            m_Mass = b.mass;
            m_Inertia = b.massSpaceInertia;
            m_MassLocalPose = b.massLocalPose;
            refreshChildren();
        }
        else
            updateMassFromShapes(b.mass == 0 ? desc.density : 0, b.mass);
        m_Body->setLinearVelocity(ToBt(b.linearVelocity));
        m_Body->setAngularVelocity(ToBt(b.angularVelocity));
        // Bullet integrates only bodies that have their mass when they join the world.
        if (!(m_BodyFlags & NX_BF_KINEMATIC))
            m_Body->setMassProps(m_Mass, ToBt(m_BodyInertia));
    }
    st.world->addRigidBody(m_Body);
    for (NxShape* s : m_Shapes)
        if (s->isTrigger() || s->m_Type == NX_SHAPE_WHEEL)
            attachShape(s);
    if (m_Dynamic)
    {
        applyBodyFlags();
        applySleepThresholds();
        if (desc.body->wakeUpCounter > 0)
            wakeUp(desc.body->wakeUpCounter);
        else
            putToSleep();
    }
    syncBody(true);
    st.actors.push_back(this);
}

NxActor::~NxActor()
{
    for (NxShape* s : m_Shapes)
        delete s;
    delete m_Body;
    delete static_cast<KinematicState*>(m_MotionState);
    delete m_Compound;
}

void NxScene::releaseActor(NxActor& actor)
{
    NxSceneState& st = *m_State;
    auto it = std::find(st.actors.begin(), st.actors.end(), &actor);
    if (it == st.actors.end() || actor.m_Released)
    {
        KitError(*m_SDK, "NxScene::releaseActor: the actor is not this scene's");
        return;
    }
    // Marked first: a report callback that releases the actor again is refused.
    actor.m_Released = true;
    ++st.releaseDepth;
    KitReportRelease(*this, &actor, nullptr);
    --st.releaseDepth;
    KitClothsForgetActor(*this, actor);
    it = std::find(st.actors.begin(), st.actors.end(), &actor);
    st.actors.erase(it);
    // A constraint left on the body would reach freed memory at the next step.
    KitDetachJoints(*this, actor);
    for (NxShape* s : actor.m_Shapes)
    {
        if (s->m_Trigger)
            st.world->removeCollisionObject(s->m_Trigger);
        if (NxWheelShape* w = s->isWheel())
            st.wheels.erase(std::remove(st.wheels.begin(), st.wheels.end(), w), st.wheels.end());
    }
    st.world->removeRigidBody(actor.m_Body);
    // Events collected for the actor may still wait for delivery: its memory goes afterwards.
    if (st.delivering || st.releaseDepth || !st.pendingContacts.empty() || !st.pendingTriggers.empty() ||
        !st.pendingWake.empty() || !st.pendingSleep.empty())
        st.deferredActors.push_back(&actor);
    else
        delete &actor;
}

bool NxActor::dynamicOnly(const char* what) const
{
    if (!m_Dynamic)
        KitError(m_Scene->getPhysicsSDK(), what);
    return m_Dynamic;
}

bool NxActor::notKinematic(const char* what) const
{
    const bool kinematic = (m_BodyFlags & NX_BF_KINEMATIC) != 0;
    if (kinematic)
        KitError(m_Scene->getPhysicsSDK(), what);
    return !kinematic;
}

void NxActor::attachShape(NxShape* s)
{
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    // A wheel is no collision object: the scene simulates it before each substep.
    if (NxWheelShape* w = s->isWheel())
    {
        st.wheels.push_back(w);
        return;
    }
    if (s->isTrigger())
    {
        btCollisionObject* g = new btCollisionObject();
        g->setCollisionShape(s->m_Geometry);
        g->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                             (m_Dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
        g->setActivationState(DISABLE_DEACTIVATION);
        g->setUserPointer(s);
        g->setUserIndex(kKitTriggerGhost);
        g->setWorldTransform(ToBt(getGlobalPose() * s->m_LocalPose));
        s->m_Trigger = g;
        s->m_ChildIndex = -1;
        st.world->addCollisionObject(g);
    }
    else
    {
        m_Compound->addChildShape(ToBt(m_BodyLocalInverse) * ToBt(s->m_LocalPose), s->m_Geometry);
        s->m_ChildIndex = m_Compound->getNumChildShapes() - 1;
        refreshChildren();
    }
}

void NxActor::detachShape(NxShape* s)
{
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    if (NxWheelShape* w = s->isWheel())
        st.wheels.erase(std::remove(st.wheels.begin(), st.wheels.end(), w), st.wheels.end());
    else if (s->m_Trigger)
    {
        st.world->removeCollisionObject(s->m_Trigger);
        delete s->m_Trigger;
        s->m_Trigger = nullptr;
    }
    else if (s->m_ChildIndex >= 0)
    {
        m_Compound->removeChildShapeByIndex(s->m_ChildIndex);
        s->m_ChildIndex = -1;
        reindexChildren();
        refreshChildren();
    }
}

void NxActor::reindexChildren()
{
    for (int i = 0; i < m_Compound->getNumChildShapes(); ++i)
        KitShapeOf(m_Compound->getChildShape(i))->m_ChildIndex = i;
}

void NxActor::refreshPairs()
{
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    if (m_Body->getBroadphaseHandle())
        st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(m_Body->getBroadphaseHandle(), st.dispatcher);
    for (NxShape* s : m_Shapes)
        if (s->m_Trigger && s->m_Trigger->getBroadphaseHandle())
            st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(s->m_Trigger->getBroadphaseHandle(), st.dispatcher);
}

NxShape* NxActor::createShape(const NxShapeDesc& desc)
{
    if (!KitShapeDescValid(desc) || !m_Scene->getMaterialFromIndex(desc.materialIndex))
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::createShape: invalid shape description");
        return nullptr;
    }
    if (desc.type == NX_SHAPE_WHEEL && !m_Dynamic)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::createShape: a wheel goes on a dynamic actor only");
        return nullptr;
    }
    if ((desc.type == NX_SHAPE_MESH || desc.type == NX_SHAPE_HEIGHTFIELD) && m_Dynamic && !(m_BodyFlags & NX_BF_KINEMATIC))
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::createShape: a triangle mesh or height field goes on a static or kinematic actor only");
        return nullptr;
    }
    NxShape* s = NxShape::create(this, desc);
    m_Shapes.push_back(s);
    attachShape(s);
    refreshPairs();
    return s;
}

void NxActor::releaseShape(NxShape& shape)
{
    auto it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (it == m_Shapes.end() || shape.m_ShapeReleased)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::releaseShape: the shape is not this actor's");
        return;
    }
    // Marked first: a report callback that releases the shape again is refused, and one that
    // releases the whole actor leaves its memory to the deferred list.
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    shape.m_ShapeReleased = true;
    ++st.releaseDepth;
    KitReportRelease(*m_Scene, this, &shape);
    --st.releaseDepth;
    KitClothsForgetShape(*m_Scene, shape);
    detachShape(&shape);
    m_Shapes.erase(std::find(m_Shapes.begin(), m_Shapes.end(), &shape));
    if (st.delivering || st.releaseDepth || !st.pendingContacts.empty() || !st.pendingTriggers.empty())
        st.deferredShapes.push_back(&shape);
    else
        delete &shape;
}

void NxActor::refreshChildren()
{
    updateBodyFrame();
    btTransform inv = ToBt(m_BodyLocalInverse);
    for (NxShape* s : m_Shapes)
        if (s->m_ChildIndex >= 0)
            m_Compound->updateChildTransform(s->m_ChildIndex, m_ShapeFolded ? btTransform::getIdentity() : inv * ToBt(s->m_LocalPose),
                                             false);
    m_Compound->recalculateLocalAabb();
    chooseCollisionShape();
}

namespace
{
// The mass-space inertia diag(d) seen along the axes of rotation q (columns: q's axes in the mass
// frame): q^T diag(d) q. Its off-diagonal part is zero when q only permutes or flips the principal
// axes, or turns about an axis of equal moments.
void InertiaAlong(const NxMat33& q, const NxVec3& d, NxReal out[3][3])
{
    const NxReal diag[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            NxReal sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += q.m[k][i] * diag[k] * q.m[k][j];
            out[i][j] = sum;
        }
}

bool SamePose(const NxMat34& a, const NxMat34& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.M.m[i][j] != b.M.m[i][j])
                return false;
    return a.t == b.t;
}
} // namespace

// One convex child is given to the body directly (see chooseCollisionShape) when it sits at the
// centre of mass, to rounding: its rotation there is folded into the body frame, so the child is
// at the identity of that frame. The inertia must stay diagonal along the turned axes (a box's
// principal frame permuted, a cube or sphere turned any way): Bullet keeps a diagonal tensor. A
// shape offset from the centre of mass, several shapes, a mesh or a height field keep the mass
// frame and the compound. A change of frame keeps the actor's pose: the body's transforms move
// with it.
void NxActor::updateBodyFrame()
{
    NxMat33 fold;
    bool folded = false;
    NxVec3 inertia = m_Inertia;
    if (m_Compound->getNumChildShapes() == 1 && m_Compound->getChildShape(0)->isConvex())
        if (const NxShape* s = KitShapeOf(m_Compound->getChildShape(0)))
        {
            const NxMat34 child = m_MassLocalPose.inverseRT() * s->m_LocalPose;
            const NxReal reach = std::max(NxReal(1), std::max(m_MassLocalPose.t.magnitude(), s->m_LocalPose.t.magnitude()));
            bool diagonal = true;
            NxReal along[3][3];
            if (m_Dynamic)
            {
                InertiaAlong(child.M, m_Inertia, along);
                const NxReal largest = std::max(m_Inertia.x, std::max(m_Inertia.y, m_Inertia.z));
                diagonal = std::fabs(along[0][1]) <= 1e-5f * largest && std::fabs(along[0][2]) <= 1e-5f * largest &&
                           std::fabs(along[1][2]) <= 1e-5f * largest;
            }
            if (child.t.magnitude() <= 1e-5f * reach && diagonal && child.M.isFinite())
            {
                fold = child.M;
                folded = true;
                if (m_Dynamic)
                    inertia = NxVec3(along[0][0], along[1][1], along[2][2]);
            }
        }
    m_ShapeFolded = folded;
    const NxMat34 frame(m_MassLocalPose.M * fold, m_MassLocalPose.t);
    if (!SamePose(frame, m_BodyLocalPose))
    {
        ++m_PoseSerial;
        const btTransform change = ToBt(m_BodyLocalInverse) * ToBt(frame);
        m_BodyLocalPose = frame;
        m_BodyLocalInverse = frame.inverseRT();
        m_BodyLocalInverseQuat = m_BodyLocalInverse.M.toQuat();
        m_BodyAtOrigin = SamePose(frame, NxMat34());
        if (m_Dynamic)
        {
            m_Body->setWorldTransform(m_Body->getWorldTransform() * change);
            m_Body->setInterpolationWorldTransform(m_Body->getInterpolationWorldTransform() * change);
            if (m_MotionState)
            {
                KinematicState& kinematic = *static_cast<KinematicState*>(m_MotionState);
                kinematic.target = kinematic.target * change;
            }
        }
        else
        {
            const btTransform t = ToBt(m_Pose * frame);
            m_Body->setWorldTransform(t);
            m_Body->setInterpolationWorldTransform(t);
        }
    }
    if (!(inertia == m_BodyInertia))
    {
        m_BodyInertia = inertia;
        // A body that has its mass takes the tensor along its new axes.
        if (m_Dynamic && !(m_BodyFlags & NX_BF_KINEMATIC) && m_Body->getInvMass() > 0)
        {
            m_Body->setMassProps(m_Mass, ToBt(m_BodyInertia));
            m_Body->updateInertiaTensor();
        }
    }
}

// One convex child at exactly the body's frame (the centre of mass at the shape's origin, its
// rotation folded into the frame) is given to the body directly, so that Bullet pairs it through
// the shape types' own algorithms (box-box, GJK) instead of its compound-compound walk; several
// shapes, an offset centre of mass, meshes and height fields keep the compound. A change of the
// body's shape drops its cached pair algorithms, which are made per pair of shape types.
void NxActor::chooseCollisionShape()
{
    btCollisionShape* shape = m_Compound;
    if (m_Compound->getNumChildShapes() == 1)
    {
        btCollisionShape* child = m_Compound->getChildShape(0);
        const btTransform& t = m_Compound->getChildTransform(0);
        const btMatrix3x3& b = t.getBasis();
        const bool identity = t.getOrigin() == btVector3(0, 0, 0) && b[0] == btVector3(1, 0, 0) &&
                              b[1] == btVector3(0, 1, 0) && b[2] == btVector3(0, 0, 1);
        if (identity && child->isConvex())
            shape = child;
    }
    if (m_Body->getCollisionShape() == shape)
        return;
    m_Body->setCollisionShape(shape);
    if (m_Body->getBroadphaseHandle())
    {
        NxSceneState& st = NxKitAccess::state(*m_Scene);
        st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(m_Body->getBroadphaseHandle(), st.dispatcher);
        st.world->updateSingleAabb(m_Body);
    }
}

void NxActor::syncBody(bool teleport)
{
    refreshChildren();
    btTransform t = ToBt(m_Pose * m_BodyLocalPose);
    if (teleport)
    {
        ++m_PoseSerial;
        m_Body->setWorldTransform(t);
        m_Body->setInterpolationWorldTransform(t);
        if (m_MotionState)
            static_cast<KinematicState*>(m_MotionState)->target = t;
    }
    if (m_Body->getBroadphaseHandle())
        NxKitAccess::world(*m_Scene)->updateSingleAabb(m_Body);
    syncTriggers();
}

void NxActor::syncTriggers()
{
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*m_Scene);
    NxMat34 pose = getGlobalPose();
    for (NxShape* s : m_Shapes)
        if (s->m_Trigger)
        {
            s->m_Trigger->setWorldTransform(ToBt(pose * s->m_LocalPose));
            if (s->m_Trigger->getBroadphaseHandle())
                world->updateSingleAabb(s->m_Trigger);
        }
}

NxMat34 NxActor::getGlobalPose() const
{
    if (!m_Dynamic)
        return m_Pose;
    if (m_BodyAtOrigin)
        return ToNx(m_Body->getWorldTransform());
    return ToNx(m_Body->getWorldTransform()) * m_BodyLocalInverse;
}

void NxActor::getGlobalPositionAndOrientation(NxVec3& position, NxQuat& orientation) const
{
    if (!m_Dynamic)
    {
        position = m_Pose.t;
        orientation = m_Pose.M.toQuat();
        return;
    }
    const btTransform& body = m_Body->getWorldTransform();
    const btQuaternion q = body.getRotation();
    if (m_BodyAtOrigin)
    {
        // The body frame is the actor frame: no product with the mass frame.
        orientation = NxQuat(q.x(), q.y(), q.z(), q.w());
        position = ToNx(body.getOrigin());
        return;
    }
    orientation = NxQuat(q.x(), q.y(), q.z(), q.w()) * m_BodyLocalInverseQuat;
    position = ToNx(body * ToBt(m_BodyLocalInverse.t));
}

void NxActor::setGlobalPose(const NxMat34& pose)
{
    if (!pose.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setGlobalPose: the pose is not finite");
        return;
    }
    m_Pose = pose;
    syncBody(true);
}

void NxActor::setGlobalPosition(const NxVec3& pos)
{
    NxMat34 p = getGlobalPose();
    p.t = pos;
    setGlobalPose(p);
}

void NxActor::setGlobalOrientationQuat(const NxQuat& q)
{
    if (!q.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setGlobalOrientationQuat: the rotation is not finite");
        return;
    }
    NxMat34 p = getGlobalPose();
    p.M.fromQuat(q);
    setGlobalPose(p);
}

void NxActor::moveGlobalPose(const NxMat34& pose)
{
    if (!pose.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::moveGlobalPose: the pose is not finite");
        return;
    }
    if (!m_Dynamic || !m_MotionState)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::moveGlobalPose: the actor is not kinematic");
        return;
    }
    m_Pose = pose;
    m_KinematicTarget = pose;
    static_cast<KinematicState*>(m_MotionState)->target = ToBt(pose * m_BodyLocalPose);
    m_Body->activate(true);
}

void NxActor::moveGlobalPosition(const NxVec3& pos)
{
    NxMat34 p = m_MotionState ? ToNx(static_cast<KinematicState*>(m_MotionState)->target) * m_BodyLocalInverse
                              : getGlobalPose();
    p.t = pos;
    moveGlobalPose(p);
}

void NxActor::moveGlobalOrientationQuat(const NxQuat& q)
{
    NxMat34 p = m_MotionState ? ToNx(static_cast<KinematicState*>(m_MotionState)->target) * m_BodyLocalInverse
                              : getGlobalPose();
    p.M.fromQuat(q);
    moveGlobalPose(p);
}

void NxActor::setGroup(NxActorGroup group) { m_Group = group; }

void NxActor::raiseActorFlag(NxActorFlag flag)
{
    m_ActorFlags |= flag;
    if (flag & NX_AF_DISABLE_COLLISION)
        refreshPairs();
}

void NxActor::clearActorFlag(NxActorFlag flag)
{
    m_ActorFlags &= ~NxU32(flag);
    if (flag & NX_AF_DISABLE_COLLISION)
        refreshPairs();
}

bool NxActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    desc.massLocalPose = m_MassLocalPose;
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    desc.wakeUpCounter = isSleeping() ? 0.0f : 0.4f;
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    desc.flags = m_BodyFlags;
    desc.CCDMotionThreshold = m_CCDThreshold;
    return true;
}

// ---- Mass ----------------------------------------------------------------------------------

NxMat34 NxActor::getCMassGlobalPose() const { return getGlobalPose() * m_MassLocalPose; }

void NxActor::setCMassOffsetLocalPose(const NxMat34& pose)
{
    if (!dynamicOnly("NxActor::setCMassOffsetLocalPose: the actor is static"))
        return;
    if (!pose.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setCMassOffsetLocalPose: the pose is not finite");
        return;
    }
    NxMat34 actorPose = getGlobalPose();
    m_MassLocalPose = pose;
    m_Pose = actorPose;
    syncBody(true);
}

void NxActor::setCMassOffsetLocalPosition(const NxVec3& pos)
{
    NxMat34 p = m_MassLocalPose;
    p.t = pos;
    setCMassOffsetLocalPose(p);
}

void NxActor::setMass(NxReal mass)
{
    if (!dynamicOnly("NxActor::setMass: the actor is static"))
        return;
    if (!KitFinite(mass) || mass <= 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setMass: the mass is not finite or not positive");
        return;
    }
    m_Mass = mass;
    applyBodyFlags();
}

void NxActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    if (!dynamicOnly("NxActor::setMassSpaceInertiaTensor: the actor is static"))
        return;
    if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setMassSpaceInertiaTensor: the tensor is not finite or negative");
        return;
    }
    m_Inertia = inertia;
    // The inertia decides whether a single shape's rotation may be folded into the body frame.
    refreshChildren();
    applyBodyFlags();
}

bool NxActor::updateMassFromShapes(NxReal density, NxReal totalMass)
{
    if (!m_Dynamic || !KitFinite(density) || density < 0 || !KitFinite(totalMass) || totalMass < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::updateMassFromShapes: invalid density or mass");
        return false;
    }
    // The principal frame of the shapes, in actor space.
    btCompoundShape frame(false);
    KitVector<btScalar> masses;
    btScalar sum = 0;
    for (NxShape* s : m_Shapes)
    {
        if (s->isTrigger() || !s->m_Geometry)
            continue;
        btScalar m = s->m_ShapeMass > 0 ? s->m_ShapeMass : (density > 0 ? density : s->m_Density) * Volume(*s);
        frame.addChildShape(ToBt(s->m_LocalPose), s->m_Geometry);
        masses.push_back(m);
        sum += m;
    }
    NxMat34 actorPose = m_Body->getBroadphaseHandle() ? getGlobalPose() : m_Pose;
    if (masses.empty() || sum <= 0)
    {
        m_Mass = totalMass > 0 ? totalMass : 1;
        m_Inertia = NxVec3(m_Mass, m_Mass, m_Mass);
        m_MassLocalPose.id();
        refreshChildren();
    }
    else
    {
        btScalar scale = totalMass > 0 ? totalMass / sum : 1;
        for (btScalar& m : masses)
            m *= scale;
        btTransform principal;
        btVector3 inertia;
        frame.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        m_Mass = sum * scale;
        m_Inertia = ToNx(inertia);
        m_MassLocalPose = ToNx(principal);
        refreshChildren();
    }
    m_Pose = actorPose;
    applyBodyFlags();
    syncBody(true);
    return true;
}

// ---- Flags, damping, velocities ------------------------------------------------------------

void NxActor::applyBodyFlags()
{
    if (!m_Dynamic)
        return;
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*m_Scene);
    bool kinematic = (m_BodyFlags & NX_BF_KINEMATIC) != 0;
    bool wasKinematic = (m_Body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    bool inWorld = m_Body->getBroadphaseHandle() != nullptr;
    if (kinematic != wasKinematic && inWorld)
        world->removeRigidBody(m_Body);
    if (kinematic)
    {
        if (!m_MotionState)
        {
            KinematicState* ms = new KinematicState();
            ms->target = m_Body->getWorldTransform();
            m_MotionState = ms;
        }
        m_Body->setMotionState(static_cast<KinematicState*>(m_MotionState));
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->setMassProps(0, btVector3(0, 0, 0));
        m_Body->setActivationState(DISABLE_DEACTIVATION);
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
    }
    else
    {
        if (m_MotionState)
        {
            m_Body->setMotionState(nullptr);
            delete static_cast<KinematicState*>(m_MotionState);
            m_MotionState = nullptr;
        }
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (wasKinematic)
            m_Body->forceActivationState(ACTIVE_TAG);
        m_Body->setMassProps(m_Mass, ToBt(m_BodyInertia));
    }
    m_Body->updateInertiaTensor();
    m_Body->setLinearFactor(btVector3(m_BodyFlags & NX_BF_FROZEN_POS_X ? 0 : 1, m_BodyFlags & NX_BF_FROZEN_POS_Y ? 0 : 1,
                                      m_BodyFlags & NX_BF_FROZEN_POS_Z ? 0 : 1));
    m_Body->setAngularFactor(btVector3(m_BodyFlags & NX_BF_FROZEN_ROT_X ? 0 : 1, m_BodyFlags & NX_BF_FROZEN_ROT_Y ? 0 : 1,
                                       m_BodyFlags & NX_BF_FROZEN_ROT_Z ? 0 : 1));
    if (m_BodyFlags & NX_BF_DISABLE_GRAVITY)
    {
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        NxVec3 g;
        m_Scene->getGravity(g);
        m_Body->setGravity(ToBt(g));
    }
    if (kinematic != wasKinematic && inWorld)
        world->addRigidBody(m_Body);
    // Continuous collision: on when the SDK enables it and the actor or a shape asks for it.
    bool ccdShape = false;
    NxReal smallest = 1e30f;
    for (NxShape* s : m_Shapes)
    {
        if (!s->m_Geometry)
            continue;
        ccdShape |= s->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD);
        btVector3 lo, hi;
        s->m_Geometry->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 d = hi - lo;
        smallest = std::min(smallest, std::min(d.x(), std::min(d.y(), d.z())));
    }
    bool ccd = m_Scene->getPhysicsSDK().getParameter(NX_CONTINUOUS_CD) != 0 && (ccdShape || m_CCDThreshold > 0);
    NxReal threshold = m_CCDThreshold > 0 ? m_CCDThreshold : smallest * 0.5f;
    m_Body->setCcdMotionThreshold(ccd ? threshold : 0);
    m_Body->setCcdSweptSphereRadius(ccd ? smallest * 0.5f : 0);
}

void NxActor::applySleepThresholds()
{
    if (!m_Dynamic)
        return;
    const NxPhysicsSDK& sdk = m_Scene->getPhysicsSDK();
    NxReal lin = m_SleepLinear >= 0 ? m_SleepLinear : std::sqrt(sdk.getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
    NxReal ang = m_SleepAngular >= 0 ? m_SleepAngular : std::sqrt(sdk.getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
    m_Body->setSleepingThresholds(lin, ang);
}

void NxPhysicsSDK::applyParametersToScenes()
{
    for (NxScene* scene : m_Scenes)
        for (NxActor* a : NxKitAccess::state(*scene).actors)
        {
            a->applySleepThresholds();
            a->applyBodyFlags();
        }
}

void NxActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (!dynamicOnly("NxActor::raiseBodyFlag: the actor is static"))
        return;
    m_BodyFlags |= flag;
    applyBodyFlags();
}

void NxActor::clearBodyFlag(NxBodyFlag flag)
{
    if (!dynamicOnly("NxActor::clearBodyFlag: the actor is static"))
        return;
    m_BodyFlags &= ~NxU32(flag);
    applyBodyFlags();
}

void NxActor::setSolverIterationCount(NxU32 count)
{
    if (count == 0 || count > 255)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setSolverIterationCount: the count is 1 to 255");
        return;
    }
    m_SolverIterations = count;
}

void NxActor::setCCDMotionThreshold(NxReal threshold)
{
    if (!KitFinite(threshold) || threshold < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::setCCDMotionThreshold: the threshold is not finite or negative");
        return;
    }
    m_CCDThreshold = threshold;
    applyBodyFlags();
}

#define KIT_CHECK_REAL(value, what)                                   \
    if (!KitFinite(value) || (value) < 0)                            \
    {                                                                 \
        KitError(m_Scene->getPhysicsSDK(), what);                     \
        return;                                                       \
    }
#define KIT_CHECK_VEC(value, what)                                    \
    if (!(value).isFinite())                                          \
    {                                                                 \
        KitError(m_Scene->getPhysicsSDK(), what);                     \
        return;                                                       \
    }

void NxActor::setLinearDamping(NxReal d)
{
    KIT_CHECK_REAL(d, "NxActor::setLinearDamping: the damping is not finite or negative");
    m_LinearDamping = d;
}

void NxActor::setAngularDamping(NxReal d)
{
    KIT_CHECK_REAL(d, "NxActor::setAngularDamping: the damping is not finite or negative");
    m_AngularDamping = d;
}

void NxActor::setMaxAngularVelocity(NxReal w)
{
    KIT_CHECK_REAL(w, "NxActor::setMaxAngularVelocity: the velocity is not finite or negative");
    m_MaxAngularVelocity = w;
}

NxReal NxActor::getMaxAngularVelocity() const
{
    return m_MaxAngularVelocity >= 0 ? m_MaxAngularVelocity : m_Scene->getPhysicsSDK().getParameter(NX_MAX_ANGULAR_VELOCITY);
}

void NxActor::setSleepLinearVelocity(NxReal v)
{
    KIT_CHECK_VEC(NxVec3(v), "NxActor::setSleepLinearVelocity: the threshold is not finite");
    m_SleepLinear = v;
    applySleepThresholds();
}

NxReal NxActor::getSleepLinearVelocity() const { return m_Body->getLinearSleepingThreshold(); }

void NxActor::setSleepAngularVelocity(NxReal v)
{
    KIT_CHECK_VEC(NxVec3(v), "NxActor::setSleepAngularVelocity: the threshold is not finite");
    m_SleepAngular = v;
    applySleepThresholds();
}

NxReal NxActor::getSleepAngularVelocity() const { return m_Body->getAngularSleepingThreshold(); }

void NxActor::setLinearVelocity(const NxVec3& v)
{
    KIT_CHECK_VEC(v, "NxActor::setLinearVelocity: the velocity is not finite");
    if (!dynamicOnly("NxActor::setLinearVelocity: the actor is static") ||
        !notKinematic("NxActor::setLinearVelocity: the actor is kinematic"))
        return;
    m_Body->setLinearVelocity(ToBt(v));
    m_Body->activate(true);
}

NxVec3 NxActor::getLinearVelocity() const { return ToNx(m_Body->getLinearVelocity()); }

void NxActor::setAngularVelocity(const NxVec3& w)
{
    KIT_CHECK_VEC(w, "NxActor::setAngularVelocity: the velocity is not finite");
    if (!dynamicOnly("NxActor::setAngularVelocity: the actor is static") ||
        !notKinematic("NxActor::setAngularVelocity: the actor is kinematic"))
        return;
    m_Body->setAngularVelocity(ToBt(w));
    m_Body->activate(true);
}

NxVec3 NxActor::getAngularVelocity() const { return ToNx(m_Body->getAngularVelocity()); }

void NxActor::setLinearMomentum(const NxVec3& p)
{
    KIT_CHECK_VEC(p, "NxActor::setLinearMomentum: the momentum is not finite");
    if (m_Mass > 0)
        setLinearVelocity(p * (1.0f / m_Mass));
}

NxVec3 NxActor::getPointVelocity(const NxVec3& worldPoint) const
{
    return ToNx(m_Body->getVelocityInLocalPoint(ToBt(worldPoint) - m_Body->getCenterOfMassPosition()));
}

NxVec3 NxActor::getLocalPointVelocity(const NxVec3& localPoint) const
{
    return getPointVelocity(getGlobalPose() * localPoint);
}

void NxActor::addForceAtPos(const NxVec3& force, const NxVec3& pos, NxForceMode mode, bool wakeup)
{
    KIT_CHECK_VEC(force, "NxActor::addForce: the force is not finite");
    KIT_CHECK_VEC(pos, "NxActor::addForce: the position is not finite");
    if (!dynamicOnly("NxActor::addForce: the actor is static") || (m_BodyFlags & NX_BF_KINEMATIC))
        return;
    btVector3 f = ToBt(force);
    btVector3 rel = ToBt(pos) - m_Body->getCenterOfMassPosition();
    switch (mode)
    {
    case NX_FORCE: case NX_SMOOTH_IMPULSE: m_Body->applyForce(f, rel); break;
    case NX_ACCELERATION: m_Body->applyForce(f * m_Mass, rel); break;
    case NX_IMPULSE: m_Body->applyImpulse(f, rel); break;
    case NX_VELOCITY_CHANGE: case NX_SMOOTH_VELOCITY_CHANGE: m_Body->applyImpulse(f * m_Mass, rel); break;
    }
    if (wakeup)
        m_Body->activate(true);
}

void NxActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    if (!m_Body)
        return;
    addForceAtPos(force, ToNx(m_Body->getCenterOfMassPosition()), mode, wakeup);
}

void NxActor::addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    KIT_CHECK_VEC(force, "NxActor::addLocalForce: the force is not finite");
    addForce(getGlobalPose().M * force, mode, wakeup);
}

void NxActor::addForceAtLocalPos(const NxVec3& force, const NxVec3& localPos, NxForceMode mode, bool wakeup)
{
    KIT_CHECK_VEC(localPos, "NxActor::addForceAtLocalPos: the position is not finite");
    addForceAtPos(force, getGlobalPose() * localPos, mode, wakeup);
}

void NxActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    KIT_CHECK_VEC(torque, "NxActor::addTorque: the torque is not finite");
    if (!dynamicOnly("NxActor::addTorque: the actor is static") || (m_BodyFlags & NX_BF_KINEMATIC))
        return;
    btVector3 t = ToBt(torque);
    // Acceleration and velocity change go through the world inertia tensor.
    const btMatrix3x3& basis = m_Body->getWorldTransform().getBasis();
    btMatrix3x3 inertiaWorld = basis.scaled(ToBt(m_BodyInertia)) * basis.transpose();
    switch (mode)
    {
    case NX_FORCE: case NX_SMOOTH_IMPULSE: m_Body->applyTorque(t); break;
    case NX_ACCELERATION: m_Body->applyTorque(inertiaWorld * t); break;
    case NX_IMPULSE: m_Body->applyTorqueImpulse(t); break;
    case NX_VELOCITY_CHANGE: case NX_SMOOTH_VELOCITY_CHANGE: m_Body->applyTorqueImpulse(inertiaWorld * t); break;
    }
    if (wakeup)
        m_Body->activate(true);
}

void NxActor::addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    KIT_CHECK_VEC(torque, "NxActor::addLocalTorque: the torque is not finite");
    addTorque(getGlobalPose().M * torque, mode, wakeup);
}

// ---- Sleep ---------------------------------------------------------------------------------

bool NxActor::isSleeping() const
{
    return m_Dynamic && m_Body->getActivationState() == ISLAND_SLEEPING;
}

void NxActor::wakeUp(NxReal counter)
{
    if (!m_Dynamic || (m_BodyFlags & NX_BF_KINEMATIC))
        return;
    if (!KitFinite(counter) || counter < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxActor::wakeUp: the counter is not finite or negative");
        return;
    }
    m_Body->activate(true);
    // Bullet puts a body to sleep after gDeactivationTime of rest: start the count so that the
    // body may sleep after counter seconds.
    m_Body->setDeactivationTime(std::max(0.0f, gDeactivationTime - counter));
}

void NxActor::putToSleep()
{
    if (!m_Dynamic || (m_BodyFlags & NX_BF_KINEMATIC))
        return;
    ++m_PoseSerial;
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}
