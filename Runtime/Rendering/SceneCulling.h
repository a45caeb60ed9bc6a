#pragma once

// The node culling that camera and shadow-caster culling share: the five node sources of the
// culling parameters become five lists of node indices that pass the culling planes (or the
// occlusion query), without the nodes that their layer, level of detail or layer cull distance rule
// out. Lists are filled and compacted in place. Main thread only.

#include "Runtime/Rendering/CullingParameters.h"

struct OcclusionQueryCamera;
struct OcclusionVisibility;

// Layer in the mask, a renderer, no removal pending, a LOD level that is active, within the
// layer's cull distance (spherical) or in front of the layer's far plane (planar).
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& params);
// Keeps, in order, the entries that pass IsNodeVisible.
void FilterVisibleNodes(VisibleNodeList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& params);
// Every node of every source whose bounds are not entirely outside a culling plane, filtered.
void CullNodesAgainstPlanes(const CullingParameters& params, VisibleNodeList lists[kVisibleListCount]);
// The world-to-clip planes, the planes from the seventh on as extra planes, the position.
void SetupOcclusionQueryPlanes(const CullingParameters& params, OcclusionQueryCamera& camera);
// Static nodes from the occlusion query, the others by the query's box test; on error 5 both
// occlusion flags go off and the planes cull this render.
void CullNodesWithOcclusion(CullingParameters& params, OcclusionVisibility& visibility,
                            VisibleNodeList lists[kVisibleListCount]);
// The shadow casters of a directional light through the occlusion data: static objects into list
// 0, the dynamic sources' boxes mapped back to their sources by running totals.
void CullShadowCastersWithOcclusion(const CullingParameters& params, VisibleNodeList lists[kVisibleListCount]);
