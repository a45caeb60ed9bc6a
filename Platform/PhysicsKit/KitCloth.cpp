// Cloth: cooked cloth meshes and cloths as Bullet soft bodies in the scene's soft-rigid world,
// with the layer's own passes around Bullet's solver: forces and attachments before each substep,
// one-way contacts between the rigid and the soft solve, the skinned limits, self-collision and
// tearing after it, and the receive buffers written by fetchResults.

#include "Platform/PhysicsKit/KitBullet.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletSoftBody/btSoftBodyInternals.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const NxU32 kClothMeshFlags = NX_CLOTH_MESH_16_BIT_INDICES | NX_CLOTH_MESH_TEARABLE;

NxVec3 ClothReadVec(const void* buffer, NxU32 stride, NxU32 i)
{
    NxVec3 v;
    std::memcpy(&v, static_cast<const char*>(buffer) + size_t(i) * stride, sizeof v);
    return v;
}

void ClothWriteVec(void* buffer, NxI32 stride, NxU32 i, const btVector3& v)
{
    float f[3] = {v.x(), v.y(), v.z()};
    std::memcpy(static_cast<char*>(buffer) + size_t(i) * size_t(stride), f, sizeof f);
}

void ClothWriteIndex(void* buffer, NxI32 stride, bool sixteen, NxU32 i, NxU32 value)
{
    char* at = static_cast<char*>(buffer) + size_t(i) * size_t(stride);
    if (sixteen)
    {
        NxU16 v = NxU16(value);
        std::memcpy(at, &v, 2);
    }
    else
        std::memcpy(at, &value, 4);
}

// Each kit solver iteration is this many of Bullet's position passes (the kit's hierarchical
// iterations converge faster than Bullet's single-level ones: 5 kit iterations hold a hanging
// sheet within 2% of its rest lengths only at 40 passes).
const int kClothPassesPerIteration = 8;

// A link stiffness s per kit iteration as the per-pass stiffness that leaves the same remainder
// after the passes: (1 - k)^passes = 1 - s.
btScalar ClothPassStiffness(NxReal s)
{
    if (s >= 1)
        return 1;
    return btScalar(1 - std::pow(double(1 - s), 1.0 / kClothPassesPerIteration));
}

bool ClothUnit(NxReal v) { return KitFinite(v) && v >= 0 && v <= 1; }

uint64_t ClothEdgeKey(int a, int b) { return a < b ? (uint64_t(uint32_t(a)) << 32 | uint32_t(b)) : (uint64_t(uint32_t(b)) << 32 | uint32_t(a)); }

// The particles' velocity change for a force in a force mode over the substep dt.
btVector3 ClothVelocityChange(const btVector3& f, btScalar im, NxForceMode mode, btScalar dt)
{
    switch (mode)
    {
    case NX_IMPULSE:
    case NX_SMOOTH_IMPULSE: return f * im;
    case NX_VELOCITY_CHANGE:
    case NX_SMOOTH_VELOCITY_CHANGE: return f;
    case NX_ACCELERATION: return f * dt;
    default: return f * im * dt;
    }
}
} // namespace

// An attachment of one particle: a pin for one-way attachments and for bodies that do not move by
// themselves (the particle follows the body, the body feels nothing), a Bullet anchor for two-way
// attachments to a simulated body.
struct KitClothAnchor
{
    const NxShape* shape;
    btRigidBody* body;
    int node;
    btVector3 local; // in the body's frame
    btScalar savedMass; // inverse mass before pinning
    bool anchor; // a Bullet anchor, else a pin
    bool tearable;
};

struct NxClothState
{
    btSoftBody* body = nullptr;
    btSoftBody::Material* stretch = nullptr;
    btSoftBody::Material* bend = nullptr;
    KitVector<btVector3> rest; // per particle, in world space at creation
    KitVector<NxU32> parents; // per particle: itself, or the particle it was torn from
    KitVector<KitClothAnchor> anchors;
    KitVector<btVector3> constrainPositions, constrainNormals;
    KitVector<NxClothConstrainCoefficients> coefficients;
    KitVector<btVector3> pendingVelocity; // forces and impulses added since the last substep
    bool hasPending = false;
    bool tearableMesh = false;

    int nodeIndex(const btSoftBody::Node* n) const { return int(n - &body->m_nodes[0]); }

    // Structural links along the triangles' edges, bending links across every inner edge (between
    // the two vertices opposite it); rest lengths from the rest positions.
    void buildLinks()
    {
        btSoftBody& sb = *body;
        sb.m_links.resize(0);
        KitMap<uint64_t, int> opposite; // edge -> the vertex opposite it in the first triangle seen
        KitSet<uint64_t> linked;
        KitVector<std::pair<int, int>> bending;
        for (int f = 0; f < sb.m_faces.size(); ++f)
        {
            int v[3] = {nodeIndex(sb.m_faces[f].m_n[0]), nodeIndex(sb.m_faces[f].m_n[1]), nodeIndex(sb.m_faces[f].m_n[2])};
            for (int k = 0; k < 3; ++k)
            {
                int a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
                uint64_t key = ClothEdgeKey(a, b);
                if (linked.insert(key).second)
                {
                    sb.appendLink(a, b, stretch, false);
                    opposite.emplace(key, c);
                }
                else
                {
                    auto it = opposite.find(key);
                    if (it != opposite.end() && it->second != c)
                        bending.emplace_back(it->second, c);
                }
            }
        }
        for (const auto& p : bending)
            if (linked.insert(ClothEdgeKey(p.first, p.second)).second)
                sb.appendLink(p.first, p.second, bend, false);
        for (int i = 0; i < sb.m_links.size(); ++i)
        {
            btSoftBody::Link& l = sb.m_links[i];
            l.m_rl = (rest[size_t(nodeIndex(l.m_n[0]))] - rest[size_t(nodeIndex(l.m_n[1]))]).length();
            l.m_c1 = l.m_rl * l.m_rl;
        }
        sb.updateLinkConstants();
        sb.updateArea();
        sb.m_bUpdateRtCst = false; // Bullet would take the current lengths as rest lengths
    }

    void rebuildAnchors()
    {
        btSoftBody& sb = *body;
        for (int i = 0; i < sb.m_nodes.size(); ++i)
            sb.m_nodes[i].m_battach = 0;
        sb.m_anchors.resize(0);
        for (const KitClothAnchor& a : anchors)
            if (a.anchor)
                sb.appendAnchor(a.node, a.body, a.local, true, 1);
    }

