// The kit's foundation: math, the process-wide allocator hook, the SDK and its parameters,
// materials and the validity of descriptions.

#include "Platform/PhysicsKit/KitBullet.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

bool KitFinite(NxReal v) { return std::isfinite(v); }

NxReal NxVec3::magnitude() const { return std::sqrt(magnitudeSquared()); }
bool NxVec3::isFinite() const { return KitFinite(x) && KitFinite(y) && KitFinite(z); }

NxQuat NxQuat::fromAngleAxis(NxReal radians, const NxVec3& axis)
{
    NxReal s = std::sin(radians * 0.5f);
    return NxQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

NxQuat NxQuat::operator*(const NxQuat& q) const
{
    return NxQuat(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                  w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z);
}

NxVec3 NxQuat::rotate(const NxVec3& v) const { return NxMat33(*this) * v; }
bool NxQuat::isFinite() const { return KitFinite(x) && KitFinite(y) && KitFinite(z) && KitFinite(w); }

void NxMat33::id() { *this = NxMat33(); }

void NxMat33::fromQuat(const NxQuat& q)
{
    btMatrix3x3 b(btQuaternion(q.x, q.y, q.z, q.w));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = b[r][c];
}

NxQuat NxMat33::toQuat() const
{
    btMatrix3x3 b(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    btQuaternion q;
    b.getRotation(q);
    return NxQuat(q.x(), q.y(), q.z(), q.w());
}

NxVec3 NxMat33::operator*(const NxVec3& v) const
{
    return NxVec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

NxMat33 NxMat33::operator*(const NxMat33& o) const
{
    NxMat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

NxMat33 NxMat33::transposed() const
{
    NxMat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

bool NxMat33::isFinite() const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!KitFinite(m[i][j]))
                return false;
    return true;
}

NxMat34 NxMat34::inverseRT() const
{
    NxMat33 rt = M.transposed();
    return NxMat34(rt, -(rt * t));
}

btTransform ToBt(const NxMat34& m)
{
    btMatrix3x3 b(m.M.m[0][0], m.M.m[0][1], m.M.m[0][2], m.M.m[1][0], m.M.m[1][1], m.M.m[1][2], m.M.m[2][0],
                  m.M.m[2][1], m.M.m[2][2]);
    return btTransform(b, ToBt(m.t));
}

NxMat34 ToNx(const btTransform& t)
{
    NxMat34 r;
    const btMatrix3x3& b = t.getBasis();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.M.m[i][j] = b[i][j];
    r.t = ToNx(t.getOrigin());
    return r;
}

// ---- Allocation ----------------------------------------------------------------------------
// Bullet's hook is process-wide. Each block carries a 16-byte header naming the allocator it came
// from, so a block is always returned to its own allocator; new blocks go to the allocator of the
// most recently created SDK that is still alive.

namespace
{
struct BlockHeader
{
    NxUserAllocator* allocator;
    void* base;
};
static_assert(sizeof(BlockHeader) <= 16, "the block header fits the alignment");

std::mutex g_SDKLock;
std::mutex g_SceneListLock; // every SDK's scene list: scenes are made and released on any thread
std::atomic<NxUserAllocator*> g_LiveAllocator{nullptr};
// The live SDKs, oldest first; guarded by g_SDKLock. Kept for the process on the system heap, so
// it belongs to no SDK's allocator.
std::vector<NxPhysicsSDK*>& LiveSDKs()
{
    static std::vector<NxPhysicsSDK*>* list = new (std::malloc(sizeof(std::vector<NxPhysicsSDK*>))) std::vector<NxPhysicsSDK*>();
    return *list;
}

void* KitAlignedAlloc(size_t size, int alignment)
{
    size_t align = alignment > 16 ? size_t(alignment) : 16;
    if (size > SIZE_MAX - 2 * align)
        return nullptr;
    size_t total = size + 16 + (align - 16);
    NxUserAllocator* allocator = g_LiveAllocator.load(std::memory_order_acquire);
    void* base = allocator ? allocator->malloc(total) : std::malloc(total);
    if (!base)
        return nullptr;
    uintptr_t p = (reinterpret_cast<uintptr_t>(base) + 16 + align - 1) & ~uintptr_t(align - 1);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(p - 16);
    header->allocator = allocator;
    header->base = base;
    return reinterpret_cast<void*>(p);
}

void KitAlignedFree(void* block)
{
    if (!block)
        return;
    BlockHeader* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - 16);
    if (header->allocator)
        header->allocator->free(header->base);
    else
        std::free(header->base);
}

// The contact-added hook combines materials (KitScene.cpp); the child-pair hooks filter shapes.
bool KitChildPairFilter(const btCollisionShape* a, const btCollisionShape* b)
{
    const NxShape* sa = KitShapeOf(a);
    const NxShape* sb = KitShapeOf(b);
    return !sa || !sb || KitShapesCollide(sa, sb);
}
} // namespace

bool KitContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                     const btCollisionObjectWrapper* w1, int partId1, int index1);

void* NxKitAlloc(size_t size) { return KitAlignedAlloc(size, 16); }
void NxKitFree(void* block) { KitAlignedFree(block); }

// ---- SDK -----------------------------------------------------------------------------------

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode)
{
    if (errorCode)
        *errorCode = NXCE_NO_ERROR;
    if (sdkVersion != NX_PHYSICS_SDK_VERSION)
    {
        if (errorCode)
            *errorCode = NXCE_WRONG_VERSION;
        return nullptr;
    }
    if (!allocator || !desc.isValid())
    {
        if (errorCode)
            *errorCode = NXCE_DESCRIPTOR_INVALID;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_SDKLock);
    btAlignedAllocSetCustomAligned(KitAlignedAlloc, KitAlignedFree);
    gContactAddedCallback = KitContactAdded;
    gCompoundChildShapePairCallback = KitChildPairFilter;
    gCompoundCompoundChildShapePairCallback = KitChildPairFilter;
    g_LiveAllocator.store(allocator, std::memory_order_release);
    void* block = KitAlignedAlloc(sizeof(NxPhysicsSDK), 16);
    NxPhysicsSDK* sdk = new (block) NxPhysicsSDK(allocator, outputStream);
    LiveSDKs().push_back(sdk);
    return sdk;
}

