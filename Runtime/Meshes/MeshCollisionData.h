#pragma once

// The physics collision meshes made from one mesh: a triangle mesh and a convex mesh, made on
// first use or cooked while the mesh loads, released with the mesh, and a flag set when the
// mesh's geometry changed while one of them existed. Without a physics module every cook answers
// null and nothing is released.

class Mesh;

class MeshCollisionData
{
public:
    MeshCollisionData() : m_Convex(nullptr), m_Triangles(nullptr), m_Changed(false) {}
    ~MeshCollisionData() { Cleanup(); }
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    // Releases both physics meshes through the physics module.
    void Cleanup();
    void SetChangedFlagIfNonEmpty()
    {
        if (m_Convex || m_Triangles)
            m_Changed = true;
    }
    // Loading thread: cooks streams for the usage-flag bits 0x4 (triangles) and 0x2 (convex).
    void CookOnLoadingThread(Mesh& mesh);
    // Main thread: existing meshes are marked changed unless mode bit 0x1 is set; with mode bit
    // 0x2 kept streams become physics meshes and the streams are deleted.
    void AfterLoad(int awakeMode);

    // The physics meshes, cooked and created on first use (kind 0 triangles, 1 convex, identity
    // transform); a failed cook stays null, so the next call cooks again. Main thread.
    void* GetTriangleMesh(Mesh& mesh);
    void* GetConvexMesh(Mesh& mesh);

    void* GetConvex() const { return m_Convex; }
    void* GetTriangles() const { return m_Triangles; }
    bool HasChanged() const { return m_Changed; }

private:
    void* m_Convex;    // between the two loading steps: a cooked stream
    void* m_Triangles; // likewise
    bool m_Changed;
    bool m_ConvexIsStream = false;
    bool m_TrianglesIsStream = false;
};
