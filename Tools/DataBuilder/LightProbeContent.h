#pragma once

// Light-probe data a description gives a LightProbes object: its four stored arrays as lists of
// structures (TypeTreeValues.h), or element by element through their paths:
//
//   object 302 LightProbes
//     bakedPositions = [{0, 0, 0}, {4, 0, 0}, ...]            x, y, z per probe
//     bakedCoefficients = [{27 numbers}, ...]                   per probe, coefficient k of
//                                                               channel c at 3k + c
//     hullRays = [{x, y, z}, ...]                               per probe
//     tetrahedra = [{i0, i1, i2, i3, n0, n1, n2, n3, e00, e01, e02, e03, e10, ..., e23}, ...]
//
// The lines are applied together, then checked as a loaded asset is checked: counts that
// disagree or indices outside their tables refuse the object with the line of the blamed array.
// Tools only; main thread.

#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;
struct TypeTreeValueSources;

// Whether the assignment at the path of an object of the class sets light-probe data.
bool IsLightProbeContentAssignment(const std::string& className, const std::string& path);

// Applies the light-probe lines among the assignments; nothing without them. False with the line
// of the refused assignment and the reason.
bool ApplyLightProbeContent(Object& probes, const std::vector<DataFieldAssignment>& assignments,
                            const TypeTreeValueSources& sources, int& errorLine, std::string& error);
