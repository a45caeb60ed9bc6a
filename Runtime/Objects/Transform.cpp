#include "Runtime/Objects/Transform.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"

#include <cmath>
#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Transform)
VOREL_IMPLEMENT_CLASS(Transform, nullptr, nullptr, nullptr)

namespace
{
const float kScaleTypeEpsilon = 0.0001f;
const float kZeroScaleEpsilon = 0.00001f;
const int kMaxCachedChain = 31;
const int kMaxPathDepth = 2000;

RectTransformReparentHooks s_RectTransformHooks = {nullptr, nullptr};
int s_FindByPathDepth = 0;
// Transforms in existence (made on any thread): the bound of every hierarchy walk.
std::atomic<int> s_LiveTransforms{0};

// Steps up a parent chain: the start, its parent and so on up to the root, or, in a damaged
// hierarchy whose chain loops, until as many transforms were visited as exist.
class AncestorWalk
{
public:
    explicit AncestorWalk(const Transform* start) : m_Next(start), m_Budget(Transform::GetWalkLimit()) {}
    const Transform* Next()
    {
        if (!m_Next || --m_Budget < 0)
            return nullptr;
        const Transform* current = m_Next;
        m_Next = current->GetParent();
        return current;
    }

private:
    const Transform* m_Next;
    int m_Budget;
};

// The chain from the transform up to its root; the root comes out first.
class RootFirstChain
{
public:
    explicit RootFirstChain(const Transform& start)
    {
        AncestorWalk walk(&start);
        while (const Transform* t = walk.Next())
            m_Stack.Push(const_cast<Transform*>(t));
    }
    const Transform* Next()
    {
        if (m_Stack.Empty())
            return nullptr;
        const Transform* t = m_Stack.Top().transform;
        m_Stack.Pop();
        return t;
    }

private:
    TransformWalkStack m_Stack;
};

// Chain accumulation: bits 1 and 2 OR, bit 4 the parity over the chain.
inline int AccumulateScaleType(int a, int b) { return ((a | b) & 3) | ((a ^ b) & kOddNegativeScaleTransform); }
// When the chain has a non-uniform scale, the uniform bit is dropped.
inline int FinishScaleType(int type)
{
    return (type & kNonUniformScaleTransform) ? (type & ~kUniformScaleTransform) : type;
}

inline bool IsFinite(float value) { return std::isfinite(value); }
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
inline bool IsFinite(const Quaternionf& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

// The refusals' logging stays out of line: the setters' finite test is all they inline.
[[gnu::noinline, gnu::cold]] bool ReportRefusedVector(const char* operation, const Vector3f& v, int instanceID)
{
    VOREL_ERROR_OBJECT(FormatString("%s: the value (%f, %f, %f) is not finite and was ignored.", operation, v.x, v.y, v.z),
                       instanceID);
    return true;
}

[[gnu::noinline, gnu::cold]] bool ReportRefusedRotation(const char* operation, const Quaternionf& q, int instanceID)
{
    VOREL_ERROR_OBJECT(
        FormatString("%s: the rotation (%f, %f, %f, %f) is not finite and was ignored.", operation, q.x, q.y, q.z, q.w),
        instanceID);
    return true;
}

inline bool RefuseVector(const char* operation, const Vector3f& v, int instanceID)
{
    return !IsFinite(v) && ReportRefusedVector(operation, v, instanceID);
}

inline bool RefuseRotation(const char* operation, const Quaternionf& q, int instanceID)
{
    return !IsFinite(q) && ReportRefusedRotation(operation, q, instanceID);
}

// A value a setter was handed, read one float at a time. Scripts write a vector field by field;
// a wider load spanning two of those stores cannot take its data from them and waits until they
// reach the cache, which costs a script setter more than the rest of its work. The empty asm
// keeps the compiler from merging the loads into one wide load again.
inline float LoadOneFloat(const float& value)
{
    float loaded = value;
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+x"(loaded));
#endif
    return loaded;
}
inline void CopyByComponent(const Vector3f& from, Vector3f& to)
{
    to = Vector3f(LoadOneFloat(from.x), LoadOneFloat(from.y), LoadOneFloat(from.z));
}
inline Quaternionf LoadByComponent(const Quaternionf& q)
{
    return Quaternionf(LoadOneFloat(q.x), LoadOneFloat(q.y), LoadOneFloat(q.z), LoadOneFloat(q.w));
}

// NormalizeRotationSafe, inlined into the setters (an out-of-line call passes the quaternion
// through memory in halves and reloads it whole, which stalls).
inline Quaternionf NormalizedOrIdentity(const Quaternionf& rotation)
{
    const float length = Magnitude(rotation);
    if (!(length >= kZeroScaleEpsilon))
        return Quaternionf::identity;
    return rotation / length;
}

inline float ZeroIfNonFinite(float& value)
{
    if (!IsFinite(value))
    {
        value = 0.0f;
        return 1.0f;
    }
    return 0.0f;
}

// The scale type of a local scale; inline so that a setter classifies the value it holds in
// registers instead of reloading the one it stored.
inline uint8_t ScaleTypeOf(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) < kScaleTypeEpsilon && std::fabs(s.y - s.z) < kScaleTypeEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kScaleTypeEpsilon)
            return kNoScaleTransform;
        return s.x < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kUniformScaleTransform;
    }
    return s.x * s.y * s.z < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
}

