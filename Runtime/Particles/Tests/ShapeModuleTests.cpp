// The shape module: the distributions of every shape, its edge cases, mesh placement and the mesh
// cache with damaged meshes, the bounds table, consistency, the stored form and reseeding.

#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Meshes/TriangleStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ParticlesTestSupport;

namespace
{
const size_t kSamples = 10000;
// The Kolmogorov-Smirnov statistic's critical value at 1 % for 10,000 samples.
const double kCritical = 1.63 / std::sqrt(double(kSamples));

// The largest distance between the samples' distribution and the uniform one on [0, 1].
double KolmogorovSmirnov(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    double d = 0.0;
    const double n = double(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        d = std::max({d, std::fabs((i + 1) / n - samples[i]), std::fabs(samples[i] - i / n)});
    return d;
}

// n particles at the origin flying along +z at unit speed, white, as the initial module leaves them.
void NewParticles(ParticleSystemParticles& particles, size_t n)
{
    particles.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
        particles.color[i] = ColorRGBA32{200, 200, 200, 200};
    }
}

void Place(ShapeModule& shape, ParticleSystemParticles& particles, size_t n, uint32_t seed = 5)
{
    ParticleSystemReadOnlyState readOnly;
    readOnly.randomSeed = seed;
    shape.ResetSeed(readOnly);
    NewParticles(particles, n);
    shape.Start(ParticleSystemState(), particles, Identity(), 0);
}

float AngleFromAxis(const Vector3f& d) { return std::acos(std::max(-1.0f, std::min(1.0f, d.z / Magnitude(d)))); }
} // namespace