    void dropAnchor(size_t i)
    {
        KitClothAnchor a = anchors[i];
        anchors.erase(anchors.begin() + ptrdiff_t(i));
        if (!a.anchor)
        {
            // The particle is free again unless another pin holds it.
            bool held = std::any_of(anchors.begin(), anchors.end(), [&](const KitClothAnchor& o) { return !o.anchor && o.node == a.node; });
            if (!held)
            {
                body->m_nodes[a.node].m_im = a.savedMass;
                body->updateLinkConstants();
            }
        }
    }
};

btSoftBody* NxKitAccess::softBody(const NxCloth& c) { return c.m_State->body; }

// ---- Cooking -------------------------------------------------------------------------------

bool NxClothMeshDesc::isValid() const
{
    const bool sixteen = (flags & NX_CLOTH_MESH_16_BIT_INDICES) != 0;
    if (numVertices == 0 || numVertices > 65535 || numTriangles == 0 || !points || !triangles ||
        pointStrideBytes < 3 * sizeof(NxReal) || triangleStrideBytes < 3 * (sixteen ? 2u : 4u) || (flags & ~kClothMeshFlags) ||
        vertexMasses || vertexFlags || weldingDistance != 0)
        return false;
    for (NxU32 i = 0; i < numVertices; ++i)
    {
        const NxReal* p = KitPointAt(points, pointStrideBytes, i);
        if (!KitFinite(p[0]) || !KitFinite(p[1]) || !KitFinite(p[2]))
            return false;
    }
    for (NxU32 t = 0; t < numTriangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (KitIndexAt(triangles, triangleStrideBytes, sixteen, t, k) >= numVertices)
                return false;
    return true;
}

bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& out)
{
    if (!desc.isValid())
        return false;
    const bool sixteen = (desc.flags & NX_CLOTH_MESH_16_BIT_INDICES) != 0;
    out.storeDword(NX_COOKED_CLOTH_MAGIC).storeDword(NX_COOKED_VERSION).storeDword(desc.flags | NX_CLOTH_MESH_16_BIT_INDICES);
    out.storeDword(desc.numVertices).storeDword(desc.numTriangles);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
        out.storeBuffer(KitPointAt(desc.points, desc.pointStrideBytes, i), 12);
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
    {
        NxU16 tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = NxU16(KitIndexAt(desc.triangles, desc.triangleStrideBytes, sixteen, t, k));
        out.storeBuffer(tri, sizeof tri);
    }
    return true;
}

// Every triangle of a cloth mesh has its own edges and constraints: far more than 65,535 vertices
// can share is refused.
static const NxU32 kMaxClothTriangles = NxU32(1) << 22;
// The largest self-collision cell index (2^52: exact in a double, far inside int64).
static const double kClothCellLimit = 4503599627370496.0;

NxClothMesh* NxPhysicsSDK::createClothMesh(const NxStream& stream)
{
    auto refuse = [&](const char* why) {
        char message[160];
        std::snprintf(message, sizeof message, "NxPhysicsSDK::createClothMesh: %s", why);
        KitError(*this, message);
        return nullptr;
    };
    size_t left = stream.bytesLeft();
    auto dword = [&](NxU32& v) {
        if (left < 4)
            return false;
        left -= 4;
        v = stream.readDword();
        return !stream.readFailed();
    };
    NxU32 magic = 0, version = 0, flags = 0, vertices = 0, triangles = 0;
    if (!dword(magic) || !dword(version) || !dword(flags) || !dword(vertices) || !dword(triangles))
        return refuse("the stream is truncated");
    if (magic != NX_COOKED_CLOTH_MAGIC)
        return refuse("the stream is not a cooked cloth mesh");
    if (version != NX_COOKED_VERSION)
        return refuse("the stream's version is not supported");
    if ((flags & ~kClothMeshFlags) || !(flags & NX_CLOTH_MESH_16_BIT_INDICES))
        return refuse("unknown flags");
    const uint64_t bytes = uint64_t(vertices) * 12 + uint64_t(triangles) * 6;
    if (vertices == 0 || vertices > 65535 || triangles == 0 || bytes > left)
        return refuse("the counts do not match the stream's length");

    if (triangles > kMaxClothTriangles)
        return refuse("the counts exceed the largest cloth mesh the kit takes");

    void* block = NxKitAlloc(sizeof(NxClothMesh));
    if (!block)
        return refuse("out of memory");
    NxClothMesh* mesh = new (block) NxClothMesh();
    auto fail = [&](const char* why) {
        mesh->~NxClothMesh();
        NxKitFree(mesh);
        return refuse(why);
    };
    mesh->m_Flags = flags;
    bool read = false;
    try
    {
        read = KitReadChunked(stream, mesh->m_Points, vertices) &&
               KitReadChunked(stream, mesh->m_Triangles, uint64_t(triangles) * 3);
    }
    catch (const std::bad_alloc&)
    {
        return fail("out of memory");
    }
    if (!read || stream.readFailed())
        return fail("the stream is truncated");
    for (const NxVec3& p : mesh->m_Points)
        if (!p.isFinite())
            return fail("a vertex is not finite");
    for (NxU16 i : mesh->m_Triangles)
        if (i >= vertices)
            return fail("an index is beyond the vertex count");
    m_ClothMeshCount.fetch_add(1);
    return mesh;
}

bool NxPhysicsSDK::releaseClothMesh(NxClothMesh& mesh)
{
    return releaseUnreferenced(mesh, m_ClothMeshCount, "NxPhysicsSDK::releaseClothMesh: a cloth still uses the mesh");
}

// ---- Descriptions --------------------------------------------------------------------------

bool NxClothDesc::isValid() const
{
    const NxReal positive[] = {thickness, selfCollisionThickness, density, stretchingStiffness};
    for (NxReal v : positive)
        if (!KitFinite(v) || v <= 0)
            return false;
    const NxReal unit[] = {bendingStiffness, stretchingStiffness, dampingCoefficient, friction};
    for (NxReal v : unit)
        if (!ClothUnit(v))
            return false;
    const NxReal nonNegative[] = {pressure, collisionResponseCoefficient, attachmentResponseCoefficient,
                                  wakeUpCounter, hardStretchLimitationFactor};
    for (NxReal v : nonNegative)
        if (!KitFinite(v) || v < 0)
            return false;
    if (!clothMesh || !globalPose.isFinite() || !externalAcceleration.isFinite() || !windAcceleration.isFinite() ||
        !KitFinite(sleepLinearVelocity) || solverIterations == 0 || collisionGroup >= 32)
        return false;
    if (!KitFinite(attachmentTearFactor) || attachmentTearFactor <= 1)
        return false;
    if (flags & NX_CLF_TEARABLE)
        if (!(clothMesh->getFlags() & NX_CLOTH_MESH_TEARABLE) || !KitFinite(tearFactor) || tearFactor <= 1)
            return false;
    return true;
}

