#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
Collider2D& AsCollider2D(Object* receiver) { return *static_cast<Collider2D*>(receiver); }

void Collider2DTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    AsCollider2D(receiver).TransformChanged(int(data.data));
}

void Collider2DLayersChangedHandler(Object* receiver, int, MessageData&) { AsCollider2D(receiver).Refilter(); }

bool AllFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

Rigidbody2D* BodyOwner(const b2Body* body)
{
    return body ? reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// The rigidbody of one game object a collider may attach to: not the ignored one, active, with a body.
Rigidbody2D* AttachableRigidbody(GameObject& gameObject, const Rigidbody2D* ignore)
{
    Rigidbody2D* rigidbody = gameObject.QueryComponent<Rigidbody2D>();
    if (!rigidbody || rigidbody == ignore || !gameObject.IsActiveInHierarchy() || !rigidbody->GetBody())
        return nullptr;
    return rigidbody;
}
}

// The polygon test ------------------------------------------------------------------------------------

bool IsValidPolygonShape(const Vector2f* points, int count)
{
    const int kMaxVertices = 8;
    if (!points || count < 3 || count > kMaxVertices)
        return false;
    Vector2f kept[kMaxVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
        {
            const float dx = p.x - kept[j].x, dy = p.y - kept[j].y;
            // Box2D welds below (0.5 * linear slop)^2; a wider weld would refuse pieces Box2D
            // takes, leaving holes in finely drawn polygon colliders.
            unique = dx * dx + dy * dy >= 0.0025f * 0.0025f;
        }
        if (unique)
            kept[n++] = p;
    }
    if (n < 3)
        return false;
    // Gift wrapping from the rightmost point (ties: the lower one), as Box2D builds its hull.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[kMaxVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        if (hullCount >= kMaxVertices)
            return false;
        hull[hullCount++] = current;
        int candidate = 0;
        for (int j = 1; j < n; ++j)
        {
            if (candidate == current)
            {
                candidate = j;
                continue;
            }
            const float rx = kept[candidate].x - kept[current].x, ry = kept[candidate].y - kept[current].y;
            const float vx = kept[j].x - kept[current].x, vy = kept[j].y - kept[current].y;
            const float cross = rx * vy - ry * vx;
            if (cross < 0 || (cross == 0 && vx * vx + vy * vy > rx * rx + ry * ry))
                candidate = j;
        }
        current = candidate;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;
    float area = 0;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        const float ex = b.x - a.x, ey = b.y - a.y;
        if (!(ex * ex + ey * ey > FLT_EPSILON * FLT_EPSILON))
            return false;
        area += a.x * b.y - a.y * b.x;
    }
    area *= 0.5f;
    return std::isfinite(area) && area > FLT_EPSILON;
}

// The component ---------------------------------------------------------------------------------------

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_IsTrigger(false), m_OnGround(false)
{
}

Collider2D::~Collider2D()
{
    // Deactivate destroyed the fixtures already, and a world gone first freed them with itself;
    // an object deleted without deactivation must not leave fixtures naming freed memory.
    if (!m_Fixtures.empty() && GetPhysics2DWorld())
    {
        DestroyFixtures(false);
        if (Physics2DManager* manager = GetPhysics2DManager())
        {
            manager->RemoveColliderContacts(*this);
            manager->RemoveIgnoredPairsOf(this);
        }
    }
    std::vector<b2Fixture*>().swap(m_Fixtures);
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(ClassID::Collider2D, Messages::OnTransformChanged, &Collider2DTransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(ClassID::Collider2D, Messages::OnLayersChanged, &Collider2DLayersChangedHandler, kMessageParamNone);
}

void Collider2D::Reset()
{
    Behaviour::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
}

void Collider2D::AfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    if (IsActiveInHierarchy())
        Recreate(false, nullptr);
}

