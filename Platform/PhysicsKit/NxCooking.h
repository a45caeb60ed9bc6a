#pragma once

// Cooking: triangle and convex meshes turned into the byte streams from which the SDK creates
// NxTriangleMesh and NxConvexMesh. Every cook is re-entrant (it keeps nothing outside the call),
// so a loading thread may cook while the main thread steps.
//
// The stream format (version 1, the machine's byte order):
//   u32 magic ("VCTM" triangle mesh, "VCCM" convex mesh), u32 version, u32 flags,
//   u32 vertex count, u32 triangle count, vertex count x 3 floats,
//   triangle count x 3 indices (16-bit when flag bit 1, else 32-bit; a triangle mesh only).
// A convex stream holds the hull's vertices (no triangles), already reduced to the hull; a hull
// of more than 256 vertices is reduced to the 256 extreme along directions spread over the sphere
// (the axis extremes among them), the layer's form of the kit's hull size limit.
//
// What this layer cannot match: the kit's cooked bytes (streams of the kit itself are refused),
// the limit counted in polygons rather than vertices and its hull inflation (a hull is Bullet's
// hull of the points, shrunk by the collision margin and rounded by it again), per-cell height-field tessellation
// (every cell splits along the diagonal that bit 23 of sample 0 names); height-field holes and
// materials are per triangle index.

#include "Platform/PhysicsKit/NxStream.h"

enum NxMeshFlags
{
    NX_MF_FLIPNORMALS = 1 << 0,   // swap the winding of every triangle
    NX_MF_16_BIT_INDICES = 1 << 1,
};

enum NxConvexFlags
{
    NX_CF_FLIPNORMALS = 1 << 0,
    NX_CF_16_BIT_INDICES = 1 << 1,
    NX_CF_COMPUTE_CONVEX = 1 << 2, // compute the hull from the points (the only form supported)
};

struct NxTriangleMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    void setToDefault() { *this = NxTriangleMeshDesc(); }
    // Points and triangles present, strides large enough for the index size, every index below
    // numVertices and every point finite.
    bool isValid() const;
};

struct NxConvexMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 pointStrideBytes = 0;
    const void* points = nullptr;
    NxU32 flags = NX_CF_COMPUTE_CONVEX;
    void setToDefault() { *this = NxConvexMeshDesc(); }
    bool isValid() const;
};

// Cooking needs no set-up of its own; both answer true and may be called from any thread.
bool NxInitCooking();
void NxCloseCooking();
// false (nothing stored) for an invalid description; a convex cook also refuses fewer than four
// points that are not all in one plane.
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);

const NxU32 NX_COOKED_TRIANGLE_MAGIC = 0x4d544356; // "VCTM"
const NxU32 NX_COOKED_CONVEX_MAGIC = 0x4d434356;   // "VCCM"
const NxU32 NX_COOKED_VERSION = 1;
