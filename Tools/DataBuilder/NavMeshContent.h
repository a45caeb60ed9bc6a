#pragma once

// Nav-mesh assets a description builds from polygons, written by the nav-mesh tile writer:
//
//   object 40 NavMesh
//     m_Name = "Room"
//     navmesh grid = (0, 0, 0, 8, 8)                 origin x, y, z, tile width, tile height
//                                                    [, max tiles, max polygons]
//     navmesh tile[0] = (0, 0, 0)                    cell x, cell y, layer
//                                                    [, walkable height, radius, climb]
//     navmesh tile[0] polygons = [(0, 0, 0, 0, 0, 0, 8, 8, 0, 8, 8, 0, 0), ...]
//                                                    area 0..31, then 3 to 6 vertices (x, y, z),
//                                                    convex in x/z, either winding
//     navmesh tile[0] connections = [(1, 0, 1, 6, 0, 6, 0.5, 1, 2), ...]
//                                                    start, end, radius, bidirectional 0 or 1, area
//
// Tiles are numbered from 0 without gaps. Every nav-mesh line is applied before the object's other
// assignments; together they make "m_MeshData". Tools only; main thread.

#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;
struct NavTileWriterInput;

// Whether the assignment at the path of an object of the class is one of the nav-mesh lines.
bool IsNavMeshContentAssignment(const std::string& className, const std::string& path);

// Reads the nav-mesh lines among the assignments into the writer's input. False with the line of
// the refused assignment and the reason.
bool ReadNavMeshContent(const std::vector<DataFieldAssignment>& assignments, NavTileWriterInput& input, int& errorLine,
                        std::string& error);

// Writes the tile set of the nav-mesh lines as the asset's "m_MeshData" (nothing without lines).
// False with the line and the reason when a line is malformed or the writer refuses a polygon or
// connection (the line is that of the tile's polygons or connections).
bool ApplyNavMeshContent(Object& navMesh, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                         std::string& error);
