#pragma once

// Cloth: a cooked cloth mesh and the cloths simulated from it, each a Bullet soft body of the
// mesh's triangles living in a kit scene beside the rigid bodies.
//
// A cloth maps its settings onto the soft body so: stretching stiffness is the structural links'
// stiffness, bending stiffness the stiffness of second-neighbour links (bending flag off: those
// links go slack), damping the velocity damping, friction the contact friction, pressure the
// volume pressure (pressure flag), thickness the collision margin, density the node masses (mass
// per area, a third of each triangle's to each corner), solver iterations the position
// iterations. Self-collision keeps nodes that are far apart on the mesh at least the
// self-collision thickness apart. Tearing splits a vertex when an edge stretches past the tear
// factor; the new vertex is appended and its parent written to the receive buffers.
//
// What this layer cannot match: the kit's cloth solver (hierarchical iterations, the hard stretch
// limit, adhesion, the collision and attachment response coefficients are stored, not used), its
// tear patterns (a torn vertex splits across the plane normal to the overstretched edge) and its
// pressure model (Bullet's volume pressure, not a ratio of the rest volume). Sleeping is explicit:
// a cloth sleeps only when put to sleep.

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxStream.h"

class NxScene;
class NxShape;
class NxActor;
struct NxClothState;

enum NxClothMeshFlags
{
    NX_CLOTH_MESH_16_BIT_INDICES = 1 << 1, // the mesh's NX_MF_16_BIT_INDICES
    NX_CLOTH_MESH_TEARABLE = 1 << 8,
};

// A triangle mesh for cloth: strided points (three floats) and triangles (three 16- or 32-bit
// indices). Per-vertex masses, vertex flags and welding are not supported (left null and 0).
struct NxClothMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    const void* vertexMasses = nullptr;
    const void* vertexFlags = nullptr;
    NxU32 vertexMassStrideBytes = 0;
    NxU32 vertexFlagStrideBytes = 0;
    NxReal weldingDistance = 0;
    void setToDefault() { *this = NxClothMeshDesc(); }
    // Points and triangles present, strides large enough, only known flags, at most 65,535
    // vertices, every index below numVertices and every point finite.
    bool isValid() const;
};

// Stream format (version 1): u32 magic "VCCL", u32 version, u32 flags (NxClothMeshFlags), u32
// vertex count, u32 triangle count, vertex count x 3 floats, triangle count x 3 16-bit indices.
const NxU32 NX_COOKED_CLOTH_MAGIC = 0x4c434356; // "VCCL"
// false (nothing stored) for an invalid description. Re-entrant.
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);

class NxClothMesh
{
public:
    NxU32 getNbVertices() const { return NxU32(m_Points.size()); }
    NxU32 getNbTriangles() const { return NxU32(m_Triangles.size() / 3); }
    const NxVec3* getPoints() const { return m_Points.data(); }
    const NxU16* getTriangles() const { return m_Triangles.data(); }
    NxU32 getFlags() const { return m_Flags; }
    NxU32 getReferenceCount() const { return m_References; }

private:
    friend class NxPhysicsSDK;
    friend class NxCloth;
    NxClothMesh() = default;
    std::vector<NxVec3, NxKitAllocator<NxVec3>> m_Points;
    std::vector<NxU16, NxKitAllocator<NxU16>> m_Triangles;
    NxU32 m_Flags = 0;
    NxU32 m_References = 0;
};

enum NxMeshDataFlags
{
    NX_MDF_16_BIT_INDICES = 1 << 0,
};

// Receive buffers: after each fetchResults the scene writes every cloth's positions, normals,
// triangle indices and the parents of torn vertices into them (up to each maximum) and the counts
// through the count pointers. Any pointer may be null.
struct NxMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    NxI32 verticesPosByteStride = 0;
    NxI32 verticesNormalByteStride = 0;
    NxU32 maxVertices = 0;
    NxU32* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    NxI32 indicesByteStride = 0;
    NxU32 maxIndices = 0;
    NxU32* numIndicesPtr = nullptr;
    void* parentIndicesBegin = nullptr;
    NxI32 parentIndicesByteStride = 0;
    NxU32 maxParentIndices = 0;
    NxU32* numParentIndicesPtr = nullptr;
    NxU32* dirtyBufferFlagsPtr = nullptr;
    NxU32 flags = 0; // NxMeshDataFlags: indices and parents are 16-bit when set, else 32-bit
    const char* name = nullptr;
};