inline float InverseOrZero(float scale) { return std::fabs(scale) < kZeroScaleEpsilon ? 0.0f : 1.0f / scale; }

inline Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrix4x4(&a, &b, &result);
    return result;
}

inline Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result.MultiplyAssign(b);
    return result;
}

// (R⁻¹ of the world rotation) x M with translation 0.
Matrix4x4f ResidualScale(const Vector3f& position, const Quaternionf& rotation, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    Matrix4x4f residual = Multiply(inverse, matrix);
    residual[12] = residual[13] = residual[14] = 0.0f;
    return residual;
}
}

void ReportHierarchyLoop(int instanceID)
{
    VOREL_ERROR_OBJECT("The transform hierarchy has a loop; the walk over it was stopped.", instanceID);
}

int Transform::GetWalkLimit() { return s_LiveTransforms.load(std::memory_order_relaxed) + 1; }

void SetRectTransformReparentHooks(const RectTransformReparentHooks* hooks)
{
    s_RectTransformHooks = hooks ? *hooks : RectTransformReparentHooks{nullptr, nullptr};
}

bool ZeroNonFinitePose(Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    float replaced = 0.0f;
    for (int i = 0; i < 3; ++i)
        replaced += ZeroIfNonFinite(position[i]) + ZeroIfNonFinite(scale[i]);
    for (int i = 0; i < 4; ++i)
        replaced += ZeroIfNonFinite(rotation[i]);
    return replaced != 0.0f;
}

Quaternionf NormalizeRotationSafe(const Quaternionf& rotation) { return NormalizedOrIdentity(rotation); }

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalRotation(Quaternionf::identity), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::zero), m_CachedScaleType(0), m_HasCachedTransformMatrix(0), m_HasChanged(0),
      m_LocalScaleType(0), m_HasTransformChangeReceivers(0)
{
    m_CachedTransformMatrix.SetIdentity();
    s_LiveTransforms.fetch_add(1, std::memory_order_relaxed);
}

Transform::~Transform() { s_LiveTransforms.fetch_sub(1, std::memory_order_relaxed); }

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateScaleType();
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    if (GetGameObjectPtr())
        SendTransformChanged(kEverythingChanged);
}

void Transform::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    InvalidateSubtreeSilently();
    if (!(mode & kAwakeDidLoadFromDisk))
    {
        RecalculateScaleType();
        SendTransformChanged(kPoseChanged);
    }
}

uint32_t Transform::GetMessageMask()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->WillHandleMessage(Messages::OnTransformChanged) ? kTransformChangedMask : 0u;
}

void Transform::RecalculateScaleType() { m_LocalScaleType = ScaleTypeOf(m_LocalScale); }

// Notification and caches ------------------------------------------------------------------------

bool Transform::NotifyTransformChanged(int mask, bool propagateActivation)
{
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    bool propagated = false;
    if (m_HasTransformChangeReceivers || (mask & kParentChanged))
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            if (m_HasTransformChangeReceivers)
            {
                MessageData data(kMessageParamInt, mask);
                gameObject->SendMessage(Messages::OnTransformChanged, data);
            }
            if (propagateActivation && (mask & kParentChanged) && gameObject->GetActiveInHierarchyCache() != 255)
            {
                gameObject->PropagateActivation(kNormalDeactivate);
                propagated = true;
            }
        }
    return propagated;
}

void Transform::SendTransformChangedToSubtree(int mask)
{
    // An activation pass run here covers the whole subtree: the descendants need none of their own.
    const bool propagateBelow = !NotifyTransformChanged(mask, true);
    if (m_Children.empty())
        return;
    const int childMask = mask | kPositionChanged;
    WalkSubtree(
        *this, [childMask, propagateBelow](Transform& child) { child.NotifyTransformChanged(childMask, propagateBelow); return true; },
        [](Transform&) {});
}

