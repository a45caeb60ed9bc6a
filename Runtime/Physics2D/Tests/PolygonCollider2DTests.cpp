// Polygon colliders: the default pentagon, paths tessellated under the odd rule into valid convex
// fixtures that cover exactly the filled region (ring, L, 12-gon, random simple polygons), the
// path rules (first path decides, out-of-range SetPath, bounded SetPathCount), bad paths, the stored
// form of the paths and a path of a million points.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace PolygonCollider2DTestsFile
{
typedef std::vector<Vector2f> Path2D;

Path2D SquarePath(float half) { return {Vector2f(-half, -half), Vector2f(half, -half), Vector2f(half, half), Vector2f(-half, half)}; }
Path2D RegularPath(int n, float r)
{
    Path2D p;
    for (int i = 0; i < n; ++i)
        p.push_back(Vector2f(r * std::cos(6.2831853f * i / n), r * std::sin(6.2831853f * i / n)));
    return p;
}
// A simple polygon: one random angle in each of n equal sectors at random radii (star-shaped about
// the origin, without the slivers Box2D rightly refuses as pieces).
Path2D RandomSimplePath(std::mt19937& random, int n)
{
    std::uniform_real_distribution<float> jitter(0.2f, 0.8f), radius(1.0f, 3);
    Path2D p;
    for (int i = 0; i < n; ++i)
    {
        const float a = 6.2831853f * (float(i) + jitter(random)) / float(n), r = radius(random);
        p.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    return p;
}

void SetPaths(PolygonCollider2D& collider, const std::vector<Path2D>& paths)
{
    collider.GetPoly().SetPathCount(int(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        collider.GetPoly().SetPath(int(i), paths[i].data(), int(paths[i].size()));
    collider.RefreshShapes();
}

bool OddInside(const std::vector<Path2D>& paths, double x, double y)
{
    bool inside = false;
    for (const Path2D& p : paths)
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                inside = !inside;
    return inside;
}
double SegmentDistance(double px, double py, const b2Vec2& a, const b2Vec2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    double t = len > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}
double PieceArea(const b2PolygonShape& s)
{
    double a = 0;
    for (int i = 0; i < s.m_count; ++i)
    {
        const b2Vec2& p = s.m_vertices[i];
        const b2Vec2& q = s.m_vertices[(i + 1) % s.m_count];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return 0.5 * a;
}

// Each fixture is a valid convex piece of 3 to 8 vertices; on a grid every point the odd rule fills
// lies in exactly one piece and every other point in none (points near any edge left out).
void CheckCoverage(PolygonCollider2D& collider, const std::vector<Path2D>& paths, int grid)
{
    ASSERT_GT(collider.GetShapeCount(), 0);
    std::vector<const b2PolygonShape*> pieces;
    for (b2Fixture* f : collider.GetFixtures())
    {
        ASSERT_EQ(f->GetShape()->GetType(), b2Shape::e_polygon);
        const b2PolygonShape* s = static_cast<const b2PolygonShape*>(f->GetShape());
        ASSERT_GE(s->m_count, 3);
        ASSERT_LE(s->m_count, 8);
        std::vector<Vector2f> points;
        for (int i = 0; i < s->m_count; ++i)
            points.push_back(Vector2f(s->m_vertices[i].x, s->m_vertices[i].y));
        EXPECT_TRUE(IsValidPolygonShape(points.data(), int(points.size())));
        pieces.push_back(s);
    }
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const Path2D& p : paths)
        for (const Vector2f& q : p)
            lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y), hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
    b2Transform identity;
    identity.SetIdentity();
    for (int gx = 0; gx < grid; ++gx)
        for (int gy = 0; gy < grid; ++gy)
        {
            const double x = lo[0] + (hi[0] - lo[0]) * (gx + 0.5) / grid, y = lo[1] + (hi[1] - lo[1]) * (gy + 0.5) / grid;
            bool near = false;
            for (const Path2D& p : paths)
                for (size_t i = 0, j = p.size() - 1; i < p.size() && !near; j = i++)
                    near = SegmentDistance(x, y, b2Vec2(p[j].x, p[j].y), b2Vec2(p[i].x, p[i].y)) < 1e-4;
            for (const b2PolygonShape* s : pieces)
                for (int i = 0; i < s->m_count && !near; ++i)
                    near = SegmentDistance(x, y, s->m_vertices[i], s->m_vertices[(i + 1) % s->m_count]) < 1e-4;
            if (near)
                continue;
            int in = 0;
            for (const b2PolygonShape* s : pieces)
                in += s->TestPoint(identity, b2Vec2(float(x), float(y)));
            ASSERT_EQ(in, OddInside(paths, x, y) ? 1 : 0) << "at " << x << ", " << y;
        }
}
} // namespace PolygonCollider2DTestsFile
using namespace PolygonCollider2DTestsFile;

TEST_F(Physics2DTest, PolygonColliderWithoutRendererIsAClockwisePentagonOfRadiusOne)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    const Polygon2D& poly = collider->GetPolygon();
    ASSERT_EQ(poly.GetPathCount(), 1);
    const Polygon2D::Path& path = poly.GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_NEAR(path[0].x, 0, 1e-6f);
    EXPECT_NEAR(path[0].y, 1, 1e-6f);
    double area = 0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        EXPECT_NEAR(std::hypot(path[i].x, path[i].y), 1.0f, 1e-5f);
        const Vector2f& q = path[(i + 1) % path.size()];
        area += double(path[i].x) * q.y - double(q.x) * path[i].y;
    }
    EXPECT_LT(area, 0) << "clockwise";
    EXPECT_GT(path[1].x, 0) << "the second point lies to the right of the first";
    EXPECT_GE(collider->GetShapeCount(), 1);
}

