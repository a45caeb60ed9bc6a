#pragma once

// The compressed stored form of a mesh: positions, UVs, normals, tangents, colours, the index
// buffer and the skin quantised into packed bit vectors at a level of 1 (finest) to 3. Also the
// compressed rotation curve, which stores its keys the same way.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/PackedBitVector.h"

#include <string>
#include <vector>

class Mesh;

class CompressedMesh
{
public:
    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    // Fills every vector from the mesh's vertex data, index buffer and skin at the level; other
    // levels than 1 to 3 store no bits. A mesh with UV set 1 but no set 0 loses its UVs (logged).
    void Compress(const Mesh& mesh, int level);
    // Unpacks into the mesh: index buffer, vertices (in the mesh's own layouts), bind poses and
    // skin. Vectors whose bit sizes, counts or weight walk do not fit are refused before the mesh
    // changes: the reason is returned, null on success.
    const char* Decompress(Mesh& mesh) const;
    // True when every vector holds no items.
    bool IsEmpty() const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;
};

// A rotation curve in its compressed stored form ("CompressedAnimationCurve"): key times in
// hundredths of a second as differences, values as packed quaternions, slopes at 6 bits (in-slopes
// only when every key's two slopes are equal), the curve's stored wrap codes and its path.
struct CompressedQuaternionCurve
{
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    // Times are measured from the earlier of 0 and the first key, so a curve starting before 0
    // reads back shifted to start at 0.
    void Compress(const AnimationCurveQuat& curve, const std::string& path);
    // False, with curve and path left as they were, when the vectors disagree with each other.
    bool Decompress(AnimationCurveQuat& curve, std::string& path) const;
};
