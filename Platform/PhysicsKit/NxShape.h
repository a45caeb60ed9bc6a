#pragma once

#include "Platform/PhysicsKit/NxFoundation.h"

class NxActor;
class NxBoxShape;
class NxSphereShape;
class NxCapsuleShape;
struct NxRaycastHit;
class btCollisionShape;
class btCollisionObject;
class NxCCDSkeleton;
class NxTriangleMesh;
class NxConvexMesh;
class NxHeightField;
class NxHeightFieldShape;
class NxTriangleMeshShape;
class NxConvexShape;
class NxWheelShape;

enum NxShapeType
{
    NX_SHAPE_PLANE,
    NX_SHAPE_SPHERE,
    NX_SHAPE_BOX,
    NX_SHAPE_CAPSULE,
    NX_SHAPE_WHEEL,
    NX_SHAPE_CONVEX,
    NX_SHAPE_MESH,
    NX_SHAPE_HEIGHTFIELD,
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1 << 0,
    NX_TRIGGER_ON_LEAVE = 1 << 1,
    NX_TRIGGER_ON_STAY = 1 << 2,
    NX_TRIGGER_ENABLE = NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE | NX_TRIGGER_ON_STAY,
    NX_SF_VISUALIZATION = 1 << 3,
    NX_SF_DISABLE_COLLISION = 1 << 4,
    NX_SF_FEATURE_INDICES = 1 << 5,
    NX_SF_DISABLE_RAYCASTING = 1 << 6,
    NX_SF_POINT_CONTACT_FORCE = 1 << 7,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 1 << 13,
};

// What every shape description carries. Poses are relative to the owning actor.
struct NxShapeDesc
{
    NxShapeType type;
    NxMat34 localPose;
    NxU32 shapeFlags = NX_SF_VISUALIZATION;
    NxCollisionGroup group = 0;
    NxMaterialIndex materialIndex = 0;
    NxReal density = 1;
    NxReal mass = -1; // below 0: from density
    NxReal skinWidth = -1; // below 0: the SDK's skin width
    void* userData = nullptr;
    const char* name = nullptr;
    NxCCDSkeleton* ccdSkeleton = nullptr; // kept on the shape; the caller releases it
    // Finite pose, group below 32, finite density (and mass when given).
    bool isValid() const;
    virtual ~NxShapeDesc() {}
protected:
    explicit NxShapeDesc(NxShapeType t) : type(t) {}
};

struct NxBoxShapeDesc : NxShapeDesc
{
    NxVec3 dimensions; // half extents
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    void setToDefault() { *this = NxBoxShapeDesc(); }
    bool isValid() const;
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxReal radius = 1;
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    void setToDefault() { *this = NxSphereShapeDesc(); }
    bool isValid() const;
};

// A capsule along the local Y axis; height is the distance between the two sphere centres.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxReal radius = 1;
    NxReal height = 1;
    NxU32 flags = 0;
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
    void setToDefault() { *this = NxCapsuleShapeDesc(); }
    bool isValid() const;
};

enum NxMeshShapeFlag
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1 << 0, // stored and answered; Bullet's contacts are unchanged
};

// A triangle mesh: on static or kinematic actors only (a simulated body refuses it).
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMesh* meshData = nullptr;
    NxU32 meshFlags = 0;
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    void setToDefault() { *this = NxTriangleMeshShapeDesc(); }
    bool isValid() const;
};

struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexMesh* meshData = nullptr;
    NxU32 meshFlags = 0;
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    void setToDefault() { *this = NxConvexShapeDesc(); }
    bool isValid() const;
};

// A height field: sample (row, column) at local (row x rowScale, height x heightScale,
// column x columnScale), from the corner at the shape's origin. Static or kinematic actors only.
struct NxHeightFieldShapeDesc : NxShapeDesc
{
    NxHeightField* heightField = nullptr;
    NxReal heightScale = 1;
    NxReal rowScale = 1;
    NxReal columnScale = 1;
    NxMaterialIndex materialIndexHighBits = 0;
    NxMaterialIndex holeMaterial = 0;
    NxU32 meshFlags = 0;
    NxHeightFieldShapeDesc() : NxShapeDesc(NX_SHAPE_HEIGHTFIELD) {}
    void setToDefault() { *this = NxHeightFieldShapeDesc(); }
    // A height field and finite, non-zero scales.
    bool isValid() const;
};

