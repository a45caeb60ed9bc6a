#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

void ExpectPointNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The six inward planes of an axis-aligned box.
void BoxPlanes(const Vector3f& lo, const Vector3f& hi, Plane planes[6])
{
    planes[0] = Plane(Vector3f(1, 0, 0), -lo.x);
    planes[1] = Plane(Vector3f(-1, 0, 0), hi.x);
    planes[2] = Plane(Vector3f(0, 1, 0), -lo.y);
    planes[3] = Plane(Vector3f(0, -1, 0), hi.y);
    planes[4] = Plane(Vector3f(0, 0, 1), -lo.z);
    planes[5] = Plane(Vector3f(0, 0, -1), hi.z);
}

const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(Bounds, ContainmentAndClosestPoint)
{
    EXPECT_TRUE(Bounds::Internal_Contains(kUnitBox, Vector3f(1, -1, 0.5f)));  // on the faces
    EXPECT_FALSE(Bounds::Internal_Contains(kUnitBox, Vector3f(1.0001f, 0, 0)));

    Vector3f closest;
    float sqrDistance = -1;
    const Vector3f onFace(1, 0.25f, -1);
    CalculateClosestPointOnAABB(onFace, kUnitBox, closest, sqrDistance);
    EXPECT_EQ(onFace, closest);
    EXPECT_EQ(0.0f, sqrDistance);
    CalculateClosestPointOnAABB(Vector3f(3, -4, 0.5f), kUnitBox, closest, sqrDistance);
    EXPECT_EQ(Vector3f(1, -1, 0.5f), closest);
    EXPECT_FLOAT_EQ(4.0f + 9.0f, sqrDistance);
    EXPECT_FLOAT_EQ(13.0f, CalculateSqrDistancePointAABB(Vector3f(3, -4, 0.5f), kUnitBox));

    AABB box = AABB::zero;
    box.Encapsulate(Vector3f(2, -1, 0));
    ExpectPointNear(Vector3f(1, -0.5f, 0), box.m_Center, 0);
    ExpectPointNear(Vector3f(1, 0.5f, 0), box.m_Extent, 0);

    Vector3f corners[8];
    kUnitBox.GetCorners(corners);
    EXPECT_EQ(Vector3f(1, -1, -1), corners[1]);
    EXPECT_EQ(Vector3f(-1, 1, 1), corners[6]);
    MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)).GetCorners(corners);
    EXPECT_EQ(Vector3f(1, 2, 0), corners[2]);
    EXPECT_EQ(Vector3f(0, 2, 3), corners[7]);
}

TEST(Bounds, CombineMinMaxHandlesInvalidBoxes)
{
    const MinMaxAABB invalid;
    const MinMaxAABB valid(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(invalid.IsValid());
    const MinMaxAABB a = CombineMinMaxAABB(invalid, valid);
    EXPECT_EQ(valid.m_Min, a.m_Min);
    EXPECT_EQ(valid.m_Max, a.m_Max);
    const MinMaxAABB b = CombineMinMaxAABB(invalid, invalid);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(Vector3f(kInfinity, kInfinity, kInfinity), b.m_Min);
    const MinMaxAABB c = CombineMinMaxAABB(valid, MinMaxAABB(Vector3f(-1, 0.5f, 0.5f), Vector3f(0, 3, 0.5f)));
    EXPECT_EQ(Vector3f(-1, 0, 0), c.m_Min);
    EXPECT_EQ(Vector3f(1, 3, 1), c.m_Max);
}

struct BoxPairCase { AABB other; bool strict; bool inclusive; };
class BoundsOverlap : public testing::TestWithParam<BoxPairCase> {};

TEST_P(BoundsOverlap, StrictAndInclusive)
{
    EXPECT_EQ(GetParam().strict, IntersectAABBAABB(kUnitBox, GetParam().other));
    EXPECT_EQ(GetParam().inclusive, IntersectAABBAABBInclusive(kUnitBox, GetParam().other));
}

INSTANTIATE_TEST_SUITE_P(Pairs, BoundsOverlap,
                         testing::Values(BoxPairCase{AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)), true, true},
                                         BoxPairCase{AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},  // touching
                                         BoxPairCase{AABB(Vector3f(0, 0, 2.5f), Vector3f(1, 1, 1)), false, false},
                                         BoxPairCase{AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true, true}));

