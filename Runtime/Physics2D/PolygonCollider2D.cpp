#include "Runtime/Physics2D/PolygonCollider2D.h"

#include "Platform/Tess2/Tesselator.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"

#include <box2d/box2d.h>

#include <cmath>

// Polygon2D -------------------------------------------------------------------------------------------

Polygon2D::Polygon2D()
{
    m_Paths.push_back({Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)});
}

void Polygon2D::SetPoints(const Vector2f* points, int count)
{
    m_Paths.assign(1, Path());
    if (points && count > 0)
        m_Paths[0].assign(points, points + count);
}

bool Polygon2D::SetPathCount(int count)
{
    if (count < 0 || count > kMaxPathCount)
    {
        VOREL_ERROR("Failed setting path count. Count is out of bounds.");
        return false;
    }
    m_Paths.resize(size_t(count));
    return true;
}

bool Polygon2D::SetPath(int index, const Vector2f* points, int count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= int(m_Paths.size()))
    {
        VOREL_ERROR("Failed setting path. Index is out of bounds.");
        return false;
    }
    Path& path = m_Paths[size_t(index)];
    path.clear();
    if (points && count > 0)
        path.assign(points, points + count);
    return true;
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}

bool Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                                   bool holeDetection)
{
    m_Paths.clear();
    std::vector<std::vector<Vector2f>> paths;
    if (!sprite.GenerateOutline(detail, alphaTolerance, holeDetection, paths))
        return false;
    m_Paths = std::move(paths);
    if (offset.x != 0 || offset.y != 0)
        for (Path& path : m_Paths)
            for (Vector2f& p : path)
                p = Vector2f(p.x + offset.x, p.y + offset.y);
    return true;
}

void MakeRegularPolygon(int sides, const Vector2f& scale, const Vector2f& center, Polygon2D& polygon)
{
    Polygon2D::Path path;
    if (sides > 0)
    {
        const float step = 6.2831855f / float(sides);
        float a = 0;
        for (int i = 0; i < sides; ++i, a += step)
            path.push_back(Vector2f(center.x + scale.x * std::sin(a), center.y + scale.y * std::cos(a)));
    }
    polygon.SetPoints(path.data(), int(path.size()));
}

int TransformPath(const Polygon2D::Path& path, const Matrix4x4f& m, std::vector<Vector2f>& out)
{
    out.clear();
    const float kSlopSquared = 0.000025f;
    for (const Vector2f& p : path)
    {
        const Vector3f q = m.MultiplyPoint3(Vector3f(p.x, p.y, 0));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
            double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z > 1e12)
        {
            out.clear();
            return 0;
        }
        if (!out.empty())
        {
            const float dx = q.x - out.back().x, dy = q.y - out.back().y;
            if (dx * dx + dy * dy <= kSlopSquared)
                continue;
        }
        out.push_back(Vector2f(q.x, q.y));
    }
    return int(out.size());
}

// The base: paths to pieces ------------------------------------------------------------------------

PolygonColliderBase2D::PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

PolygonColliderBase2D::~PolygonColliderBase2D() = default;

namespace PolygonCollider2DDetail
{
// The tessellator for the scope of one creation.
struct Tessellator
{
    TESStesselator* tess = tessNewTess(nullptr);
    ~Tessellator() { tessDeleteTess(tess); }
};

} // namespace PolygonCollider2DDetail

