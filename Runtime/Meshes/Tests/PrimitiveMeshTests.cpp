// The built-in shapes: their vertex counts, bounds, unit normals and tangents, and the winding.

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Meshes/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>

namespace
{
struct ShapeCase
{
    const char* shape;
    int vertexCount; // -1: not fixed
    Vector3f center, extent;
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& c)
{
    return out << c.shape;
}

class PrimitiveMeshTest : public MeshDeviceTest, public ::testing::WithParamInterface<ShapeCase>
{
};
} // namespace

TEST_P(PrimitiveMeshTest, HasItsSizeUnitNormalsAndClockwiseFrontFaces)
{
    const ShapeCase& c = GetParam();
    ASSERT_TRUE(BuildPrimitiveMesh(c.shape, *mesh));
    if (c.vertexCount >= 0)
    {
        EXPECT_EQ(int(mesh->GetVertexCount()), c.vertexCount);
    }
    EXPECT_EQ(mesh->GetAvailableChannels(),
              uint32_t(kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTangent | kVertexMaskTexCoord0));
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const AABB& bounds = mesh->GetBounds();
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(bounds.GetCenter()[k], c.center[k], 1e-4f) << k;
        EXPECT_NEAR(bounds.GetExtent()[k], c.extent[k], 1e-4f) << k;
    }
    const VertexData& data = mesh->GetVertexData();
    const auto p = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    const auto n = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const auto t = data.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    for (uint32_t i = 0; i < mesh->GetVertexCount(); ++i)
    {
        EXPECT_NEAR(Magnitude(n[i]), 1.f, 1e-5f) << i;
        const Vector3f tangent(t[i].x, t[i].y, t[i].z);
        EXPECT_NEAR(Magnitude(tangent), 1.f, 1e-5f) << i;
        EXPECT_NEAR(Dot(tangent, n[i]), 0.f, 1e-5f) << i;
    }
    std::vector<uint32_t> indices;
    mesh->GetSubMeshIndices(indices, 0);
    ASSERT_FALSE(indices.empty());
    size_t faces = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector3f a = p[indices[i]], b = p[indices[i + 1]], d = p[indices[i + 2]];
        const Vector3f facing = n[indices[i]] + n[indices[i + 1]] + n[indices[i + 2]];
        // Clockwise from the facing side in the left-handed frame: the cross product along the
        // normals (the -z face's (-x,-y) (+x,+y) (+x,-y) looks clockwise from -z).
        const float winding = Dot(Cross(b - a, d - a), facing);
        if (std::fabs(winding) > 1e-7f)
        {
            EXPECT_GT(winding, 0.f) << i;
            ++faces;
        }
    }
    EXPECT_GT(faces, indices.size() / 3 / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveMeshTest,
    ::testing::Values(ShapeCase{"cube", 24, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)},
                      ShapeCase{"sphere", -1, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)},
                      ShapeCase{"capsule", -1, Vector3f(0, 0, 0), Vector3f(0.5f, 1, 0.5f)},
                      ShapeCase{"cylinder", -1, Vector3f(0, 0, 0), Vector3f(0.5f, 1, 0.5f)},
                      ShapeCase{"plane", 121, Vector3f(0, 0, 0), Vector3f(5, 0, 5)},
                      ShapeCase{"quad", 4, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)},
                      ShapeCase{"icosahedron", 60, Vector3f(0, 0, 0), Vector3f(1.070466f, 1.070466f, 1.070466f)},
                      ShapeCase{"icosphere", 960, Vector3f(0, 0, 0), Vector3f(1.018074f, 1.018074f, 1.018074f)},
                      ShapeCase{"pyramid", 18, Vector3f(0, 0, 0.5f), Vector3f(1, 1, 0.5f)}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.shape); });

// A point light scaled by its range must cover its whole sphere: every face plane of both light
// spheres lies at distance 1 or more from the centre, the nearest at 1 (no larger than needed).
// The spot light's pyramid has its apex at the origin and its base corners at (+-1, +-1, 1).
TEST_F(MeshDeviceTest, LightVolumesCircumscribeTheUnitSphereAndTheSpotCone)
{
    for (const char* shape : {"icosahedron", "icosphere"})
    {
        ASSERT_TRUE(BuildPrimitiveMesh(shape, *mesh));
        const auto p = mesh->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        std::vector<uint32_t> indices;
        mesh->GetSubMeshIndices(indices, 0);
        float nearest = 1e30f;
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector3f a = p[indices[i]];
            const Vector3f normal = Normalize(Cross(p[indices[i + 1]] - a, p[indices[i + 2]] - a));
            nearest = std::min(nearest, std::fabs(Dot(normal, a)));
        }
        EXPECT_NEAR(nearest, 1.0f, 1e-5f) << shape;
    }
    ASSERT_TRUE(BuildPrimitiveMesh("pyramid", *mesh));
    const auto p = mesh->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    int apex = 0, base = 0;
    for (uint32_t i = 0; i < mesh->GetVertexCount(); ++i)
    {
        if (p[i] == Vector3f(0, 0, 0))
            ++apex;
        else if (std::fabs(p[i].x) == 1.0f && std::fabs(p[i].y) == 1.0f && p[i].z == 1.0f)
            ++base;
    }
    EXPECT_EQ(4, apex) << "one per side";
    EXPECT_EQ(14, base);
}

TEST_F(MeshDeviceTest, AnUnknownShapeLeavesTheMeshAlone)
{
    EXPECT_FALSE(BuildPrimitiveMesh("torus", *mesh));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
}