TEST_F(Physics2DTest, PolygonColliderRingCoversOnlyTheRing)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    const std::vector<Path2D> paths = {SquarePath(2), SquarePath(1)};
    SetPaths(*collider, paths);
    double area = 0;
    for (b2Fixture* f : collider->GetFixtures())
        area += std::fabs(PieceArea(*static_cast<const b2PolygonShape*>(f->GetShape())));
    EXPECT_NEAR(area, 12.0, 1e-4);
    CheckCoverage(*collider, paths, 200);
}

struct PolygonPathsCase
{
    const char* name;
    std::vector<Path2D> paths;
    int minPieces;
};
std::ostream& operator<<(std::ostream& os, const PolygonPathsCase& c) { return os << c.name; }
class PolygonPaths2D : public Physics2DTest, public ::testing::WithParamInterface<PolygonPathsCase>
{
};
TEST_P(PolygonPaths2D, BecomeValidPiecesCoveringTheOddRule)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    SetPaths(*collider, GetParam().paths);
    EXPECT_GE(collider->GetShapeCount(), GetParam().minPieces);
    CheckCoverage(*collider, GetParam().paths, 100);
}
INSTANTIATE_TEST_SUITE_P(
    Shapes, PolygonPaths2D,
    ::testing::Values(
        PolygonPathsCase{"L", {{Vector2f(0, 0), Vector2f(3, 0), Vector2f(3, 1), Vector2f(1, 1), Vector2f(1, 3), Vector2f(0, 3)}}, 2},
        PolygonPathsCase{"ConvexTwelve", {RegularPath(12, 2)}, 2},
        PolygonPathsCase{"SelfCrossing", {{Vector2f(0, 0), Vector2f(2, 2), Vector2f(2, 0), Vector2f(0, 2)}}, 2},
        PolygonPathsCase{"LaterTwoPointPathIgnored", {SquarePath(1), {Vector2f(5, 5), Vector2f(6, 6)}}, 1}),
    [](const ::testing::TestParamInfo<PolygonPathsCase>& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, PolygonColliderRandomSimplePolygonsCoverTheirInside)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    std::mt19937 random(26107);
    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<Path2D> paths = {RandomSimplePath(random, 5 + int(random() % 56))};
        SetPaths(*collider, paths);
        CheckCoverage(*collider, paths, 40);
    }
}

