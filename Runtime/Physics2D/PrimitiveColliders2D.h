#pragma once

// The three simple 2D colliders: class 61 BoxCollider2D (size and centre, one polygon), class 58
// CircleCollider2D (radius and centre, one circle) and class 68 EdgeCollider2D (an open path of
// points). Each clamps its parameters, fits them to the object's visible bounds when it is first
// added and rebuilds its fixtures when a parameter changes. Box2D 2.4's chains collide on one side
// only; an edge collider makes two chains over its kept points, one in each direction, with
// straight ghost vertices at the open ends, so both sides collide and bodies slide smoothly over
// inner vertices (its shape count is 2).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

struct AABB;

// The object's visible bounds in its own space, which new colliders fit; false without any.
bool GetFittingBounds2D(Component& component, AABB& bounds);

class BoxCollider2D : public Collider2D
{
    VOREL_OBJECT_CLASS(BoxCollider2D, Collider2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinSize = 0.0001f;

    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    void Reset() override;
    void ResetAfterCreate() override;
    void CheckConsistency() override;
    void Create(const Rigidbody2D* ignoreRigidbody) override;
    // Repairs size and centre only (reading calls it: the component check would reach the game
    // object's component list from the loading thread).
    void RepairValues();

    // Each component at least 0.0001 (a non-number becomes 0.0001); rebuilds when it differs.
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }
    // A non-finite centre is refused.
    void SetCenter(const Vector2f& center);
    const Vector2f& GetCenter() const { return m_Center; }

private:
    Vector2f m_Size;
    Vector2f m_Center;
};

class CircleCollider2D : public Collider2D
{
    VOREL_OBJECT_CLASS(CircleCollider2D, Collider2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinRadius = 0.0001f;
    static constexpr float kMaxRadius = 1000000.0f;

    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    void Reset() override;
    void ResetAfterCreate() override;
    void CheckConsistency() override;
    void Create(const Rigidbody2D* ignoreRigidbody) override;
    // Repairs radius and centre only (see BoxCollider2D::RepairValues).
    void RepairValues();

    // Clamped into [0.0001, 1000000] (a non-number: 0.0001); rebuilds only when fixtures exist.
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector2f& center);
    const Vector2f& GetCenter() const { return m_Center; }

    static float ClampRadius(float radius);

private:
    float m_Radius;
    Vector2f m_Center;
};

class EdgeCollider2D : public Collider2D
{
    VOREL_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Mapped points closer than this (squared) to the last kept one are dropped.
    static constexpr float kMinPointDistanceSquared = 0.00005025f;

    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;

    void Reset() override;
    void ResetAfterCreate() override;
    void Create(const Rigidbody2D* ignoreRigidbody) override;

    // False with fewer than 2 points (nothing changes); else copies the points and rebuilds.
    bool SetPoints(const Vector2f* points, int count);
    const DynamicArray<Vector2f>& GetPoints() const { return m_Points; }
    int GetPointCount() const { return int(m_Points.size()); }

private:
    DynamicArray<Vector2f> m_Points;
};

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
    if constexpr (TransferFunction::kIsReading)
        RepairValues();
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