void Collider2D::AddToManager()
{
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager() { DestroyFixtures(false); }

void Collider2D::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    DestroyFixtures(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        manager->RemoveColliderContacts(*this);
        manager->RemoveIgnoredPairsOf(this);
    }
}

bool Collider2D::CanCreate() const { return GetTransformPtr() && IsActiveInHierarchy() && GetPhysics2DWorld(); }

Vector2f Collider2D::MapPoint(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3), m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

bool Collider2D::UsablePoint(const Vector2f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate;
}

bool Collider2D::ResolveBody(const Rigidbody2D* ignoreRigidbody, b2Body*& body, Matrix4x4f& matrix) const
{
    const Transform& transform = *GetTransformPtr();
    if (GameObject* own = GetGameObjectPtr())
        if (Rigidbody2D* rigidbody = AttachableRigidbody(*own, ignoreRigidbody))
        {
            body = rigidbody->GetBody();
            matrix.SetScale(transform.GetWorldScaleLossy());
            return false;
        }
    for (Transform* parent = transform.GetParent(); parent; parent = parent->GetParent())
    {
        GameObject* gameObject = parent->GetGameObjectPtr();
        if (!gameObject)
            continue;
        if (Rigidbody2D* rigidbody = AttachableRigidbody(*gameObject, ignoreRigidbody))
        {
            body = rigidbody->GetBody();
            MultiplyMatrices3x4(parent->GetWorldToLocalMatrixNoScale(), transform.GetLocalToWorldMatrix(), matrix);
            return false;
        }
    }
    body = GetPhysics2DGroundBody();
    matrix = transform.GetLocalToWorldMatrix();
    return true;
}

