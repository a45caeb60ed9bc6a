#pragma once

// Occlusion data a description builds into a scene's settings, made by the occlusion runtime's
// builder:
//
//   object 90 SceneSettings
//     occlusion objects = [(0, -1, 0, -1, -1, -1, 1, 1, 1)]   user index, cluster, gate (-1 none),
//                                                             then box min and max
//     occlusion gates = [(2, -1, -1, -1, 1, 1, 1)]            user index, then box min and max
//     occlusion clusters = [(-5, -5, -5, 5, 5, 5)]            box min and max
//     m_PVSObjectsArray = [(73), (78)]                        the renderers and portals the user
//     m_PVSPortalsArray = [(95)]                              indices name: plain assignments
//
// The three lines together make the "m_PVSData" bytes (a missing line is an empty list); they
// are applied before the object's other assignments. Tools only; main thread.

#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;

// Whether the assignment at the path of an object of the class is one of the occlusion lines.
bool IsOcclusionContentAssignment(const std::string& className, const std::string& path);

// Builds the tome of the occlusion lines among the assignments and stores it as the object's
// "m_PVSData". Nothing without occlusion lines. False with the line of the refused assignment and
// the reason: a malformed list, a tuple of the wrong arity or an index that is not an integer.
bool ApplyOcclusionContent(Object& settings, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                           std::string& error);

// Scene files are "mainData" and "level<N>".
bool IsSceneFileName(const std::string& name);