// ---- Cloth ---------------------------------------------------------------------------------

void* NxCloth::operator new(size_t size) { return NxKitAlloc(size); }
void NxCloth::operator delete(void* block) { NxKitFree(block); }

NxCloth::NxCloth(NxScene* scene, const NxClothDesc& desc) : m_Scene(scene), m_Mesh(desc.clothMesh), m_Desc(desc)
{
    userData = desc.userData;
    ++m_Mesh->m_References;
    m_State = new (NxKitAlloc(sizeof(NxClothState))) NxClothState();
    NxClothState& cs = *m_State;
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*scene);
    const NxU32 n = m_Mesh->getNbVertices();
    const NxU16* tris = m_Mesh->getTriangles();
    cs.tearableMesh = (m_Mesh->getFlags() & NX_CLOTH_MESH_TEARABLE) != 0;

    // Masses: density is mass per area, a third of each triangle's to each of its corners.
    KitVector<btVector3> x(n);
    KitVector<btScalar> mass(n, 0);
    for (NxU32 i = 0; i < n; ++i)
        x[i] = ToBt(desc.globalPose * m_Mesh->getPoints()[i]);
    for (NxU32 t = 0; t < m_Mesh->getNbTriangles(); ++t)
    {
        const btVector3 &a = x[tris[t * 3]], &b = x[tris[t * 3 + 1]], &c = x[tris[t * 3 + 2]];
        btScalar third = (b - a).cross(c - a).length() * 0.5f * desc.density / 3;
        for (int k = 0; k < 3; ++k)
            mass[tris[t * 3 + k]] += third;
    }
    for (btScalar& m : mass)
        m = std::max(m, btScalar(1e-6f)); // a vertex of no triangle or of degenerate ones only

    cs.body = new btSoftBody(&world->getWorldInfo(), int(n), x.data(), mass.data());
    btSoftBody& sb = *cs.body;
    cs.rest = x;
    cs.parents.resize(n);
    for (NxU32 i = 0; i < n; ++i)
        cs.parents[i] = i;
    cs.stretch = sb.m_materials[0];
    cs.bend = sb.appendMaterial();
    for (NxU32 t = 0; t < m_Mesh->getNbTriangles(); ++t)
        sb.appendFace(tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2], cs.stretch);
    sb.m_cfg.aeromodel = btSoftBody::eAeroModel::V_Point;
    sb.m_cfg.kVCF = 1;
    sb.m_cfg.kLF = 0;
    sb.m_cfg.kDG = 0;
    sb.m_cfg.kMT = 0;
    sb.setUserIndex(kKitClothBody);
    sb.setUserPointer(this);
    applyFlags(~m_Desc.flags); // every setting from the description
    cs.buildLinks();
    sb.updateNormals();
    sb.updateBounds();
    world->addSoftBody(&sb);
    NxKitAccess::state(*scene).cloths.push_back(this);
}

NxCloth::~NxCloth()
{
    NxClothState& cs = *m_State;
    NxKitAccess::world(*m_Scene)->removeSoftBody(cs.body);
    delete cs.body;
    --m_Mesh->m_References;
    cs.~NxClothState();
    NxKitFree(m_State);
}

// Applies every setting whose flag changed from old (the constructor passes the complement).
void NxCloth::applyFlags(NxU32 old)
{
    NxClothState& cs = *m_State;
    btSoftBody& sb = *cs.body;
    const NxU32 f = m_Desc.flags;
    sb.m_cfg.piterations = int(m_Desc.solverIterations * kClothPassesPerIteration);
    sb.m_cfg.kDP = (f & NX_CLF_DAMPING) ? m_Desc.dampingCoefficient : 0;
    sb.m_cfg.kDF = m_Desc.friction;
    sb.m_cfg.kPR = 0; // pressure is the layer's own (KitClothsBeforeSubstep): Bullet's divides by a zero volume
    sb.m_cfg.collisions = (f & NX_CLF_DISABLE_COLLISION) ? 0 : int(btSoftBody::fCollision::SDF_RS);
    sb.getCollisionShape()->setMargin(m_Desc.thickness);
    cs.stretch->m_kLST = ClothPassStiffness(m_Desc.stretchingStiffness);
    // A slack bending link: Bullet divides by the stiffness, so off is a stiffness near zero.
    cs.bend->m_kLST = ClothPassStiffness((f & NX_CLF_BENDING) ? std::max(m_Desc.bendingStiffness, NxReal(1e-4f)) : 1e-4f);
    if (sb.m_links.size())
        sb.updateLinkConstants();
    const bool resting = (f & NX_CLF_STATIC) || m_Sleeping;
    sb.forceActivationState(resting ? DISABLE_SIMULATION : DISABLE_DEACTIVATION);
    if (((old ^ f) & NX_CLF_DISABLE_COLLISION) && sb.getBroadphaseHandle())
    {
        NxSceneState& st = NxKitAccess::state(*m_Scene);
        st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(sb.getBroadphaseHandle(), st.dispatcher);
    }
}