TEST(Bounds, SphereAndPlaneTests)
{
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.0f)));  // touching exactly
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.001f)));

    Plane planes[6];
    BoxPlanes(Vector3f(-5, -5, -5), Vector3f(5, 5, 5), planes);
    EXPECT_TRUE(IntersectAABBFrustumFull(kUnitBox, planes));
    EXPECT_TRUE(IntersectAABBFrustumFull(AABB(Vector3f(5.5f, 0, 0), Vector3f(1, 1, 1)), planes));  // straddles
    EXPECT_FALSE(IntersectAABBFrustumFull(AABB(Vector3f(6.5f, 0, 0), Vector3f(1, 1, 1)), planes));
    const AABB outsideMaxX(Vector3f(6.5f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(outsideMaxX, planes, 0x3Du));  // plane 1 not tested
    EXPECT_FALSE(IntersectAABBPlaneBoundsMasked(outsideMaxX, planes, 0x02u));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, 0, outsideMaxX));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, 1, outsideMaxX));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, 2, outsideMaxX));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, 6, outsideMaxX));

    // Forty planes: only the first 32 take part, and the mask loop ends.
    Plane many[40];
    for (Plane& p : many)
        p = Plane(Vector3f(1, 0, 0), 100.0f);
    many[35] = Plane(Vector3f(1, 0, 0), -100.0f);
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(many, 40, kUnitBox));
    many[31] = Plane(Vector3f(1, 0, 0), -100.0f);
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(many, 40, kUnitBox));
    EXPECT_FALSE(IntersectAABBPlaneBoundsMasked(kUnitBox, many, 0x80000000u));

    const Plane pair[2] = {Plane(Vector3f(1, 0, 0), -2.0f), Plane(Vector3f(0, 1, 0), -5.0f)};
    EXPECT_FLOAT_EQ(1.0f, SmallestOutsideDistanceToPlanes(Vector3f(1, 1, 0), pair, 2));
    EXPECT_EQ(0.0f, SmallestOutsideDistanceToPlanes(Vector3f(3, 6, 0), pair, 2));
    EXPECT_EQ(0.0f, SmallestOutsideDistanceToPlanes(Vector3f(1, 1, 0), pair, 0));
    EXPECT_FLOAT_EQ(6.0f, TriangleArea(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)));
}

struct RayCase { Ray ray; bool hit; float tNear; float tFar; };
class BoundsRay : public testing::TestWithParam<RayCase> {};

TEST_P(BoundsRay, Slab)
{
    float tNear = 123, tFar = 456;
    EXPECT_EQ(GetParam().hit, IntersectRayAABB(GetParam().ray, kUnitBox, tNear, tFar));
    if (GetParam().hit)
    {
        EXPECT_FLOAT_EQ(GetParam().tNear, tNear);
        EXPECT_FLOAT_EQ(GetParam().tFar, tFar);
        float distance = 0;
        EXPECT_TRUE(Bounds::Internal_IntersectRay(GetParam().ray, kUnitBox, distance));
        EXPECT_FLOAT_EQ(GetParam().tNear, distance);
    }
    else
    {
        EXPECT_EQ(123.0f, tNear);
    }
}

INSTANTIATE_TEST_SUITE_P(Rays, BoundsRay,
                         testing::Values(RayCase{Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4, 6},
                                         RayCase{Ray(Vector3f(-5, 0, 0), Vector3f(2, 0, 0)), true, 2, 3},
                                         RayCase{Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), true, -1, 1},  // inside
                                         RayCase{Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},  // box behind
                                         RayCase{Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},
                                         RayCase{Ray(Vector3f(-5, -5, 0), Vector3f(1, 1, 0)), true, 4, 6},
                                         // Origin exactly on a slab face with a zero direction component.
                                         RayCase{Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), true, 4, 6},
                                         RayCase{Ray(Vector3f(-5, -1, 0), Vector3f(1, 0, 0)), true, 4, 6},
                                         RayCase{Ray(Vector3f(-5, 0, 0), Vector3f(-1, 0, 0)), false, 0, 0}));

