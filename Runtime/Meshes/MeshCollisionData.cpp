#include "Runtime/Meshes/MeshCollisionData.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

void MeshCollisionData::Cleanup()
{
    IPhysics* physics = GetPhysicsModule();
    if (physics)
    {
        if (m_Triangles)
            m_TrianglesIsStream ? physics->DeleteStream(m_Triangles) : physics->ReleaseNxTriangleMesh(m_Triangles);
        if (m_Convex)
            m_ConvexIsStream ? physics->DeleteStream(m_Convex) : physics->ReleaseNxConvexMesh(m_Convex);
    }
    m_Triangles = m_Convex = nullptr;
    m_TrianglesIsStream = m_ConvexIsStream = false;
}

namespace
{
void* CookAndCreate(Mesh& mesh, int kind)
{
    IPhysics* physics = GetPhysicsModule();
    if (!physics)
        return nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    return physics->CookAndCreateNxMesh(&mesh, kind, identity.m_Data, 0);
}
} // namespace

void* MeshCollisionData::GetTriangleMesh(Mesh& mesh)
{
    if (!m_Triangles)
    {
        m_Triangles = CookAndCreate(mesh, 0);
        m_TrianglesIsStream = false;
    }
    return m_TrianglesIsStream ? nullptr : m_Triangles;
}

void* MeshCollisionData::GetConvexMesh(Mesh& mesh)
{
    if (!m_Convex)
    {
        m_Convex = CookAndCreate(mesh, 1);
        m_ConvexIsStream = false;
    }
    return m_ConvexIsStream ? nullptr : m_Convex;
}

void MeshCollisionData::CookOnLoadingThread(Mesh& mesh)
{
    IPhysics* physics = GetPhysicsModule();
    if (!physics)
        return;
    const int usage = mesh.GetMeshUsageFlags();
    if (usage & 0x4)
    {
        m_Triangles = physics->CookNxMeshToNewStream(&mesh, 0);
        m_TrianglesIsStream = m_Triangles != nullptr;
    }
    if (usage & 0x2)
    {
        m_Convex = physics->CookNxMeshToNewStream(&mesh, 1);
        m_ConvexIsStream = m_Convex != nullptr;
    }
}

void MeshCollisionData::AfterLoad(int awakeMode)
{
    if ((m_Triangles || m_Convex) && (awakeMode & 0x1) == 0)
        m_Changed = true;
    if ((awakeMode & 0x2) == 0)
        return;
    IPhysics* physics = GetPhysicsModule();
    if (!physics)
        return;
    if (m_TrianglesIsStream)
    {
        void* stream = m_Triangles;
        m_Triangles = physics->CreateNxMeshFromStream(0, stream);
        physics->DeleteStream(stream);
        m_TrianglesIsStream = false;
    }
    if (m_ConvexIsStream)
    {
        void* stream = m_Convex;
        m_Convex = physics->CreateNxMeshFromStream(1, stream);
        physics->DeleteStream(stream);
        m_ConvexIsStream = false;
    }
}