#define KIT_CLOTH_SET(name, field, check, text)                                                                          \
    void NxCloth::name(NxReal v)                                                                                         \
    {                                                                                                                    \
        if (!(check))                                                                                                    \
        {                                                                                                                \
            KitError(m_Scene->getPhysicsSDK(), "NxCloth::" #name ": " text);                                            \
            return;                                                                                                      \
        }                                                                                                                \
        m_Desc.field = v;                                                                                                \
        applyFlags(m_Desc.flags);                                                                                        \
    }
KIT_CLOTH_SET(setBendingStiffness, bendingStiffness, ClothUnit(v), "the value is not within 0..1")
KIT_CLOTH_SET(setStretchingStiffness, stretchingStiffness, ClothUnit(v) && v > 0, "the value is not within (0, 1]")
KIT_CLOTH_SET(setDampingCoefficient, dampingCoefficient, ClothUnit(v), "the value is not within 0..1")
KIT_CLOTH_SET(setFriction, friction, ClothUnit(v), "the value is not within 0..1")
KIT_CLOTH_SET(setPressure, pressure, KitFinite(v) && v >= 0, "the value is negative or not finite")
KIT_CLOTH_SET(setTearFactor, tearFactor, KitFinite(v) && v > 1, "the value is not above 1")
KIT_CLOTH_SET(setAttachmentTearFactor, attachmentTearFactor, KitFinite(v) && v > 1, "the value is not above 1")
KIT_CLOTH_SET(setThickness, thickness, KitFinite(v) && v > 0, "the value is not above 0")
KIT_CLOTH_SET(setSelfCollisionThickness, selfCollisionThickness, KitFinite(v) && v > 0, "the value is not above 0")
KIT_CLOTH_SET(setCollisionResponseCoefficient, collisionResponseCoefficient, KitFinite(v) && v >= 0, "the value is negative or not finite")
KIT_CLOTH_SET(setAttachmentResponseCoefficient, attachmentResponseCoefficient, ClothUnit(v), "the value is not within 0..1")
#undef KIT_CLOTH_SET

void NxCloth::setSolverIterations(NxU32 iterations)
{
    if (iterations == 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxCloth::setSolverIterations: at least one iteration");
        return;
    }
    m_Desc.solverIterations = iterations;
    applyFlags(m_Desc.flags);
}

void NxCloth::setExternalAcceleration(const NxVec3& a)
{
    if (!a.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setExternalAcceleration: the value is not finite");
    m_Desc.externalAcceleration = a;
}

void NxCloth::setWindAcceleration(const NxVec3& a)
{
    if (!a.isFinite())
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setWindAcceleration: the value is not finite");
    m_Desc.windAcceleration = a;
}

void NxCloth::setFlags(NxU32 flags)
{
    if ((flags & NX_CLF_TEARABLE) && (!m_State->tearableMesh || m_Desc.tearFactor <= 1))
    {
        KitError(m_Scene->getPhysicsSDK(), "NxCloth::setFlags: the cloth's mesh is not tearable");
        flags &= ~NxU32(NX_CLF_TEARABLE);
    }
    NxU32 old = m_Desc.flags;
    m_Desc.flags = flags;
    applyFlags(old);
}

void NxCloth::setGroup(NxCollisionGroup group)
{
    if (group >= 32)
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setGroup: the group is not below 32");
    m_Desc.collisionGroup = group;
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    if (m_State->body->getBroadphaseHandle())
        st.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(m_State->body->getBroadphaseHandle(), st.dispatcher);
}

void NxCloth::wakeUp(NxReal)
{
    m_Sleeping = false;
    applyFlags(m_Desc.flags);
}

void NxCloth::putToSleep()
{
    m_Sleeping = true;
    btSoftBody& sb = *m_State->body;
    for (int i = 0; i < sb.m_nodes.size(); ++i)
        sb.m_nodes[i].m_v.setZero();
    applyFlags(m_Desc.flags);
}

NxU32 NxCloth::getNumberOfParticles() const { return NxU32(m_State->body->m_nodes.size()); }

void NxCloth::addForceAtVertex(const NxVec3& force, NxU32 vertexId, NxForceMode mode)
{
    btSoftBody& sb = *m_State->body;
    if (!force.isFinite() || vertexId >= NxU32(sb.m_nodes.size()))
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::addForceAtVertex: no such vertex or a force that is not finite");
    KitVector<btVector3>& pending = m_State->pendingVelocity;
    pending.resize(size_t(sb.m_nodes.size()), btVector3(0, 0, 0));
    // Forces act over the next substep: kept as force, scaled by the substep's dt later.
    const btScalar im = sb.m_nodes[int(vertexId)].m_im;
    if (mode == NX_FORCE || mode == NX_ACCELERATION)
        sb.m_nodes[int(vertexId)].m_f += mode == NX_FORCE ? ToBt(force) : (im > 0 ? ToBt(force) / im : btVector3(0, 0, 0));
    else
        pending[vertexId] += ClothVelocityChange(ToBt(force), im, mode, 0);
    m_State->hasPending = true;
}

void NxCloth::addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, NxReal radius, NxForceMode mode)
{
    if (!position.isFinite() || !force.isFinite() || !KitFinite(radius) || radius <= 0)
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::addDirectedForceAtPos: invalid position, force or radius");
    btSoftBody& sb = *m_State->body;
    const btVector3 p = ToBt(position);
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        btScalar d = (sb.m_nodes[i].m_x - p).length();
        if (d < radius)
            addForceAtVertex(force * (1 - d / radius), NxU32(i), mode);
    }
}

void NxCloth::addForceAtPos(const NxVec3& position, NxReal magnitude, NxReal radius, NxForceMode mode)
{
    if (!position.isFinite() || !KitFinite(magnitude) || !KitFinite(radius) || radius <= 0)
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::addForceAtPos: invalid position, magnitude or radius");
    btSoftBody& sb = *m_State->body;
    const btVector3 p = ToBt(position);
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        btVector3 d = sb.m_nodes[i].m_x - p;
        btScalar len = d.length();
        if (len < radius && len > 0)
            addForceAtVertex(ToNx(d / len * (magnitude * (1 - len / radius))), NxU32(i), mode);
    }
}

void NxCloth::setPositions(const void* buffer, NxU32 byteStride)
{
    btSoftBody& sb = *m_State->body;
    if (!buffer || byteStride < sizeof(NxVec3))
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setPositions: no buffer");
    for (int i = 0; i < sb.m_nodes.size(); ++i)
        if (!ClothReadVec(buffer, byteStride, NxU32(i)).isFinite())
            return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setPositions: a position is not finite");
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        btSoftBody::Node& n = sb.m_nodes[i];
        n.m_x = n.m_q = ToBt(ClothReadVec(buffer, byteStride, NxU32(i)));
    }
    sb.updateNormals();
    sb.updateBounds();
}

void NxCloth::getPositions(void* buffer, NxU32 byteStride) const
{
    const btSoftBody& sb = *m_State->body;
    for (int i = 0; i < sb.m_nodes.size(); ++i)
        ClothWriteVec(buffer, NxI32(byteStride), NxU32(i), sb.m_nodes[i].m_x);
}

void NxCloth::setVelocities(const void* buffer, NxU32 byteStride)
{
    btSoftBody& sb = *m_State->body;
    if (!buffer || byteStride < sizeof(NxVec3))
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setVelocities: no buffer");
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        NxVec3 v = ClothReadVec(buffer, byteStride, NxU32(i));
        if (v.isFinite())
            sb.m_nodes[i].m_v = ToBt(v);
    }
}

void NxCloth::getVelocities(void* buffer, NxU32 byteStride) const
{
    const btSoftBody& sb = *m_State->body;
    for (int i = 0; i < sb.m_nodes.size(); ++i)
        ClothWriteVec(buffer, NxI32(byteStride), NxU32(i), sb.m_nodes[i].m_v);
}

static bool ClothReadVectors(const NxPhysicsSDK& sdk, const char* what, const void* buffer, NxU32 stride, int count,
                        KitVector<btVector3>& out)
{
    if (!buffer || stride < sizeof(NxVec3))
    {
        KitError(sdk, what);
        return false;
    }
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        NxVec3 v = ClothReadVec(buffer, stride, NxU32(i));
        out[size_t(i)] = v.isFinite() ? ToBt(v) : btVector3(0, 0, 0);
    }
    return true;
}

