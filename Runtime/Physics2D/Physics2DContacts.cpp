#include "Runtime/Physics2D/Physics2DContacts.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
Collider2D* ColliderOf(const b2Fixture* fixture)
{
    return fixture ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

bool Usable(const Collider2D* collider)
{
    return collider && collider->GetGameObjectPtr() && collider->IsActiveInHierarchy() && collider->GetEnabled();
}

Vector2f PointVelocity(const b2Body& body, const b2Vec2& p)
{
    const b2Vec2 v = body.GetLinearVelocity();
    const float w = body.GetAngularVelocity();
    const b2Vec2 c = body.GetWorldCenter();
    return Vector2f(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}
}

Collision2DView ViewOfContact(const ContactRecord2D& record)
{
    Collision2DView view;
    const bool receiverIsA = record.receiverIsA != 0;
    view.rigidbody = receiverIsA ? record.rigidbodyB : record.rigidbodyA;
    view.collider = receiverIsA ? record.colliderB : record.colliderA;
    view.otherCollider = receiverIsA ? record.colliderA : record.colliderB;
    const float sign = receiverIsA ? -1.0f : 1.0f;
    view.normal = Vector2f(sign * record.normal.x, sign * record.normal.y);
    view.relativeVelocity = Vector2f(sign * record.relativeVelocity.x, sign * record.relativeVelocity.y);
    view.pointCount = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    view.points[0] = record.points[0];
    view.points[1] = record.points[1];
    return view;
}

bool ShouldCollide2D(b2Fixture* a, b2Fixture* b)
{
    if (a->GetBody()->GetType() != b2_dynamicBody && b->GetBody()->GetType() != b2_dynamicBody && !a->IsSensor() &&
        !b->IsSensor())
        return false;
    Collider2D* ca = ColliderOf(a);
    Collider2D* cb = ColliderOf(b);
    if (!ca || !cb)
    {
        // A fixture made on a body directly, not by a collider: Box2D's own filter rule.
        const b2Filter& fa = a->GetFilterData();
        const b2Filter& fb = b->GetFilterData();
        if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0)
            return fa.groupIndex > 0;
        return (fa.maskBits & fb.categoryBits) != 0 && (fa.categoryBits & fb.maskBits) != 0;
    }
    if (!ca->GetEnabled() || !cb->GetEnabled())
        return false;
    if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        const GameObject* ga = ca->GetGameObjectPtr();
        const GameObject* gb = cb->GetGameObjectPtr();
        if (ga && gb && settings->GetIgnoreLayerCollision(int(ga->GetLayer() & 31u), int(gb->GetLayer() & 31u)))
            return false;
    }
    const Physics2DManager* manager = GetPhysics2DManager();
    return !(manager && manager->GetIgnoreCollision(ca, cb));
}

// The two Box2D interfaces forward to the listener.
struct CollisionListener2D::Box2DHooks : public b2ContactListener, public b2ContactFilter
{
    explicit Box2DHooks(CollisionListener2D& owner) : listener(owner) {}
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return ShouldCollide2D(a, b); }
    void BeginContact(b2Contact* contact) override { listener.BeginPair(contact->GetFixtureA(), contact->GetFixtureB()); }
    void EndContact(b2Contact* contact) override { listener.EndPair(contact->GetFixtureA(), contact->GetFixtureB()); }
    void PreSolve(b2Contact* contact, const b2Manifold*) override { listener.PreSolve(contact); }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override {}
    CollisionListener2D& listener;
};

CollisionListener2D::CollisionListener2D() : m_Hooks(new Box2DHooks(*this)) { m_Contacts.reserve(32); }

CollisionListener2D::~CollisionListener2D() { delete m_Hooks; }

void CollisionListener2D::Attach(b2World& world)
{
    world.SetContactListener(m_Hooks);
    world.SetContactFilter(m_Hooks);
}

void CollisionListener2D::Clear()
{
    m_Contacts.clear();
    m_RecordsOf.clear();
    m_SensorPairs.clear();
    m_SensorCurrent.clear();
    for (ContactRecord2D& copy : m_PendingMessages)
        copy.state = kContactStateNone;
}

