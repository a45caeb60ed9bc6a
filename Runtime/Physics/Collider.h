#pragma once

// Class 56, the abstract component that gives a game object one kit shape: on the actor of the
// closest active Rigidbody of its game object or its parents (with its pose relative to that
// body), else on a static actor of its own. A collider has a shape
// exactly while its game object is active in the hierarchy, it is enabled and the last Create
// succeeded; sizes, centres and directions change the live shape in place. The shape's user data
// is the collider, its static actor's is null. Every kit mutation holds the ray-cast service's
// scene lock (PhysXRaycast.h), so batched casts on other threads never see a half-changed scene.
// Main thread only.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"

class Collider;
class Rigidbody;
class Transform;

// The hit record of the physics queries: the native side holds the collider's pointer where the
// script value type holds its object (RaycastHitsToScriptArray writes it through Mono's offsets).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f barycentric;
    Collider* collider;
};

// Converts a kit hit: point, normal, face, distance, (u, v) and the shape's collider.
void ConvertRaycastHit(const NxRaycastHit& in, RaycastHit& out);

// The texture coordinate of a hit. Mesh and terrain colliders join with their layers; every other
// collider, and a null one, answers (0, 0).
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  int faceIndex, int textureSet);

class Collider : public Component
{
    VOREL_OBJECT_CLASS(Collider, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Shape-geometry changes ride on the transform change mask's top bit.
    static constexpr int kGeometryChanged = int(0x80000000u);

    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void MessageMaskChanged(uint32_t mask) override;
    void Deactivate(int operation) override;
    void Reset() override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // WheelCollider and TerrainCollider answer false.
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // World bounds of the shape; without one a zero box at the transform's position.
    virtual AABB GetBounds();
    // Releases any shape, then builds the class's description and hands it to
    // CreateShapeAndActor. ignoreRigidbody is the body not to attach to (may be null).
    virtual void Create(Component* ignoreRigidbody) = 0;
    virtual void ScaleChanged() {}
    virtual void ReleaseShape();
    virtual void ReCreate();
    // The collider's part of a transform change (mask of Transform.h plus kGeometryChanged).
    virtual void TransformChanged(int mask);
    // Places the static actor at the collider's world pose; a non-finite pose logs and stays.
    virtual void MoveStaticShape();
    // A coarse closed mesh for continuous collision at the scale, or null.
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale) { (void)scale; return nullptr; }

    void CreateIfActive(Component* ignoreRigidbody);
    NxShape* GetShape() const { return m_Shape; }
    // The rigidbody named by the shape's actor; null for a static actor or without a shape.
    Component* GetAttachedRigidbody() const;
    // The first Rigidbody of the game object, else of the closest parent that has one, when it is
    // not ignore and its game object is active; else null.
    Rigidbody* FindAttachableRigidbody(const Component* ignore) const;
    // The shape's pose in the body's frame (the body transform's position and rotation, without
    // scale); false with the error "Invalid parameter because it was infinity or nan." when not finite.
    bool ComputeShapePoseInBody(const Transform& bodyTransform, NxMat34& pose) const;
    // With a shape on a rigidbody's actor: that body's automatic mass follows the shapes.
    void UpdateRigidbodyMass();

    // Refused with an error on a class that supports no material.
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    NxMaterialIndex GetMaterialIndex() const;

    // Replaces a shape's installed skeleton by one of the current size (shapes that carry none,
    // as every static one, keep none).
    void UpdateCCDSkeleton();

    // The closest point of the shape's world bounds (the point itself inside) and its squared
    // distance; without a shape the transform's position.
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance);
    // The ray (unit direction) against this shape alone; +infinity stands for no limit.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit);

    static void InitializeClass();

protected:
    // The common tail of every Create: trigger flags, user data, material, group, the kit's
    // validity test, then a static actor at the collider's world pose.
    template<class Desc>
    void CreateShapeAndActor(Desc& desc, bool applyMaterial, Component* ignoreRigidbody)
    {
        FinishDescription(desc, applyMaterial);
        if (Rigidbody* body = FindAttachableRigidbody(ignoreRigidbody))
            CreateShapeOnRigidbody(desc, desc.isValid(), *body);
        else
            CreateStaticActor(desc, desc.isValid());
    }
    // The world pose of the shape: the transform's rotation (turned by the class's axis) at the
    // transformed centre.
    virtual bool ComputeWorldPose(NxMat34& pose) const;
    // Transformed centre of the class (the transform's position for classes without one).
    virtual Vector3f GetWorldCenter() const;

    // Called at the end of each class's transfer: data that ended early is kept from making a
    // shape (the illegal-parameters error) until the component is reset.
    template<class TransferFunction>
    void NoteDamagedData(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
            if (transfer.IsCorrupted())
                m_DamagedData = true;
    }

    NxShape* m_Shape;
    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    bool m_DamagedData = false;

private:
    void FinishDescription(NxShapeDesc& desc, bool applyMaterial);
    void CreateStaticActor(NxShapeDesc& desc, bool valid);
    void CreateShapeOnRigidbody(NxShapeDesc& desc, bool valid, Rigidbody& body);
};

// World sizes from the lossy scale (absolute values; radii and heights at least 0.00001).
namespace ColliderSizes
{
constexpr float kMinimumSize = 0.00001f;
Vector3f BoxHalfExtents(const Vector3f& size, const Vector3f& scale);
float SphereRadius(float radius, const Vector3f& scale);
// Capsule radius from the X and Z scales, height between the end-sphere centres from Y.
void Capsule(float radius, float height, const Vector3f& scale, float& worldRadius, float& worldHeight);
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}
