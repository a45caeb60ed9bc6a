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

    // Invalidates the subtree's caches, sets has-changed and notifies (see the class comment).
    void SendTransformChanged(int mask);
    void RecalculateScaleType();

private:
    void GetLocalMatrix(Matrix4x4f& matrix) const;
    void CalculateLocalToWorldMatrixDeep() const;
    void InvalidateSubtreeSilently();
    void SetLocalPositionInternal(const Vector3f& worldPosition);
    Quaternionf WorldToLocalRotation(const Quaternionf& rotation) const;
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
