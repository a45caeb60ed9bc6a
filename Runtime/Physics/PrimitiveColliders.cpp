#include "Runtime/Physics/PrimitiveColliders.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kCenterChanged = Collider::kGeometryChanged | kPositionChanged | kRotationChanged;

Vector3f LossyScale(const Component& component)
{
    const Transform* transform = component.GetTransformPtr();
    return transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

Vector3f TransformedCenter(const Component& component, const Vector3f& center)
{
    const Transform* transform = component.GetTransformPtr();
    return transform ? transform->TransformPoint(center) : center;
}

NxCCDSkeleton* MakeSkeleton(const NxVec3* points, NxU32 pointCount, const NxU32* triangles, NxU32 triangleCount)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = pointCount;
    mesh.numTriangles = triangleCount;
    mesh.pointStrideBytes = sizeof(NxVec3);
    mesh.triangleStrideBytes = 3 * sizeof(NxU32);
    mesh.points = points;
    mesh.triangles = triangles;
    return sdk->createCCDSkeleton(mesh);
}

// A kit mutation of the live shape under the scene lock.
template<class Shape, class Apply>
void ChangeShape(NxShape* shape, Shape* (NxShape::*as)(), Apply&& apply)
{
    if (!shape)
        return;
    if (Shape* typed = (shape->*as)())
    {
        PhysicsSceneMutation lock;
        apply(*typed);
    }
}

bool SameVector(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}

// Box ---------------------------------------------------------------------------------------------

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0, 0, 0), m_Size(0, 0, 0)
{
}

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetSize(Vector3f(1, 1, 1));
    SetCenter(Vector3f(0, 0, 0));
}

void BoxCollider::AfterLoad(AwakeFromLoadMode mode)
{
    // Stored values read into a live collider reach its shape.
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kCenterChanged);
    }
    Collider::AfterLoad(mode);
}

Vector3f BoxCollider::GetWorldHalfExtents() const { return ColliderSizes::BoxHalfExtents(m_Size, LossyScale(*this)); }
Vector3f BoxCollider::GetWorldCenter() const { return TransformedCenter(*this, m_Center); }

void BoxCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    NxBoxShapeDesc desc;
    const Vector3f half = GetWorldHalfExtents();
    desc.dimensions = NxVec3(half.x, half.y, half.z);
    CreateShapeAndActor(desc, true, ignoreRigidbody);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (SameVector(size, m_Size))
        return;
    m_Size = size;
    ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (SameVector(center, m_Center))
        return;
    m_Center = center;
    TransformChanged(kCenterChanged);
}

void BoxCollider::ScaleChanged()
{
    const Vector3f half = GetWorldHalfExtents();
    ChangeShape(m_Shape, &NxShape::isBox, [&](NxBoxShape& box) { box.setDimensions(NxVec3(half.x, half.y, half.z)); });
    UpdateCCDSkeleton();
    UpdateRigidbodyMass();
}

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f half = GetWorldHalfExtents() * scale;
    const float a = half.x, b = half.y, c = half.z;
    const NxVec3 points[8] = {NxVec3(a, -b, -c), NxVec3(a, -b, c),  NxVec3(a, b, -c),  NxVec3(a, b, c),
                              NxVec3(-a, -b, -c), NxVec3(-a, -b, c), NxVec3(-a, b, -c), NxVec3(-a, b, c)};
    static const NxU32 kTriangles[36] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                         4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return MakeSkeleton(points, 8, kTriangles, 12);
}

// Sphere ------------------------------------------------------------------------------------------

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0), m_Center(0, 0, 0)
{
}

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0, 0, 0));
}

void SphereCollider::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kCenterChanged);
    }
    Collider::AfterLoad(mode);
}

float SphereCollider::GetWorldRadius() const { return ColliderSizes::SphereRadius(m_Radius, LossyScale(*this)); }
Vector3f SphereCollider::GetWorldCenter() const { return TransformedCenter(*this, m_Center); }

void SphereCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    NxSphereShapeDesc desc;
    desc.radius = GetWorldRadius();
    CreateShapeAndActor(desc, true, ignoreRigidbody);
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    ScaleChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (SameVector(center, m_Center))
        return;
    m_Center = center;
    TransformChanged(kCenterChanged);
}

void SphereCollider::ScaleChanged()
{
    const float radius = GetWorldRadius();
    ChangeShape(m_Shape, &NxShape::isSphere, [&](NxSphereShape& sphere) { sphere.setRadius(radius); });
    UpdateCCDSkeleton();
    UpdateRigidbodyMass();
}