namespace
{
struct DistributionRow
{
    const char* name;
    ShapeType type;
};

std::ostream& operator<<(std::ostream& out, const DistributionRow& row) { return out << row.name; }

class ShapeDistribution : public ::testing::TestWithParam<DistributionRow>
{
};

TEST_P(ShapeDistribution, PlacesInsideTheShape)
{
    ShapeModule shape;
    shape.type = GetParam().type;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 3.0f;
    shape.boxX = 1.0f;
    shape.boxY = 2.0f;
    shape.boxZ = 4.0f;
    ParticleSystemParticles particles;
    Place(shape, particles, kSamples);
    const float alpha = 30.0f * 3.14159265f / 180.0f;
    std::vector<double> uniform;
    for (size_t i = 0; i < kSamples; ++i)
    {
        const Vector3f p = particles.position[i];
        const Vector3f v = particles.velocity[i];
        const float r = Magnitude(p);
        switch (shape.type)
        {
            case kShapeSphereVolume:
            case kShapeHemisphereVolume:
                ASSERT_LE(r, 2.0f + 1e-5f);
                uniform.push_back(std::pow(r / 2.0f, 3.0f));
                break;
            case kShapeSphereSurface:
            case kShapeHemisphereSurface:
                ASSERT_NEAR(r, 2.0f, 1e-5f);
                uniform.push_back(shape.type == kShapeSphereSurface ? (p.z / 2.0f + 1.0f) / 2.0f : p.z / 2.0f);
                break;
            case kShapeConeBase:
                ASSERT_EQ(p.z, 0.0f);
                ASSERT_LE(std::hypot(p.x, p.y), 2.0f + 1e-5f);
                ASSERT_LE(AngleFromAxis(v), alpha + 1e-4f);
                // Uniform over the disc: the squared radius is uniform.
                uniform.push_back((p.x * p.x + p.y * p.y) / 4.0f);
                break;
            case kShapeConeBaseRim:
                ASSERT_NEAR(std::hypot(p.x, p.y), 2.0f, 1e-5f);
                ASSERT_EQ(p.z, 0.0f);
                ASSERT_NEAR(AngleFromAxis(v), alpha, 1e-4f);
                uniform.push_back(std::atan2(p.y, p.x) / (2.0 * 3.14159265358979) + 0.5);
                break;
            case kShapeBox:
                ASSERT_LE(std::fabs(p.x), 0.5f);
                ASSERT_LE(std::fabs(p.y), 1.0f);
                ASSERT_LE(std::fabs(p.z), 2.0f);
                ASSERT_EQ(v.z, 1.0f);
                uniform.push_back(p.z / 4.0f + 0.5f);
                break;
            case kShapeConeVolume:
                // Along the flight direction up to length: at the axis that is straight up.
                ASSERT_GE(p.z, 0.0f);
                ASSERT_LE(p.z, 3.0f + 1e-4f);
                ASSERT_LE(AngleFromAxis(v), alpha + 1e-4f);
                break;
            case kShapeConeVolumeRim:
                ASSERT_NEAR(AngleFromAxis(v), alpha, 1e-4f);
                uniform.push_back(p.z / (3.0f * std::cos(alpha)));
                break;
            default:
                break;
        }
        if (shape.type == kShapeHemisphereVolume || shape.type == kShapeHemisphereSurface)
        {
            ASSERT_GE(p.z, 0.0f);
        }
        if (shape.type <= kShapeHemisphereSurface)
        {
            // Outward, at the speed the particle had.
            ASSERT_NEAR(Magnitude(v), 1.0f, 1e-5f);
            ASSERT_GT(Dot(v, p), -1e-6f);
        }
    }
    if (!uniform.empty())
    {
        EXPECT_LT(KolmogorovSmirnov(uniform), kCritical);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeDistribution,
                         ::testing::Values(DistributionRow{"SphereVolume", kShapeSphereVolume},
                                           DistributionRow{"SphereSurface", kShapeSphereSurface},
                                           DistributionRow{"HemisphereVolume", kShapeHemisphereVolume},
                                           DistributionRow{"HemisphereSurface", kShapeHemisphereSurface},
                                           DistributionRow{"ConeBase", kShapeConeBase},
                                           DistributionRow{"Box", kShapeBox},
                                           DistributionRow{"ConeBaseRim", kShapeConeBaseRim},
                                           DistributionRow{"ConeVolume", kShapeConeVolume},
                                           DistributionRow{"ConeVolumeRim", kShapeConeVolumeRim}),
                         [](const ::testing::TestParamInfo<DistributionRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(ShapeModule, SphereCentreHasNoDirection)
{
    ShapeModule shape;
    shape.type = kShapeSphereVolume;
    ParticleSystemParticles particles;
    NewParticles(particles, 1);
    // An all-zero generator draws 0 every time: u3 = 0 puts the particle at the centre.
    ParticleRandom& random = shape.GetRandom();
    random.x = random.y = random.z = random.w = 0;
    shape.Start(ParticleSystemState(), particles, Identity(), 0);
    EXPECT_EQ(SqrMagnitude(particles.position[0]), 0.0f);
    EXPECT_EQ(SqrMagnitude(particles.velocity[0]), 0.0f);
}

TEST(ShapeModule, ConeAnglesAndRandomDirections)
{
    ParticleSystemParticles particles;
    for (ShapeType type : {kShapeConeBase, kShapeConeBaseRim, kShapeConeVolume, kShapeConeVolumeRim})
    {
        ShapeModule shape;
        shape.type = type;
        shape.angle = 0.0f;
        Place(shape, particles, 500);
        for (size_t i = 0; i < 500; ++i)
            ASSERT_NEAR(particles.velocity[i].z, 1.0f, 1e-6f) << type;
    }

    ShapeModule flat;
    flat.type = kShapeConeBase;
    flat.angle = 90.0f;
    Place(flat, particles, 5000);
    int rim = 0;
    for (size_t i = 0; i < 5000; ++i)
        if (Magnitude(particles.position[i]) > 0.99f)
        {
            ++rim;
            ASSERT_NEAR(particles.velocity[i].z, 0.0f, 1e-6f);
        }
    EXPECT_GT(rim, 0);

    ShapeModule decoupled;
    decoupled.type = kShapeConeBase;
    decoupled.randomDirection = true;
    Place(decoupled, particles, 5000);
    for (size_t i = 0; i < 5000; ++i)
        ASSERT_LE(AngleFromAxis(particles.velocity[i]), 25.0f * 3.14159265f / 180.0f + 1e-4f);

    ShapeModule box;
    box.type = kShapeBox;
    box.randomDirection = true;
    Place(box, particles, 5000);
    int backwards = 0;
    for (size_t i = 0; i < 5000; ++i)
    {
        ASSERT_NEAR(Magnitude(particles.velocity[i]), 1.0f, 1e-5f);
        backwards += particles.velocity[i].z < 0.0f;
    }
    EXPECT_GT(backwards, 2000);
    EXPECT_LT(backwards, 3000);
}

TEST(ShapeModule, EmissionMatrixScaleAndRotationAxes)
{
    ShapeModule shape;
    shape.type = kShapeBox;
    ParticleSystemParticles particles;
    particles.EnableRotationAxis();
    NewParticles(particles, 100);
    ParticleSystemState state;
    state.emitterScale = Vector3f(2.0f, 2.0f, 2.0f);
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(9.0f, 9.0f, 9.0f), Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    shape.Start(state, particles, matrix, 0);
    for (size_t i = 0; i < 100; ++i)
    {
        // Offsets are scaled and turned by the matrix but not moved (the initial module placed the
        // particle at the emitter); +z turned 90° about y flies along +x.
        ASSERT_LE(std::fabs(particles.position[i].x), 1.0f + 1e-5f);
        ASSERT_NEAR(particles.velocity[i].x, 1.0f, 1e-6f);
        ASSERT_NEAR(Magnitude(particles.rotationAxis[i]), 1.0f, 1e-5f);
    }
}

// ---- meshes

namespace
{
class ShapeMeshTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            DeleteObjectLocked(mesh);
    }

    Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& indices, int topology = 0)
    {
        Mesh* mesh = Mesh::Produce(kMemGeometry);
        meshes.push_back(mesh);
        mesh->SetVertices(vertices.data(), vertices.size());
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, topology));
        }
        return mesh;
    }

    // The owner stands in for the particle system: any object the mesh's messages may reach.
    void Attach(ShapeModule& shape, Mesh* mesh, int placement, Object* owner = nullptr)
    {
        shape.type = kShapeMesh;
        shape.placementMode = placement;
        shape.m_Mesh = PPtr<Mesh>(mesh);
        ParticleSystemReadOnlyState readOnly;
        readOnly.randomSeed = 3;
        shape.AfterLoad(owner, readOnly);
    }

    std::vector<Mesh*> meshes;
};

