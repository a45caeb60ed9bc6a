#pragma once

// Small helpers shared by the query's source files (not part of the query's interface).

#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace navquery
{
const NavMeshStatus kQueryBadParam = kNavMeshFailure | kNavMeshInvalidParam;

inline bool QFinite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

inline void QCopy3(float* dst, const float* src) { std::memcpy(dst, src, sizeof(float) * 3); }

inline float QDistanceSq3(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

inline float QDistance3(const float* a, const float* b) { return std::sqrt(QDistanceSq3(a, b)); }

// Copies the polygon's vertices (at most 6) to verts; answers their count.
inline int QGatherVertices(const NavMeshTile* tile, const NavPolygon* poly, float* verts)
{
    const int count = poly->vertCount <= kNavMaxPolygonVertices ? poly->vertCount : kNavMaxPolygonVertices;
    for (int k = 0; k < count; ++k)
        QCopy3(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
    return count;
}
}