NxPhysicsSDK::NxPhysicsSDK(NxUserAllocator* allocator, NxUserOutputStream* output)
    : m_Allocator(allocator), m_Output(output)
{
    for (NxReal& p : m_Parameters)
        p = 0;
    m_Parameters[NX_PENALTY_FORCE] = 0.6f;
    m_Parameters[NX_SKIN_WIDTH] = 0.025f;
    // The process-wide breaking threshold follows the skin width last set, and a new SDK sets
    // its default: else it would keep whatever an earlier SDK of the process left.
    gContactBreakingThreshold = m_Parameters[NX_SKIN_WIDTH];
    m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
    m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
    m_Parameters[NX_BOUNCE_THRESHOLD] = -2;
    m_Parameters[NX_DYN_FRICT_SCALING] = 1;
    m_Parameters[NX_STA_FRICT_SCALING] = 1;
    m_Parameters[NX_MAX_ANGULAR_VELOCITY] = 7;
    m_Parameters[NX_CONTINUOUS_CD] = 0;
}

NxPhysicsSDK::~NxPhysicsSDK()
{
    while (!m_Scenes.empty())
        releaseScene(*m_Scenes.back());
}

void NxPhysicsSDK::release()
{
    std::lock_guard<std::mutex> lock(g_SDKLock);
    this->~NxPhysicsSDK();
    // The scenes' blocks are gone; the SDK's own block goes last, then the hook moves on to the
    // SDK created before this one, if it is still alive.
    auto& live = LiveSDKs();
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] == this)
        {
            live.erase(live.begin() + i);
            break;
        }
    g_LiveAllocator.store(live.empty() ? nullptr : &live.back()->getAllocator(), std::memory_order_release);
    KitAlignedFree(this);
}

void NxPhysicsSDK::reportError(NxErrorCode code, const char* message, const char* file, int line) const
{
    if (m_Output)
        m_Output->reportError(code, message, file, line);
}

void KitError(const NxPhysicsSDK& sdk, const char* message)
{
    sdk.reportError(NXE_INVALID_PARAMETER, message, __FILE__, __LINE__);
}

bool NxPhysicsSDK::setParameter(NxParameter parameter, NxReal value)
{
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES)
    {
        KitError(*this, "NxPhysicsSDK::setParameter: unknown parameter number");
        return false;
    }
    if (!KitFinite(value))
    {
        KitError(*this, "NxPhysicsSDK::setParameter: the value is not finite");
        return false;
    }
    if ((parameter == NX_SKIN_WIDTH || parameter == NX_DEFAULT_SLEEP_LIN_VEL_SQUARED ||
         parameter == NX_DEFAULT_SLEEP_ANG_VEL_SQUARED || parameter == NX_MAX_ANGULAR_VELOCITY) && value < 0)
    {
        KitError(*this, "NxPhysicsSDK::setParameter: the value must not be negative");
        return false;
    }
    if (parameter == NX_BOUNCE_THRESHOLD && value > 0)
    {
        KitError(*this, "NxPhysicsSDK::setParameter: the bounce threshold is negative");
        return false;
    }
    m_Parameters[parameter] = value;
    // Bullet's breaking threshold is process-wide: it follows the skin width last set.
    if (parameter == NX_SKIN_WIDTH)
        gContactBreakingThreshold = value;
    applyParametersToScenes();
    return true;
}