AABB SphereCollider::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    const float r = GetWorldRadius();
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float a = scale * GetWorldRadius();
    const NxVec3 points[6] = {NxVec3(0, -a, 0), NxVec3(-a, 0, 0), NxVec3(0, 0, -a),
                              NxVec3(a, 0, 0),  NxVec3(0, 0, a),  NxVec3(0, a, 0)};
    static const NxU32 kTriangles[24] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return MakeSkeleton(points, 6, kTriangles, 8);
}

// Capsule -----------------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0), m_Height(0), m_Direction(kDirectionY), m_Center(0, 0, 0)
{
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = kDirectionY;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(e.x, e.z));
        SetHeight(2.0f * e.y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0, 0, 0));
}

void CapsuleCollider::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kCenterChanged);
    }
    Collider::AfterLoad(mode);
}

void CapsuleCollider::GetWorldSize(float& radius, float& height) const
{
    ColliderSizes::Capsule(m_Radius, m_Height, LossyScale(*this), radius, height);
}

Vector3f CapsuleCollider::GetWorldCenter() const { return TransformedCenter(*this, m_Center); }

bool CapsuleCollider::ComputeWorldPose(NxMat34& pose) const
{
    // The kit's capsule lies along local Y: a quarter turn about Z for X, about X for Z; any other
    // direction keeps Y (a half turn about X, which the symmetric capsule does not show).
    const float h = 0.70710677f;
    Quaternionf axis;
    switch (m_Direction)
    {
    case kDirectionX: axis = Quaternionf(0, 0, h, h); break;
    case kDirectionZ: axis = Quaternionf(h, 0, 0, h); break;
    default: axis = Quaternionf(1, 0, 0, 0); break;
    }
    const Transform* transform = GetTransformPtr();
    const Quaternionf q = (transform ? transform->GetRotation() : Quaternionf::identity) * axis;
    const Vector3f center = GetWorldCenter();
    pose = NxMat34(NxMat33(NxQuat(q.x, q.y, q.z, q.w)), NxVec3(center.x, center.y, center.z));
    if (pose.isFinite())
        return true;
    VOREL_ERROR("Invalid parameter because it was infinity or nan.");
    return false;
}

void CapsuleCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    NxCapsuleShapeDesc desc;
    GetWorldSize(desc.radius, desc.height);
    CreateShapeAndActor(desc, true, ignoreRigidbody);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    ScaleChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    ScaleChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    TransformChanged(kGeometryChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (SameVector(center, m_Center))
        return;
    m_Center = center;
    TransformChanged(kCenterChanged);
}

void CapsuleCollider::ScaleChanged()
{
    float radius, height;
    GetWorldSize(radius, height);
    ChangeShape(m_Shape, &NxShape::isCapsule, [&](NxCapsuleShape& capsule) { capsule.setDimensions(radius, height); });
    UpdateCCDSkeleton();
    UpdateRigidbodyMass();
}

AABB CapsuleCollider::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    float radius, height;
    GetWorldSize(radius, height);
    NxMat34 pose;
    if (!ComputeWorldPose(pose))
        return Collider::GetBounds();
    const NxVec3 a = pose * NxVec3(0, height * 0.5f, 0), b = pose * NxVec3(0, -height * 0.5f, 0);
    MinMaxAABB box(Vector3f(a.x, a.y, a.z), Vector3f(a.x, a.y, a.z));
    box.Encapsulate(Vector3f(b.x, b.y, b.z));
    AABB bounds = box.ToAABB();
    bounds.m_Extent += Vector3f(radius, radius, radius);
    return bounds;
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    float radius, height;
    GetWorldSize(radius, height);
    const float a = scale * radius, h = scale * height;
    const NxVec3 points[10] = {NxVec3(0, -a - h, 0), NxVec3(-a, -h, 0), NxVec3(0, -h, -a), NxVec3(a, -h, 0),
                               NxVec3(0, -h, a),     NxVec3(-a, h, 0),  NxVec3(0, h, -a),  NxVec3(a, h, 0),
                               NxVec3(0, h, a),      NxVec3(0, h + a, 0)};
    static const NxU32 kTriangles[48] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                         3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return MakeSkeleton(points, 10, kTriangles, 16);
}

void SetCapsuleColliderHeight(Component& capsuleCollider, float height)
{
    if (capsuleCollider.GetClassID() == ClassID::CapsuleCollider)
        static_cast<CapsuleCollider&>(capsuleCollider).SetHeight(height);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
VOREL_IMPLEMENT_CLASS(BoxCollider, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
VOREL_IMPLEMENT_CLASS(SphereCollider, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
VOREL_IMPLEMENT_CLASS(CapsuleCollider, nullptr, nullptr, nullptr)