void Transform::InvalidateSubtreeSilently()
{
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    WalkSubtree(
        *this,
        [](Transform& child) {
            child.m_HasCachedTransformMatrix = 0;
            child.m_HasChanged = 1;
            return true;
        },
        [](Transform&) {});
}

void Transform::GetLocalMatrix(Matrix4x4f& matrix) const
{
    if (m_LocalScaleType == kNoScaleTransform)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return m_CachedScaleType;
    }

    const Transform* chain[kMaxCachedChain];
    int count = 0;
    const Transform* base = nullptr;
    AncestorWalk walk(this);
    while (const Transform* t = walk.Next())
    {
        if (t->m_HasCachedTransformMatrix)
        {
            base = t;
            break;
        }
        if (count == kMaxCachedChain)
        {
            t->CalculateLocalToWorldMatrixDeep();
            base = t;
            break;
        }
        chain[count++] = t;
    }

    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& entry = *chain[i];
        Matrix4x4f local;
        entry.GetLocalMatrix(local);
        int type = entry.m_LocalScaleType;
        if (base)
        {
            MultiplyMatrix4x4(&base->m_CachedTransformMatrix, &local, &entry.m_CachedTransformMatrix);
            type = AccumulateScaleType(type, base->m_CachedScaleType);
        }
        else
            entry.m_CachedTransformMatrix = local;
        entry.m_CachedScaleType = uint8_t(FinishScaleType(type));
        entry.m_HasCachedTransformMatrix = 1;
        base = &entry;
    }
    matrix = m_CachedTransformMatrix;
    return m_CachedScaleType;
}

void Transform::CalculateLocalToWorldMatrixDeep() const
{
    if (m_HasCachedTransformMatrix)
        return;
    Matrix4x4f result;
    GetLocalMatrix(result);
    int type = m_LocalScaleType;
    AncestorWalk walk(GetParent());
    while (const Transform* ancestor = walk.Next())
    {
        if (ancestor->m_HasCachedTransformMatrix)
        {
            result = Multiply(ancestor->m_CachedTransformMatrix, result);
            type = AccumulateScaleType(type, ancestor->m_CachedScaleType);
            break;
        }
        Matrix4x4f local;
        ancestor->GetLocalMatrix(local);
        result = Multiply(local, result);
        type = AccumulateScaleType(type, ancestor->m_LocalScaleType);
    }
    m_CachedTransformMatrix = result;
    m_CachedScaleType = uint8_t(FinishScaleType(type));
    m_HasCachedTransformMatrix = 1;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateLocalToWorldMatrix(matrix);
    return matrix;
}

void Transform::GetInverseLocalMatrix(Matrix4x4f& result) const
{
    result.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalScaleType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(Vector3f(InverseOrZero(m_LocalScale.x), InverseOrZero(m_LocalScale.y),
                                       InverseOrZero(m_LocalScale.z)));
        result = Multiply(inverseScale, result);
    }
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // Root first, each level's inverse applied after its parent's.
    RootFirstChain chain(*this);
    Matrix4x4f result;
    result.SetIdentity();
    bool first = true;
    while (const Transform* t = chain.Next())
    {
        Matrix4x4f inverse;
        t->GetInverseLocalMatrix(inverse);
        result = first ? inverse : Multiply(inverse, result);
        first = false;
    }
    return result;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.SetTR(position, rotation);
    return result;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.SetTRInverse(position, rotation);
    return result;
}

int Transform::CalculateRenderMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& residualScale, float& uniformScale) const
{
    GetLocalMatrix(matrix);
    uniformScale = m_LocalScale.x;
    int type = m_LocalScaleType;
    AncestorWalk walk(GetParent());
    while (const Transform* ancestor = walk.Next())
    {
        Matrix4x4f local;
        ancestor->GetLocalMatrix(local);
        matrix = Multiply(local, matrix);
        uniformScale *= ancestor->m_LocalScale.x;
        type = AccumulateScaleType(type, ancestor->m_LocalScaleType);
    }
    type = FinishScaleType(type);
    if (type & kNonUniformScaleTransform)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        residualScale = ResidualScale(position, rotation, matrix);
        matrix.SetTR(position, rotation);
        uniformScale = 1.0f;
    }
    else
        residualScale.SetIdentity();
    return type;
}