// A shape of an actor: one compound child of the actor's body, or, for a trigger, a separate
// non-responding collision object that follows the actor.
class NxShape
{
public:
    NxShapeType getType() const { return m_Type; }
    NxActor& getActor() const { return *m_Actor; }
    NxBoxShape* isBox();
    NxSphereShape* isSphere();
    NxCapsuleShape* isCapsule();
    NxTriangleMeshShape* isTriangleMesh();
    NxConvexShape* isConvexMesh();
    NxHeightFieldShape* isHeightField();
    NxWheelShape* isWheel(); // defined in NxWheelShape.h

    void setLocalPose(const NxMat34& pose);
    void setLocalPosition(const NxVec3& pos);
    NxMat34 getLocalPose() const { return m_LocalPose; }
    NxVec3 getLocalPosition() const { return m_LocalPose.t; }
    NxMat34 getGlobalPose() const;
    NxVec3 getGlobalPosition() const { return getGlobalPose().t; }

    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const { return m_Group; }
    void setFlag(NxShapeFlag flag, bool value);
    bool getFlag(NxShapeFlag flag) const { return (m_Flags & flag) != 0; }
    NxU32 getFlags() const { return m_Flags; }
    void setMaterial(NxMaterialIndex index);
    NxMaterialIndex getMaterial() const { return m_Material; }
    void setSkinWidth(NxReal width);
    NxReal getSkinWidth() const { return m_SkinWidth; }
    void setName(const char* name) { m_Name = name; }
    const char* getName() const { return m_Name; }
    NxBounds3 getWorldBounds() const;
    // The continuous-collision mesh kept with the shape (not released with it).
    void setCCDSkeleton(NxCCDSkeleton* skeleton) { m_CCDSkeleton = skeleton; }
    NxCCDSkeleton* getCCDSkeleton() const { return m_CCDSkeleton; }

