#pragma once

// Class 4: position, rotation and scale relative to the parent, and the scene hierarchy (at most
// one parent, ordered children). World queries walk the parent chain; only the local-to-world
// matrix is cached, and every change invalidates it on the whole subtree below. Setters refuse
// non-finite input (logged, nothing changes); values read from data are repaired to 0. A change
// notifies the subtree (OnTransformChanged to receivers, activation re-run on parent changes).
// Main thread only; world queries do not allocate.

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"

#include <atomic>
#include <string>
#include <vector>

// Bits of the combined scale type.
enum TransformScaleType : int
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

// Bits of the change mask passed to the notification.
enum TransformChangeMask : int
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 32,
    kPositionAndRotationChanged = 3,
    kPoseChanged = 11,
    kEverythingChanged = 43
};

// What a rectangle transform records before a re-parent and restores after one that keeps the
// world pose; its layout is the rectangle transform's own.
struct RectTransformReparentState
{
    float values[16];
};

// Installed by the canvas UI; called for a game object that has a component derived from class 224.
struct RectTransformReparentHooks
{
    void (*beforeReparent)(Component& rectTransform, const Vector3f& worldPosition, RectTransformReparentState& state);
    void (*afterReparent)(Component& rectTransform, const Vector3f& worldPosition, const RectTransformReparentState& state);
};
// A copy is kept; null removes the hooks.
void SetRectTransformReparentHooks(const RectTransformReparentHooks* hooks);

class Transform : public Component
{
    VOREL_OBJECT_CLASS(Transform, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Flags of SetParent.
    enum SetParentFlags : int
    {
        kWorldPositionStays = 1,
        kDisableTransformMessage = 8
    };

    typedef std::vector<ImmediatePtr<Transform>> TransformList;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetMessageMask() override;
    void MessageMaskChanged(uint32_t mask) override { m_HasTransformChangeReceivers = uint8_t(mask & 8u); }

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Get(); }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index].Get(); }
    TransformList& GetChildrenInternal() { return m_Children; }
    ImmediatePtr<Transform>& GetParentReferenceInternal() { return m_Father; }
    static Transform* GetParentResolved(Transform& transform) { return transform.m_Father.Get(); }
    static Transform* GetChildResolved(Transform& transform, int index) { return transform.m_Children[index].Get(); }
    // False, with nothing changed, when a game object is being destroyed, an activation pass runs
    // on either parent, or the new parent lies below this transform.
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    // Removes this transform from its parent's children; the parent reference is left alone.
    void RemoveFromParent();
    int GetSiblingIndex() const;
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    Transform& GetRoot();
    int CountAncestors() const;
    bool IsChildOf(const Transform& other) const;
    // Relative path lookup (segments separated by "/", ".." for the parent, a leading "/" absolute).
    Transform* FindByPath(const char* path);
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);

    // Local pose.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    // The local pose fields themselves, for animation's writers: a store through them changes
    // nothing else (no scale type, no notification); the writer then calls RecalculateScaleType
    // after a scale and SendTransformChanged with what it wrote.
    Vector3f* GetLocalPositionAddress() { return &m_LocalPosition; }
    Quaternionf* GetLocalRotationAddress() { return &m_LocalRotation; }
    Vector3f* GetLocalScaleAddress() { return &m_LocalScale; }
    int GetLocalScaleType() const { return m_LocalScaleType; }
    Vector3f GetLocalEulerAngles() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // World pose.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // The world position and rotation from resolved parent slots only (nothing is loaded); false,
    // with nothing written, when a slot up the chain is unresolved or the chain loops. A root's
    // are its local ones.
    bool GetPositionIfResolved(Vector3f& position) const
    {
        if (!m_Father.IsNull())
            return GetPositionBelowParentIfResolved(position);
        position = m_LocalPosition;
        return true;
    }
    bool GetRotationIfResolved(Quaternionf& rotation) const
    {
        if (!m_Father.IsNull())
            return GetRotationBelowParentIfResolved(rotation);
        rotation = m_LocalRotation;
        return true;
    }
    // Every parent slot up to the root holds an address (false for a chain that loops); a root
    // answers without the walk.
    bool AncestorsResolved() const { return m_Father.IsResolved() && (!m_Father.GetResolvedOrNull() || AncestorSlotsResolvedByWalk()); }
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionRotationAndScaleType(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    void GetWorldRotationAndScaleMatrix(Matrix3x3f& matrix) const;
    Vector3f GetWorldScaleLossy() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // Writes the cached local-to-world matrix (filling the caches it passes) and returns the
    // combined scale type.
    int CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const;
    int CalculateRenderMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& residualScale, float& uniformScale) const;
    int CalculateMatrixWithScaleDelta(Matrix4x4f& matrix, Matrix4x4f& residualScale) const;

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // The pose setters for callers that may neither load nor log (raw script calls): each stores
    // and notifies as its setter does and answers true, or answers false with nothing changed when
    // the value is not finite (the setter would log), a parent slot it reads is unresolved, or its
    // notification would read an unresolved slot: a child slot of the subtree or, below a
    // transform with change receivers, its game object or component slots (or the subtree loops).
    bool SetLocalPositionIfResolved(const Vector3f& position);
    bool SetLocalRotationIfResolved(const Quaternionf& rotation);
    bool SetLocalScaleIfResolved(const Vector3f& scale);
    // A root's world pose is its local one: the common case, without the parent walks.
    bool SetPositionIfResolved(const Vector3f& position)
    {
        return m_Father.IsNull() ? SetLocalPositionIfResolved(position) : SetPositionBelowParentIfResolved(position);
    }
    bool SetRotationIfResolved(const Quaternionf& rotation)
    {
        return m_Father.IsNull() ? SetLocalRotationIfResolved(rotation) : SetRotationBelowParentIfResolved(rotation);
    }
    void SetRotationFromPhysics(const Quaternionf& rotation);
    void SetRotationSilently(const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& matrix);
    void SetPositionAndRotationFromPhysics(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationFromAnimation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldTarget);
    Vector3f PositionForLocalPointAt(const Vector3f& localPoint, const Vector3f& worldTarget) const;
    void RotateAroundLocal(const Vector3f& axis, float radians);
    void RotateAround(const Vector3f& worldAxis, float radians);

    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool changed) { m_HasChanged = changed ? 1 : 0; }
    bool HasTransformChangeReceivers() const { return m_HasTransformChangeReceivers != 0; }
    bool IsCacheValid() const { return m_HasCachedTransformMatrix != 0; }

    // Invalidates the subtree's caches, sets has-changed and notifies (see the class comment). A
    // pose change of a transform without children or change receivers reaches nothing else: that
    // case is inline, so the setters finish it without a call.
    void SendTransformChanged(int mask)
    {
        if (!(mask & kParentChanged) && IsQuietLeaf())
        {
            MarkChangedQuietly();
            return;
        }
        SendTransformChangedToSubtree(mask);
    }
    void RecalculateScaleType();

    // The most transforms one hierarchy walk may visit: the number of transforms that exist. A
    // parent chain or subtree longer than that runs through a loop of a damaged hierarchy.
    static int GetWalkLimit();
    // Depth-first walk of the subtree below root (root itself not included) without recursion.
    // enter(child) runs before the child's own children and returns whether to walk them;
    // leave(child) runs after them. Only children whose parent is the walked transform are
    // visited, child lists are read afresh at every step (visitors may change them; a child that
    // leaves its list during its own walk does not make the walk skip its next sibling), and the
    // walk stops after GetWalkLimit() visits.
    template<class Enter, class Leave>
    static void WalkSubtree(Transform& root, Enter enter, Leave leave);