void Collider2D::ResolveSurface(float& friction, float& restitution) const
{
    if (const PhysicsMaterial2D* material = m_Material.Get())
    {
        friction = material->GetFriction();
        restitution = material->GetBounciness();
        return;
    }
    if (const Physics2DSettings* settings = GetPhysics2DSettings())
        if (const PhysicsMaterial2D* material =
                InstanceIDToObjectOfClass<PhysicsMaterial2D>(settings->GetDefaultMaterial().GetInstanceID()))
        {
            friction = material->GetFriction();
            restitution = material->GetBounciness();
            return;
        }
    friction = PhysicsMaterial2D::kDefaultFriction;
    restitution = PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::FinalizeCreate(b2FixtureDef& def, b2Body* body, const std::vector<const b2Shape*>* shapes)
{
    if (!body || !IsActiveInHierarchy() || !GetEnabled())
        return;
    ResolveSurface(def.friction, def.restitution);
    def.restitutionThreshold = GetPhysics2DSolver().velocityThreshold;
    // Density 0 while the fixtures are made: Box2D recomputes the mass on every CreateFixture and
    // aborts when a far fixture leaves a non-positive inertia. UpdateMass sets the body's own mass.
    def.density = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;
    m_OnGround = body == GetPhysics2DGroundBody();
    if (!shapes)
        m_Fixtures.push_back(body->CreateFixture(&def));
    else
    {
        m_Fixtures.reserve(shapes->size());
        for (const b2Shape* shape : *shapes)
        {
            def.shape = shape;
            m_Fixtures.push_back(body->CreateFixture(&def));
        }
    }
    for (b2Fixture* fixture : m_Fixtures)
        fixture->SetDensity(1.0f);
    if (Rigidbody2D* rigidbody = BodyOwner(body))
        rigidbody->UpdateMass();
}

void Collider2D::DestroyFixtures(bool recreating)
{
    if (m_Fixtures.empty())
    {
        m_OnGround = false;
        return;
    }
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->MarkColliderContacts(*this, recreating ? kContactStateRefreshing : kContactStateNone);
    if (GetPhysics2DWorld())
    {
        b2Body* body = m_OnGround ? GetPhysics2DGroundBody() : m_Fixtures.front()->GetBody();
        if (body)
        {
            CollisionListener2D* listener = GetCollisionListener2D();
            // Box2D recomputes the mass after each DestroyFixture and aborts when a far fixture
            // leaves a non-positive inertia: with every density 0 it computes nothing, and the
            // rigidbody's own mass follows.
            // Only dynamic bodies compute a mass (the ground body holds every static fixture).
            const bool dynamic = body->GetType() == b2_dynamicBody;
            if (dynamic)
                for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                    fixture->SetDensity(0);
            // Newest first: Box2D keeps a body's fixtures newest first and searches that list for
            // each one destroyed, so this order finds each at once (creation order is quadratic).
            for (auto it = m_Fixtures.rbegin(); it != m_Fixtures.rend(); ++it)
            {
                b2Fixture* fixture = *it;
                if (listener)
                    listener->ForgetFixture(fixture);
                body->DestroyFixture(fixture);
            }
            if (dynamic)
                for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                    fixture->SetDensity(1.0f);
            if (!m_OnGround)
                if (Rigidbody2D* rigidbody = BodyOwner(body))
                    rigidbody->UpdateMass();
        }
    }
    std::vector<b2Fixture*>().swap(m_Fixtures);
    m_OnGround = false;
}

void Collider2D::Recreate(bool keepContacts, const Rigidbody2D* ignoreRigidbody)
{
    if (!GetGameObjectPtr() || !IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    DestroyFixtures(keepContacts && GetEnabled());
    if (GetEnabled())
        Create(ignoreRigidbody);
}

void Collider2D::TransformChanged(int changeBits)
{
    const Physics2DManager* manager = GetPhysics2DManager();
    if (manager && !manager->GetColliderTransformMessagesEnabled())
        return;
    if (changeBits & 0x20)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Rigidbody2D* wanted = gameObject ? FindAttachedRigidbody2D(*gameObject, nullptr) : nullptr;
        if (GetAttachedRigidbody() != wanted)
        {
            Recreate();
            return;
        }
    }
    if (changeBits & (1 | 2 | 8))
        Recreate();
}

void Collider2D::Refilter()
{
    // Every fixture: a compound or a two-chain edge filtered on its first fixture alone keeps its
    // other fixtures colliding with a pair told to ignore each other.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    if (IsActiveInHierarchy() && GetEnabled())
        Recreate(false, nullptr);
}

void Collider2D::SetMaterial(int instanceID)
{
    if (instanceID != m_Material.GetInstanceID())
        m_Material = PPtr<PhysicsMaterial2D>(instanceID);
}

void Collider2D::ForgetFixtures()
{
    std::vector<b2Fixture*>().swap(m_Fixtures);
    m_OnGround = false;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_OnGround || m_Fixtures.empty())
        return nullptr;
    return BodyOwner(m_Fixtures.front()->GetBody());
}

AABB Collider2D::GetBounds() const
{
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (m_Fixtures.empty())
        return AABB(position, Vector3f(0, 0, 0));
    b2AABB merged;
    bool first = true;
    for (const b2Fixture* fixture : m_Fixtures)
    {
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            if (shape->GetType() == b2Shape::e_edge || shape->GetType() == b2Shape::e_polygon)
            {
                const b2Vec2 skin(shape->m_radius, shape->m_radius);
                box.lowerBound += skin;
                box.upperBound -= skin;
            }
            if (first)
                merged = box;
            else
                merged.Combine(box);
            first = false;
        }
    }
    return AABB(Vector3f((merged.lowerBound.x + merged.upperBound.x) * 0.5f, (merged.lowerBound.y + merged.upperBound.y) * 0.5f, position.z),
                Vector3f((merged.upperBound.x - merged.lowerBound.x) * 0.5f, (merged.upperBound.y - merged.lowerBound.y) * 0.5f, 0));
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsActiveInHierarchy())
        return false;
    const b2Vec2 p(point.x, point.y);
    for (const b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p))
            return true;
    return false;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Collider2D, &Collider2D::InitializeClass, nullptr, nullptr)
