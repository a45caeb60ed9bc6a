#pragma once

// Off-mesh connections: the run-time ones that components add between two world positions (kept
// in the start slot's DynamicLinkTable, named by polygon indices at and above the start tile's
// polygon count) and the accessors through which the engine reads and changes any connection,
// run-time or baked. Every change advances the mesh's change counter. Main thread only, never
// while queries run on workers.

#include <cstdint>
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

// The reference of a new connection from start to end, or 0 when nothing was added: an empty
// mesh, non-finite positions, a start outside every ground-layer tile, an end outside its tile
// and the neighbour's, ends farther than the start tile's walkable radius (x/z) or climb (y) from
// the surface, no polygon index left in the reference, or memory that cannot be had.
NavMeshPolyRef AddRuntimeOffMeshConnection(TiledNavMesh* mesh, const Vector3f& start, const Vector3f& end,
                                           uint32_t userValue, int bidirectional, uint8_t area);
// Drops the connection and every link towards it; a reference naming no live connection changes
// nothing. The change counter advances whenever the reference's tile resolves.
void RemoveRuntimeOffMeshConnection(TiledNavMesh* mesh, NavMeshPolyRef ref);
// Drops every run-time connection and link of every slot.
void ResetRuntimeOffMeshConnections(TiledNavMesh* mesh);

// True when ref has the polygon index of a run-time connection of its (attached) tile, live or not.
bool IsRuntimeOffMeshConnectionReference(const TiledNavMesh* mesh, NavMeshPolyRef ref);
// The live connection ref names (salt checked), or null. The record moves when its pool grows.
const RuntimeOffMeshConnection* FindRuntimeOffMeshConnection(const TiledNavMesh* mesh, NavMeshPolyRef ref);
// Run-time links of a polygon (ref below the tile's polygon count) or of a connection; null at the end.
const NavPolyLink* FirstRuntimeLink(const TiledNavMesh* mesh, const NavMeshTile* tile, NavMeshPolyRef ref);
const NavPolyLink* NextRuntimeLink(const TiledNavMesh* mesh, const NavMeshTile* tile, const NavPolyLink* link);
// Whether a corridor may go from polygon to connection: true when connection is no run-time
// connection or polygon is one, else when polygon's run-time links reach connection.
bool IsLinkedToRuntimeConnection(const TiledNavMesh* mesh, NavMeshPolyRef polygon, NavMeshPolyRef connection);
// The connection's end points in the direction of travel from previous (a landing polygon).
NavMeshStatus OffMeshConnectionEndPoints(const TiledNavMesh* mesh, NavMeshPolyRef previous, NavMeshPolyRef ref,
                                         Vector3f& start, Vector3f& end);

// Baked connections only.
bool FindOffMeshConnection(const TiledNavMesh* mesh, NavMeshPolyRef ref, const NavOffMeshConnection** record,
                           const NavPolygon** poly);
int OffMeshConnectionIndex(const TiledNavMesh* mesh, NavMeshPolyRef ref);
// 0 when the slot holds no tile or the tile has no such connection.
NavMeshPolyRef OffMeshConnectionReference(const TiledNavMesh* mesh, int tileIndex, int connectionIndex);
NavMeshStatus SetOffMeshConnectionUserValue(TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t value);
// Inactive connections get polygon flags 0, so no filter passes them.
NavMeshStatus SetOffMeshConnectionActive(TiledNavMesh* mesh, NavMeshPolyRef ref, bool active);

// Both kinds.
// A negative cost stores -1.0: the area cost applies again.
NavMeshStatus SetOffMeshConnectionCostOverride(TiledNavMesh* mesh, NavMeshPolyRef ref, float cost);
NavMeshStatus GetOffMeshConnectionUserValue(const TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t& value);
bool GetOffMeshConnectionInfo(const TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t& userValue, uint16_t& type,
                              bool& active);
