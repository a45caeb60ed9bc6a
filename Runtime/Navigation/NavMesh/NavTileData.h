#pragma once

// Where the sections of a tile blob lie, and the check every blob passes before the runtime uses
// it in place. Pure functions over caller memory.

#include <cstddef>
#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"

struct NavTileSectionOffsets
{
    uint64_t verts;
    uint64_t polys;
    uint64_t links;
    uint64_t detailMeshes;
    uint64_t detailVerts;
    uint64_t detailTris;
    uint64_t bvTree;
    uint64_t offMeshCons;
    // One past the last section.
    uint64_t end;
};

// Offsets from the header's counts (which must not be negative), in stored order.
NavTileSectionOffsets NavTileSections(const NavTileHeader& header);

// kNavMeshSuccess when the blob can be used in place: 4-byte aligned, the right magic and version
// (kNavMeshWrongMagic, kNavMeshWrongVersion), and otherwise kNavMeshInvalidParam unless every
// section fits size; every vertex index is below the vertex count; ground polygons have 3 to 6
// vertices and off-mesh polygons 2, exactly the polygons [offMeshBase, offMeshBase + count) being
// off-mesh polygons; areas are below 32; neighbour codes are 0, a ground polygon of the tile or a
// border code of direction 0 to 7; the detail meshes of ground polygons exist (unless tile flag
// bit 0), their vertex and triangle ranges and triangle indices stay in range; tree leaves name
// ground polygons and escape offsets stay inside the tree; off-mesh record k names polygon
// offMeshBase + k with a side of 0 to 7 or 0xFF; floats the queries read are finite.
NavMeshStatus ValidateNavTileData(const void* data, size_t size);
