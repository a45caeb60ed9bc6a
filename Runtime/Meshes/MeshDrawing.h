#pragma once

// The mesh draw entry points between the engine and the device: one submesh through a vertex
// buffer, a submesh through the mesh's own buffer, and the immediate draws behind the script's
// DrawMeshNow, which set the camera's view and the object's matrix and restore both afterwards.
// The procedural draws and the pass-state forwarders are in Runtime/Shaders/GraphicsHelper.h.
// Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class ChannelAssigns;
class Mesh;
class VBO;

// A submesh index beyond the last submesh draws the last one.
void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex);
// Through the mesh's shared buffer holding at least the channels' source mask; nothing without one.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);
// subMeshIndex -1 draws every submesh in order.
void DrawMeshNowWithTransform(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                              const Quaternionf& rotation, int subMeshIndex);
void DrawMeshNowWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
void DrawMeshNowCommon(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                       int transformType);