void NxCloth::setConstrainPositions(const void* buffer, NxU32 byteStride)
{
    ClothReadVectors(m_Scene->getPhysicsSDK(), "NxCloth::setConstrainPositions: no buffer", buffer, byteStride,
                m_State->body->m_nodes.size(), m_State->constrainPositions);
}

void NxCloth::setConstrainNormals(const void* buffer, NxU32 byteStride)
{
    ClothReadVectors(m_Scene->getPhysicsSDK(), "NxCloth::setConstrainNormals: no buffer", buffer, byteStride,
                m_State->body->m_nodes.size(), m_State->constrainNormals);
}

void NxCloth::setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients, NxU32 byteStride)
{
    if (!coefficients || byteStride < sizeof(NxClothConstrainCoefficients))
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::setConstrainCoefficients: no buffer");
    const int n = m_State->body->m_nodes.size();
    m_State->coefficients.resize(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        NxClothConstrainCoefficients c;
        std::memcpy(&c, reinterpret_cast<const char*>(coefficients) + size_t(i) * byteStride, sizeof c);
        if (!KitFinite(c.maxDistance) || !KitFinite(c.maxDistanceBias) || !KitFinite(c.collisionSphereRadius) ||
            !KitFinite(c.collisionSphereDistance))
            c = NxClothConstrainCoefficients();
        c.maxDistance = std::max(c.maxDistance, NxReal(0));
        c.maxDistanceBias = std::min(std::max(c.maxDistanceBias, NxReal(-1)), NxReal(1));
        c.collisionSphereRadius = std::max(c.collisionSphereRadius, NxReal(0));
        m_State->coefficients[size_t(i)] = c;
    }
}

void NxCloth::attachToShape(const NxShape* shape, NxU32 attachmentFlags)
{
    if (!shape || &shape->getActor().getScene() != m_Scene || shape->isTrigger())
        return KitError(m_Scene->getPhysicsSDK(), "NxCloth::attachToShape: no shape of this scene");
    const btCollisionShape* geometry = NxKitAccess::geometry(const_cast<NxShape&>(*shape));
    if (!geometry || !geometry->isConvex())
        return; // only convex shapes hold particles
    NxActor& actor = shape->getActor();
    btRigidBody* body = NxKitAccess::body(actor);
    const btTransform pose = ToBt(shape->getGlobalPose());
    const btTransform inv = body->getWorldTransform().inverse();
    const bool anchor = (attachmentFlags & NX_CLOTH_ATTACHMENT_TWOWAY) && actor.isDynamic() && !actor.readBodyFlag(NX_BF_KINEMATIC);
    NxClothState& cs = *m_State;
    btSoftBody& sb = *cs.body;
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        btSoftBody::Node& n = sb.m_nodes[i];
        btGjkEpaSolver2::sResults r;
        if (btGjkEpaSolver2::SignedDistance(n.m_x, 0, static_cast<const btConvexShape*>(geometry), pose, r) > 0)
            continue;
        const bool already = std::any_of(cs.anchors.begin(), cs.anchors.end(), [&](const KitClothAnchor& a) { return a.node == i && a.shape == shape; });
        if (already)
            continue;
        KitClothAnchor a{shape, body, i, inv * n.m_x, n.m_im, anchor, (attachmentFlags & NX_CLOTH_ATTACHMENT_TEARABLE) != 0};
        if (!anchor)
        {
            for (const KitClothAnchor& o : cs.anchors)
                if (o.node == i && !o.anchor)
                    a.savedMass = o.savedMass; // already pinned: keep the particle's own mass
            n.m_im = 0;
        }
        cs.anchors.push_back(a);
    }
    sb.updateLinkConstants(); // the links' constants depend on their particles' masses
    cs.rebuildAnchors();
}

void NxCloth::attachToCollidingShapes(NxU32 attachmentFlags)
{
    NxSceneState& st = NxKitAccess::state(*m_Scene);
    for (NxActor* a : st.actors)
        for (NxU32 i = 0; i < a->getNbShapes(); ++i)
            if (!a->getShapes()[i]->isTrigger())
                attachToShape(a->getShapes()[i], attachmentFlags);
}

void NxCloth::detachFromShape(const NxShape* shape)
{
    NxClothState& cs = *m_State;
    for (size_t i = cs.anchors.size(); i-- > 0;)
        if (cs.anchors[i].shape == shape)
            cs.dropAnchor(i);
    cs.rebuildAnchors();
}

NxU32 NxCloth::getNbAttachedParticles() const
{
    KitSet<int> nodes;
    for (const KitClothAnchor& a : m_State->anchors)
        nodes.insert(a.node);
    return NxU32(nodes.size());
}

// ---- Scene ---------------------------------------------------------------------------------

// Whether every placed vertex of the mesh has a self-collision cell inside the integer range.
static bool ClothCellsInRange(const NxClothMesh& mesh, const NxMat34& pose, NxReal thickness)
{
    const NxVec3* points = mesh.getPoints();
    for (NxU32 i = 0; i < mesh.getNbVertices(); ++i)
    {
        const NxVec3 p = pose * points[i];
        for (NxReal v : {p.x, p.y, p.z})
            if (!(std::fabs(std::floor(double(v) / double(thickness))) <= kClothCellLimit))
                return false;
    }
    return true;
}

NxCloth* NxScene::createCloth(const NxClothDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*m_SDK, "NxScene::createCloth: the description is not valid");
        return nullptr;
    }
    if ((desc.flags & NX_CLF_SELFCOLLISION) && !ClothCellsInRange(*desc.clothMesh, desc.globalPose, desc.selfCollisionThickness))
    {
        KitError(*m_SDK, "NxScene::createCloth: the mesh's extent over the self-collision thickness passes the integer range");
        return nullptr;
    }
    return new NxCloth(this, desc);
}

void NxScene::releaseCloth(NxCloth& cloth)
{
    KitVector<NxCloth*>& list = m_State->cloths;
    auto it = std::find(list.begin(), list.end(), &cloth);
    if (it == list.end())
        return KitError(*m_SDK, "NxScene::releaseCloth: the cloth is not this scene's");
    list.erase(it);
    delete &cloth;
}

NxU32 NxScene::getNbCloths() const { return NxU32(m_State->cloths.size()); }
NxCloth** NxScene::getCloths() { return m_State->cloths.data(); }

// ---- The scene's passes --------------------------------------------------------------------

bool KitClothPairs(const NxCloth& cloth, const NxActor* actor)
{
    if ((cloth.getFlags() & NX_CLF_DISABLE_COLLISION) || !actor)
        return false;
    return (NxKitAccess::state(actor->getScene()).groupTable[cloth.getGroup()] & KitActorGroupMask(*actor)) != 0;
}