// Distance from p to the segment a-b.
float SegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    const float t = std::max(0.0f, std::min(1.0f, Dot(p - a, ab) / Dot(ab, ab)));
    return Magnitude(p - (a + ab * t));
}
} // namespace

TEST_F(ShapeMeshTest, EdgePlacementLiesOnEveryEdge)
{
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)};
    ShapeModule shape;
    Attach(shape, MakeMesh(corners, {0, 1, 2}), kPlacementEdge);
    ParticleSystemParticles particles;
    NewParticles(particles, 3000);
    shape.Start(ParticleSystemState(), particles, Identity(), 0);
    int perEdge[3] = {0, 0, 0};
    for (size_t i = 0; i < 3000; ++i)
    {
        const Vector3f p = particles.position[i];
        float best = 1e9f;
        int edge = -1;
        for (int e = 0; e < 3; ++e)
        {
            const float d = SegmentDistance(p, corners[e], corners[(e + 1) % 3]);
            if (d < best)
                best = d, edge = e;
        }
        ASSERT_LT(best, 1e-5f) << i;
        ++perEdge[edge];
    }
    for (int e = 0; e < 3; ++e)
        EXPECT_GT(perEdge[e], 500) << e;
}

TEST_F(ShapeMeshTest, TrianglesAreDrawnByArea)
{
    // Area 3 near the origin, area 1 at x = 10.
    ShapeModule shape;
    Attach(shape,
           MakeMesh({Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 2, 0), Vector3f(10, 0, 0), Vector3f(12, 0, 0),
                     Vector3f(10, 1, 0)},
                    {3, 4, 5, 0, 1, 2}),
           kPlacementTriangle);
    ASSERT_EQ(shape.GetTriangleCache().size(), 2u);
    EXPECT_FLOAT_EQ(shape.GetTriangleCache()[0].area, 3.0f);  // largest first
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 4.0f);
    ParticleSystemParticles particles;
    NewParticles(particles, kSamples);
    shape.Start(ParticleSystemState(), particles, Identity(), 0);
    size_t first = 0;
    for (size_t i = 0; i < kSamples; ++i)
        first += particles.position[i].x < 5.0f;
    EXPECT_NEAR(double(first) / kSamples, 0.75, 0.02);
}