TEST(Bounds, RayAndSegmentAgainstPlane)
{
    const Plane plane(Vector3f(0, 1, 0), -2.0f);  // y = 2
    float t = 99;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 4, 0)), plane, t));
    EXPECT_FLOAT_EQ(0.5f, t);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), plane, t));
    EXPECT_FLOAT_EQ(-2.0f, t);  // written even though the plane is behind
    t = 99;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), plane, t));
    EXPECT_EQ(99.0f, t);

    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 4, 0), plane, point));
    EXPECT_EQ(Vector3f(1, 2, 0), point);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 1, 0), plane, point));
}

TEST(Bounds, BoxTransformsAgree)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int i = 0; i < 100; ++i)
    {
        const AABB box(Vector3f(u(rng), u(rng), u(rng)), Vector3f(std::fabs(u(rng)), std::fabs(u(rng)), std::fabs(u(rng))));
        const Vector3f position(u(rng), u(rng), u(rng));
        const Quaternionf rotation = EulerToQuaternion(Vector3f(u(rng), u(rng), u(rng)));
        Matrix4x4f m;
        m.SetTR(position, rotation);
        AABB fast, slow, byRotation, back;
        TransformAABBByMatrix(box, m, fast);
        TransformAABBByMatrixSlow(box, m, slow);
        TransformAABBByPositionRotation(box, position, rotation, byRotation);
        ExpectPointNear(slow.m_Center, fast.m_Center, 1e-4f);
        ExpectPointNear(slow.m_Extent, fast.m_Extent, 1e-4f);
        ExpectPointNear(fast.m_Center, byRotation.m_Center, 1e-4f);
        ExpectPointNear(fast.m_Extent, byRotation.m_Extent, 1e-4f);
        // The inverse transform brings the center back (the extent only grows).
        InverseTransformAABBByPositionRotation(byRotation, position, rotation, back);
        ExpectPointNear(box.m_Center, back.m_Center, 1e-4f);
        EXPECT_GE(back.m_Extent.x, box.m_Extent.x - 1e-4f);
    }
}

TEST(Bounds, FrustumCornersSlicesAndPyramid)
{
    Matrix4x4f projection, inverse;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inverse));
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(inverse, corners);
    ExpectPointNear(Vector3f(-1, -1, -1), corners[0], 1e-5f);
    ExpectPointNear(Vector3f(1, 1, -1), corners[2], 1e-5f);
    ExpectPointNear(Vector3f(10, -10, -10), corners[5], 1e-4f);
    ExpectPointNear(Vector3f(-10, 10, -10), corners[7], 1e-4f);

    Matrix4x4f zeroW;
    zeroW.SetZero();
    GetFrustumCornersFromMatrix(zeroW, corners);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[3]);

    GetFrustumCornersFromMatrix(inverse, corners);
    Vector3f slice[8];
    GetFrustumSliceCorners(corners, 0.0f, 0.5f, slice);
    ExpectPointNear(corners[1], slice[1], 0);
    ExpectPointNear((corners[1] + corners[5]) * 0.5f, slice[5], 1e-5f);

    Matrix4x4f light;
    light.SetTranslate(Vector3f(1, 2, 3));
    Vector3f pyramid[5];
    CalculatePyramidCornersFromMatrix(4.0f, 2.0f, light, pyramid);
    EXPECT_EQ(Vector3f(1, 2, 3), pyramid[0]);
    EXPECT_EQ(Vector3f(-1, 0, 7), pyramid[1]);
    EXPECT_EQ(Vector3f(3, 4, 7), pyramid[3]);
}

