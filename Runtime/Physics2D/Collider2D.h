#pragma once

// Class 53, the abstract base of the 2D colliders. A collider owns the Box2D fixtures that stand for
// its shape: on the body of its own Rigidbody2D, else of the nearest ancestor's, else on the world's
// static ground body, with the shape expressed in that body's frame. Each fixture's user data is the
// collider. Fixtures exist only while the game object is active in the hierarchy and the collider
// enabled; they are destroyed and rebuilt whenever the collider is enabled, moved, re-parented,
// edited, made a trigger or its rigidbody comes or goes. Subclasses supply only the shapes (Create),
// resolving the body first and finishing with FinalizeCreate. Shapes that would make Box2D abort (a
// non-finite or far point, a degenerate polygon) make no fixture. Main thread only, never while the
// world steps.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;

// True when Box2D takes the points as one convex polygon: 3 to 8 points, at least 3 left after
// welding points closer than half of Box2D's linear slop (0.0025, Box2D's own weld), a hull of 3 to 8 points with no edge shorter than FLT_EPSILON and
// a finite area above FLT_EPSILON.
bool IsValidPolygonShape(const Vector2f* points, int count);

class Collider2D : public Behaviour
{
    VOREL_OBJECT_CLASS(Collider2D, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Box2D's polygon and chain skin.
    static constexpr float kPolygonRadius = 0.01f;
    // Mapped shape points beyond this distance from the origin make no fixture.
    static constexpr float kMaxCoordinate = 1000000.0f;

    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the shapes in the frame ResolveBody answers and hands them to FinalizeCreate.
    virtual void Create(const Rigidbody2D* ignoreRigidbody) = 0;

    // Destroys the fixtures and, when the collider is enabled and active, builds them again.
    // keepContacts marks the current contacts as being refreshed (no exit and enter for them).
    void Recreate(bool keepContacts = true, const Rigidbody2D* ignoreRigidbody = nullptr);
    void DestroyFixtures(bool recreating);
    // The body the fixtures go on and the collider-to-body matrix; true for the ground body.
    bool ResolveBody(const Rigidbody2D* ignoreRigidbody, b2Body*& body, Matrix4x4f& matrix) const;
    // Completes the definition (material, density 1, sensor, user data, velocity threshold) and makes
    // one fixture from its shape, or one per shape of the list.
    void FinalizeCreate(b2FixtureDef& def, b2Body* body, const std::vector<const b2Shape*>* shapes);

    // Handlers of "OnTransformChanged" (change bits) and "OnLayersChanged".
    void TransformChanged(int changeBits);
    // Every fixture of the collider is filtered again at the next step.
    void Refilter();

    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The new material applies from the next creation of the fixtures.
    void SetMaterial(int instanceID);
    int GetMaterial() const { return m_Material.GetInstanceID(); }
    // The friction and restitution fixtures get: the material, else the settings' default one,
    // else 0.4 and 0.
    void ResolveSurface(float& friction, float& restitution) const;

    Rigidbody2D* GetAttachedRigidbody() const;
    int GetShapeCount() const { return int(m_Fixtures.size()); }
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    bool IsOnGroundBody() const { return m_OnGround; }
    // Called by the module when the world goes away: the fixtures are forgotten, not destroyed.
    void ForgetFixtures();
    // World box of the fixtures without the polygon skin; a zero box at the transform without.
    AABB GetBounds() const;
    bool OverlapPoint(const Vector2f& point) const;

    static void InitializeClass();

protected:
    // The collider's 2D affine map of a point by the matrix (z taken as 0).
    static Vector2f MapPoint(const Matrix4x4f& m, const Vector2f& p);
    // A mapped point Box2D can take: finite and within kMaxCoordinate.
    static bool UsablePoint(const Vector2f& p);
    bool CanCreate() const;

private:
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    bool m_OnGround;
    std::vector<b2Fixture*> m_Fixtures;
};

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}