TEST_F(Physics2DTest, PolygonColliderPathRules)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    // The first path decides: two points disable the collider whatever follows.
    SetPaths(*collider, {{Vector2f(0, 0), Vector2f(1, 1)}, SquarePath(1)});
    EXPECT_EQ(collider->GetShapeCount(), 0);
    // An index outside the two paths: the error, nothing changed.
    SetPaths(*collider, {SquarePath(1), SquarePath(3)});
    const int pieces = collider->GetShapeCount();
    {
        LogRecorder log;
        const Path2D square = SquarePath(5);
        EXPECT_FALSE(collider->GetPoly().SetPath(3, square.data(), 4));
        EXPECT_FALSE(collider->GetPoly().SetPath(-1, square.data(), 4));
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 2u);
    }
    ASSERT_EQ(collider->GetPolygon().GetPathCount(), 2);
    EXPECT_EQ(collider->GetPolygon().GetPath(1).front().x, -3);
    collider->RefreshShapes();
    EXPECT_EQ(collider->GetShapeCount(), pieces);
    // Index 0 on an empty polygon makes the first path.
    collider->GetPoly().SetPathCount(0);
    const Path2D square = SquarePath(1);
    EXPECT_TRUE(collider->GetPoly().SetPath(0, square.data(), 4));
    EXPECT_EQ(collider->GetPolygon().GetPathCount(), 1);
    EXPECT_EQ(collider->GetPolygon().GetTotalPointCount(), 4u);
    // A path count far beyond any use is refused before allocating.
    {
        LogRecorder log;
        EXPECT_FALSE(collider->GetPoly().SetPathCount(100000000));
        EXPECT_TRUE(log.Contains("Count is out of bounds"));
    }
    EXPECT_EQ(collider->GetPolygon().GetPathCount(), 1);
    // A scale of 0 maps every point onto one: no fixtures.
    collider->RefreshShapes();
    EXPECT_EQ(collider->GetShapeCount(), 1);
    TransformOf(collider->GetGameObjectPtr()).SetLocalScale(Vector3f(0, 0, 1));
    collider->RefreshShapes();
    EXPECT_EQ(collider->GetShapeCount(), 0);
}

TEST_F(Physics2DTest, PolygonColliderBadPathsMakeNoFixturesAndNoCrash)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, 1e30f})
    {
        SetPaths(*collider, {{Vector2f(0, 0), Vector2f(bad, 0), Vector2f(1, 1)}});
        EXPECT_EQ(collider->GetShapeCount(), 0) << bad;
        // A bad later path counts as empty; the first still makes its pieces.
        SetPaths(*collider, {SquarePath(1), {Vector2f(0, 0), Vector2f(bad, 0), Vector2f(1, 1)}});
        EXPECT_EQ(collider->GetShapeCount(), 1) << bad;
    }
    // Ten thousand small paths, each its own piece.
    std::vector<Path2D> many;
    for (int i = 0; i < 10000; ++i)
    {
        const float x = float(i % 100) * 3, y = float(i / 100) * 3;
        many.push_back({Vector2f(x, y), Vector2f(x + 1, y), Vector2f(x, y + 1)});
    }
    SetPaths(*collider, many);
    EXPECT_EQ(collider->GetShapeCount(), 10000);
}