TEST(Bounds, ClipPolygonByPlane)
{
    const Vector3f square[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    Vector3f out[8], crossings[8];
    uint8_t outCount = 99, crossingCount = 0;

    EXPECT_TRUE(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), 5.0f), outCount, out, 8, crossingCount, crossings, 8));
    ASSERT_EQ(4, outCount);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(square[(i + 1) % 4], out[i]);  // starts from the second vertex
    EXPECT_EQ(0, crossingCount);

    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), -5.0f), outCount, out, 8, crossingCount, crossings, 8));
    EXPECT_EQ(0, outCount);
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane(Vector3f(1, 0, 0), 5.0f), outCount, out, 8, crossingCount, crossings, 8));

    // Cutting at x = 0.5 keeps the right half and records the two crossings.
    EXPECT_TRUE(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), -0.5f), outCount, out, 8, crossingCount, crossings, 8));
    ASSERT_EQ(4, outCount);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(1, 0, 0), out[1]);
    EXPECT_EQ(Vector3f(1, 1, 0), out[2]);
    EXPECT_EQ(Vector3f(0.5f, 1, 0), out[3]);
    ASSERT_EQ(2, crossingCount);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), crossings[0]);

    // Output beyond the caller's capacity is dropped, never written.
    Vector3f small[3];
    Vector3f guard = Vector3f(42, 42, 42);
    uint8_t noCrossings = 0;
    EXPECT_TRUE(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), -0.5f), outCount, small, 2, noCrossings, crossings, 1));
    EXPECT_EQ(2, outCount);
    EXPECT_EQ(1, noCrossings);
    EXPECT_EQ(Vector3f(42, 42, 42), guard);
}

TEST(Bounds, ClippedScreenBoundsAreLimitedToTheView)
{
    // A large quad in front of the camera projects past all four sides of the view.
    const Vector3f quad[4] = {Vector3f(-50, -50, -5), Vector3f(50, -50, -5), Vector3f(50, 50, -5), Vector3f(-50, 50, -5)};
    const uint8_t counts[1] = {4};
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    const Plane nearPlane(Vector3f(0, 0, -1), -0.5f);  // keeps z <= -0.5
    MinMaxAABB bounds;
    CalculateClippedScreenBounds(quad, counts, 1, nearPlane, projection, bounds);
    EXPECT_EQ(-1.0f, bounds.m_Min.x);
    EXPECT_EQ(-1.0f, bounds.m_Min.y);
    EXPECT_EQ(1.0f, bounds.m_Max.x);
    EXPECT_EQ(1.0f, bounds.m_Max.y);

    // A small quad inside the view keeps its projected rectangle; z is not clamped.
    const Vector3f small[4] = {Vector3f(-1, -1, -5), Vector3f(1, -1, -5), Vector3f(1, 1, -5), Vector3f(-1, 1, -5)};
    MinMaxAABB smallBounds;
    CalculateClippedScreenBounds(small, counts, 1, nearPlane, projection, smallBounds);
    const float expected = 1.0f / (5.0f * std::tan(30.0f * kDeg2Rad));
    EXPECT_NEAR(-expected, smallBounds.m_Min.x, 1e-5f);
    EXPECT_NEAR(expected, smallBounds.m_Max.y, 1e-5f);
}

TEST(Bounds, ClipRaySlab)
{
    float tMin = 0, tMax = 10;
    EXPECT_TRUE(ClipRaySlab(tMin, tMax, 2.0f, 8.0f));  // 2t <= 8
    EXPECT_EQ(4.0f, tMax);
    EXPECT_TRUE(ClipRaySlab(tMin, tMax, -1.0f, -1.0f));  // -t <= -1
    EXPECT_EQ(1.0f, tMin);
    EXPECT_FALSE(ClipRaySlab(tMin, tMax, -1.0f, -5.0f));
    EXPECT_TRUE(ClipRaySlab(tMin, tMax, 0.0f, 0.0f));
    EXPECT_FALSE(ClipRaySlab(tMin, tMax, 0.0f, -0.1f));
}