    // Single-shape tests (a wheel, having no geometry, answers no hit and no overlap; its bounds
    // are the sphere of its radius around its origin).
    // Single-shape ray test: the hit nearest the origin within maxDist (up to the largest float;
    // the segment is clipped to the shape's bounds, so the distance keeps its precision).
    bool raycast(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const;
    bool checkOverlapSphere(const NxSphere& worldSphere) const;
    bool checkOverlapOBB(const NxBox& worldBox) const;
    bool checkOverlapCapsule(const NxCapsule& worldCapsule) const;

    bool isTrigger() const { return (m_Flags & NX_TRIGGER_ENABLE) != 0; }

    void* userData = nullptr;

protected:
    friend class NxActor;
    friend class NxScene;
    friend struct NxKitAccess;
    NxShape(NxActor* actor, const NxShapeDesc& desc);
    virtual ~NxShape();
    // A shape of the description's kind.
    static NxShape* create(NxActor* actor, const NxShapeDesc& desc);
    void* operator new(size_t size);
    void operator delete(void* block);
    // Rebuilds the collision shape after a change of size or margin.
    void rebuildGeometry();
    bool checkNotReleasing(const char* what) const;

    NxShapeType m_Type;
    NxActor* m_Actor;
    NxMat34 m_LocalPose;
    NxU32 m_Flags;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    NxReal m_SkinWidth;
    const char* m_Name;
    NxReal m_Density = 1;
    NxReal m_ShapeMass = -1;
    NxVec3 m_Size; // box half extents; sphere radius in x; capsule radius, height in x, y
    void* m_MeshData = nullptr; // the NxTriangleMesh or NxConvexMesh of a mesh shape
    NxU32 m_MeshFlags = 0;
    NxVec3 m_FieldScale; // height field: height, row and column scales
    NxMaterialIndex m_FieldMaterial = 0; // height field: the material of its samples
    btCollisionShape* m_Geometry = nullptr;
    btCollisionObject* m_Trigger = nullptr; // the ghost of a trigger shape
    NxCCDSkeleton* m_CCDSkeleton = nullptr;
    int m_ChildIndex = -1;
    uint32_t m_Serial = 0;
    bool m_ShapeReleased = false; // index in the actor's compound, -1 for a trigger
};

class NxBoxShape : public NxShape
{
    friend class NxShape;
    NxBoxShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    void setDimensions(const NxVec3& halfExtents);
    NxVec3 getDimensions() const { return m_Size; }
    void getWorldOBB(NxBox& box) const;
};

class NxSphereShape : public NxShape
{
    friend class NxShape;
    NxSphereShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    void setRadius(NxReal radius);
    NxReal getRadius() const { return m_Size.x; }
};

class NxCapsuleShape : public NxShape
{
    friend class NxShape;
    NxCapsuleShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    void setDimensions(NxReal radius, NxReal height);
    void setRadius(NxReal radius) { setDimensions(radius, m_Size.y); }
    void setHeight(NxReal height) { setDimensions(m_Size.x, height); }
    NxReal getRadius() const { return m_Size.x; }
    NxReal getHeight() const { return m_Size.y; }
    void getWorldCapsule(NxCapsule& capsule) const;
};

class NxTriangleMeshShape : public NxShape
{
    friend class NxShape;
    NxTriangleMeshShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    NxTriangleMesh& getTriangleMesh() const { return *static_cast<NxTriangleMesh*>(m_MeshData); }
    NxU32 getMeshFlags() const { return m_MeshFlags; }
    void saveToDesc(NxTriangleMeshShapeDesc& desc) const;
};

class NxConvexShape : public NxShape
{
    friend class NxShape;
    NxConvexShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    NxConvexMesh& getConvexMesh() const { return *static_cast<NxConvexMesh*>(m_MeshData); }
    NxU32 getMeshFlags() const { return m_MeshFlags; }
    void saveToDesc(NxConvexShapeDesc& desc) const;
};

class NxHeightFieldShape : public NxShape
{
    friend class NxShape;
    NxHeightFieldShape(NxActor* actor, const NxShapeDesc& desc) : NxShape(actor, desc) {}

public:
    NxHeightField& getHeightField() const { return *static_cast<NxHeightField*>(m_MeshData); }
    NxReal getHeightScale() const { return m_FieldScale.x; }
    NxReal getRowScale() const { return m_FieldScale.y; }
    NxReal getColumnScale() const { return m_FieldScale.z; }
    // The material contacts and ray hits report: bits 16-22 of sample 0 of the field as it was
    // when the shape was made, with the description's high bits above them.
    NxMaterialIndex getSampleMaterial() const { return m_FieldMaterial; }
};

inline NxBoxShape* NxShape::isBox() { return m_Type == NX_SHAPE_BOX ? static_cast<NxBoxShape*>(this) : nullptr; }
inline NxSphereShape* NxShape::isSphere() { return m_Type == NX_SHAPE_SPHERE ? static_cast<NxSphereShape*>(this) : nullptr; }
inline NxCapsuleShape* NxShape::isCapsule() { return m_Type == NX_SHAPE_CAPSULE ? static_cast<NxCapsuleShape*>(this) : nullptr; }
inline NxTriangleMeshShape* NxShape::isTriangleMesh() { return m_Type == NX_SHAPE_MESH ? static_cast<NxTriangleMeshShape*>(this) : nullptr; }
inline NxConvexShape* NxShape::isConvexMesh() { return m_Type == NX_SHAPE_CONVEX ? static_cast<NxConvexShape*>(this) : nullptr; }
inline NxHeightFieldShape* NxShape::isHeightField() { return m_Type == NX_SHAPE_HEIGHTFIELD ? static_cast<NxHeightFieldShape*>(this) : nullptr; }