enum NxClothFlag
{
    NX_CLF_PRESSURE = 1 << 0,
    NX_CLF_STATIC = 1 << 1,
    NX_CLF_DISABLE_COLLISION = 1 << 2,
    NX_CLF_SELFCOLLISION = 1 << 3,
    NX_CLF_VISUALIZATION = 1 << 4,
    NX_CLF_GRAVITY = 1 << 5,
    NX_CLF_BENDING = 1 << 6,
    NX_CLF_BENDING_ORTHO = 1 << 7,
    NX_CLF_DAMPING = 1 << 8,
    NX_CLF_COLLISION_TWOWAY = 1 << 9,
    NX_CLF_TRIANGLE_COLLISION = 1 << 11,
    NX_CLF_TEARABLE = 1 << 12,
    NX_CLF_HARDWARE = 1 << 13,
    NX_CLF_COMDAMPING = 1 << 14,
    NX_CLF_VALIDBOUNDS = 1 << 15,
    NX_CLF_FLUID_COLLISION = 1 << 16,
};

enum NxClothAttachmentFlag
{
    NX_CLOTH_ATTACHMENT_TWOWAY = 1 << 0,
    NX_CLOTH_ATTACHMENT_TEARABLE = 1 << 1,
};

// Per-vertex limits of a skinned cloth, projected after each solver pass: the vertex stays within
// maxDistance of its constrain position (the sphere's centre moved along the constrain normal by
// maxDistanceBias x maxDistance) and outside the backstop sphere of collisionSphereRadius whose
// centre lies collisionSphereRadius + collisionSphereDistance behind it along the normal.
struct NxClothConstrainCoefficients
{
    NxReal maxDistance = 0;
    NxReal maxDistanceBias = 0;
    NxReal collisionSphereRadius = 0;
    NxReal collisionSphereDistance = 0;
};

struct NxClothDesc
{
    NxClothMesh* clothMesh = nullptr;
    NxMat34 globalPose;
    NxReal thickness = 0.01f;
    NxReal selfCollisionThickness = 0.2f;
    NxReal density = 1.0f;
    NxReal bendingStiffness = 1.0f;
    NxReal stretchingStiffness = 1.0f;
    NxReal hardStretchLimitationFactor = 1.0f;
    NxReal dampingCoefficient = 0.5f;
    NxReal friction = 0.5f;
    NxReal pressure = 1.0f;
    NxReal tearFactor = 1.5f;
    NxReal collisionResponseCoefficient = 0.2f;
    NxReal attachmentResponseCoefficient = 0.2f;
    NxReal attachmentTearFactor = 1.5f;
    NxReal toFluidResponseCoefficient = 1.0f;
    NxReal fromFluidResponseCoefficient = 1.0f;
    NxReal minAdhereVelocity = 1.0f;
    NxU32 solverIterations = 5;
    NxU32 hierarchicalSolverIterations = 2;
    NxVec3 externalAcceleration;
    NxVec3 windAcceleration;
    NxReal wakeUpCounter = 0.4f;
    NxReal sleepLinearVelocity = -1.0f;
    NxMeshData meshData;
    NxCollisionGroup collisionGroup = 0;
    NxU32 groupsMask[4] = {0, 0, 0, 0};
    NxU16 forceFieldMaterial = 0;
    NxBounds3 validBounds;
    NxReal relativeGridSpacing = 0.25f;
    NxU32 flags = NX_CLF_GRAVITY;
    void* userData = nullptr;
    const char* name = nullptr;
    void* compartment = nullptr;
    NxClothDesc() { globalPose.id(); }
    void setToDefault() { *this = NxClothDesc(); }
    // A mesh, finite values, thickness, density and stretching stiffness above 0, stiffnesses,
    // damping and friction within 0..1, tear factors above 1 (the tear factor only for a tearable
    // cloth), a tearable cloth only on a tearable mesh, a group below 32, at least one iteration.
    bool isValid() const;
};

class NxCloth
{
public:
    NxScene& getScene() const { return *m_Scene; }
    NxClothMesh* getClothMesh() const { return m_Mesh; }

