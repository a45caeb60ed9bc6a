#include "Runtime/Physics2D/PrimitiveColliders2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <vector>

namespace
{
bool FiniteVector2(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
float AtLeast(float v, float minimum) { return v >= minimum ? v : minimum; } // NaN gives the minimum

bool FittingBounds(Component& component, AABB& bounds) { return GetFittingBounds2D(component, bounds); }
}

bool GetFittingBounds2D(Component& component, AABB& bounds)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject && GetObjectLocalBounds(*gameObject, bounds);
}

// Box -------------------------------------------------------------------------------------------------

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Size(0, 0), m_Center(0, 0)
{
}

BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::Reset()
{
    Collider2D::Reset();
    m_Size = Vector2f(1, 1);
    m_Center = Vector2f(0, 0);
}

void BoxCollider2D::ResetAfterCreate()
{
    Collider2D::ResetAfterCreate();
    AABB bounds;
    if (FittingBounds(*this, bounds))
    {
        m_Size = Vector2f(2 * bounds.GetExtent().x, 2 * bounds.GetExtent().y);
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Size = Vector2f(1, 1);
        m_Center = Vector2f(0, 0);
    }
    RepairValues();
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    RepairValues();
}

void BoxCollider2D::RepairValues()
{
    if (!FiniteVector2(m_Size))
        m_Size = Vector2f(1, 1);
    else
        m_Size = Vector2f(AtLeast(m_Size.x, kMinSize), AtLeast(m_Size.y, kMinSize));
    if (!FiniteVector2(m_Center))
        m_Center = Vector2f(0, 0);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (size.x == m_Size.x && size.y == m_Size.y)
        return;
    // An infinite component would give corners Box2D cannot take: capped with the coordinates.
    m_Size = Vector2f(std::min(AtLeast(size.x, kMinSize), 2 * kMaxCoordinate), std::min(AtLeast(size.y, kMinSize), 2 * kMaxCoordinate));
    Recreate(true, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if ((center.x == m_Center.x && center.y == m_Center.y) || !FiniteVector2(center))
        return;
    m_Center = center;
    Recreate(true, nullptr);
}

void BoxCollider2D::Create(const Rigidbody2D* ignoreRigidbody)
{
    if (!CanCreate())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    ResolveBody(ignoreRigidbody, body, m);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f;
    const Vector2f c = m_Center;
    Vector2f corners[4] = {MapPoint(m, Vector2f(c.x - hx, c.y - hy)), MapPoint(m, Vector2f(c.x + hx, c.y - hy)),
                           MapPoint(m, Vector2f(c.x + hx, c.y + hy)), MapPoint(m, Vector2f(c.x - hx, c.y + hy))};
    for (const Vector2f& corner : corners)
        if (!UsablePoint(corner))
            return;
    if (!IsValidPolygonShape(corners, 4))
        return;
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    shape.m_radius = kPolygonRadius;
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(def, body, nullptr);
}

// Circle ----------------------------------------------------------------------------------------------

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Radius(0.5f), m_Center(0, 0)
{
}

CircleCollider2D::~CircleCollider2D() = default;

float CircleCollider2D::ClampRadius(float radius) { return std::min(AtLeast(radius, kMinRadius), kMaxRadius); }

void CircleCollider2D::Reset()
{
    Collider2D::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f(0, 0);
}

void CircleCollider2D::ResetAfterCreate()
{
    Collider2D::ResetAfterCreate();
    AABB bounds;
    if (FittingBounds(*this, bounds))
    {
        m_Radius = ClampRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().y));
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Radius = 0.5f;
        m_Center = Vector2f(0, 0);
    }
    RepairValues();
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    RepairValues();
}

void CircleCollider2D::RepairValues()
{
    m_Radius = ClampRadius(m_Radius);
    if (!FiniteVector2(m_Center))
        m_Center = Vector2f(0, 0);
}

void CircleCollider2D::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = ClampRadius(radius);
    if (GetShapeCount() > 0)
        Recreate(true, nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    if ((center.x == m_Center.x && center.y == m_Center.y) || !FiniteVector2(center))
        return;
    m_Center = center;
    Recreate(true, nullptr);
}

void CircleCollider2D::Create(const Rigidbody2D* ignoreRigidbody)
{
    if (!CanCreate())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    ResolveBody(ignoreRigidbody, body, m);
    const Vector2f center = MapPoint(m, m_Center);
    const Vector3f scale = GetTransformPtr()->GetWorldScaleLossy();
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    if (!UsablePoint(center) || !std::isfinite(s))
        return;
    b2CircleShape shape;
    shape.m_p.Set(center.x, center.y);
    shape.m_radius = ClampRadius(m_Radius * s);
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(def, body, nullptr);
}

// Edge ------------------------------------------------------------------------------------------------

EdgeCollider2D::EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

EdgeCollider2D::~EdgeCollider2D() { DynamicArray<Vector2f>().swap(m_Points); }

void EdgeCollider2D::Reset()
{
    Collider2D::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0));
    m_Points.push_back(Vector2f(0.5f, 0));
}

void EdgeCollider2D::ResetAfterCreate()
{
    Collider2D::ResetAfterCreate();
    AABB bounds;
    if (!FittingBounds(*this, bounds))
        return;
    const Vector3f c = bounds.GetCenter(), e = bounds.GetExtent();
    if (!(e.x >= 0.00005025f))
    {
        m_Points.clear();
        m_Points.push_back(Vector2f(-0.5f, 0));
        m_Points.push_back(Vector2f(0.5f, 0));
        return;
    }
    const Vector2f points[2] = {Vector2f(c.x - e.x, c.y), Vector2f(c.x + e.x, c.y)};
    SetPoints(points, 2);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (!points || count < 2)
        return false;
    m_Points.assign(points, points + count);
    Recreate(true, nullptr);
    return true;
}

void EdgeCollider2D::Create(const Rigidbody2D* ignoreRigidbody)
{
    if (!CanCreate() || m_Points.size() < 2)
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    ResolveBody(ignoreRigidbody, body, m);
    std::vector<b2Vec2> kept;
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector2f p = MapPoint(m, point);
        // A path with a point Box2D cannot take counts as empty.
        if (!UsablePoint(p))
            return;
        if (!kept.empty())
        {
            const float dx = p.x - kept.back().x, dy = p.y - kept.back().y;
            if (dx * dx + dy * dy <= kMinPointDistanceSquared)
                continue;
        }
        kept.push_back(b2Vec2(p.x, p.y));
    }
    const int n = int(kept.size());
    if (n < 2)
        return;
    // Two one-sided chains, forwards and backwards; straight ghosts continue the open ends.
    b2ChainShape forwards, backwards;
    forwards.CreateChain(kept.data(), n, kept[0] + (kept[0] - kept[1]), kept[n - 1] + (kept[n - 1] - kept[n - 2]));
    std::reverse(kept.begin(), kept.end());
    backwards.CreateChain(kept.data(), n, kept[0] + (kept[0] - kept[1]), kept[n - 1] + (kept[n - 1] - kept[n - 2]));
    forwards.m_radius = backwards.m_radius = kPolygonRadius;
    const std::vector<const b2Shape*> shapes = {&forwards, &backwards};
    b2FixtureDef def;
    FinalizeCreate(def, body, &shapes);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)
VOREL_IMPLEMENT_CLASS(BoxCollider2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)
VOREL_IMPLEMENT_CLASS(CircleCollider2D, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)
VOREL_IMPLEMENT_CLASS(EdgeCollider2D, nullptr, nullptr, nullptr)