private:
    bool AncestorSlotsResolvedByWalk() const;
    bool GetPositionBelowParentIfResolved(Vector3f& position) const;
    bool GetRotationBelowParentIfResolved(Quaternionf& rotation) const;
    // A pose change of a transform without children or change receivers notifies nothing else.
    bool IsQuietLeaf() const { return !m_HasTransformChangeReceivers && m_Children.empty(); }
    void MarkChangedQuietly()
    {
        m_HasCachedTransformMatrix = 0;
        m_HasChanged = 1;
    }
    void SendTransformChangedToSubtree(int mask);
    // The slots a pose change's notification from a transform that is not a quiet leaf reads.
    bool NotificationSlotsResolvedBelow();
    bool SetPositionBelowParentIfResolved(const Vector3f& position);
    bool SetRotationBelowParentIfResolved(const Quaternionf& rotation);
    template<class Store>
    bool StoreIfNotificationResolved(int mask, Store store);
    template<class Store>
    bool StoreAndNotifySubtreeIfResolved(int mask, Store store);
    // The pose setters' stores, without refusal or notification.
    void StoreLocalPosition(const Vector3f& position);
    void StoreLocalRotation(const Quaternionf& rotation);
    void StoreLocalScale(const Vector3f& scale);
    void StoreRotation(const Quaternionf& worldRotation);
    void DetachFromParentForRepair(const char* message);
    // Cache invalidation and notification of this transform alone; true when it ran an
    // activation pass (which covers its subtree).
    bool NotifyTransformChanged(int mask, bool propagateActivation);
    void GetLocalMatrix(Matrix4x4f& matrix) const;
    void GetInverseLocalMatrix(Matrix4x4f& matrix) const;
    void CalculateLocalToWorldMatrixDeep() const;
    void InvalidateSubtreeSilently();
    void SetLocalPositionInternal(const Vector3f& worldPosition);
    Quaternionf WorldToLocalRotation(const Quaternionf& rotation) const;
    template<class Step>
    bool WalkResolvedAncestors(Step step) const;
    Transform* FindByPathDepth(const char* path);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable uint8_t m_CachedScaleType;
    mutable uint8_t m_HasCachedTransformMatrix;
    uint8_t m_HasChanged;
    uint8_t m_LocalScaleType;
    uint8_t m_HasTransformChangeReceivers;
    TransformList m_Children;
    ImmediatePtr<Transform> m_Father;
};

