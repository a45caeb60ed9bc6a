// The built-in shapes: their vertex counts, bounds, unit normals and tangents, and the winding.

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Meshes/PrimitiveMeshes.h"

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
        EXPECT_EQ(int(mesh->GetVertexCount()), c.vertexCount);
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
                      ShapeCase{"quad", 4, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0)}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.shape); });

TEST_F(MeshDeviceTest, AnUnknownShapeLeavesTheMeshAlone)
{
    EXPECT_FALSE(BuildPrimitiveMesh("torus", *mesh));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
}