// "m_Poly" after the collider's own fields: the path count, then per path its point count and the
// points as float pairs; read back into a collider of no game object, the paths are equal and
// make the same pieces; a count beyond the bytes left is refused.
TEST_F(Physics2DTest, PolygonPathsStoreAsCountedPointListsAndReadBack)
{
    PolygonCollider2D* source = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    const std::vector<Path2D> paths = {SquarePath(2), {}, {Vector2f(-0.5f, -0.5f), Vector2f(0.75f, -0.5f), Vector2f(0, 0.25f)}};
    SetPaths(*source, paths);
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    StoredBytes tail;
    tail.I32(3);
    for (const Path2D& path : paths)
    {
        tail.I32(int32_t(path.size()));
        for (const Vector2f& p : path)
            tail.F32(p.x).F32(p.y);
    }
    ASSERT_GE(bytes.size(), tail.data.size() + 8);
    EXPECT_TRUE(std::equal(tail.data.rbegin(), tail.data.rend(), bytes.rbegin())) << "m_Poly is the last field";
    PutU32(bytes, 0, 0); // the game object reference: none
    PutU32(bytes, 4, 0);

    PolygonCollider2D* copy =
        static_cast<PolygonCollider2D*>(Object::Produce(ClassID::PolygonCollider2D, 0, kMemBaseObject, kCreateObjectDefault));
    copy->Reset();
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    ASSERT_EQ(copy->GetPolygon().GetPathCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy->GetPolygon().GetPath(i), paths[size_t(i)]) << "path " << i;
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    // A path count that the bytes cannot hold: refused, no allocation of it.
    std::vector<uint8_t> hostile = bytes;
    PutU32(hostile, hostile.size() - tail.data.size(), 100000000u);
    EXPECT_FALSE(ReadObjectBytes(*copy, hostile));
    EXPECT_LE(copy->GetPolygon().GetPathCount(), 3);
    std::vector<uint8_t> hostilePoints = bytes;
    PutU32(hostilePoints, hostilePoints.size() - tail.data.size() + 4, 0x7FFFFFFFu);
    EXPECT_FALSE(ReadObjectBytes(*copy, hostilePoints));
    EXPECT_LE(copy->GetPolygon().GetTotalPointCount(), 7u);
    DeleteObjectLocked(copy);

    // The same stored form in a game object makes the same pieces.
    PolygonCollider2D* loaded = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "Q"));
    ASSERT_EQ(loaded->GetPolygon().GetTotalPointCount(), 5u);
    std::vector<uint8_t> own = WriteObjectBytes(*loaded);
    own.resize(own.size() - (4 + 4 + 5 * 8)); // its own pentagon off: one path of five points
    own.insert(own.end(), tail.data.begin(), tail.data.end());
    ASSERT_TRUE(ReadObjectBytes(*loaded, own));
    loaded->RefreshShapes();
    EXPECT_EQ(loaded->GetShapeCount(), source->GetShapeCount());

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {{"m_Poly", "Polygon2D"},
                 {"m_Poly.m_Paths", "vector"},
                 {"m_Poly.m_Paths.Array.data", "vector"},
                 {"m_Poly.m_Paths.Array.data.Array.data", "Vector2f"},
                 {"m_Poly.m_Paths.Array.data.Array.data.x", "float"},
                 {"m_Poly.m_Paths.Array.data.Array.data.y", "float"}};
    for (const auto& node : nodes)
    {
        const TypeTree* found = FindTypeTreeByPath(tree, node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->type, node.type) << node.path;
    }
    EXPECT_EQ(tree.children.back().name, "m_Poly");
}

// A path of a million points, nearly all within the linear slop of the one kept before them: the
// points kept make the 12-gon (area 12). A polygon whose pieces would outnumber the bound makes
// none. Nothing of either lives on the stack.
TEST_F(Physics2DTest, PolygonColliderHugePathsAreWeldedOrRefused)
{
    PolygonCollider2D* collider = Add<PolygonCollider2D>(Make(Vector3f(0, 0, 0), false, "P"));
    const int n = 1000000;
    const Path2D corners = RegularPath(12, 2);
    Path2D path(static_cast<size_t>(n));
    std::mt19937 random(106);
    std::uniform_real_distribution<float> jitter(-0.001f, 0.001f);
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& c = corners[size_t(i) * corners.size() / size_t(n)];
        path[size_t(i)] = Vector2f(c.x + jitter(random), c.y + jitter(random));
    }
    SetPaths(*collider, {path});
    double area = 0;
    for (b2Fixture* f : collider->GetFixtures())
        area += std::fabs(PieceArea(*static_cast<const b2PolygonShape*>(f->GetShape())));
    EXPECT_NEAR(area, 12.0, 0.05);
    EXPECT_GE(collider->GetShapeCount(), 2);
    EXPECT_LE(collider->GetShapeCount(), 4);

    // A comb of 70,000 teeth over a base strip: each valley splits the pieces, so there are more
    // than the 65,536 pieces allowed and none is made. With fewer teeth, every piece is made.
    for (int teeth : {70000, 1000})
    {
        SCOPED_TRACE(teeth);
        Path2D comb = {Vector2f(float(teeth), -1), Vector2f(0, -1)};
        for (int i = 0; i < teeth; ++i)
        {
            comb.push_back(Vector2f(float(i), 0));
            comb.push_back(Vector2f(float(i) + 0.5f, 1));
        }
        comb.push_back(Vector2f(float(teeth), 0));
        SetPaths(*collider, {comb});
        if (teeth > PolygonColliderBase2D::kMaxPieces)
            EXPECT_EQ(collider->GetShapeCount(), 0);
        else
        {
            EXPECT_GE(collider->GetShapeCount(), teeth);
            double combArea = 0;
            for (b2Fixture* f : collider->GetFixtures())
                combArea += std::fabs(PieceArea(*static_cast<const b2PolygonShape*>(f->GetShape())));
            EXPECT_NEAR(combArea, 1.5 * teeth, 1e-3 * teeth);
        }
    }
    // A fixed step, as in the player, before the pieces go (Box2D searches its moved proxies then).
    Frame();
}