struct NxClothPasses
{
    static NxClothState& state(NxCloth& c) { return *c.m_State; }
    static const NxClothDesc& desc(const NxCloth& c) { return c.m_Desc; }
    static bool resting(const NxCloth& c) { return (c.m_Desc.flags & NX_CLF_STATIC) || c.m_Sleeping; }
};

namespace
{
// The skinned limits: each particle within its sphere and outside its backstop sphere.
void ProjectConstraints(NxClothState& cs)
{
    btSoftBody& sb = *cs.body;
    const size_t n = size_t(sb.m_nodes.size());
    if (cs.constrainPositions.size() != n || cs.coefficients.size() != n)
        return;
    const bool normals = cs.constrainNormals.size() == n;
    for (size_t i = 0; i < n; ++i)
    {
        btSoftBody::Node& node = sb.m_nodes[int(i)];
        const NxClothConstrainCoefficients& c = cs.coefficients[i];
        const btVector3& p = cs.constrainPositions[i];
        const btVector3 nrm = normals ? cs.constrainNormals[i] : btVector3(0, 0, 0);
        if (c.maxDistance <= 0)
        {
            node.m_x = p;
            continue;
        }
        const btVector3 centre = p + nrm * (c.maxDistanceBias * c.maxDistance);
        btVector3 d = node.m_x - centre;
        btScalar len2 = d.length2();
        if (len2 > c.maxDistance * c.maxDistance)
            node.m_x = centre + d * (c.maxDistance / std::sqrt(len2));
        if (c.collisionSphereRadius > 0 && nrm.length2() > 1e-12f)
        {
            const btVector3 sphere = p - nrm.normalized() * (c.collisionSphereRadius + c.collisionSphereDistance);
            btVector3 e = node.m_x - sphere;
            btScalar el = e.length();
            if (el < c.collisionSphereRadius)
                node.m_x = sphere + (el > 1e-9f ? e / el : nrm.normalized()) * c.collisionSphereRadius;
        }
    }
}

// Self-collision: particles that are more than the thickness apart on the rest mesh are pushed
// apart to the thickness, through a hash grid of cells the thickness wide.
// Keeps the solver's overflow inside the kit: a particle whose position or velocity is no longer
// finite goes back to its previous position (or, without one, its rest position) at rest.
void RestoreNonFinite(NxClothState& cs)
{
    btSoftBody& sb = *cs.body;
    for (int i = 0; i < sb.m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = sb.m_nodes[i];
        auto finite = [](const btVector3& v) { return KitFinite(v.x()) && KitFinite(v.y()) && KitFinite(v.z()); };
        if (finite(node.m_x) && finite(node.m_v))
            continue;
        const btVector3 back = finite(node.m_q) ? node.m_q : size_t(i) < cs.rest.size() ? cs.rest[size_t(i)] : btVector3(0, 0, 0);
        node.m_x = node.m_q = back;
        node.m_v = btVector3(0, 0, 0);
        node.m_f = btVector3(0, 0, 0);
    }
}

void SelfCollide(NxClothState& cs, btScalar h)
{
    btSoftBody& sb = *cs.body;
    const int n = sb.m_nodes.size();
    if (n < 2 || h <= 0)
        return;
    const double inv = 1.0 / double(h);
    // A particle whose cell is not finite or beyond the integer range takes no part: its cell is
    // never converted, and the hash multiplies unsigned (wrapping by definition).
    auto cellOf = [&](const btVector3& x, int64_t c[3]) {
        for (int k = 0; k < 3; ++k)
        {
            const double v = std::floor(double(x[k]) * inv);
            if (!(std::fabs(v) <= kClothCellLimit))
                return false;
            c[k] = int64_t(v);
        }
        return true;
    };
    auto hash = [](const int64_t c[3], int dx, int dy, int dz) {
        return (uint64_t(c[0] + dx) * 73856093u) ^ (uint64_t(c[1] + dy) * 19349663u) ^ (uint64_t(c[2] + dz) * 83492791u);
    };
    KitVector<std::pair<uint64_t, int>> grid;
    grid.reserve(size_t(n));
    const btScalar restGap2 = (1.5f * h) * (1.5f * h);
    for (int pass = 0; pass < 2; ++pass)
    {
        grid.clear();
        for (int i = 0; i < n; ++i)
        {
            int64_t c[3];
            if (cellOf(sb.m_nodes[i].m_x, c))
                grid.push_back({hash(c, 0, 0, 0), i});
        }
        std::sort(grid.begin(), grid.end());
        for (int i = 0; i < n; ++i)
        {
            btSoftBody::Node& a = sb.m_nodes[i];
            int64_t c[3];
            if (!cellOf(a.m_x, c))
                continue;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz)
                    {
                        const uint64_t key = hash(c, dx, dy, dz);
                        auto range = std::equal_range(grid.begin(), grid.end(), std::make_pair(key, -1),
                                                      [](const std::pair<uint64_t, int>& l, const std::pair<uint64_t, int>& r) { return l.first < r.first; });
                        for (auto it = range.first; it != range.second; ++it)
                        {
                            const int j = it->second;
                            if (j <= i)
                                continue;
                            btSoftBody::Node& b = sb.m_nodes[j];
                            btVector3 d = b.m_x - a.m_x;
                            btScalar len2 = d.length2();
                            if (!(len2 < h * h) || (cs.rest[size_t(i)] - cs.rest[size_t(j)]).length2() <= restGap2)
                                continue;
                            const btScalar w = a.m_im + b.m_im;
                            if (w <= 0)
                                continue;
                            btScalar len = std::sqrt(len2);
                            btVector3 dir = len > 1e-9f ? d / len : btVector3(0, 1, 0);
                            btVector3 push = dir * (h - len);
                            a.m_x -= push * (a.m_im / w);
                            b.m_x += push * (b.m_im / w);
                        }
                    }
        }
    }
}