void PolygonColliderBase2D::CreateShapes(const Matrix4x4f& m, std::vector<b2PolygonShape>& pieces) const
{
    using namespace PolygonCollider2DDetail;
    const Polygon2D& polygon = GetPolygon();
    pieces.clear();
    Tessellator t;
    std::vector<Vector2f> mapped;
    int added = 0;
    for (int i = 0; i < polygon.GetPathCount(); ++i)
    {
        if (polygon.GetPath(i).size() < 3)
            continue;
        TransformPath(polygon.GetPath(i), m, mapped);
        tessAddContour(t.tess, 2, mapped.data(), int(sizeof(Vector2f)), int(mapped.size()));
        ++added;
    }
    if (added == 0 || !tessTesselate(t.tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr))
        return;
    const int n = tessGetElementCount(t.tess);
    // Sized from the pieces actually made, and refused beyond the bound.
    if (n <= 0 || n > PolygonColliderBase2D::kMaxPieces)
        return;
    const TESSreal* vertices = tessGetVertices(t.tess);
    const TESSindex* elements = tessGetElements(t.tess);
    pieces.reserve(size_t(n));
    const float kSlopSquared = 0.000025f;
    for (int k = 0; k < n; ++k)
    {
        Vector2f points[8];
        int count = 0;
        for (int j = 0; j < 8; ++j)
        {
            const TESSindex index = elements[k * 8 + j];
            if (index == TESS_UNDEF)
                break;
            const Vector2f p(vertices[2 * index], vertices[2 * index + 1]);
            if (count > 0)
            {
                const float dx = p.x - points[count - 1].x, dy = p.y - points[count - 1].y;
                if (dx * dx + dy * dy <= kSlopSquared)
                    continue;
            }
            points[count++] = p;
        }
        if (count < 3 || !IsValidPolygonShape(points, count))
            continue;
        b2Vec2 b2Points[8];
        for (int j = 0; j < count; ++j)
            b2Points[j].Set(points[j].x, points[j].y);
        pieces.emplace_back();
        pieces.back().m_radius = Collider2D::kPolygonRadius;
        pieces.back().Set(b2Points, count);
    }
}

void PolygonColliderBase2D::Create(const Rigidbody2D* ignoreRigidbody)
{
    if (!CanCreate())
        return;
    const Polygon2D& polygon = GetPolygon();
    // The first path decides: without three points of it the collider has no shape.
    if (polygon.GetPathCount() == 0 || polygon.GetPath(0).size() < 3)
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    ResolveBody(ignoreRigidbody, body, m);
    std::vector<b2PolygonShape> pieces;
    CreateShapes(m, pieces);
    if (pieces.empty())
        return;
    std::vector<const b2Shape*> shapes;
    shapes.reserve(pieces.size());
    for (const b2PolygonShape& piece : pieces)
        shapes.push_back(&piece);
    b2FixtureDef def;
    FinalizeCreate(def, body, &shapes);
}

// PolygonCollider2D -----------------------------------------------------------------------------------

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode) {}

PolygonCollider2D::~PolygonCollider2D() = default;

void PolygonCollider2D::Reset()
{
    PolygonColliderBase2D::Reset();
    MakeRegularPolygon(5, Vector2f(1, 1), Vector2f(0, 0), m_Poly);
}

void PolygonCollider2D::ResetAfterCreate()
{
    PolygonColliderBase2D::ResetAfterCreate();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject)
        if (SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>())
            if (Sprite* sprite = renderer->GetSprite())
                if (m_Poly.GenerateFromSprite(*sprite, Vector2f(0, 0), kOutlineDetail, kOutlineAlphaTolerance,
                                              kOutlineHoleDetection) &&
                    m_Poly.GetPathCount() > 0 && m_Poly.GetPath(0).size() >= 3)
                    return;
    AABB bounds;
    if (GetFittingBounds2D(*this, bounds))
    {
        float r = std::max(bounds.GetExtent().x, bounds.GetExtent().y);
        if (!(r > 0))
            r = 1;
        MakeRegularPolygon(5, Vector2f(r, r), Vector2f(bounds.GetCenter().x, bounds.GetCenter().y), m_Poly);
    }
    else
        MakeRegularPolygon(5, Vector2f(1, 1), Vector2f(0, 0), m_Poly);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& center)
{
    MakeRegularPolygon(sides, scale, center, m_Poly);
    Recreate(true, nullptr);
}

void PolygonCollider2D::RefreshShapes() { Recreate(true, nullptr); }

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PolygonColliderBase2D)
VOREL_IMPLEMENT_ABSTRACT_CLASS(PolygonColliderBase2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)
VOREL_IMPLEMENT_CLASS(PolygonCollider2D, nullptr, nullptr, nullptr)
