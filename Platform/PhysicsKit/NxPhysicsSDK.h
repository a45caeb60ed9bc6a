#pragma once

#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxScene.h"

#include <atomic>

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

enum NxParameter
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_PARAMS_NUM_VALUES = 100,
};

enum NxSDKCreateError
{
    NXCE_NO_ERROR = 0,
    NXCE_PHYSX_NOT_FOUND = 1,
    NXCE_WRONG_VERSION = 2,
    NXCE_DESCRIPTOR_INVALID = 3,
    NXCE_CONNECTION_ERROR = 4,
    NXCE_RESET_ERROR = 5,
    NXCE_IN_USE_ERROR = 6,
    NXCE_BUNDLE_ERROR = 7,
};

struct NxPhysicsSDKDesc
{
    NxU32 hwPageSize = 65536;
    NxU32 hwPageMax = 256;
    NxU32 hwConvexMax = 2048;
    NxU32 flags = 0;
    void setToDefault() { *this = NxPhysicsSDKDesc(); }
    bool isValid() const { return true; }
};

// A closed triangle mesh given by strided points (three floats) and triangles (three 32-bit
// indices), the source of a continuous-collision skeleton. The cooking descriptions
// (NxTriangleMeshDesc, NxCooking.h) also take 16-bit indices; this one has no flags, and isValid
// refuses any.
struct NxSimpleTriangleMesh
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    void setToDefault() { *this = NxSimpleTriangleMesh(); }
    // Points and triangles present, strides large enough, every index below numVertices and
    // every point finite.
    bool isValid() const;
};

// A continuous-collision skeleton: a copy of the mesh, kept for the shape it is installed on. The
// layer's continuous collision is its swept-sphere clamp; skeletons are stored, not simulated.
class NxCCDSkeleton
{
public:
    NxU32 getNbPoints() const { return NxU32(m_Points.size()); }
    NxU32 getNbTriangles() const { return NxU32(m_Triangles.size() / 3); }
    const NxVec3* getPoints() const { return m_Points.data(); }
    const NxU32* getTriangles() const { return m_Triangles.data(); }

private:
    friend class NxPhysicsSDK;
    explicit NxCCDSkeleton(const NxSimpleTriangleMesh& mesh);
    std::vector<NxVec3, NxKitAllocator<NxVec3>> m_Points;
    std::vector<NxU32, NxKitAllocator<NxU32>> m_Triangles;
};

// A triangle mesh created from a cooked stream: its points, its triangles (32-bit indices, in
// cooked order) and the bounding-volume tree every shape on it shares. Shapes hold a reference;
// the SDK refuses to release a mesh still in use.
class NxTriangleMesh
{
public:
    NxU32 getNbVertices() const { return NxU32(m_Points.size()); }
    NxU32 getNbTriangles() const { return NxU32(m_Triangles.size() / 3); }
    const NxVec3* getPoints() const { return m_Points.data(); }
    const NxU32* getTriangles() const { return m_Triangles.data(); }
    NxU32 getReferenceCount() const { return m_References; }
    // The cooked flags (NX_MF_FLIPNORMALS as cooked, already applied to the triangles).
    NxU32 getFlags() const { return m_Flags; }

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    friend struct NxKitAccess;
    NxTriangleMesh() = default;
    ~NxTriangleMesh();
    std::vector<NxVec3, NxKitAllocator<NxVec3>> m_Points;
    std::vector<NxU32, NxKitAllocator<NxU32>> m_Triangles;
    NxU32 m_Flags = 0;
    NxU32 m_References = 0;
    btTriangleIndexVertexArray* m_Interface = nullptr;
    btBvhTriangleMeshShape* m_Tree = nullptr;
};

// A convex hull created from a cooked stream: the hull's vertices, with its volume, centroid and
// inertia at density 1 (about the centroid, along the mesh axes).
class NxConvexMesh
{
public:
    NxU32 getNbVertices() const { return NxU32(m_Points.size()); }
    const NxVec3* getPoints() const { return m_Points.data(); }
    NxU32 getReferenceCount() const { return m_References; }
    NxReal getVolume() const { return m_Volume; }
    NxVec3 getCentroid() const { return m_Centroid; }
    // Diagonal of the inertia tensor about the centroid at density 1.
    NxVec3 getInertia() const { return m_Inertia; }

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    friend struct NxKitAccess;
    NxConvexMesh() = default;
    std::vector<NxVec3, NxKitAllocator<NxVec3>> m_Points;
    std::vector<NxReal, NxKitAllocator<NxReal>> m_Planes; // per face: outward normal, offset (n.p = d)
    NxReal m_Volume = 0;
    NxVec3 m_Centroid, m_Inertia;
    NxU32 m_References = 0;
};

// The sample formats of a height-field description: both name the one 32-bit sample (a signed
// 16-bit height in the low half, then material bits). The terrain passes NX_HF_S16_TM; 0 stays
// accepted for the callers that passed it before.
enum NxHeightFieldFormat
{
    NX_HF_S16 = 0,
    NX_HF_S16_TM = 1
};

// A height field's description: nbRows x nbColumns samples of 32 bits each (a signed 16-bit
// height in the low half, then material bits as the terrain stores them), row by row, packed:
// sampleStride is the distance in bytes between consecutive samples, not a row stride.
struct NxHeightFieldDesc
{
    NxU32 nbRows = 0;
    NxU32 nbColumns = 0;
    NxU32 format = NX_HF_S16; // NX_HF_S16 or NX_HF_S16_TM, the same 32-bit sample
    NxU32 sampleStride = 4;
    const void* samples = nullptr;
    NxReal verticalExtent = 0;
    NxReal thickness = 0;
    NxReal convexEdgeThreshold = 0;
    NxU32 flags = 0;
    void setToDefault() { *this = NxHeightFieldDesc(); }
    // At least 2 x 2 samples present, stride at least 4, every value finite.
    bool isValid() const;
};