int Transform::CalculateMatrixWithScaleDelta(Matrix4x4f& matrix, Matrix4x4f& residualScale) const
{
    const int type = CalculateLocalToWorldMatrix(matrix);
    if (type & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        residualScale = ResidualScale(position, rotation, matrix);
    }
    else
        residualScale.SetIdentity();
    return type;
}

// World queries ----------------------------------------------------------------------------------

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    AncestorWalk walk(this);
    while (const Transform* t = walk.Next())
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
    return p;
}

Vector3f Transform::GetPosition() const
{
    Vector3f p = m_LocalPosition;
    AncestorWalk walk(GetParent());
    while (const Transform* a = walk.Next())
        p = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    AncestorWalk walk(GetParent());
    while (const Transform* a = walk.Next())
        q = a->m_LocalRotation * q;
    return q;
}

// Steps up the parent chain through resolved slots only, step(ancestor) for each ancestor up to
// the root; false at the first unresolved slot, and like AncestorWalk after as many transforms as
// exist (a loop).
template<class Step>
bool Transform::WalkResolvedAncestors(Step step) const
{
    int budget = GetWalkLimit();
    for (const Transform* t = this;;)
    {
        if (!t->m_Father.IsResolved())
            return false;
        const Transform* a = t->m_Father.GetResolvedOrNull();
        if (!a)
            return true;
        if (--budget < 0)
            return false;
        step(*a);
        t = a;
    }
}

bool Transform::GetPositionBelowParentIfResolved(Vector3f& position) const
{
    Vector3f p = m_LocalPosition;
    if (!WalkResolvedAncestors([&p](const Transform& a) {
            p = a.m_LocalPosition + RotateVectorByQuat(a.m_LocalRotation, Scale(a.m_LocalScale, p));
        }))
        return false;
    position = p;
    return true;
}

bool Transform::GetRotationBelowParentIfResolved(Quaternionf& rotation) const
{
    Quaternionf q = m_LocalRotation;
    if (!WalkResolvedAncestors([&q](const Transform& a) { q = a.m_LocalRotation * q; }))
        return false;
    rotation = q;
    return true;
}

bool Transform::AncestorSlotsResolvedByWalk() const
{
    return WalkResolvedAncestors([](const Transform&) {});
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    AncestorWalk walk(GetParent());
    while (const Transform* a = walk.Next())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
    }
}

int Transform::GetPositionRotationAndScaleType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    int type = m_LocalScaleType;
    AncestorWalk walk(GetParent());
    while (const Transform* a = walk.Next())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
        type = AccumulateScaleType(type, a->m_LocalScaleType);
    }
    return FinishScaleType(type);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    RootFirstChain chain(*this);
    while (const Transform* t = chain.Next())
    {
        p = RotateVectorByQuat(Conjugate(t->m_LocalRotation), p - t->m_LocalPosition);
        if (t->m_LocalScaleType != kNoScaleTransform)
            p = Vector3f(p.x * InverseOrZero(t->m_LocalScale.x), p.y * InverseOrZero(t->m_LocalScale.y),
                         p.z * InverseOrZero(t->m_LocalScale.z));
    }
    return p;
}

void Transform::GetWorldRotationAndScaleMatrix(Matrix3x3f& matrix) const
{
    // Root first: each level's matrix multiplied on the right of its parent's.
    RootFirstChain chain(*this);
    bool first = true;
    while (const Transform* t = chain.Next())
    {
        Matrix3x3f rotation, scale;
        QuaternionToMatrix3x3(t->m_LocalRotation, rotation);
        scale.SetScale(t->m_LocalScale);
        const Matrix3x3f local = Multiply(rotation, scale);
        matrix = first ? local : Multiply(matrix, local);
        first = false;
    }
}

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f inverseRotation, worldRS;
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    GetWorldRotationAndScaleMatrix(worldRS);
    const Matrix3x3f scale = Multiply(inverseRotation, worldRS);
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizedOrIdentity(m_LocalRotation)) * 57.295776f;
}

// Setters ----------------------------------------------------------------------------------------

inline void Transform::StoreLocalPosition(const Vector3f& position) { CopyByComponent(position, m_LocalPosition); }

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (RefuseVector("Transform::SetLocalPosition", position, GetInstanceID()))
        return;
    StoreLocalPosition(position);
    SendTransformChanged(kPositionChanged);
}

inline void Transform::SetLocalPositionInternal(const Vector3f& worldPosition)
{
    const Transform* parent = GetParent();
    if (parent)
        m_LocalPosition = parent->InverseTransformPoint(worldPosition);
    else
        CopyByComponent(worldPosition, m_LocalPosition);
}

