// Culling-volume constructions of the light and shadow code: frustum corners and slices, pyramid
// corners, polygon clipping against planes, clipped screen bounds, the frustum clipped to a box
// and extruded, and bounding spheres. Corner arrays go around each face: 0-3 on the near face
// ((-1,-1), (+1,-1), (+1,+1), (-1,+1) in clip x, y), 4-7 the same on the far face, so corner i + 4
// ends the edge that starts at corner i. Re-entrant; all working storage is on the stack.
#pragma once

#include <cstdint>
#include <vector>
#include "Runtime/Core/Math/Geometry.h"

struct Matrix4x4f;

// Corners of the clip cube mapped through m (usually the inverse view-projection); a corner
// whose w is within 1e-7 of zero is written as (0, 0, 0).
void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f outCorners[8]);
// Sub-frustum between fractions a and b of every near-to-far edge.
void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8]);
// Apex (m's translation) and the four base corners at distance along m's z axis.
void CalculatePyramidCornersFromMatrix(float distance, float divisor, const Matrix4x4f& m, Vector3f outCorners[5]);

// Sutherland-Hodgman clip of a polygon by plane (points with negative distance are cut away).
// The crossing points are also appended to newPoints, advancing newPointCount. At most
// outCapacity output vertices and newPointCapacity crossing points are written (each at most
// 255): vertices beyond them are dropped. False (outCount 0) when nothing is left.
bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane,
                        uint8_t& outCount, Vector3f* outVertices, int outCapacity,
                        uint8_t& newPointCount, Vector3f* newPoints, int newPointCapacity);
// Clips each face (consecutive runs of vertices, one count per face) by plane, projects the
// surviving vertices through m with perspective division and grows bounds by them (the caller
// initialises it); finally x and y are limited to [-1, 1].
void CalculateClippedScreenBounds(const Vector3f* vertices, const uint8_t* faceVertexCounts, int faceCount,
                                  const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);
// Appends (without clearing) the points of the frustum given by its corners that lie inside
// bounds, and for each the point where it leaves bounds moving against direction.
void ClipFrustumToBoundsAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                                   std::vector<Vector3f>& out);
// One Liang-Barsky step for the constraint denom·t <= numer over [tMin, tMax]; false when empty.
bool ClipRaySlab(float& tMin, float& tMax, float denom, float numer);

// Sphere around a frustum from its corners 0, 3, 5 and 7.
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// Sphere through four points. When they are coplanar (no finite sphere) the sphere around their
// bounding box is written instead and false is returned.
bool CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