// A grid of samples kept by the SDK; shapes hold a reference.
class NxHeightField
{
public:
    NxU32 getNbRows() const { return m_Rows; }
    NxU32 getNbColumns() const { return m_Columns; }
    NxU32 getSample(NxU32 row, NxU32 column) const { return m_Samples[size_t(row) * m_Columns + column]; }
    NxI32 getHeight(NxU32 row, NxU32 column) const { return NxI32(int16_t(getSample(row, column) & 0xffff)); }
    const NxU32* getSamples() const { return m_Samples.data(); }
    NxReal getThickness() const { return m_Thickness; }
    NxU32 getReferenceCount() const { return m_References; }
    // Replaces the block of desc's rows x columns samples starting at (startRow, startColumn);
    // false (nothing changed) when it leaves the grid or the description is not valid. The block
    // is packed (desc.sampleStride between consecutive samples of the block). Shapes made from the
    // field before keep the heights they copied: a collider re-creates its shape to see the edit.
    bool modifySamples(NxU32 startColumn, NxU32 startRow, const NxHeightFieldDesc& desc);
    // Replaces the grid's size, thickness and samples by those of a valid description; false
    // (nothing changed) otherwise. As with modifySamples, existing shapes keep their copied heights.
    bool loadFromDesc(const NxHeightFieldDesc& desc);

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    NxHeightField() = default;
    std::vector<NxU32, NxKitAllocator<NxU32>> m_Samples;
    NxU32 m_Rows = 0, m_Columns = 0;
    NxReal m_Thickness = 0;
    NxU32 m_References = 0;
};

class NxPhysicsSDK
{
public:
    void release();

    // Numbered parameters in the kit's form (squared sleep velocities, negative bounce
    // threshold). Answers false for a non-finite value or a number out of range.
    bool setParameter(NxParameter parameter, NxReal value);
    NxReal getParameter(NxParameter parameter) const;

    NxScene* createScene(const NxSceneDesc& desc);
    void releaseScene(NxScene& scene);
    NxU32 getNbScenes() const;
    NxScene* getScene(NxU32 i);

    // Null (with an error) for an invalid mesh. Releasing a skeleton still installed on a shape
    // leaves the shape with a dangling pointer, as in the kit: release the shape's first.
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton);
    NxU32 getNbCCDSkeletons() const { return m_CCDSkeletonCount; }

    // Meshes from cooked streams: every count, index and point is checked (against the bytes the
    // stream has left before anything is allocated); null and an error otherwise. Any thread.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    NxConvexMesh* createConvexMesh(const NxStream& stream);
    // Refused with an error (false) while a shape uses the mesh.
    bool releaseTriangleMesh(NxTriangleMesh& mesh);
    bool releaseConvexMesh(NxConvexMesh& mesh);
    // Cloth meshes from cooked cloth streams, checked as the other meshes; refused with an error
    // (false) while a cloth uses the mesh.
    NxClothMesh* createClothMesh(const NxStream& stream);
    bool releaseClothMesh(NxClothMesh& mesh);
    NxU32 getNbClothMeshes() const { return m_ClothMeshCount.load(); }
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc);
    bool releaseHeightField(NxHeightField& heightField);
    NxU32 getNbHeightFields() const { return m_HeightFieldCount.load(); }
    NxU32 getNbTriangleMeshes() const { return m_TriangleMeshCount.load(); }
    NxU32 getNbConvexMeshes() const { return m_ConvexMeshCount.load(); }

    NxUserAllocator& getAllocator() const { return *m_Allocator; }
    NxUserOutputStream* getOutputStream() const { return m_Output; }

    // Reports a refused call through the output stream.
    void reportError(NxErrorCode code, const char* message, const char* file, int line) const;

private:
    friend NxPhysicsSDK* NxCreatePhysicsSDK(NxU32, NxUserAllocator*, NxUserOutputStream*, const NxPhysicsSDKDesc&, NxSDKCreateError*);
    friend struct NxKitAccess;
    NxPhysicsSDK(NxUserAllocator* allocator, NxUserOutputStream* output);
    ~NxPhysicsSDK();
    void applyParametersToScenes();
    // The release of a mesh or height field: refused (with the error) while it is referenced.
    template<class T>
    bool releaseUnreferenced(T& object, std::atomic<NxU32>& count, const char* stillUsed);

    NxUserAllocator* m_Allocator;
    NxUserOutputStream* m_Output;
    NxReal m_Parameters[NX_PARAMS_NUM_VALUES];
    std::vector<NxScene*, NxKitAllocator<NxScene*>> m_Scenes;
    NxU32 m_CCDSkeletonCount = 0;
    std::atomic<NxU32> m_TriangleMeshCount{0};
    std::atomic<NxU32> m_ConvexMeshCount{0};
    std::atomic<NxU32> m_HeightFieldCount{0};
    std::atomic<NxU32> m_ClothMeshCount{0};
};

// The SDK for version code 0x02080300 (NX_PHYSICS_SDK_VERSION); null for any other, or when no
// allocator is given. errorCode, when given, receives the reason.
NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator = nullptr,
                                 NxUserOutputStream* outputStream = nullptr,
                                 const NxPhysicsSDKDesc& desc = NxPhysicsSDKDesc(), NxSDKCreateError* errorCode = nullptr);