NxReal NxPhysicsSDK::getParameter(NxParameter parameter) const
{
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES)
        return 0;
    return m_Parameters[parameter];
}

NxU32 NxPhysicsSDK::getNbScenes() const { return NxU32(m_Scenes.size()); }
NxScene* NxPhysicsSDK::getScene(NxU32 i) { return i < m_Scenes.size() ? m_Scenes[i] : nullptr; }

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*this, "NxPhysicsSDK::createScene: invalid scene description (gravity or timing not finite)");
        return nullptr;
    }
    NxScene* scene = new NxScene(this, desc);
    std::lock_guard<std::mutex> lock(g_SceneListLock);
    m_Scenes.push_back(scene);
    return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(g_SceneListLock);
        for (size_t i = 0; i < m_Scenes.size() && !found; ++i)
            if (m_Scenes[i] == &scene)
            {
                m_Scenes.erase(m_Scenes.begin() + i);
                found = true;
            }
    }
    if (found)
    {
        delete &scene;
        return;
    }
    KitError(*this, "NxPhysicsSDK::releaseScene: the scene is not this SDK's");
}

// ---- Descriptions --------------------------------------------------------------------------

bool NxSceneDesc::isValid() const
{
    return gravity.isFinite() && KitFinite(maxTimestep) && maxTimestep > 0 && maxIter > 0;
}

bool NxMaterialDesc::isValid() const
{
    auto mode = [](NxCombineMode m) { return m >= NX_CM_AVERAGE && m <= NX_CM_MAX; };
    return KitFinite(dynamicFriction) && dynamicFriction >= 0 && KitFinite(staticFriction) && staticFriction >= 0 &&
           KitFinite(restitution) && restitution >= 0 && restitution <= 1 && KitFinite(dynamicFrictionV) &&
           KitFinite(staticFrictionV) && dirOfAnisotropy.isFinite() && mode(frictionCombineMode) &&
           mode(restitutionCombineMode);
}

bool NxSimpleTriangleMesh::isValid() const
{
    if (numVertices == 0 || numTriangles == 0 || !points || !triangles || pointStrideBytes < 3 * sizeof(NxReal) ||
        triangleStrideBytes < 3 * sizeof(NxU32) || flags != 0)
        return false;
    const char* p = static_cast<const char*>(points);
    for (NxU32 i = 0; i < numVertices; ++i)
    {
        const NxReal* v = reinterpret_cast<const NxReal*>(p + size_t(i) * pointStrideBytes);
        if (!KitFinite(v[0]) || !KitFinite(v[1]) || !KitFinite(v[2]))
            return false;
    }
    const char* t = static_cast<const char*>(triangles);
    for (NxU32 i = 0; i < numTriangles; ++i)
    {
        const NxU32* tri = reinterpret_cast<const NxU32*>(t + size_t(i) * triangleStrideBytes);
        if (tri[0] >= numVertices || tri[1] >= numVertices || tri[2] >= numVertices)
            return false;
    }
    return true;
}

NxCCDSkeleton::NxCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    m_Points.resize(mesh.numVertices);
    m_Triangles.resize(size_t(mesh.numTriangles) * 3);
    const char* p = static_cast<const char*>(mesh.points);
    for (NxU32 i = 0; i < mesh.numVertices; ++i)
    {
        const NxReal* v = reinterpret_cast<const NxReal*>(p + size_t(i) * mesh.pointStrideBytes);
        m_Points[i] = NxVec3(v[0], v[1], v[2]);
    }
    const char* t = static_cast<const char*>(mesh.triangles);
    for (NxU32 i = 0; i < mesh.numTriangles; ++i)
    {
        const NxU32* tri = reinterpret_cast<const NxU32*>(t + size_t(i) * mesh.triangleStrideBytes);
        for (int k = 0; k < 3; ++k)
            m_Triangles[size_t(i) * 3 + k] = tri[k];
    }
}

NxCCDSkeleton* NxPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    if (!mesh.isValid())
    {
        KitError(*this, "NxPhysicsSDK::createCCDSkeleton: invalid mesh (missing data, short strides, an index out of range or a point not finite)");
        return nullptr;
    }
    NxCCDSkeleton* skeleton = new (NxKitAlloc(sizeof(NxCCDSkeleton))) NxCCDSkeleton(mesh);
    ++m_CCDSkeletonCount;
    return skeleton;
}

void NxPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    skeleton.~NxCCDSkeleton();
    NxKitFree(&skeleton);
    --m_CCDSkeletonCount;
}

bool NxShapeDesc::isValid() const
{
    return localPose.isFinite() && group < NX_NUM_SHAPE_GROUPS && KitFinite(density) && density >= 0 &&
           KitFinite(mass) && KitFinite(skinWidth);
}

bool NxBoxShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && dimensions.isFinite() && dimensions.x >= 0 && dimensions.y >= 0 &&
           dimensions.z >= 0;
}

bool NxSphereShapeDesc::isValid() const { return NxShapeDesc::isValid() && KitFinite(radius) && radius >= 0; }

bool NxCapsuleShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && KitFinite(radius) && radius >= 0 && KitFinite(height) && height >= 0;
}

bool NxBodyDesc::isValid() const
{
    return massLocalPose.isFinite() && massSpaceInertia.isFinite() && massSpaceInertia.x >= 0 &&
           massSpaceInertia.y >= 0 && massSpaceInertia.z >= 0 && KitFinite(mass) && mass >= 0 &&
           linearVelocity.isFinite() && angularVelocity.isFinite() && KitFinite(wakeUpCounter) && wakeUpCounter >= 0 &&
           KitFinite(linearDamping) && linearDamping >= 0 && KitFinite(angularDamping) && angularDamping >= 0 &&
           KitFinite(maxAngularVelocity) && KitFinite(sleepLinearVelocity) && KitFinite(sleepAngularVelocity) &&
           KitFinite(CCDMotionThreshold) && CCDMotionThreshold >= 0;
}

static bool ShapeDescValid(const NxShapeDesc& d)
{
    switch (d.type)
    {
    case NX_SHAPE_BOX: return static_cast<const NxBoxShapeDesc&>(d).isValid();
    case NX_SHAPE_SPHERE: return static_cast<const NxSphereShapeDesc&>(d).isValid();
    case NX_SHAPE_CAPSULE: return static_cast<const NxCapsuleShapeDesc&>(d).isValid();
    case NX_SHAPE_MESH: return static_cast<const NxTriangleMeshShapeDesc&>(d).isValid();
    case NX_SHAPE_CONVEX: return static_cast<const NxConvexShapeDesc&>(d).isValid();
    case NX_SHAPE_HEIGHTFIELD: return static_cast<const NxHeightFieldShapeDesc&>(d).isValid();
    case NX_SHAPE_WHEEL: return static_cast<const NxWheelShapeDesc&>(d).isValid();
    default: return false;
    }
}

bool KitShapeDescValid(const NxShapeDesc& d) { return ShapeDescValid(d); }

bool NxActorDesc::isValid() const
{
    if (!globalPose.isFinite() || !KitFinite(density) || density < 0)
        return false;
    if (body && !body->isValid())
        return false;
    for (const NxShapeDesc* s : shapes)
        if (!s || !ShapeDescValid(*s) || (s->type == NX_SHAPE_WHEEL && !body))
            return false;
    // A dynamic actor needs a mass from somewhere.
    if (body && body->mass == 0 && density == 0)
    {
        bool anyMass = false;
        for (const NxShapeDesc* s : shapes)
            anyMass |= s->mass > 0 || s->density > 0;
        if (!anyMass)
            return false;
    }
    return true;
}

// ---- Materials -----------------------------------------------------------------------------

void NxMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxMaterial::loadFromDesc: invalid material description");
        return;
    }
    m_Desc = desc;
}

#define KIT_MATERIAL_SETTER(Name, field, check)                                              \
    void NxMaterial::Name(decltype(NxMaterialDesc::field) v)                                 \
    {                                                                                        \
        NxMaterialDesc d = m_Desc;                                                           \
        d.field = v;                                                                         \
        if (!(check) || !d.isValid())                                                        \
        {                                                                                    \
            KitError(m_Scene->getPhysicsSDK(), "NxMaterial::" #Name ": invalid value");   \
            return;                                                                          \
        }                                                                                    \
        m_Desc = d;                                                                          \
    }
KIT_MATERIAL_SETTER(setDynamicFriction, dynamicFriction, true)
KIT_MATERIAL_SETTER(setStaticFriction, staticFriction, true)
KIT_MATERIAL_SETTER(setRestitution, restitution, true)
KIT_MATERIAL_SETTER(setFrictionCombineMode, frictionCombineMode, true)
KIT_MATERIAL_SETTER(setRestitutionCombineMode, restitutionCombineMode, true)
#undef KIT_MATERIAL_SETTER