TEST(Bounds, ClipFrustumToBoundsAndExtrude)
{
    // A box-shaped "frustum" from (-1,-1,-1) to (1,1,1) against bounds covering x in [0, 4].
    Vector3f corners[8];
    MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)).GetCorners(corners);
    const MinMaxAABB bounds(Vector3f(0, -2, -2), Vector3f(4, 2, 2));
    std::vector<Vector3f> points(1, Vector3f(9, 9, 9));  // appended to, never cleared
    ClipFrustumToBoundsAndExtrude(corners, Vector3f(-1, 0, 0), bounds, points);
    ASSERT_GT(points.size(), 1u);
    EXPECT_EQ(Vector3f(9, 9, 9), points[0]);
    float minX = 100, maxX = -100;
    for (size_t i = 1; i < points.size(); ++i)
    {
        EXPECT_GE(points[i].x, -1e-5f);
        EXPECT_LE(points[i].x, 4.0f + 1e-5f);
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
    }
    EXPECT_NEAR(0.0f, minX, 1e-5f);  // the cut at x = 0 is present
    EXPECT_NEAR(4.0f, maxX, 1e-5f);  // points are extruded along +x to the far side of the bounds

    // Entirely outside: nothing is added.
    std::vector<Vector3f> none;
    ClipFrustumToBoundsAndExtrude(corners, Vector3f(1, 0, 0), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), none);
    EXPECT_TRUE(none.empty());
}

TEST(Bounds, FrustumBoundingSpheres)
{
    // Short, wide slice: the far-face diagonal 5-7 is a diameter that holds the near corners.
    Vector3f corners[8];
    MinMaxAABB(Vector3f(-10, -10, 0), Vector3f(10, 10, 1)).GetCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = corners[i] * 0.9f;
    Vector3f center;
    float radius = 0;
    CalculateFrustumBoundingSphere(corners, center, radius);
    ExpectPointNear((corners[5] + corners[7]) * 0.5f, center, 1e-5f);
    EXPECT_NEAR(Magnitude(corners[5] - corners[7]) * 0.5f, radius, 1e-5f);

    // A wide frustum: the far diagonal as diameter holds the near corners.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inverse));
    GetFrustumCornersFromMatrix(inverse, corners);
    CalculateFrustumBoundingSphere(corners, center, radius);
    ExpectPointNear((corners[5] + corners[7]) * 0.5f, center, 1e-3f);

    // A long, narrow frustum needs the circumsphere of corners 0, 3, 5, 7.
    projection.SetPerspective(10.0f, 1.5f, 1.0f, 50.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inverse));
    GetFrustumCornersFromMatrix(inverse, corners);
    CalculateFrustumBoundingSphere(corners, center, radius);
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(radius, Magnitude(corners[i] - center), 1e-3f * radius) << "corner " << i;

    const Vector3f tetra[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    EXPECT_TRUE(CalculateCircumsphere(tetra, center, radius));
    ExpectPointNear(Vector3f(0, 0, 0), center, 1e-6f);
    EXPECT_NEAR(1.0f, radius, 1e-6f);
}

TEST(Bounds, CoplanarCircumsphereFallsBackToTheBox)
{
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0)};
    Vector3f center;
    float radius = 0;
    EXPECT_FALSE(CalculateCircumsphere(flat, center, radius));
    EXPECT_EQ(Vector3f(1, 1, 0), center);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), radius);

    // A flat frustum (all corners in z = 0) whose two diameter spheres fail: the sphere is finite
    // and holds every corner.
    Vector3f corners[8] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 6, 0),
                           Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(5, 1, 0), Vector3f(-4, 3, 0)};
    CalculateFrustumBoundingSphere(corners, center, radius);
    ASSERT_TRUE(std::isfinite(radius));
    for (const Vector3f& c : corners)
        EXPECT_LE(Magnitude(c - center), radius + 1e-5f);
}