const ContactRecord2D* CollisionListener2D::FindRecord(const Collider2D& a, const Collider2D& b) const
{
    auto it = m_Contacts.find(ColliderPair(const_cast<Collider2D*>(&a), const_cast<Collider2D*>(&b)));
    return it == m_Contacts.end() ? nullptr : &it->second;
}

void CollisionListener2D::BeginPair(b2Fixture* fa, b2Fixture* fb)
{
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b)
        return;
    auto inserted = m_Contacts.try_emplace(ColliderPair(a, b));
    ContactRecord2D& record = inserted.first->second;
    int32_t state = kContactStateEntered;
    bool keepReported = false;
    if (inserted.second)
    {
        std::memset(&record, 0, sizeof(record));
        ListRecord(inserted.first->first);
    }
    else if (record.state == kContactStateEntered || record.state == kContactStateStaying)
    {
        ++record.touchCount;
        return;
    }
    else if (record.state == kContactStateRefreshing)
    {
        state = kContactStateStaying;
        keepReported = true;
    }
    record.rigidbodyA = a->GetAttachedRigidbody();
    record.rigidbodyB = b->GetAttachedRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    record.touchCount = 1;
    record.receiverIsA = 0;
    if (!keepReported)
        record.reported = 0;
    record.state = state;
    record.isTrigger = (fa->IsSensor() || fb->IsSensor()) ? 1 : 0;
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0, 0);
}

CollisionListener2D::ContactMap::iterator CollisionListener2D::FindFixturePair(b2Fixture* fa, b2Fixture* fb)
{
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    return a && b ? m_Contacts.find(ColliderPair(a, b)) : m_Contacts.end();
}

void CollisionListener2D::EndPair(b2Fixture* fa, b2Fixture* fb)
{
    auto it = FindFixturePair(fa, fb);
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    if (--record.touchCount > 0)
        return;
    // The key holds the pair's two colliders.
    if (Usable(static_cast<const Collider2D*>(it->first.first)) && Usable(static_cast<const Collider2D*>(it->first.second)))
    {
        if (record.state == kContactStateNone || record.state == kContactStateRefreshing)
            return;
        if (!record.reported)
            EraseRecord(it);
        else
            record.state = kContactStateExited;
    }
    else
        record.state = kContactStateNone;
}

void CollisionListener2D::PreSolve(b2Contact* contact)
{
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    auto it = FindFixturePair(fa, fb);
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    if (record.state != kContactStateEntered && record.state != kContactStateStaying && record.state != kContactStateRefreshing)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    world.Initialize(manifold, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                     fb->GetShape()->m_radius);
    record.pointCount = manifold->pointCount;
    record.normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    const b2Vec2 p = world.points[0];
    const Vector2f va = PointVelocity(*fa->GetBody(), p);
    const Vector2f vb = PointVelocity(*fb->GetBody(), p);
    record.relativeVelocity = Vector2f(vb.x - va.x, vb.y - va.y);
}

void CollisionListener2D::ListRecord(const ColliderPair& pair)
{
    m_RecordsOf[pair.first].push_back(pair);
    if (pair.second != pair.first)
        m_RecordsOf[pair.second].push_back(pair);
}

CollisionListener2D::ContactMap::iterator CollisionListener2D::EraseRecord(ContactMap::iterator it)
{
    const ColliderPair pair = it->first;
    for (const Object* side : {pair.first, pair.second})
    {
        auto listed = m_RecordsOf.find(side);
        if (listed == m_RecordsOf.end())
            continue;
        std::vector<ColliderPair>& pairs = listed->second;
        auto at = std::find(pairs.begin(), pairs.end(), pair);
        if (at != pairs.end())
        {
            *at = pairs.back();
            pairs.pop_back();
        }
        if (pairs.empty())
            m_RecordsOf.erase(listed);
    }
    return m_Contacts.erase(it);
}

const std::vector<uint32_t>* CollisionListener2D::PendingOf(const Collider2D& collider)
{
    if (m_PendingMessages.empty())
        return nullptr;
    if (!m_PendingListed)
    {
        m_PendingOf.clear();
        for (size_t i = 0; i < m_PendingMessages.size(); ++i)
        {
            const ContactRecord2D& copy = m_PendingMessages[i];
            m_PendingOf[copy.colliderA].push_back(uint32_t(i));
            if (copy.colliderB != copy.colliderA)
                m_PendingOf[copy.colliderB].push_back(uint32_t(i));
        }
        m_PendingListed = true;
    }
    auto it = m_PendingOf.find(&collider);
    return it == m_PendingOf.end() ? nullptr : &it->second;
}