// Tearing: the most stretched structural edge beyond the tear factor splits one of its vertices;
// the triangles at that vertex on the far side of the plane normal to the edge take the new one.
bool TearOnce(NxClothState& cs, btScalar factor, NxU32 capacity)
{
    btSoftBody& sb = *cs.body;
    if (NxU32(sb.m_nodes.size()) >= capacity)
        return false;
    int worst = -1;
    btScalar worstRatio = factor;
    for (int i = 0; i < sb.m_links.size(); ++i)
    {
        const btSoftBody::Link& l = sb.m_links[i];
        if (l.m_material != cs.stretch || l.m_rl <= 0)
            continue;
        btScalar ratio = (l.m_n[0]->m_x - l.m_n[1]->m_x).length() / l.m_rl;
        if (ratio > worstRatio)
            worstRatio = ratio, worst = i;
    }
    if (worst < 0)
        return false;
    const int a = cs.nodeIndex(sb.m_links[worst].m_n[0]), b = cs.nodeIndex(sb.m_links[worst].m_n[1]);
    for (int side = 0; side < 2; ++side)
    {
        const int v = side ? b : a, other = side ? a : b;
        const btVector3 origin = sb.m_nodes[v].m_x, dir = sb.m_nodes[other].m_x - origin;
        KitVector<int> far, near;
        for (int f = 0; f < sb.m_faces.size(); ++f)
        {
            const btSoftBody::Face& face = sb.m_faces[f];
            if (face.m_n[0] != &sb.m_nodes[v] && face.m_n[1] != &sb.m_nodes[v] && face.m_n[2] != &sb.m_nodes[v])
                continue;
            btVector3 c = (face.m_n[0]->m_x + face.m_n[1]->m_x + face.m_n[2]->m_x) / 3;
            ((c - origin).dot(dir) > 0 ? far : near).push_back(f);
        }
        if (far.empty() || near.empty())
            continue;
        sb.m_anchors.resize(0); // they point at nodes that appendNode may move; rebuilt below
        const btSoftBody::Node copy = sb.m_nodes[v];
        const btScalar mass = copy.m_im > 0 ? 1 / copy.m_im : 0;
        sb.appendNode(copy.m_x, mass * 0.5f);
        btSoftBody::Node& split = sb.m_nodes[sb.m_nodes.size() - 1];
        btSoftBody::Node& kept = sb.m_nodes[v]; // after appendNode: the array may have moved
        split.m_q = copy.m_q;
        split.m_v = copy.m_v;
        split.m_n = copy.m_n;
        if (mass > 0)
            kept.m_im = copy.m_im * 2;
        for (int f : far)
            for (btSoftBody::Node*& p : sb.m_faces[f].m_n)
                if (p == &kept)
                    p = &split;
        cs.rest.push_back(cs.rest[size_t(v)]);
        cs.parents.push_back(NxU32(v));
        cs.buildLinks();
        cs.rebuildAnchors();
        return true;
    }
    return false;
}

// Tearable attachments let go when an edge at their particle stretches past the factor.
void TearAttachments(NxClothState& cs, btScalar factor)
{
    if (std::none_of(cs.anchors.begin(), cs.anchors.end(), [](const KitClothAnchor& a) { return a.tearable; }))
        return;
    btSoftBody& sb = *cs.body;
    KitVector<btScalar> stretch(size_t(sb.m_nodes.size()), 0);
    for (int i = 0; i < sb.m_links.size(); ++i)
    {
        const btSoftBody::Link& l = sb.m_links[i];
        if (l.m_material != cs.stretch || l.m_rl <= 0)
            continue;
        btScalar r = (l.m_n[0]->m_x - l.m_n[1]->m_x).length() / l.m_rl;
        for (int k = 0; k < 2; ++k)
        {
            btScalar& s = stretch[size_t(cs.nodeIndex(l.m_n[k]))];
            s = std::max(s, r);
        }
    }
    bool dropped = false;
    for (size_t i = cs.anchors.size(); i-- > 0;)
        if (cs.anchors[i].tearable && stretch[size_t(cs.anchors[i].node)] > factor)
        {
            cs.dropAnchor(i);
            dropped = true;
        }
    if (dropped)
        cs.rebuildAnchors();
}

void AfterSolve(NxCloth& cloth)
{
    NxClothState& cs = NxClothPasses::state(cloth);
    RestoreNonFinite(cs);
    ProjectConstraints(cs);
    if (cloth.getFlags() & NX_CLF_SELFCOLLISION)
        SelfCollide(cs, NxClothPasses::desc(cloth).selfCollisionThickness);
}
} // namespace

void KitClothsBeforeSubstep(NxScene& scene, btScalar dt)
{
    NxSceneState& st = NxKitAccess::state(scene);
    const btVector3 gravity = st.world->getWorldInfo().m_gravity;
    for (NxCloth* cloth : st.cloths)
    {
        NxClothState& cs = NxClothPasses::state(*cloth);
        btSoftBody& sb = *cs.body;
        if (NxClothPasses::resting(*cloth))
            continue;
        AfterSolve(*cloth); // the previous substep's solve
        for (const KitClothAnchor& a : cs.anchors)
            if (!a.anchor)
            {
                btSoftBody::Node& n = sb.m_nodes[a.node];
                n.m_x = n.m_q = a.body->getWorldTransform() * a.local;
                n.m_v = a.body->getVelocityInLocalPoint(n.m_x - a.body->getCenterOfMassPosition());
            }
        if (cs.hasPending)
        {
            for (size_t i = 0; i < cs.pendingVelocity.size() && i < size_t(sb.m_nodes.size()); ++i)
                if (sb.m_nodes[int(i)].m_im > 0)
                    sb.m_nodes[int(i)].m_v += cs.pendingVelocity[i];
            cs.pendingVelocity.assign(cs.pendingVelocity.size(), btVector3(0, 0, 0));
            cs.hasPending = false;
        }
        if (dt <= 0)
            continue;
        const NxClothDesc& d = NxClothPasses::desc(*cloth);
        if ((d.flags & NX_CLF_PRESSURE) && d.pressure > 0)
        {
            // Bullet's volume pressure, p x area / volume along each node's normal, skipped for
            // a mesh that encloses no volume (an open sheet).
            const btScalar volume = std::fabs(sb.getVolume());
            if (volume > 1e-6f)
                for (int i = 0; i < sb.m_nodes.size(); ++i)
                {
                    btSoftBody::Node& n = sb.m_nodes[i];
                    if (n.m_im > 0)
                        n.m_f += n.m_n * (n.m_area * d.pressure / volume);
                }
        }
        const btVector3 ext = ToBt(d.externalAcceleration) - ((d.flags & NX_CLF_GRAVITY) ? btVector3(0, 0, 0) : gravity);
        const btVector3 wind = ToBt(d.windAcceleration);
        const bool windy = !wind.isZero();
        if (ext.isZero() && !windy)
            continue;
        for (int i = 0; i < sb.m_nodes.size(); ++i)
        {
            btSoftBody::Node& n = sb.m_nodes[i];
            if (n.m_im <= 0)
                continue;
            btVector3 a = ext;
            if (windy)
                a += n.m_n * n.m_n.dot(wind); // wind pushes along the cloth's normal
            n.m_f += a / n.m_im;
        }
    }
}

