#pragma once

// The physics kit's foundation: scalar and vector types, poses, bounds, error codes and the
// allocator and output-stream interfaces the kit's user implements. The kit is this project's own
// layer over Bullet (single precision); none of its public headers includes a Bullet header.
//
// Behaviours of the kit's contract that this layer cannot match, and what it does instead:
// - solver iterations are per world in Bullet: the largest count any actor asks for is used;
// - friction is Bullet's pyramid friction with one coefficient (the dynamic one): no cone friction,
//   no separate static friction, no two-coefficient anisotropy;
// - damping and sleep timing follow the layer's own rules (damping exp(-d*dt) per substep, sleep
//   after Bullet's rest time), not the kit's exact timing;
// - a contact manifold carries at most 4 points;
// - a contact that starts and ends within one step is not reported;
// - a ray starting inside a shape does not hit that shape;
// - back faces follow Bullet's rules, and all-hit casts are sorted by distance;
// - skeleton CCD: skeletons are kept with their shapes, continuous collision is the swept-sphere
//   clamp of fast bodies.

#include <cstddef>
#include <cstdint>
#include <new>

typedef float NxReal;
typedef float NxF32;
typedef double NxF64;
typedef uint32_t NxU32;
typedef int32_t NxI32;
typedef uint16_t NxU16;
typedef uint8_t NxU8;
typedef NxU16 NxMaterialIndex;
typedef NxU16 NxCollisionGroup;
typedef NxU16 NxActorGroup;

// The version code the layer answers to (2.8.3).
const NxU32 NX_PHYSICS_SDK_VERSION = 0x02080300;
const NxU32 NX_NUM_SHAPE_GROUPS = 32;

struct NxVec3
{
    NxReal x = 0, y = 0, z = 0;
    NxVec3() = default;
    constexpr NxVec3(NxReal inX, NxReal inY, NxReal inZ) : x(inX), y(inY), z(inZ) {}
    explicit constexpr NxVec3(NxReal v) : x(v), y(v), z(v) {}
    NxVec3 operator+(const NxVec3& o) const { return NxVec3(x + o.x, y + o.y, z + o.z); }
    NxVec3 operator-(const NxVec3& o) const { return NxVec3(x - o.x, y - o.y, z - o.z); }
    NxVec3 operator-() const { return NxVec3(-x, -y, -z); }
    NxVec3 operator*(NxReal s) const { return NxVec3(x * s, y * s, z * s); }
    NxVec3& operator+=(const NxVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    bool operator==(const NxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const NxVec3& o) const { return !(*this == o); }
    NxReal dot(const NxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    NxVec3 cross(const NxVec3& o) const { return NxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    NxReal magnitudeSquared() const { return dot(*this); }
    NxReal magnitude() const;
    bool isFinite() const;
    void set(NxReal inX, NxReal inY, NxReal inZ) { x = inX; y = inY; z = inZ; }
    void zero() { x = y = z = 0; }
};

// Rotation as a unit quaternion (x, y, z imaginary, w real).
struct NxQuat
{
    NxReal x = 0, y = 0, z = 0, w = 1;
    NxQuat() = default;
    constexpr NxQuat(NxReal inX, NxReal inY, NxReal inZ, NxReal inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Rotation of angle radians about the unit axis.
    static NxQuat fromAngleAxis(NxReal radians, const NxVec3& axis);
    NxVec3 rotate(const NxVec3& v) const;
    NxQuat operator*(const NxQuat& o) const;
    NxQuat conjugate() const { return NxQuat(-x, -y, -z, w); }
    bool isFinite() const;
};

// Row-major 3x3 rotation matrix.
struct NxMat33
{
    NxReal m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    NxMat33() = default;
    explicit NxMat33(const NxQuat& q) { fromQuat(q); }
    void id();
    void fromQuat(const NxQuat& q);
    NxQuat toQuat() const;
    NxVec3 operator*(const NxVec3& v) const;
    NxMat33 operator*(const NxMat33& o) const;
    NxMat33 transposed() const;
    NxVec3 getColumn(int c) const { return NxVec3(m[0][c], m[1][c], m[2][c]); }
    bool isFinite() const;
};

// A rigid pose: rotation M, then translation t.
struct NxMat34
{
    NxMat33 M;
    NxVec3 t;
    NxMat34() = default;
    NxMat34(const NxMat33& rot, const NxVec3& trans) : M(rot), t(trans) {}
    void id() { M.id(); t.zero(); }
    NxVec3 operator*(const NxVec3& p) const { return M * p + t; }
    NxMat34 operator*(const NxMat34& o) const { return NxMat34(M * o.M, M * o.t + t); }
    // The inverse of a rigid pose.
    NxMat34 inverseRT() const;
    bool isFinite() const { return M.isFinite() && t.isFinite(); }
};

struct NxBounds3
{
    NxVec3 min, max;
};

struct NxSphere
{
    NxVec3 center;
    NxReal radius = 0;
    NxSphere() = default;
    NxSphere(const NxVec3& c, NxReal r) : center(c), radius(r) {}
};

// A capsule as a segment (p0 to p1) swept by a sphere of the radius.
struct NxCapsule
{
    NxVec3 p0, p1;
    NxReal radius = 0;
    NxCapsule() = default;
    NxCapsule(const NxVec3& a, const NxVec3& b, NxReal r) : p0(a), p1(b), radius(r) {}
};

// Oriented box: centre, half extents and rotation.
struct NxBox
{
    NxVec3 center, extents;
    NxMat33 rot;
    NxBox() = default;
    NxBox(const NxVec3& c, const NxVec3& e, const NxMat33& r) : center(c), extents(e), rot(r) {}
};

struct NxRay
{
    NxVec3 orig, dir; // dir is unit length
    NxRay() = default;
    NxRay(const NxVec3& o, const NxVec3& d) : orig(o), dir(d) {}
};

enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208,
};

enum NxAssertResponse
{
    NX_AR_CONTINUE,
    NX_AR_IGNORE,
    NX_AR_BREAKPOINT,
};

// Receives every allocation the kit makes (the layer's and Bullet's own). Blocks are asked for
// with 16-byte alignment; the allocator must return 16-byte aligned memory and be thread-safe.
class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
};

// Receives the kit's errors (the layer's validation refusals) and prints.
class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

// The layer's own blocks go where Bullet's go: to the allocator of the live SDK (16-byte aligned).
void* NxKitAlloc(size_t size);
void NxKitFree(void* block);

template<typename T>
struct NxKitAllocator
{
    typedef T value_type;
    NxKitAllocator() = default;
    template<typename U>
    NxKitAllocator(const NxKitAllocator<U>&) {}
    // A block that cannot be had reaches the container's caller as std::bad_alloc, never as null.
    T* allocate(size_t n)
    {
        void* block = n <= SIZE_MAX / sizeof(T) ? NxKitAlloc(n * sizeof(T)) : nullptr;
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) { NxKitFree(p); }
    template<typename U>
    bool operator==(const NxKitAllocator<U>&) const { return true; }
    template<typename U>
    bool operator!=(const NxKitAllocator<U>&) const { return false; }
};