TEST_F(ShapeMeshTest, VertexColoursTintAndMissingChannelsDefault)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    ShapeModule plain;
    Attach(plain, mesh, kPlacementVertex);
    ASSERT_EQ(plain.GetVertexCache().size(), 3u);
    for (const ShapeVertex& v : plain.GetVertexCache())
    {
        EXPECT_EQ(SqrMagnitude(v.normal), 0.0f);
        EXPECT_EQ(v.color.r + v.color.g + v.color.b + v.color.a, 4 * 255);
    }

    const std::vector<ColorRGBA32> colors(3, ColorRGBA32{255, 0, 255, 0});
    mesh->SetColors32(colors.data(), colors.size());
    for (int placement : {kPlacementVertex, kPlacementTriangle})
    {
        ShapeModule tinted;
        Attach(tinted, mesh, placement);
        ParticleSystemParticles particles;
        NewParticles(particles, 50);
        tinted.Start(ParticleSystemState(), particles, Identity(), 0);
        for (size_t i = 0; i < 50; ++i)
        {
            EXPECT_EQ(particles.color[i].r, 200);
            EXPECT_EQ(particles.color[i].g, 0);
            EXPECT_EQ(particles.color[i].b, 200);
            EXPECT_EQ(particles.color[i].a, 0);
        }
    }
}

TEST_F(ShapeMeshTest, StripPlacesAsItsUnrolledList)
{
    const std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                            Vector3f(1, 1, 0), Vector3f(0, 2, 0), Vector3f(2, 3, 0)};
    const std::vector<uint16_t> strip = {0, 1, 2, 3, 3, 4, 5};
    std::vector<uint16_t> list(CountTrianglesInStrip(strip.data(), strip.size()) * 3);
    list.resize(Destripify(strip.data(), strip.size(), list.data()));
    ShapeModule stripShape, listShape;
    Attach(stripShape, MakeMesh(vertices, std::vector<uint32_t>(strip.begin(), strip.end()), 1), kPlacementTriangle);
    Attach(listShape, MakeMesh(vertices, std::vector<uint32_t>(list.begin(), list.end()), 0), kPlacementTriangle);
    ASSERT_EQ(stripShape.GetTriangleCache().size(), list.size() / 3);
    ParticleSystemParticles a, b;
    NewParticles(a, 200);
    NewParticles(b, 200);
    stripShape.Start(ParticleSystemState(), a, Identity(), 0);
    listShape.Start(ParticleSystemState(), b, Identity(), 0);
    for (size_t i = 0; i < 200; ++i)
    {
        ASSERT_EQ(a.position[i].x, b.position[i].x) << i;
        ASSERT_EQ(a.position[i].y, b.position[i].y) << i;
    }
}