void KitClothsAfterRigidSolve(NxScene& scene)
{
    NxSceneState& st = NxKitAccess::state(scene);
    for (NxCloth* cloth : st.cloths)
    {
        btSoftBody& sb = *NxClothPasses::state(*cloth).body;
        if (NxClothPasses::resting(*cloth))
        {
            sb.m_rcontacts.resize(0); // nothing would clear them before the cloth moves again
            continue;
        }
        const bool twoWay = (cloth->getFlags() & NX_CLF_COLLISION_TWOWAY) != 0;
        for (int i = sb.m_rcontacts.size(); i-- > 0;)
        {
            btSoftBody::RContact& c = sb.m_rcontacts[i];
            if (c.m_node->m_im <= 0)
            {
                // A held particle sits inside its shape: its contacts would push the body away.
                c = sb.m_rcontacts[sb.m_rcontacts.size() - 1];
                sb.m_rcontacts.pop_back();
                continue;
            }
            const btRigidBody* body = btRigidBody::upcast(c.m_cti.m_colObj);
            if (twoWay || !body || body->getInvMass() <= 0)
                continue;
            // One-way: the contact acts against a massless copy moving with the body, so the
            // cloth is pushed and the body feels nothing.
            btRigidBody*& proxy = st.clothProxies[body];
            if (!proxy)
                proxy = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr));
            proxy->setWorldTransform(body->getWorldTransform());
            proxy->setLinearVelocity(body->getLinearVelocity());
            proxy->setAngularVelocity(body->getAngularVelocity());
            c.m_cti.m_colObj = proxy;
            btMatrix3x3 none;
            none.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
            c.m_c0 = ImpulseMatrix(sb.m_sst.sdt, c.m_node->m_im, 0, none, c.m_c1);
        }
        // Tearing sees the stretch the substep's motion asks for, before the links pull it back.
        NxClothState& cs = NxClothPasses::state(*cloth);
        const NxClothDesc& d = NxClothPasses::desc(*cloth);
        bool torn = false;
        if ((d.flags & NX_CLF_TEARABLE) && cs.tearableMesh)
        {
            NxU32 capacity = 65535;
            if (d.meshData.verticesPosBegin)
                capacity = std::min(capacity, d.meshData.maxVertices);
            for (int tears = 0; tears < 64 && TearOnce(cs, d.tearFactor, capacity); ++tears)
                torn = true;
        }
        if (torn)
            sb.m_rcontacts.resize(0); // they point at particles that appending may have moved
        TearAttachments(cs, d.attachmentTearFactor);
    }
}

void KitClothsAfterStep(NxScene& scene)
{
    NxSceneState& st = NxKitAccess::state(scene);
    for (NxCloth* cloth : st.cloths)
    {
        if (NxClothPasses::resting(*cloth))
            continue;
        NxClothState& cs = NxClothPasses::state(*cloth);
        AfterSolve(*cloth);
        cs.body->updateNormals();
        cs.body->updateBounds();
    }
}

void KitClothsWriteBuffers(NxScene& scene)
{
    NxSceneState& st = NxKitAccess::state(scene);
    for (NxCloth* cloth : st.cloths)
    {
        const NxMeshData& m = NxClothPasses::desc(*cloth).meshData;
        NxClothState& cs = NxClothPasses::state(*cloth);
        const btSoftBody& sb = *cs.body;
        const bool sixteen = (m.flags & NX_MDF_16_BIT_INDICES) != 0;
        const NxU32 nodes = std::min(NxU32(sb.m_nodes.size()), m.maxVertices);
        if (m.verticesPosBegin)
            for (NxU32 i = 0; i < nodes; ++i)
                ClothWriteVec(m.verticesPosBegin, m.verticesPosByteStride, i, sb.m_nodes[int(i)].m_x);
        if (m.verticesNormalBegin)
            for (NxU32 i = 0; i < nodes; ++i)
                ClothWriteVec(m.verticesNormalBegin, m.verticesNormalByteStride, i, sb.m_nodes[int(i)].m_n);
        if (m.numVerticesPtr)
            *m.numVerticesPtr = nodes;
        NxU32 indices = 0;
        if (m.indicesBegin)
        {
            const NxU32 faces = std::min(NxU32(sb.m_faces.size()), m.maxIndices / 3);
            for (NxU32 f = 0; f < faces; ++f)
                for (int k = 0; k < 3; ++k)
                    ClothWriteIndex(m.indicesBegin, m.indicesByteStride, sixteen, indices++, NxU32(cs.nodeIndex(sb.m_faces[int(f)].m_n[k])));
        }
        if (m.numIndicesPtr)
            *m.numIndicesPtr = indices;
        NxU32 parents = 0;
        if (m.parentIndicesBegin)
        {
            parents = std::min(NxU32(cs.parents.size()), m.maxParentIndices);
            for (NxU32 i = 0; i < parents; ++i)
                ClothWriteIndex(m.parentIndicesBegin, m.parentIndicesByteStride, sixteen, i, cs.parents[i]);
        }
        if (m.numParentIndicesPtr)
            *m.numParentIndicesPtr = parents;
    }
}

void KitClothsForgetShape(NxScene& scene, const NxShape& shape)
{
    NxSceneState& st = NxKitAccess::state(scene);
    btSparseSdf<3>& sdf = st.world->getWorldInfo().m_sparsesdf;
    // Only cloths read the distance cache: without one, its cells (if any remain from released
    // cloths) go at once and later shape changes cost nothing here.
    if (st.cloths.empty())
    {
        if (sdf.ncells != 0)
            sdf.Reset();
        return;
    }
    if (btCollisionShape* g = NxKitAccess::geometry(const_cast<NxShape&>(shape)))
        sdf.RemoveReferences(g);
    for (NxCloth* cloth : st.cloths)
    {
        NxClothState& cs = NxClothPasses::state(*cloth);
        bool dropped = false;
        for (size_t i = cs.anchors.size(); i-- > 0;)
            if (cs.anchors[i].shape == &shape)
            {
                cs.dropAnchor(i);
                dropped = true;
            }
        if (dropped)
            cs.rebuildAnchors();
        cs.body->m_rcontacts.resize(0);
    }
}

void KitClothsForgetActor(NxScene& scene, const NxActor& actor)
{
    for (NxU32 i = 0; i < actor.getNbShapes(); ++i)
        KitClothsForgetShape(scene, *actor.getShapes()[i]);
    NxSceneState& st = NxKitAccess::state(scene);
    auto it = st.clothProxies.find(NxKitAccess::body(const_cast<NxActor&>(actor)));
    if (it != st.clothProxies.end())
    {
        delete it->second;
        st.clothProxies.erase(it);
    }
}

void KitReleaseClothProxies(NxSceneState& st)
{
    for (auto& p : st.clothProxies)
        delete p.second;
    st.clothProxies.clear();
}