void CollisionListener2D::MarkColliderContacts(const Collider2D& collider, int state)
{
    auto listed = m_RecordsOf.find(&collider);
    if (listed != m_RecordsOf.end())
        for (const ColliderPair& pair : listed->second)
        {
            auto it = m_Contacts.find(pair);
            if (it != m_Contacts.end())
                it->second.state = state;
        }
    if (const std::vector<uint32_t>* pending = PendingOf(collider))
        for (uint32_t i : *pending)
            m_PendingMessages[i].state = kContactStateNone;
}

void CollisionListener2D::RemoveColliderContacts(const Collider2D& collider)
{
    auto listed = m_RecordsOf.find(&collider);
    if (listed != m_RecordsOf.end())
    {
        const std::vector<ColliderPair> pairs = std::move(listed->second);
        m_RecordsOf.erase(listed);
        for (const ColliderPair& pair : pairs)
        {
            auto it = m_Contacts.find(pair);
            if (it != m_Contacts.end())
                EraseRecord(it);
        }
    }
    if (const std::vector<uint32_t>* pending = PendingOf(collider))
        for (uint32_t i : *pending)
            m_PendingMessages[i].state = kContactStateNone;
}

void CollisionListener2D::ForgetFixture(b2Fixture* fixture)
{
    if (m_SensorPairs.empty())
        return;
    m_SensorScratch.clear();
    size_t kept = 0;
    for (const FixturePair& pair : m_SensorPairs)
        if (pair.a == fixture || pair.b == fixture)
            m_SensorScratch.push_back(pair);
        else
            m_SensorPairs[kept++] = pair;
    m_SensorPairs.resize(kept);
    for (const FixturePair& pair : m_SensorScratch)
        EndPair(pair.a, pair.b);
    m_SensorScratch.clear();
}

// The sensor pass ---------------------------------------------------------------------------------------

namespace
{
bool PassSource(const b2Fixture& fixture)
{
    const b2BodyType type = fixture.GetBody()->GetType();
    return type == b2_kinematicBody || (type == b2_staticBody && fixture.IsSensor());
}

struct OverlapQuery : public b2QueryCallback
{
    b2Fixture* source = nullptr;
    int32_t sourceChild = 0;
    std::vector<std::pair<b2Fixture*, int32_t>>* found = nullptr;
    bool ReportFixture(b2Fixture* other) override
    {
        if (other == source)
            return true;
        const b2Body* ba = source->GetBody();
        const b2Body* bb = other->GetBody();
        if (ba == bb || bb->GetType() == b2_dynamicBody || !bb->IsEnabled())
            return true;
        if (!source->IsSensor() && !other->IsSensor())
            return true;
        if (ba->GetType() == b2_staticBody && bb->GetType() == b2_staticBody)
            return true;
        const b2Shape* sa = source->GetShape();
        const b2Shape* sb = other->GetShape();
        for (int32_t child = 0; child < sb->GetChildCount(); ++child)
            if (b2TestOverlap(sa, sourceChild, sb, child, ba->GetTransform(), bb->GetTransform()))
                found->push_back({other, child});
        return true;
    }
};
}

