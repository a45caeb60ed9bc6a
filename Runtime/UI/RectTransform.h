#pragma once

// Class 224: the rectangle of a canvas UI object, laid out inside its parent's rectangle. A
// component beside the object's Transform: it writes the pivot's place in the parent rectangle
// into the transform's local x and y (z untouched) and caches its own rectangle relative to the
// pivot. New sizes are announced with "OnRectTransformDimensionsChange" to the object's subtree.
// Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"

class Sprite;
class Transform;

namespace UI
{
class RectTransform : public Component
{
    VOREL_OBJECT_CLASS(RectTransform, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Bits of UpdateRect's answer.
    enum { kTransformMoved = 1, kRectChanged = 2 };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetAfterCreate() override;
    void Deactivate(int operation) override;

    // The rectangle in the parent's rect space; the parent rect is zero without a parent rect
    // transform.
    Rectf ComputeRectInParent(Transform& transform);
    // Moves the transform to the pivot point and caches the rect; kTransformMoved | kRectChanged.
    int UpdateRect(Transform& transform);
    // The cached rect, computed first while all four values are zero.
    Rectf GetRect();
    // Children with a rect transform update, recursively below those whose rect changed.
    void UpdateChildren(Transform& transform);
    // The entry after any change of the fields: update, children, then the dimension message to
    // the whole subtree when anything changed.
    void UpdateRectAndNotify();

    void SaveForReparent(Vector3f& worldPosition, Rectf& rect);
    void RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect);

    const Rectf& GetCachedRect() const { return m_Rect; }
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_Position; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Store only; callers follow with UpdateRectAndNotify.
    void SetAnchorMinRaw(const Vector2f& v) { m_AnchorMin = v; }
    void SetAnchorMaxRaw(const Vector2f& v) { m_AnchorMax = v; }
    void SetAnchoredPositionRaw(const Vector2f& v) { m_Position = v; }
    void SetSizeDeltaRaw(const Vector2f& v) { m_SizeDelta = v; }
    void SetPivotRaw(const Vector2f& v) { m_Pivot = v; }
    // Store, then UpdateRectAndNotify.
    void SetAnchorMin(const Vector2f& v);
    void SetAnchorMax(const Vector2f& v);
    void SetAnchoredPosition(const Vector2f& v);
    void SetSizeDelta(const Vector2f& v);
    void SetPivot(const Vector2f& v);

    static void InitializeClass();
    static void CleanupClass();

private:
    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_Position;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}
} // namespace UI

// The sprite that a sprite renderer (class 212) on the object shows, for the rect transform's
// creation step. The sprite renderer installs the query; without one no sprite is found.
typedef Sprite* (*SpriteRendererSpriteQuery)(Component& spriteRenderer);
void SetSpriteRendererSpriteQuery(SpriteRendererSpriteQuery query);