// Logged by a walk that a loop of a damaged hierarchy stopped.
void ReportHierarchyLoop(int instanceID);

// The frames of a hierarchy walk: the first levels live on the caller's stack, deeper ones on the
// heap, so a walk of any depth needs no recursion.
class TransformWalkStack
{
public:
    struct Frame
    {
        Transform* transform;
        Transform* entered;  // the child last entered from this frame
        int next;            // index of the next child to look at
    };
    TransformWalkStack() : m_Count(0) {}
    bool Empty() const { return m_Count == 0; }
    Frame& Top() { return m_Count <= kInlineFrames ? m_Inline[m_Count - 1] : m_Heap[m_Count - kInlineFrames - 1]; }
    void Push(Transform* transform)
    {
        const Frame frame = {transform, nullptr, 0};
        if (m_Count < kInlineFrames)
            m_Inline[m_Count] = frame;
        else
            m_Heap.push_back(frame);
        ++m_Count;
    }
    void Pop()
    {
        if (m_Count > kInlineFrames)
            m_Heap.pop_back();
        --m_Count;
    }

private:
    static const size_t kInlineFrames = 48;
    Frame m_Inline[kInlineFrames];
    std::vector<Frame> m_Heap;
    size_t m_Count;
};

template<class Enter, class Leave>
void Transform::WalkSubtree(Transform& root, Enter enter, Leave leave)
{
    if (root.m_Children.empty())
        return;
    int budget = GetWalkLimit();
    TransformWalkStack stack;
    stack.Push(&root);
    while (!stack.Empty())
    {
        TransformWalkStack::Frame& frame = stack.Top();
        TransformList& children = frame.transform->m_Children;
        // The child entered last left the list: its next sibling moved into its slot.
        if (frame.entered && (size_t(frame.next - 1) >= children.size() ||
                              children[size_t(frame.next - 1)].GetResolvedOrNull() != frame.entered))
            --frame.next;
        frame.entered = nullptr;
        if (size_t(frame.next) >= children.size())
        {
            Transform* done = frame.transform;
            stack.Pop();
            if (done != &root)
                leave(*done);
            continue;
        }
        Transform* parent = frame.transform;
        Transform* child = children[size_t(frame.next++)].Get();
        if (!child || child->m_Father.Get() != parent)
            continue;
        if (--budget < 0)
        {
            ReportHierarchyLoop(root.GetInstanceID());
            return;
        }
        frame.entered = child;
        if (enter(*child))
            stack.Push(child);
        else
            leave(*child);
    }
}

// Replaces every non-finite value of the pose by 0; true when anything was replaced.
bool ZeroNonFinitePose(Vector3f& position, Quaternionf& rotation, Vector3f& scale);
// The rotation normalised; the identity when its length is below 0.00001.
Quaternionf NormalizeRotationSafe(const Quaternionf& rotation);

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 2048);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 2048);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 2048);
    if constexpr (TransferFunction::kIsReading)
    {
        // Non-finite values never reach the cached matrices.
        if (ZeroNonFinitePose(m_LocalPosition, m_LocalRotation, m_LocalScale))
            m_LocalRotation = NormalizeRotationSafe(m_LocalRotation);
        RecalculateScaleType();
        m_HasCachedTransformMatrix = 0;
    }
    if (!(transfer.GetFlags() & kTransferIgnoreHierarchyReferences))
    {
        transfer.Transfer(m_Children, "m_Children", kMetaHideInEditor | kMetaStrongReference | 0x10000u);
        transfer.Transfer(m_Father, "m_Father", kMetaHideInEditor | 0x10000u);
    }
}

// The absolute-path lookup over the active game objects (tagged first).
Transform* FindGameObjectByPath(const char* path);
// Names from the transform up to, not including, the root, joined with "/".
std::string CalculateTransformPath(const Transform* transform, const Transform* root);
