// Light probes: interpolation over a hand-built tetrahedral fixture (one inner cell, four outer
// cells with hull rays, the outer polynomials derived in double precision in the test), the cubic
// solver against bisection, the coefficient setter, the stored form and damaged assets.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

namespace
{
struct D3
{
    double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Add(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 Mul(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double DotD(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 CrossD(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 ToD(const Vector3f& v) { return {v.x, v.y, v.z}; }

// Probe SH that is linear in position: value k = alpha_k + beta_k . p.
float LinearSH(int k, const Vector3f& p)
{
    return 0.1f * float(k) + (0.3f + 0.01f * float(k)) * p.x - 0.2f * p.y + (0.05f * float(k % 5)) * p.z;
}

struct ProbeFixture
{
    std::vector<Vector3f> positions;
    std::vector<LightProbeCoefficients> coefficients;
    std::vector<LightProbeTetrahedron> cells;
    std::vector<Vector3f> rays;
};

// f(t; p) = (p - A(t)) . ((C(t) - A(t)) x (B(t) - A(t))) with X(t) = X + t ray(X): the moved face
// passes through p where f = 0. Its cubic coefficients are linear in p.
double FaceFunction(const D3 v[3], const D3 r[3], D3 p, double t)
{
    const D3 a = Add(v[0], Mul(r[0], t)), b = Add(v[1], Mul(r[1], t)), c = Add(v[2], Mul(r[2], t));
    return DotD(Sub(p, a), CrossD(Sub(c, a), Sub(b, a)));
}

// The four coefficients (t^0 .. t^3) of the cubic through its values at t = 0, 1, 2, 3.
std::array<double, 4> CubicCoefficients(const D3 v[3], const D3 r[3], D3 p)
{
    const double f0 = FaceFunction(v, r, p, 0), f1 = FaceFunction(v, r, p, 1), f2 = FaceFunction(v, r, p, 2),
                 f3 = FaceFunction(v, r, p, 3);
    const double d1 = f1 - f0, d2 = f2 - 2 * f1 + f0, d3 = f3 - 3 * f2 + 3 * f1 - f0;
    const double c3 = d3 / 6.0;
    const double c2 = d2 / 2.0 - 3.0 * c3;
    const double c1 = d1 - c2 - c3;
    return {f0, c1, c2, c3};
}

ProbeFixture MakeFixture()
{
    ProbeFixture f;
    f.positions = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 4)};
    const Vector3f centroid(1, 1, 1);
    for (const Vector3f& p : f.positions)
    {
        LightProbeCoefficients c;
        for (int k = 0; k < 27; ++k)
            c.sh[k] = LinearSH(k, p);
        f.coefficients.push_back(c);
        f.rays.push_back(Normalize(p - centroid));
    }
    // Cell 0: the inner cell; weights of p from (p - P3) through the inverse edge matrix.
    LightProbeTetrahedron inner;
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = i;
        inner.neighbors[i] = 1 + i;
    }
    {
        const D3 e[3] = {Sub(ToD(f.positions[0]), ToD(f.positions[3])), Sub(ToD(f.positions[1]), ToD(f.positions[3])),
                         Sub(ToD(f.positions[2]), ToD(f.positions[3]))};
        // Columns e0, e1, e2; inverse rows are the cross products over the determinant.
        const double det = DotD(e[0], CrossD(e[1], e[2]));
        const D3 rows[3] = {CrossD(e[1], e[2]), CrossD(e[2], e[0]), CrossD(e[0], e[1])};
        for (int r = 0; r < 3; ++r)
        {
            inner.matrix.Get(r, 0) = float(rows[r].x / det);
            inner.matrix.Get(r, 1) = float(rows[r].y / det);
            inner.matrix.Get(r, 2) = float(rows[r].z / det);
            inner.matrix.Get(r, 3) = 0.0f;
        }
    }
    f.cells.push_back(inner);
    // Cells 1 + k: the outer cell on the face opposite inner vertex k, wound so that
    // (C - A) x (B - A) points away from the inner cell.
    for (int k = 0; k < 4; ++k)
    {
        int face[3], n = 0;
        for (int i = 0; i < 4; ++i)
            if (i != k)
                face[n++] = i;
        const D3 inward = Sub(ToD(f.positions[k]), ToD(f.positions[face[0]]));
        const D3 outward = CrossD(Sub(ToD(f.positions[face[2]]), ToD(f.positions[face[0]])),
                                  Sub(ToD(f.positions[face[1]]), ToD(f.positions[face[0]])));
        if (DotD(outward, inward) > 0)
            std::swap(face[1], face[2]);
        LightProbeTetrahedron cell;
        for (int i = 0; i < 3; ++i)
        {
            cell.indices[i] = face[i];
            cell.neighbors[i] = 1 + face[i]; // the edge opposite vertex i borders the face opposite it
        }
        cell.indices[3] = -1;
        cell.neighbors[3] = 0;
        D3 v[3], r[3];
        for (int i = 0; i < 3; ++i)
        {
            v[i] = ToD(f.positions[face[i]]);
            r[i] = ToD(f.rays[face[i]]);
        }
        const std::array<double, 4> at0 = CubicCoefficients(v, r, {0, 0, 0});
        const D3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const double lead = at0[3];
        // Rows: a (t^2), b (t^1), c (t^0), each over the leading coefficient.
        for (int row = 0; row < 3; ++row)
        {
            const int power = 2 - row;
            for (int axis = 0; axis < 3; ++axis)
                cell.matrix.Get(row, axis) = float((CubicCoefficients(v, r, axes[axis])[power] - at0[power]) / lead);
            cell.matrix.Get(row, 3) = float(at0[power] / lead);
        }
        f.cells.push_back(cell);
    }
    return f;
}

// The largest real root of t^3 + a t^2 + b t + c by bisection in double precision, over the
// monotonic pieces between the critical points (so that a near-double root is not stepped over).
double BisectLargestRoot(double a, double b, double c)
{
    auto f = [&](double t) { return ((t + a) * t + b) * t + c; };
    auto bisect = [&](double lo, double hi) {
        // f(lo) <= 0 < f(hi), f increasing between them.
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (f(mid) > 0.0 ? hi : lo) = mid;
        }
        return 0.5 * (lo + hi);
    };
    const double bound = 1.0 + std::max(std::fabs(a), std::max(std::fabs(b), std::fabs(c)));
    const double disc = 4 * a * a - 12 * b; // of 3t^2 + 2a t + b
    if (disc > 0)
    {
        const double localMax = (-2 * a - std::sqrt(disc)) / 6, localMin = (-2 * a + std::sqrt(disc)) / 6;
        const double atMin = f(localMin);
        return atMin < 0 ? bisect(localMin, bound) : bisect(-bound, localMax);
    }
    return bisect(-bound, bound);
}

LightProbes* MakeProbes(const ProbeFixture& f)
{
    LightProbes* probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    probes->Reset();
    EXPECT_TRUE(probes->SetData(f.positions, f.coefficients, f.cells, f.rays));
    return probes;
}

std::vector<uint8_t> ProbeBytes(const ProbeFixture& f)
{
    StoredBytes b;
    b.Str("Probes");
    b.U32(uint32_t(f.positions.size()));
    for (const Vector3f& p : f.positions)
        b.F32(p.x).F32(p.y).F32(p.z);
    b.U32(uint32_t(f.coefficients.size()));
    for (const LightProbeCoefficients& c : f.coefficients)
        for (float v : c.sh)
            b.F32(v);
    b.U32(uint32_t(f.cells.size()));
    for (const LightProbeTetrahedron& t : f.cells)
    {
        for (int i = 0; i < 4; ++i)
            b.I32(t.indices[i]);
        for (int i = 0; i < 4; ++i)
            b.I32(t.neighbors[i]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                b.F32(t.matrix.Get(r, c));
    }
    b.U32(uint32_t(f.rays.size()));
    for (const Vector3f& p : f.rays)
        b.F32(p.x).F32(p.y).F32(p.z);
    return b.data;
}

bool AllZero(const float sh[27])
{
    for (int i = 0; i < 27; ++i)
        if (sh[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST_F(LightingTest, ProbeInterpolationAtProbesInsideAndOutside)
{
    const ProbeFixture fixture = MakeFixture();
    LightProbes* probes = MakeProbes(fixture);
    ScopedObjectForTest guard(probes);
    float sh[27], weights[4], t = 0;
    // At each probe: that probe's SH.
    for (size_t i = 0; i < fixture.positions.size(); ++i)
    {
        int cell = -1;
        probes->GetInterpolatedLightProbe(fixture.positions[i], nullptr, sh, cell, weights, t);
        for (int k = 0; k < 27; ++k)
            EXPECT_NEAR(fixture.coefficients[i].sh[k], sh[k], 1e-5f) << i << " " << k;
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Inside: weights sum to 1 and a linear SH field comes back exactly.
    for (int n = 0; n < 500; ++n)
    {
        float b[4], sum = 0;
        for (float& v : b)
            sum += (v = unit(rng));
        Vector3f p(0, 0, 0);
        for (int i = 0; i < 4; ++i)
            p = p + fixture.positions[size_t(i)] * (b[i] / sum);
        int cell = int(rng() % 5);
        probes->GetInterpolatedLightProbe(p, nullptr, sh, cell, weights, t);
        ASSERT_EQ(0, cell);
        EXPECT_NEAR(1.0f, weights[0] + weights[1] + weights[2] + weights[3], 1e-5f);
        for (int k = 0; k < 27; ++k)
            ASSERT_NEAR(LinearSH(k, p), sh[k], 1e-5f) << n << " " << k;
    }
    // Outside: an outer cell, three non-negative weights and weight 3 = 0.
    int outside = 0;
    for (int n = 0; n < 500; ++n)
    {
        const Vector3f p(unit(rng) * 20 - 8, unit(rng) * 20 - 8, unit(rng) * 20 - 8);
        if (p.x > 0 && p.y > 0 && p.z > 0 && p.x + p.y + p.z < 4)
            continue;
        ++outside;
        int cell = -1;
        probes->GetInterpolatedLightProbe(p, nullptr, sh, cell, weights, t);
        ASSERT_GE(cell, 1) << p.x << " " << p.y << " " << p.z;
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(weights[i], -1e-5f) << n;
        EXPECT_EQ(0.0f, weights[3]);
        EXPECT_GE(t, 0.0f);
        // The point lies on the moved face: the cubic vanishes at the returned offset.
        const LightProbeTetrahedron& c = fixture.cells[size_t(cell)];
        D3 v[3], r[3];
        for (int i = 0; i < 3; ++i)
        {
            v[i] = ToD(fixture.positions[size_t(c.indices[i])]);
            r[i] = ToD(fixture.rays[size_t(c.indices[i])]);
        }
        EXPECT_NEAR(0.0, FaceFunction(v, r, ToD(p), t), 1e-2 * (1 + t * t * t)) << n;
    }
    EXPECT_GT(outside, 400);
}

TEST_F(LightingTest, CubicRootMatchesBisection)
{
    const ProbeFixture fixture = MakeFixture();
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int checked = 0;
    for (int n = 0; n < 10000; ++n)
    {
        const Vector3f p(unit(rng) * 40 - 20, unit(rng) * 40 - 20, unit(rng) * 40 - 20);
        const LightProbeTetrahedron& cell = fixture.cells[1 + size_t(n % 4)];
        double coef[3];
        for (int r = 0; r < 3; ++r)
            coef[r] = double(cell.matrix.Get(r, 0)) * p.x + double(cell.matrix.Get(r, 1)) * p.y +
                      double(cell.matrix.Get(r, 2)) * p.z + cell.matrix.Get(r, 3);
        const double root = LightProbes::SolveCubic(coef[0], coef[1], coef[2]);
        const double expected = BisectLargestRoot(coef[0], coef[1], coef[2]);
        ASSERT_NEAR(expected, root, 1e-6 * std::max(1.0, std::fabs(expected)))
            << n << " " << coef[0] << " " << coef[1] << " " << coef[2];
        ++checked;
    }
    EXPECT_EQ(10000, checked);

    // D = 0 (a double root at 1 and a simple one at -2: the sign change is at -2).
    EXPECT_NEAR(-2.0, LightProbes::SolveCubic(0, -3, 2), 1e-9);
    // u = 0: p' = 0 and q' > 0, t^3 + 2 = 0 (the plain formula divides by zero).
    const double u0 = LightProbes::SolveCubic(0, 0, 2);
    EXPECT_NEAR(-std::cbrt(2.0), u0, 1e-12);
    EXPECT_NEAR(BisectLargestRoot(0, 0, 2), u0, 1e-9);
    // Near a double root: the root stays finite and on the cubic as rounded.
    for (int n = 0; n < 20000; ++n)
    {
        const double r = unit(rng) * 10 - 5, s = r - 1 - unit(rng) * 5;
        // (t - r)^2 (t - s), expanded.
        const double a = -(2 * r + s), b = r * r + 2 * r * s, c = -r * r * s;
        const double t = LightProbes::SolveCubic(a, b, c);
        ASSERT_TRUE(std::isfinite(t)) << n;
        // A root of the cubic as rounded (the double root may split or vanish by rounding).
        const double residual = ((t + a) * t + b) * t + c;
        const double scale = std::fabs(t * t * t) + std::fabs(a * t * t) + std::fabs(b * t) + std::fabs(c);
        EXPECT_LE(std::fabs(residual), 1e-9 * scale) << n;
    }
    // A discriminant rounded below zero while |q'| is just above sqrt(-p'^3): the cosine is
    // clamped (unclamped, arccos gives NaN). p' = -1, q' = 1 has the double root 1.
    for (int ulps = 1; ulps <= 4; ++ulps)
    {
        double q = 1.0;
        for (int k = 0; k < ulps; ++k)
            q = std::nextafter(q, 2.0);
        const double t = LightProbes::SolveDepressedCubic(-1.0, q, -1e-17, 0.5);
        ASSERT_TRUE(std::isfinite(t)) << ulps;
        EXPECT_NEAR(0.5, t, 1e-7) << ulps;
    }
}

TEST_F(LightingTest, ProbeEdgeCases)
{
    float sh[27], weights[4] = {9, 9, 9, 9}, t = 0;
    // No cells: zero SH, cell -1, zero weights.
    LightProbes* empty = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest emptyGuard(empty);
    int cell = 3;
    empty->GetInterpolatedLightProbe(Vector3f(1, 2, 3), nullptr, sh, cell, weights, t);
    EXPECT_EQ(-1, cell);
    EXPECT_TRUE(AllZero(sh));
    for (float w : weights)
        EXPECT_EQ(0.0f, w);

    // A start index past the cells with no renderer starts at cell 0; with a renderer, at its
    // remembered cell, which is then updated.
    const ProbeFixture fixture = MakeFixture();
    LightProbes* probes = MakeProbes(fixture);
    ScopedObjectForTest guard(probes);
    cell = 5;
    probes->GetInterpolatedLightProbe(Vector3f(1, 1, 1), nullptr, sh, cell, weights, t);
    EXPECT_EQ(0, cell);
    RendererTestClasses::ClothRenderer* renderer = MakeTestRenderer();
    renderer->GetLastLightProbeTetIndex() = 2;
    cell = -1;
    probes->GetInterpolatedLightProbe(Vector3f(-3, 1, 1), renderer, sh, cell, weights, t);
    EXPECT_EQ(cell, renderer->GetLastLightProbeTetIndex());
    EXPECT_GE(cell, 1);

    // 26 floats for one probe: the error names 0 and 1 and the values stay.
    LightProbes* one = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest oneGuard(one);
    LightProbeCoefficients c;
    for (int k = 0; k < 27; ++k)
        c.sh[k] = float(k);
    ASSERT_TRUE(one->SetData({Vector3f(0, 0, 0)}, {c}, {}, {Vector3f(0, 0, 1)}));
    TakeLoggedErrors();
    std::vector<float> wrong(26, 7.0f);
    one->SetCoefficients(wrong.data(), 26);
    auto errors = TakeLoggedErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("Number of coefficient sets (0) has to be equal to current light probe count (1).", errors[0].first);
    EXPECT_EQ(5.0f, one->GetCoefficients()[0].sh[5]);
    one->SetCoefficients(nullptr, 27);
    EXPECT_EQ(1u, TakeLoggedErrors().size());
    std::vector<float> right(27, 7.0f);
    one->SetCoefficients(right.data(), 27);
    EXPECT_TRUE(TakeLoggedErrors().empty());
    EXPECT_EQ(7.0f, one->GetCoefficients()[0].sh[5]);
}

TEST_F(LightingTest, ProbeStoredFormRoundTripsAndTypeTree)
{
    const ProbeFixture fixture = MakeFixture();
    const std::vector<uint8_t> bytes = ProbeBytes(fixture);
    LightProbes* probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest guard(probes);
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    probes->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_TRUE(TakeLoggedErrors().empty());
    EXPECT_EQ(4, probes->GetProbeCount());
    EXPECT_EQ(5, probes->GetCellCount());
    EXPECT_EQ(fixture.cells[2].matrix.Get(1, 3), probes->GetTetrahedra()[2].matrix.Get(1, 3));
    EXPECT_EQ(bytes, WriteObjectBytes(*probes));

    TypeTree tree;
    GenerateTypeTree(*probes, tree, 0);
    // Meta flag 1 on three arrays (their children inherit it), 0x200000 on the Vector3f data.
    const struct
    {
        const char* path;
        const char* type;
        uint32_t meta;
    } rows[] = {{"bakedPositions", "vector", 1},         {"bakedPositions.Array.data", "Vector3f", 0x200001},
                {"bakedCoefficients", "vector", 0},      {"bakedCoefficients.Array.data", "LightmapData", 0},
                {"bakedCoefficients.Array.data.sh[26]", "float", 0},
                {"tetrahedra", "vector", 1},             {"tetrahedra.Array.data", "Tetrahedron", 1},
                {"tetrahedra.Array.data.neighbors[3]", "int", 1},
                {"tetrahedra.Array.data.matrix", "Matrix3x4f", 1},
                {"tetrahedra.Array.data.matrix.e23", "float", 1},
                {"hullRays", "vector", 1},               {"hullRays.Array.data", "Vector3f", 0x200001}};
    for (const auto& row : rows)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, row.path);
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_STREQ(row.type, node->type.c_str()) << row.path;
        EXPECT_EQ(row.meta, node->metaFlags & (1u | 0x200000u)) << row.path;
    }
    // Row order in the stream: e00, e01, e02, e03, e10, ...
    const TypeTree* matrix = FindTypeTreeByPath(tree, "tetrahedra.Array.data.matrix");
    EXPECT_STREQ("e01", std::next(matrix->children.begin())->name.c_str());
}

TEST_F(LightingTest, DamagedProbeAssetsAreRefusedAndGiveNoLight)
{
    const ProbeFixture fixture = MakeFixture();
    const std::vector<uint8_t> good = ProbeBytes(fixture);
    auto readAndProbe = [&](const std::vector<uint8_t>& bytes, const char* what) {
        LightProbes* probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
        ScopedObjectForTest guard(probes);
        TakeLoggedErrors();
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        probes->TransferRead(reader);
        EXPECT_EQ(1u, TakeLoggedErrors().size()) << what;
        EXPECT_EQ(0, probes->GetCellCount()) << what;
        float sh[27], w[4], t;
        int cell = 0;
        probes->GetInterpolatedLightProbe(Vector3f(1, 1, 1), nullptr, sh, cell, w, t);
        EXPECT_TRUE(AllZero(sh)) << what;
    };
    // Every prefix (past the name) is refused.
    for (size_t length = 12; length < good.size(); length += 7)
        readAndProbe(std::vector<uint8_t>(good.begin(), good.begin() + long(length)), "prefix");

    const size_t positionsCount = 12;                                     // after the name "Probes"
    const size_t coefficientsCount = positionsCount + 4 + 4 * 12;
    const size_t cellsCount = coefficientsCount + 4 + 4 * 27 * 4;
    const size_t firstCell = cellsCount + 4;
    const size_t raysCount = firstCell + 5 * 80;
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    ASSERT_EQ(4u, good[raysCount]);
    readAndProbe(patched(positionsCount, 0x80000000u), "position count 2^31");
    readAndProbe(patched(cellsCount, 0x80000000u), "cell count 2^31");
    readAndProbe(patched(firstCell + 4, 4), "probe index past the positions");
    readAndProbe(patched(firstCell + 80 + 8, 9), "an outer cell's probe past the positions");
    readAndProbe(patched(firstCell + 16, 5), "neighbour index past the cells");
    readAndProbe(patched(firstCell + 16, 0xFFFFFFFEu), "negative neighbour index");
    {
        // Three coefficient sets for four positions.
        ProbeFixture fewer = fixture;
        fewer.coefficients.pop_back();
        readAndProbe(ProbeBytes(fewer), "fewer coefficient sets");
        ProbeFixture rays = fixture;
        rays.rays.pop_back();
        readAndProbe(ProbeBytes(rays), "fewer hull rays");
    }
}

namespace
{
// The fixture's four arrays back to back in one resource image, and the stream that names them
// by (count, offset); the offsets are returned in stream order.
struct ImagedProbes
{
    std::vector<uint8_t> image;
    std::vector<uint8_t> stream;
    uint32_t offsets[4];
};

template<class T>
void AppendElements(std::vector<uint8_t>& out, const std::vector<T>& elements)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(elements.data());
    out.insert(out.end(), bytes, bytes + elements.size() * sizeof(T));
}

ImagedProbes MakeImagedProbes(const ProbeFixture& f)
{
    ImagedProbes result;
    result.offsets[0] = uint32_t(result.image.size());
    AppendElements(result.image, f.positions);
    result.offsets[1] = uint32_t(result.image.size());
    AppendElements(result.image, f.coefficients);
    result.offsets[2] = uint32_t(result.image.size());
    AppendElements(result.image, f.cells);
    result.offsets[3] = uint32_t(result.image.size());
    AppendElements(result.image, f.rays);
    StoredBytes b;
    b.Str("Probes");
    const size_t counts[4] = {f.positions.size(), f.coefficients.size(), f.cells.size(), f.rays.size()};
    for (int i = 0; i < 4; ++i)
        b.U32(uint32_t(counts[i])).U32(result.offsets[i]);
    result.stream = b.data;
    return result;
}

// A resource image file in a fresh temporary folder, removed with the object.
class ImageFile
{
public:
    explicit ImageFile(const std::vector<uint8_t>& bytes)
    {
        char pattern[] = "/tmp/vorel-probe-image-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "";
        m_Path = m_Folder + "/probes.resS";
        std::ofstream(m_Path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~ImageFile()
    {
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Folder, m_Path;
};

bool ReadFromImage(LightProbes& probes, const std::vector<uint8_t>& stream, ResourceImage& image)
{
    ResourceImageGroup group;
    group.images[0] = &image;
    BinaryReadTransfer reader(stream.data(), stream.size());
    reader.GetCachedReader().SetResourceImageGroup(group);
    reader.GetCachedReader().SetActiveResourceImage(0);
    probes.TransferRead(reader);
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}
} // namespace

// Through a resource image the four arrays are views of the image's bytes (no copy), the asset
// interpolates as the plain one does and writes back the plain stored form; an array outside the
// image or at an offset its elements cannot be read from is refused with one error and no light.
TEST_F(LightingTest, ProbeArraysFromAResourceImageAreUsedInPlace)
{
    const ProbeFixture fixture = MakeFixture();
    const ImagedProbes imaged = MakeImagedProbes(fixture);
    ImageFile file(imaged.image);
    ResourceImage image(file.Path(), false);
    ASSERT_EQ(imaged.image.size(), image.GetSize());

    LightProbes* probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest guard(probes);
    ASSERT_TRUE(ReadFromImage(*probes, imaged.stream, image));
    EXPECT_TRUE(TakeLoggedErrors().empty());
    EXPECT_STREQ("Probes", probes->GetName());
    ASSERT_EQ(4, probes->GetProbeCount());
    ASSERT_EQ(5, probes->GetCellCount());
    const void* starts[4] = {probes->GetPositions().data(), probes->GetCoefficients().data(),
                             probes->GetTetrahedra().data(), probes->GetHullRays().data()};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<const void*>(image.GetData() + imaged.offsets[i]), starts[i]) << "array " << i;
    EXPECT_TRUE(probes->GetTetrahedra().IsView());

    LightProbes* plain = MakeProbes(fixture);
    ScopedObjectForTest plainGuard(plain);
    const Vector3f points[] = {fixture.positions[2], Vector3f(0.2f, 0.1f, 0.15f), Vector3f(5, -3, 2)};
    for (const Vector3f& p : points)
    {
        float a[27], b[27], wa[4], wb[4], ta = 0, tb = 0;
        int ca = -1, cb = -1;
        probes->GetInterpolatedLightProbe(p, nullptr, a, ca, wa, ta);
        plain->GetInterpolatedLightProbe(p, nullptr, b, cb, wb, tb);
        EXPECT_EQ(cb, ca);
        for (int k = 0; k < 27; ++k)
            EXPECT_EQ(b[k], a[k]) << k;
    }
    EXPECT_EQ(ProbeBytes(fixture), WriteObjectBytes(*probes));

    // Setting the coefficients replaces the view with the asset's own copy.
    std::vector<float> values(4 * 27, 0.5f);
    probes->SetCoefficients(values.data(), int(values.size()));
    EXPECT_FALSE(probes->GetCoefficients().IsView());
    EXPECT_EQ(0.5f, probes->GetCoefficients()[3].sh[26]);
    EXPECT_TRUE(probes->GetPositions().IsView());

    // Hostile offsets: past the end, a count that overruns, and one not on a 4-byte boundary.
    const struct
    {
        size_t field; // byte of the stream holding the patched value
        uint32_t value;
    } hostile[] = {
        {12 + 4, uint32_t(imaged.image.size())},     // positions offset at the end, 4 elements
        {12 + 8 * 2, 0x7fffffffu},                   // tetrahedra count 2^31 - 1
        {12 + 8 * 3 + 4, imaged.offsets[3] + 2},     // hull rays misaligned
    };
    for (const auto& h : hostile)
    {
        std::vector<uint8_t> stream = imaged.stream;
        std::memcpy(&stream[h.field], &h.value, 4);
        LightProbes* bad = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
        ScopedObjectForTest badGuard(bad);
        ReadFromImage(*bad, stream, image);
        EXPECT_EQ(1u, TakeLoggedErrors().size()) << h.field;
        EXPECT_EQ(0, bad->GetCellCount()) << h.field;
        float sh[27], w[4], t = 0;
        int cell = 3;
        bad->GetInterpolatedLightProbe(Vector3f(0.2f, 0.1f, 0.15f), nullptr, sh, cell, w, t);
        EXPECT_TRUE(AllZero(sh)) << h.field;
        EXPECT_EQ(-1, cell) << h.field;
    }
}
