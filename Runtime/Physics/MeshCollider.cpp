#include "Runtime/Physics/MeshCollider.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Renderers/MeshFilter.h"

namespace
{
void MeshDeletedHandler(Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->ReleaseShape(); }

// The transform's scale in its own rotated frame (inverse world position and rotation times the
// full local-to-world matrix, translation cleared) and the combined scale type; the identity and
// 0 without scale.
int ScaleMatrix(const Transform* transform, Matrix4x4f& matrix)
{
    matrix.SetIdentity();
    if (!transform)
        return 0;
    Matrix4x4f world;
    const int type = transform->CalculateLocalToWorldMatrix(world);
    if (type == 0)
        return 0;
    Matrix4x4f noScale = transform->GetWorldToLocalMatrixNoScale();
    MultiplyMatrix4x4(&noScale, &world, &matrix);
    matrix.m_Data[12] = matrix.m_Data[13] = matrix.m_Data[14] = 0;
    return type;
}

size_t PrimitiveCount(const Mesh& mesh) { return mesh.GetPrimitiveCount(); }
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_SharedMeshFlag(false),
      m_BuiltFromMesh(0), m_MeshNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // The private kit mesh goes with the shape (the base destructor would release only the shape).
    ReleaseShape();
    m_MeshNode.Unlink();
}

void MeshCollider::InitializeClass()
{
    RegisterMessageHandler(kClassID, Messages::OnDidModifyMeshDelete, &MeshDeletedHandler,
                           Messages::OnDidModifyMeshDelete.parameterCode);
}

void MeshCollider::Reset()
{
    Collider::Reset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && !m_Mesh.Get())
        if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
        {
            const int before = m_Mesh.GetInstanceID();
            m_Mesh = filter->GetSharedMesh();
            if (m_Mesh.GetInstanceID() != before && IsActiveInHierarchy())
                Create(nullptr);
        }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    Mesh* mesh = m_Mesh.Get();
    m_BuiltFromMesh = mesh ? mesh->GetInstanceID() : 0;
    if (!mesh || mesh->GetVertexCount() == 0 || PrimitiveCount(*mesh) == 0)
        return;
    Matrix4x4f scale;
    const int scaleType = ScaleMatrix(GetTransformPtr(), scale);
    void* kitMesh;
    if (scaleType != 0)
    {
        m_SharedMeshFlag = false;
        kitMesh = CookAndCreateNxMesh(*mesh, m_Convex, scale, scaleType);
    }
    else
    {
        m_SharedMeshFlag = true;
        kitMesh = m_Convex ? mesh->GetCollisionConvexMesh() : mesh->GetCollisionTriangleMesh();
    }
    if (!kitMesh)
        return;
    m_MeshNode.Unlink();
    mesh->AddObjectUser(m_MeshNode);
    const NxU32 meshFlags = m_SmoothSphereCollisions ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0;
    if (m_Convex)
    {
        NxConvexShapeDesc desc;
        desc.meshData = static_cast<NxConvexMesh*>(kitMesh);
        desc.meshFlags = meshFlags;
        CreateShapeAndActor(desc, true, ignoreRigidbody);
    }
    else
    {
        NxTriangleMeshShapeDesc desc;
        desc.meshData = static_cast<NxTriangleMesh*>(kitMesh);
        desc.meshFlags = meshFlags;
        CreateShapeAndActor(desc, true, ignoreRigidbody);
    }
    // A shape the kit refused leaves a private mesh nobody holds.
    if (!m_Shape && !m_SharedMeshFlag)
    {
        if (m_Convex)
            GetPhysicsSDK()->releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
        else
            GetPhysicsSDK()->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
    }
}

void MeshCollider::ReleaseShape()
{
    m_MeshNode.Unlink();
    if (!m_Shape)
        return;
    const bool convex = m_Shape->getType() == NX_SHAPE_CONVEX;
    void* kitMesh = convex ? static_cast<void*>(&m_Shape->isConvexMesh()->getConvexMesh())
                           : static_cast<void*>(&m_Shape->isTriangleMesh()->getTriangleMesh());
    Collider::ReleaseShape();
    if (m_SharedMeshFlag)
        return;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
    {
        PhysicsSceneMutation lock;
        if (convex)
            sdk->releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
        else
            sdk->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
    }
}

void MeshCollider::ScaleChanged() { Create(nullptr); }

void MeshCollider::TransformChanged(int mask)
{
    if (m_Shape)
    {
        Collider::TransformChanged(mask);
        return;
    }
    if (IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    if (mesh.GetInstanceID() == m_BuiltFromMesh && m_BuiltFromMesh != 0)
        return;
    m_Mesh = mesh;
    if (IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        if (m_Convex != (m_Shape->getType() == NX_SHAPE_CONVEX))
            Create(nullptr);
        if (m_Shape)
        {
            const NxU32 flags = m_Shape->isConvexMesh() ? m_Shape->isConvexMesh()->getMeshFlags()
                                                        : m_Shape->isTriangleMesh()->getMeshFlags();
            if (((flags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0) != m_SmoothSphereCollisions)
                Create(nullptr);
        }
        SetSharedMesh(m_Mesh);
    }
    Collider::AfterLoad(mode);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
VOREL_IMPLEMENT_CLASS(MeshCollider, &MeshCollider::InitializeClass, nullptr, nullptr)