    void setBendingStiffness(NxReal stiffness);
    NxReal getBendingStiffness() const { return m_Desc.bendingStiffness; }
    void setStretchingStiffness(NxReal stiffness);
    NxReal getStretchingStiffness() const { return m_Desc.stretchingStiffness; }
    void setDampingCoefficient(NxReal damping);
    NxReal getDampingCoefficient() const { return m_Desc.dampingCoefficient; }
    void setFriction(NxReal friction);
    NxReal getFriction() const { return m_Desc.friction; }
    void setPressure(NxReal pressure);
    NxReal getPressure() const { return m_Desc.pressure; }
    void setTearFactor(NxReal factor);
    NxReal getTearFactor() const { return m_Desc.tearFactor; }
    void setAttachmentTearFactor(NxReal factor);
    NxReal getAttachmentTearFactor() const { return m_Desc.attachmentTearFactor; }
    void setThickness(NxReal thickness);
    NxReal getThickness() const { return m_Desc.thickness; }
    void setSelfCollisionThickness(NxReal thickness);
    NxReal getSelfCollisionThickness() const { return m_Desc.selfCollisionThickness; }
    NxReal getDensity() const { return m_Desc.density; }
    void setCollisionResponseCoefficient(NxReal coefficient);
    NxReal getCollisionResponseCoefficient() const { return m_Desc.collisionResponseCoefficient; }
    void setAttachmentResponseCoefficient(NxReal coefficient);
    NxReal getAttachmentResponseCoefficient() const { return m_Desc.attachmentResponseCoefficient; }
    void setSolverIterations(NxU32 iterations);
    NxU32 getSolverIterations() const { return m_Desc.solverIterations; }
    void setExternalAcceleration(const NxVec3& acceleration);
    NxVec3 getExternalAcceleration() const { return m_Desc.externalAcceleration; }
    void setWindAcceleration(const NxVec3& acceleration);
    NxVec3 getWindAcceleration() const { return m_Desc.windAcceleration; }
    void setFlags(NxU32 flags);
    NxU32 getFlags() const { return m_Desc.flags; }
    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const { return m_Desc.collisionGroup; }

    void wakeUp(NxReal wakeCounterValue = 0.4f);
    void putToSleep();
    bool isSleeping() const { return m_Sleeping; }

    // Forces on particles (NxForceMode): a force or an acceleration acts over the next step, an
    // impulse or a velocity change at once. At a position: every particle within radius, falling
    // off linearly with distance; addForceAtPos pushes away from the position with magnitude.
    void addForceAtVertex(const NxVec3& force, NxU32 vertexId, NxForceMode mode = NX_FORCE);
    void addForceAtPos(const NxVec3& position, NxReal magnitude, NxReal radius, NxForceMode mode = NX_FORCE);
    void addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, NxReal radius, NxForceMode mode = NX_FORCE);

    NxU32 getNumberOfParticles() const;
    // Current positions to / from a strided buffer of getNumberOfParticles() vectors; setting them
    // keeps the particles' velocities.
    void setPositions(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void getPositions(void* buffer, NxU32 byteStride = sizeof(NxVec3)) const;
    void setVelocities(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void getVelocities(void* buffer, NxU32 byteStride = sizeof(NxVec3)) const;

    // The skinned limits (see NxClothConstrainCoefficients); each call takes one record per
    // particle. Coefficients apply once constrain positions are given.
    void setConstrainPositions(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void setConstrainNormals(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients, NxU32 byteStride = sizeof(NxClothConstrainCoefficients));

    void setMeshData(const NxMeshData& data) { m_Desc.meshData = data; }
    NxMeshData getMeshData() const { return m_Desc.meshData; }

    // Attachments: the particles inside the shape (convex shapes) follow it; two-way ones pull a
    // dynamic body back, tearable ones break when an edge at the particle stretches past the
    // attachment tear factor. attachToCollidingShapes attaches to every shape of the scene the
    // cloth's particles are inside of.
    void attachToShape(const NxShape* shape, NxU32 attachmentFlags);
    void attachToCollidingShapes(NxU32 attachmentFlags);
    void detachFromShape(const NxShape* shape);
    // Particles held by attachments.
    NxU32 getNbAttachedParticles() const;

    void* userData = nullptr;

private:
    friend class NxScene;
    friend struct NxKitAccess;
    friend struct NxClothState;
    friend struct NxClothPasses;
    NxCloth(NxScene* scene, const NxClothDesc& desc);
    ~NxCloth();
    void* operator new(size_t size);
    void operator delete(void* block);
    void applyFlags(NxU32 old);

    NxScene* m_Scene;
    NxClothMesh* m_Mesh;
    NxClothDesc m_Desc;
    bool m_Sleeping = false;
    NxClothState* m_State;
};