namespace
{
struct UnplacedRow
{
    const char* name;
    bool withMesh;
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    int topology;
    bool destroyAfterCache;
};

std::ostream& operator<<(std::ostream& out, const UnplacedRow& row) { return out << row.name; }

class ShapeMeshUnplaced : public ShapeMeshTest, public ::testing::WithParamInterface<UnplacedRow>
{
};

TEST_P(ShapeMeshUnplaced, KeepsTheInitialPlacement)
{
    const UnplacedRow& row = GetParam();
    ShapeModule shape;
    Attach(shape, row.withMesh ? MakeMesh(row.vertices, row.indices, row.topology) : nullptr, kPlacementTriangle);
    if (row.destroyAfterCache)
    {
        EXPECT_FALSE(shape.GetTriangleCache().empty());
        shape.MeshDestroyed();
        EXPECT_FALSE(shape.GetTriangleCache().empty());  // the caches stay
    }
    for (int placement : {kPlacementVertex, kPlacementEdge, kPlacementTriangle})
    {
        shape.placementMode = placement;
        ParticleSystemParticles particles;
        NewParticles(particles, 10);
        shape.Start(ParticleSystemState(), particles, Identity(), 0);
        for (size_t i = 0; i < 10; ++i)
        {
            EXPECT_EQ(SqrMagnitude(particles.position[i]), 0.0f);
            EXPECT_EQ(particles.velocity[i].z, 1.0f);
            EXPECT_EQ(particles.color[i].r, 200);
        }
    }
}

const std::vector<Vector3f> kTriangle = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};

INSTANTIATE_TEST_SUITE_P(Meshes, ShapeMeshUnplaced,
                         ::testing::Values(UnplacedRow{"NoMesh", false, {}, {}, 0, false},
                                           UnplacedRow{"LineTopology", true, kTriangle, {0, 1, 1, 2}, 3, false},
                                           UnplacedRow{"NoVertices", true, {}, {}, 0, false},
                                           UnplacedRow{"DegenerateStrip", true, kTriangle, {0, 0, 1, 1}, 1, false},
                                           UnplacedRow{"DestroyedMesh", true, kTriangle, {0, 1, 2}, 0, true}),
                         [](const ::testing::TestParamInfo<UnplacedRow>& info) { return std::string(info.param.name); });
} // namespace

TEST_F(ShapeMeshTest, DamagedIndicesAreLeftOut)
{
    // Two good triangles, then the index buffer is damaged as a file could leave it.
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2, 1, 3, 2});
    mesh->GetSubMeshBuffer16(0)[4] = 999;  // the second triangle points past the vertices
    ShapeModule shape;
    Attach(shape, mesh, kPlacementTriangle);
    ASSERT_EQ(shape.GetTriangleCache().size(), 1u);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 0.5f);

    // A stored index count that is not a multiple of 3, then one below 3: whole triangles only.
    SubMesh& stored = const_cast<SubMesh&>(mesh->GetSubMesh(0));
    mesh->GetSubMeshBuffer16(0)[4] = 3;
    stored.indexCount = 5;
    shape.BuildMeshCache();
    EXPECT_EQ(shape.GetTriangleCache().size(), 1u);
    stored.indexCount = 2;
    shape.BuildMeshCache();
    EXPECT_TRUE(shape.GetTriangleCache().empty());
    // A count beyond the index buffer reads only what the buffer holds.
    stored.indexCount = 600;
    shape.BuildMeshCache();
    EXPECT_EQ(shape.GetTriangleCache().size(), 2u);
    stored.indexCount = 6;

    // Vertex placement never needs the triangles, but nothing is placed without them.
    ParticleSystemParticles particles;
    NewParticles(particles, 5);
    shape.Start(ParticleSystemState(), particles, Identity(), 0);
}