void CollisionListener2D::RunSensorPass(b2World& world)
{
    std::vector<FixturePair>& current = m_SensorCurrent;
    current.clear();
    OverlapQuery query;
    query.found = &m_SensorFound;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            if (!PassSource(*fixture))
                continue;
            const b2Shape* shape = fixture->GetShape();
            for (int32_t child = 0; child < shape->GetChildCount(); ++child)
            {
                b2AABB box;
                shape->ComputeAABB(&box, body->GetTransform(), child);
                m_SensorFound.clear();
                query.source = fixture;
                query.sourceChild = child;
                world.QueryAABB(&query, box);
                for (const auto& other : m_SensorFound)
                {
                    // One orientation per pair, whichever side found it.
                    const FixturePair pair = fixture < other.first ? FixturePair{fixture, child, other.first, other.second}
                                                                    : FixturePair{other.first, other.second, fixture, child};
                    if (ShouldCollide2D(pair.a, pair.b))
                        current.push_back(pair);
                }
            }
        }
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    // Vanished pairs end first, then new pairs begin, as a Box2D step would order them.
    m_SensorScratch.clear();
    std::set_difference(m_SensorPairs.begin(), m_SensorPairs.end(), current.begin(), current.end(),
                        std::back_inserter(m_SensorScratch));
    for (const FixturePair& pair : m_SensorScratch)
        EndPair(pair.a, pair.b);
    m_SensorScratch.clear();
    std::set_difference(current.begin(), current.end(), m_SensorPairs.begin(), m_SensorPairs.end(),
                        std::back_inserter(m_SensorScratch));
    for (const FixturePair& pair : m_SensorScratch)
        BeginPair(pair.a, pair.b);
    m_SensorScratch.clear();
    m_SensorPairs.swap(current);
}

// The report --------------------------------------------------------------------------------------------

void CollisionListener2D::ReportContacts()
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        ContactRecord2D& record = it->second;
        switch (record.state)
        {
        case kContactStateNone:
            it = EraseRecord(it);
            continue;
        case kContactStateRefreshing:
            record.state = kContactStateExited;
            m_PendingMessages.push_back(record);
            it = EraseRecord(it);
            continue;
        case kContactStateExited:
            m_PendingMessages.push_back(record);
            it = EraseRecord(it);
            continue;
        default:
        {
            record.reported = 1;
            const bool asleep = record.state == kContactStateStaying && record.rigidbodyA && record.rigidbodyB &&
                                record.rigidbodyA->GetBody() && record.rigidbodyB->GetBody() &&
                                !record.rigidbodyA->GetBody()->IsAwake() && !record.rigidbodyB->GetBody()->IsAwake();
            if (!asleep)
                m_PendingMessages.push_back(record);
            record.state = kContactStateStaying;
            ++it;
        }
        }
    }
    // Handlers only change states of queued copies, never the queue's size: the addresses hold.
    for (size_t i = 0; i < m_PendingMessages.size(); ++i)
        Deliver(m_PendingMessages[i]);
    std::vector<ContactRecord2D>().swap(m_PendingMessages);
    m_PendingOf.clear();
    m_PendingListed = false;
}

void CollisionListener2D::Deliver(ContactRecord2D& copy)
{
    if (copy.state == kContactStateNone)
        return;
    const int32_t state = copy.state;
    Component* receivers[4] = {copy.rigidbodyA, copy.colliderA, copy.rigidbodyB, copy.colliderB};
    if (copy.rigidbodyA && copy.colliderA && copy.rigidbodyA->GetGameObjectPtr() == copy.colliderA->GetGameObjectPtr())
        receivers[1] = nullptr;
    if (copy.rigidbodyB && copy.colliderB && copy.rigidbodyB->GetGameObjectPtr() == copy.colliderB->GetGameObjectPtr())
        receivers[3] = nullptr;
    const bool trigger = copy.isTrigger != 0;
    const MessageIdentifier& message =
        trigger ? (state == kContactStateEntered  ? Messages::OnTriggerEnter2D
                   : state == kContactStateExited ? Messages::OnTriggerExit2D
                                                  : Messages::OnTriggerStay2D)
                : (state == kContactStateEntered  ? Messages::OnCollisionEnter2D
                   : state == kContactStateExited ? Messages::OnCollisionExit2D
                                                  : Messages::OnCollisionStay2D);
    for (int i = 0; i < 4; ++i)
    {
        Component* receiver = receivers[i];
        if (!receiver)
            continue;
        const bool sideA = i < 2;
        MessageData data;
        if (trigger)
            data = MessageData(ClassID::Collider2D, reinterpret_cast<intptr_t>(sideA ? copy.colliderB : copy.colliderA));
        else
        {
            copy.receiverIsA = sideA ? 1 : 0;
            data = MessageData(kMessageParamCollision2D, reinterpret_cast<intptr_t>(&copy));
        }
        receiver->SendMessage(message, data);
        if (copy.state == kContactStateNone)
            return;
    }
}
