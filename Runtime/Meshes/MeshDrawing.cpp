#include "Runtime/Meshes/MeshDrawing.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex)
{
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    const size_t index = subMeshIndex < 0 ? 0 : std::min((size_t)subMeshIndex, count - 1);
    const SubMesh& sub = mesh.GetSubMesh(index);
    vbo.DrawVBO(channels, sub.firstByte, sub.indexCount, (GfxPrimitiveType)sub.topology, sub.firstVertex,
                sub.vertexCount);
}

void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap());
    if (vbo)
        DrawMeshSubsetWithVBO(*vbo, mesh, channels, subMeshIndex);
}

void DrawMeshNowWithTransform(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                              const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshNowCommon(channels, mesh, matrix, subMeshIndex, 0);
}

void DrawMeshNowWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshNowCommon(channels, mesh, matrix, subMeshIndex, 1);
}

void DrawMeshNowCommon(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                       int transformType)
{
    GfxDevice& device = GetGfxDevice();
    float savedView[16], savedWorld[16];
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    if (const CameraView* camera = GetRenderManager().GetCurrentCamera())
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
    SetupObjectMatrix(matrix, transformType);
    if (subMeshIndex == -1)
    {
        for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
            DrawMeshRaw(channels, mesh, (int)s);
    }
    else
        DrawMeshRaw(channels, mesh, subMeshIndex);
    // Setting the view resets the world matrix: view first.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