TEST_F(ShapeMeshTest, MeshUserLinkFollowsTheMesh)
{
    Mesh* first = MakeMesh(kTriangle, {0, 1, 2});
    Mesh* second = MakeMesh(kTriangle, {0, 1, 2, 1, 3, 2});
    Mesh* owner = MakeMesh({}, {});
    ShapeModule shape;
    Attach(shape, first, kPlacementTriangle);
    EXPECT_FALSE(shape.IsLinkedToMesh());  // nobody to tell
    Attach(shape, first, kPlacementTriangle, owner);
    EXPECT_TRUE(shape.IsLinkedToMesh());
    EXPECT_EQ(shape.GetCachedMesh(), first);
    Attach(shape, second, kPlacementTriangle, owner);
    EXPECT_EQ(shape.GetCachedMesh(), second);
    EXPECT_EQ(shape.GetTriangleCache().size(), 2u);
    // Mesh bounds reach the shape's bounds.
    Vector3f lo, hi;
    shape.CalculateBounds(lo, hi, Vector3f(1, 1, 1), 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    // An edit of the new mesh reaches the owner through the link (and the old mesh has none).
    const std::vector<Vector3f> moved(4, Vector3f(1, 1, 1));
    second->SetVertices(moved.data(), moved.size());
    DeleteObjectLocked(first);
    meshes.erase(meshes.begin());
    EXPECT_TRUE(shape.IsLinkedToMesh());
}

// ---- bounds

namespace
{
struct BoundsRow
{
    const char* name;
    ShapeType type;
    bool randomDirection;
    Vector3f min, max;
};

std::ostream& operator<<(std::ostream& out, const BoundsRow& row) { return out << row.name; }

class ShapeBounds : public ::testing::TestWithParam<BoundsRow>
{
};

// Radius 2, angle 30°, length 4, box 2 × 4 × 6, emitter scale (1, 2, 1), distances 1 and 5.
TEST_P(ShapeBounds, BoxOfTheTravelledShape)
{
    const BoundsRow& row = GetParam();
    ShapeModule shape;
    shape.type = row.type;
    shape.randomDirection = row.randomDirection;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 4.0f;
    shape.boxX = 2.0f;
    shape.boxY = 4.0f;
    shape.boxZ = 6.0f;
    Vector3f lo(99, 99, 99), hi(-99, -99, -99);
    shape.CalculateBounds(lo, hi, Vector3f(1.0f, 2.0f, 1.0f), 1.0f, 5.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(lo[axis], row.min[axis], 1e-4f) << axis;
        EXPECT_NEAR(hi[axis], row.max[axis], 1e-4f) << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeBounds,
    ::testing::Values(
        BoundsRow{"SphereVolume", kShapeSphereVolume, false, Vector3f(-7, -9, -7), Vector3f(7, 9, 7)},
        BoundsRow{"SphereSurface", kShapeSphereSurface, false, Vector3f(-7, -9, -7), Vector3f(7, 9, 7)},
        BoundsRow{"HemisphereVolume", kShapeHemisphereVolume, false, Vector3f(-7, -9, 0), Vector3f(7, 9, 7)},
        BoundsRow{"HemisphereSurface", kShapeHemisphereSurface, false, Vector3f(-7, -9, 0), Vector3f(7, 9, 7)},
        BoundsRow{"ConeBase", kShapeConeBase, false, Vector3f(-4.5f, -6.5f, 0), Vector3f(4.5f, 6.5f, 5)},
        BoundsRow{"ConeBaseRandomDirection", kShapeConeBase, true, Vector3f(-4.5f, -6.5f, 0), Vector3f(4.5f, 6.5f, 5)},
        BoundsRow{"Box", kShapeBox, false, Vector3f(-1, -4, -3), Vector3f(1, 4, 8)},
        BoundsRow{"BoxRandomDirection", kShapeBox, true, Vector3f(-6, -9, -8), Vector3f(6, 9, 8)},
        BoundsRow{"MeshWithoutMesh", kShapeMesh, false, Vector3f(-5, -5, -5), Vector3f(5, 5, 5)},
        BoundsRow{"ConeBaseRim", kShapeConeBaseRim, false, Vector3f(-4.5f, -6.5f, 0), Vector3f(4.5f, 6.5f, 5)},
        // Particles on the axis travel the whole length up: the box reaches length, not length × cos α.
        BoundsRow{"ConeVolume", kShapeConeVolume, false, Vector3f(-6.5f, -10.5f, 0), Vector3f(6.5f, 10.5f, 9.0f)},
        BoundsRow{"ConeVolumeRim", kShapeConeVolumeRim, false, Vector3f(-6.5f, -10.5f, 0),
                  Vector3f(6.5f, 10.5f, 8.4641016f)}),
    [](const ::testing::TestParamInfo<BoundsRow>& info) { return std::string(info.param.name); });
} // namespace

// ---- settings

namespace
{
struct ShapeConsistencyRow
{
    const char* name;
    int type, placement;
    float angle, radius, box;
    int expectedType, expectedPlacement;
    float expectedAngle, expectedRadius, expectedBox;
};

std::ostream& operator<<(std::ostream& out, const ShapeConsistencyRow& row) { return out << row.name; }

class ShapeConsistency : public ::testing::TestWithParam<ShapeConsistencyRow>
{
};

TEST_P(ShapeConsistency, ClampsTheSettings)
{
    const ShapeConsistencyRow& row = GetParam();
    ShapeModule shape;
    shape.type = row.type;
    shape.placementMode = row.placement;
    shape.angle = row.angle;
    shape.radius = row.radius;
    shape.boxX = shape.boxY = shape.boxZ = shape.length = row.box;
    shape.CheckConsistency();
    EXPECT_EQ(shape.type, row.expectedType);
    EXPECT_EQ(shape.placementMode, row.expectedPlacement);
    EXPECT_EQ(shape.angle, row.expectedAngle);
    EXPECT_EQ(shape.radius, row.expectedRadius);
    EXPECT_EQ(shape.boxX, row.expectedBox);
    EXPECT_EQ(shape.boxZ, row.expectedBox);
    EXPECT_EQ(shape.length, row.expectedBox);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ShapeConsistency,
    ::testing::Values(ShapeConsistencyRow{"High", 12, 5, 100.0f, 0.0f, -1.0f, 9, 2, 90.0f, 0.01f, 0.0f},
                      ShapeConsistencyRow{"Low", -1, -3, -5.0f, -2.0f, 0.0f, 0, 0, 0.0f, 0.01f, 0.0f},
                      ShapeConsistencyRow{"InRange", 8, 1, 45.0f, 3.0f, 2.0f, 8, 1, 45.0f, 3.0f, 2.0f}),
    [](const ::testing::TestParamInfo<ShapeConsistencyRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(ShapeModule, StoredFormAndTheMeshReference)
{
    StoredBytes stored;
    stored.Add(uint8_t(1)).Align().Add(int32_t(kShapeBox)).Add(1.5f).Add(25.0f).Add(5.0f).Add(1.0f).Add(2.0f).Add(3.0f);
    stored.Add(int32_t(kPlacementEdge)).Add(int32_t(4242)).Add(int32_t(0)).Add(uint8_t(1)).Align();
    ShapeModule shape;
    EXPECT_EQ(ReadValue(shape, stored.bytes), stored.bytes.size());
    EXPECT_EQ(shape.type, kShapeBox);
    EXPECT_EQ(shape.radius, 1.5f);
    EXPECT_EQ(shape.boxZ, 3.0f);
    EXPECT_EQ(shape.placementMode, kPlacementEdge);
    EXPECT_EQ(shape.m_Mesh.GetInstanceID(), 4242);
    EXPECT_TRUE(shape.randomDirection);
    EXPECT_EQ(WriteValue(shape), stored.bytes);

    const TypeTree tree = TreeOf(shape);
    EXPECT_EQ(tree.version, 2);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"enabled", "type", "radius", "angle", "length", "boxX", "boxY",
                                                          "boxZ", "placementMode", "m_Mesh", "randomDirection"}));

    CountingFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    remap.Transfer(shape, "value");
    EXPECT_EQ(functor.visited, std::vector<int32_t>{4242});
    EXPECT_EQ(shape.m_Mesh.GetInstanceID(), 5242);
}

TEST(ShapeModule, FixedSeedPlacesIdenticallyAfterEveryReset)
{
    ShapeModule shape;
    shape.type = kShapeSphereVolume;
    ParticleSystemParticles first, again;
    Place(shape, first, 100, 77);
    Place(shape, again, 100, 77);
    for (size_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ(first.position[i].x, again.position[i].x);
        ASSERT_EQ(first.velocity[i].y, again.velocity[i].y);
    }
}