void Transform::SetPosition(const Vector3f& position)
{
    if (RefuseVector("Transform::SetPosition", position, GetInstanceID()))
        return;
    SetLocalPositionInternal(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    if (RefuseVector("Transform::SetPositionSilently", position, GetInstanceID()))
        return;
    SetLocalPositionInternal(position);
}

inline void Transform::StoreLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizedOrIdentity(LoadByComponent(rotation));
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (RefuseRotation("Transform::SetLocalRotation", rotation, GetInstanceID()))
        return;
    StoreLocalRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    if (RefuseVector("Transform::SetLocalEulerAngles", degrees, GetInstanceID()))
        return;
    SetLocalRotation(EulerToQuaternion(degrees * 0.017453294f));
}

// Inline: the setters would otherwise receive the quaternion in two halves through memory and
// reload it whole (a stalled load).
inline Quaternionf Transform::WorldToLocalRotation(const Quaternionf& rotation) const
{
    const Transform* parent = GetParent();
    return parent ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

inline void Transform::StoreRotation(const Quaternionf& worldRotation)
{
    m_LocalRotation = NormalizedOrIdentity(WorldToLocalRotation(LoadByComponent(worldRotation)));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (RefuseRotation("Transform::SetRotation", rotation, GetInstanceID()))
        return;
    StoreRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationFromPhysics(const Quaternionf& rotation)
{
    if (RefuseRotation("Transform::SetRotationFromPhysics", rotation, GetInstanceID()))
        return;
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    if (RefuseRotation("Transform::SetRotationSilently", rotation, GetInstanceID()))
        return;
    m_LocalRotation = WorldToLocalRotation(rotation);
}

inline void Transform::StoreLocalScale(const Vector3f& scale)
{
    Vector3f loaded;
    CopyByComponent(scale, loaded);
    m_LocalScale = loaded;
    m_LocalScaleType = ScaleTypeOf(loaded);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (RefuseVector("Transform::SetLocalScale", scale, GetInstanceID()))
        return;
    StoreLocalScale(scale);
    SendTransformChanged(kPoseChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    if (RefuseVector("Transform::SetLocalTRS", position, GetInstanceID()) ||
        RefuseRotation("Transform::SetLocalTRS", rotation, GetInstanceID()) ||
        RefuseVector("Transform::SetLocalTRS", scale, GetInstanceID()))
        return;
    m_LocalRotation = NormalizedOrIdentity(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateScaleType();
    SendTransformChanged(kPoseChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& matrix)
{
    for (int i = 0; i < 9; ++i)
        if (!IsFinite(matrix[i]))
        {
            VOREL_ERROR_OBJECT("Transform::SetWorldRotationAndScale: the matrix is not finite and was ignored.",
                               GetInstanceID());
            return;
        }
    m_LocalScale = Vector3f::one;
    Matrix3x3f world;
    GetWorldRotationAndScaleMatrix(world);
    world.Invert();  // a singular matrix becomes zeros: the scale then becomes 0
    const Matrix3x3f scale = Multiply(world, matrix);
    m_LocalScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
    RecalculateScaleType();
    SendTransformChanged(kPoseChanged);
}

void Transform::SetPositionAndRotationFromPhysics(const Vector3f& position, const Quaternionf& rotation)
{
    if (RefuseVector("Transform::SetPositionAndRotation", position, GetInstanceID()) ||
        RefuseRotation("Transform::SetPositionAndRotation", rotation, GetInstanceID()))
        return;
    SetLocalPositionInternal(position);
    m_LocalRotation = NormalizedOrIdentity(WorldToLocalRotation(rotation));
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationFromAnimation(const Vector3f& position, const Quaternionf& rotation)
{
    if (RefuseVector("Transform::SetPositionAndRotation", position, GetInstanceID()) ||
        RefuseRotation("Transform::SetPositionAndRotation", rotation, GetInstanceID()))
        return;
    SetLocalPositionInternal(position);
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    if (RefuseVector("Transform::SetPositionAndRotation", position, GetInstanceID()) ||
        RefuseRotation("Transform::SetPositionAndRotation", rotation, GetInstanceID()))
        return;
    SetLocalPositionInternal(position);
    m_LocalRotation = NormalizedOrIdentity(WorldToLocalRotation(rotation));
}

Vector3f Transform::PositionForLocalPointAt(const Vector3f& localPoint, const Vector3f& worldTarget) const
{
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

void Transform::MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldTarget)
{
    if (RefuseVector("Transform::MoveLocalPointTo", localPoint, GetInstanceID()) ||
        RefuseVector("Transform::MoveLocalPointTo", worldTarget, GetInstanceID()))
        return;
    SetPosition(PositionForLocalPointAt(localPoint, worldTarget));
}

void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    if (!IsFinite(radians) || RefuseVector("Transform::RotateAroundLocal", axis, GetInstanceID()) ||
        SqrMagnitude(axis) <= kZeroScaleEpsilon)
        return;
    const Vector3f unit = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    const Quaternionf q(unit.x * s, unit.y * s, unit.z * s, std::cos(radians * 0.5f));
    m_LocalRotation = NormalizedOrIdentity(q * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    if (!IsFinite(radians) || RefuseVector("Transform::RotateAround", worldAxis, GetInstanceID()))
        return;
    const Vector3f axis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(axis) <= kZeroScaleEpsilon)
        return;
    const Vector3f unit = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    const Quaternionf q(unit.x * s, unit.y * s, unit.z * s, std::cos(radians * 0.5f));
    m_LocalRotation = NormalizedOrIdentity(m_LocalRotation * q);
    SendTransformChanged(kRotationChanged);
}

// Pose setters that neither load nor log ---------------------------------------------------------

bool Transform::NotificationSlotsResolvedBelow()
{
    auto ownerResolved = [](Transform& transform) {
        if (!transform.m_HasTransformChangeReceivers)
            return true;
        ImmediatePtr<GameObject>& owner = transform.GetGameObjectReference();
        if (!owner.IsResolved())
            return false;
        if (GameObject* gameObject = owner.GetResolvedOrNull())
            for (const GameObject::ComponentPair& entry : gameObject->GetComponentList())
                if (!entry.second.IsResolved())
                    return false;
        return true;
    };
    if (!ownerResolved(*this))
        return false;
    if (m_Children.empty())
        return true;
    // Depth first through resolved slots only (WalkSubtree would resolve them); more entries than
    // transforms exist means the subtree loops.
    static std::vector<Transform*> pending;
    pending.clear();
    int budget = GetWalkLimit();
    Transform* current = this;
    for (;;)
    {
        for (ImmediatePtr<Transform>& child : current->m_Children)
        {
            if (!child.IsResolved())
                return false;
            if (Transform* resolved = child.GetResolvedOrNull())
            {
                if (--budget < 0)
                    return false;
                pending.push_back(resolved);
            }
        }
        if (pending.empty())
            return true;
        current = pending.back();
        pending.pop_back();
        if (!ownerResolved(*current))
            return false;
    }
}

// The quiet leaf (no children, no change receivers) is the common case: its notification reads
// nothing and only marks the transform changed. Every other transform takes the out-of-line path,
// so that the quiet one runs without a stack frame.
template<class Store>
inline bool Transform::StoreIfNotificationResolved(int mask, Store store)
{
    if (!IsQuietLeaf())
        return StoreAndNotifySubtreeIfResolved(mask, store);
    store();
    MarkChangedQuietly();
    return true;
}

template<class Store>
[[gnu::noinline]] bool Transform::StoreAndNotifySubtreeIfResolved(int mask, Store store)
{
    if (!NotificationSlotsResolvedBelow())
        return false;
    store();
    SendTransformChangedToSubtree(mask);
    return true;
}

bool Transform::SetLocalPositionIfResolved(const Vector3f& position)
{
    return IsFinite(position) && StoreIfNotificationResolved(kPositionChanged, [&] { StoreLocalPosition(position); });
}

bool Transform::SetLocalRotationIfResolved(const Quaternionf& rotation)
{
    return IsFinite(rotation) && StoreIfNotificationResolved(kRotationChanged, [&] { StoreLocalRotation(rotation); });
}

bool Transform::SetLocalScaleIfResolved(const Vector3f& scale)
{
    return IsFinite(scale) && StoreIfNotificationResolved(kPoseChanged, [&] { StoreLocalScale(scale); });
}

bool Transform::SetPositionBelowParentIfResolved(const Vector3f& position)
{
    return IsFinite(position) && AncestorsResolved() &&
           StoreIfNotificationResolved(kPositionChanged, [&] { SetLocalPositionInternal(position); });
}

bool Transform::SetRotationBelowParentIfResolved(const Quaternionf& rotation)
{
    return IsFinite(rotation) && AncestorsResolved() &&
           StoreIfNotificationResolved(kRotationChanged, [&] { StoreRotation(rotation); });
}

// Hierarchy --------------------------------------------------------------------------------------

void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    TransformList& siblings = parent->m_Children;
    if (!siblings.empty() && siblings.back().Get() == this)
    {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].Get() == this)
        {
            siblings.erase(siblings.begin() + i);
            return;
        }
}

bool Transform::SetParent(Transform* newParent, int flags)
{
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentObject = newParent ? newParent->GetGameObjectPtr() : nullptr;
    if ((gameObject && gameObject->IsBeingDestroyed()) || (newParentObject && newParentObject->IsBeingDestroyed()))
        return false;

    Transform* oldParent = GetParent();
    GameObject* oldParentObject = oldParent ? oldParent->GetGameObjectPtr() : nullptr;
    if ((oldParentObject && oldParentObject->IsActivating()) || (newParentObject && newParentObject->IsActivating()))
    {
        VOREL_ERROR_OBJECT("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                           GetInstanceID());
        return false;
    }

    {
        // A chain that loops (damaged data) is refused like one through this transform.
        int budget = GetWalkLimit();
        for (const Transform* t = newParent; t; t = t->GetParent())
            if (t == this || --budget < 0)
                return false;
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    Matrix3x3f worldRotationAndScale;
    GetWorldRotationAndScaleMatrix(worldRotationAndScale);
    Component* rectTransform = gameObject ? gameObject->QueryComponentByDerivedClass(ClassID::RectTransform) : nullptr;
    RectTransformReparentState rectState;
    std::memset(&rectState, 0, sizeof(rectState));
    if (rectTransform && s_RectTransformHooks.beforeReparent)
        s_RectTransformHooks.beforeReparent(*rectTransform, worldPosition, rectState);

    RemoveFromParent();
    if (newParent)
        newParent->m_Children.push_back(ImmediatePtr<Transform>(this));
    m_Father.Set(newParent);

    if (!(flags & kDisableTransformMessage))
    {
        if (flags & kWorldPositionStays)
        {
            SetRotation(worldRotation);
            SetPosition(worldPosition);
            SetWorldRotationAndScale(worldRotationAndScale);
            if (rectTransform && s_RectTransformHooks.afterReparent)
                s_RectTransformHooks.afterReparent(*rectTransform, worldPosition, rectState);
            SendTransformChanged(kParentChanged);
        }
        else
            SendTransformChanged(kEverythingChanged);
    }
    InvalidateSubtreeSilently();
    return true;
}

int Transform::GetSiblingIndex() const
{
    const Transform* parent = GetParent();
    if (!parent)
        return 0;
    for (size_t i = 0; i < parent->m_Children.size(); ++i)
        if (parent->m_Children[i].Get() == this)
            return int(i);
    return 0;
}

void Transform::SetAsLastSibling()
{
    Transform* parent = GetParent();
    if (!parent || parent->m_Children.size() < 2 || parent->m_Children.back().Get() == this)
        return;
    RemoveFromParent();
    parent->m_Children.push_back(ImmediatePtr<Transform>(this));
    SendTransformChanged(kParentChanged);
}

void Transform::SetAsFirstSibling()
{
    Transform* parent = GetParent();
    if (!parent || parent->m_Children.size() < 2 || parent->m_Children.front().Get() == this)
        return;
    RemoveFromParent();
    parent->m_Children.insert(parent->m_Children.begin(), ImmediatePtr<Transform>(this));
    SendTransformChanged(kParentChanged);
}

void Transform::SetSiblingIndex(int index)
{
    if (index <= 0)
    {
        SetAsFirstSibling();
        return;
    }
    Transform* parent = GetParent();
    if (!parent)
        return;
    if (index >= int(parent->m_Children.size()) - 1)
    {
        SetAsLastSibling();
        return;
    }
    RemoveFromParent();
    parent->m_Children.insert(parent->m_Children.begin() + index, ImmediatePtr<Transform>(this));
    SendTransformChanged(kParentChanged);
}

Transform& Transform::GetRoot()
{
    const Transform* root = this;
    AncestorWalk walk(GetParent());
    while (const Transform* t = walk.Next())
        root = t;
    return const_cast<Transform&>(*root);
}

int Transform::CountAncestors() const
{
    int count = 0;
    AncestorWalk walk(GetParent());
    while (walk.Next())
        ++count;
    return count;
}

bool Transform::IsChildOf(const Transform& other) const
{
    AncestorWalk walk(this);
    while (const Transform* t = walk.Next())
        if (t == &other)
            return true;
    return false;
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(message, data);
    WalkSubtree(
        *this,
        [&message, &data](Transform& child) {
            if (GameObject* gameObject = child.GetGameObjectPtr())
                gameObject->SendMessage(message, data);
            return true;
        },
        [](Transform&) {});
}

// Paths ------------------------------------------------------------------------------------------

Transform* Transform::FindByPath(const char* path)
{
    if (s_FindByPathDepth >= kMaxPathDepth)
        return nullptr;
    ++s_FindByPathDepth;
    Transform* result = FindByPathDepth(path ? path : "");
    --s_FindByPathDepth;
    return result;
}

Transform* Transform::FindByPathDepth(const char* path)
{
    if (*path == '\0')
        return this;
    if (*path == '/')
        return FindGameObjectByPath(path);
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* parent = GetParent();
        if (path[2] == '\0' || !parent)
            return parent;
        return parent->FindByPath(path + 3);
    }
    const char* slash = std::strchr(path, '/');
    const size_t length = slash ? size_t(slash - path) : std::strlen(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
        if (!childObject)
            continue;
        const char* name = childObject->GetName();
        if (std::strlen(name) != length || std::strncmp(name, path, length) != 0)
            continue;
        if (!slash)
            return child;
        if (Transform* found = child->FindByPath(slash + 1))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (!path)
        return nullptr;
    const bool absolute = *path == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GameObject::GetActiveObjectLists();
    if (!lists)
        return nullptr;
    GameObjectListNode* const heads[2] = {&lists->tagged, &lists->untagged};
    for (GameObjectListNode* head : heads)
        for (GameObjectListNode* node = head->First(); node != head; node = node->Next())
        {
            GameObject* gameObject = node->GetOwner();
            const char* name = gameObject->GetName();
            const size_t length = std::strlen(name);
            if (std::strncmp(name, path, length) != 0 || (path[length] != '\0' && path[length] != '/'))
                continue;
            Transform* transform = gameObject->GetTransformPtr();
            if (!transform || (absolute && transform->GetParent()))
                continue;
            Transform* found = path[length] == '\0' ? transform : transform->FindByPath(path + length + 1);
            if (found && found->GetGameObjectPtr() && found->GetGameObjectPtr()->IsActiveInHierarchy())
                return found;
        }
    return nullptr;
}

std::string CalculateTransformPath(const Transform* transform, const Transform* root)
{
    std::string path;
    AncestorWalk walk(transform);
    for (const Transform* t = walk.Next(); t && t != root; t = walk.Next())
    {
        const GameObject* gameObject = t->GetGameObjectPtr();
        const std::string name = gameObject ? gameObject->GetName() : "";
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// Consistency repair -----------------------------------------------------------------------------

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    ZeroNonFinitePose(m_LocalPosition, m_LocalRotation, m_LocalScale);
    m_LocalRotation = NormalizedOrIdentity(m_LocalRotation);
    RecalculateScaleType();
    m_HasCachedTransformMatrix = 0;

    // A parent chain that comes back to this transform (its parent is itself or one of its own
    // descendants) is cut here, before the parent's list is completed: appending would close the loop.
    {
        int budget = GetWalkLimit();
        for (const Transform* t = GetParent(); t; t = t->GetParent())
        {
            if (t == this)
            {
                DetachFromParentForRepair(
                    "CheckConsistency: Transform's parent is the transform itself or one of its children. Detaching it.");
                break;
            }
            // A loop above that does not pass here is cut when its own members are repaired.
            if (--budget < 0)
                break;
        }
    }

    if (Transform* parent = GetParent())
    {
        const int instanceID = GetInstanceID();
        bool listed = false;
        for (const ImmediatePtr<Transform>& child : parent->m_Children)
            if (child.GetInstanceID() == instanceID)
                listed = true;
        if (!listed)
            parent->m_Children.push_back(ImmediatePtr<Transform>(this));
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (!child)
        {
            VOREL_ERROR_OBJECT("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child == this || child->GetParent() != this)
        {
            VOREL_ERROR_OBJECT("CheckConsistency: Transform child has another parent", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            VOREL_ERROR_OBJECT("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                               "links from parent",
                               GetInstanceID());
        ++i;
    }
}

void Transform::DetachFromParentForRepair(const char* message)
{
    VOREL_ERROR_OBJECT(message, GetInstanceID());
    if (Transform* parent = GetParent())
    {
        const int instanceID = GetInstanceID();
        TransformList& siblings = parent->m_Children;
        for (size_t i = 0; i < siblings.size();)
            if (siblings[i].GetInstanceID() == instanceID)
                siblings.erase(siblings.begin() + i);
            else
                ++i;
    }
    m_Father.Set(nullptr);
    m_HasCachedTransformMatrix = 0;
}
