#pragma once

// The 2D world's contact filter and contact listener. The filter lets two fixtures touch unless
// neither body is dynamic and neither fixture is a sensor, a collider is disabled, their layers
// ignore each other or the pair was told to ignore each other. The listener folds the Box2D
// contacts of two colliders into one record per collider pair, follows it through entered,
// staying and exited, and after each fixed step sends "OnCollisionEnter2D/Stay2D/Exit2D" (with the
// record) or "OnTriggerEnter2D/Stay2D/Exit2D" (with the other collider) to the rigidbody and the
// collider of each side.
//
// Box2D 2.4 makes no contact for a pair without a dynamic body, so a kinematic trigger meets
// nothing static or kinematic. The sensor pass fills the gap: after each fixed step it tests every
// fixture of a kinematic body and every sensor fixture of a static body against the fixtures
// around it (b2World::QueryAABB, b2TestOverlap per child) and keeps the overlapping pairs where
// neither body is dynamic, a fixture is a sensor, not both bodies are static and the filter agrees;
// new and vanished pairs enter the listener as Box2D's own begin and end contacts do.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class Collider2D;
class Rigidbody2D;
class b2Fixture;
class b2World;
class b2Contact;

enum ContactState2D : int32_t
{
    kContactStateNone = 0,
    kContactStateEntered = 1,
    kContactStateExited = 2,
    kContactStateStaying = 3,
    kContactStateRefreshing = 4
};

// One touching collider pair; the message parameter of the collision messages. The normal points
// from A to B; the relative velocity is B's point velocity minus A's at the first point.
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA;
    Rigidbody2D* rigidbodyB;
    Collider2D* colliderA;
    Collider2D* colliderB;
    int32_t pointCount;
    int32_t touchCount;
    Vector2f normal;
    Vector2f points[2];
    float separations[2];
    Vector2f relativeVelocity;
    int32_t state;
    uint8_t receiverIsA;
    uint8_t isTrigger;
    uint8_t reported;
};

// A collision record as its current receiver sees it (receiverIsA): the other side's rigidbody and
// collider, the receiver's own collider, and the normal and relative velocity turned so that the
// normal points from the other side towards the receiver and the velocity is the receiver's minus
// the other's.
struct Collision2DView
{
    Rigidbody2D* rigidbody;
    Collider2D* collider;
    Collider2D* otherCollider;
    Vector2f normal;
    Vector2f relativeVelocity;
    int pointCount;
    Vector2f points[2];
};
Collision2DView ViewOfContact(const ContactRecord2D& record);

// The filter's rule for two fixtures (also the sensor pass's). Fixtures made on a body directly,
// without a collider, follow Box2D's own category and mask rule.
bool ShouldCollide2D(b2Fixture* a, b2Fixture* b);

class CollisionListener2D
{
public:
    CollisionListener2D();
    ~CollisionListener2D();

    // The Box2D object set on the world (contact listener and filter).
    void Attach(b2World& world);

    // The listener's entries, for Box2D's contacts and the sensor pass alike.
    void BeginPair(b2Fixture* a, b2Fixture* b);
    void EndPair(b2Fixture* a, b2Fixture* b);

    void MarkColliderContacts(const Collider2D& collider, int state);
    void RemoveColliderContacts(const Collider2D& collider);
    // Ends the sensor-pass pairs of a fixture about to be destroyed.
    void ForgetFixture(b2Fixture* fixture);
    // Drops every record and pass pair (the world is going away).
    void Clear();

    // The sensor pass over the world (after every fixed step).
    void RunSensorPass(b2World& world);
    // Queues and delivers the messages of the step.
    void ReportContacts();

    size_t GetRecordCount() const { return m_Contacts.size(); }
    const ContactRecord2D* FindRecord(const Collider2D& a, const Collider2D& b) const;
    size_t GetSensorPairCount() const { return m_SensorPairs.size(); }

    struct Box2DHooks;

private:
    struct PairHash
    {
        size_t operator()(const ColliderPair& p) const { return HashColliderPair(p); }
    };
    struct FixturePair
    {
        b2Fixture* a;
        int32_t childA;
        b2Fixture* b;
        int32_t childB;
        bool operator==(const FixturePair& o) const { return a == o.a && childA == o.childA && b == o.b && childB == o.childB; }
        bool operator<(const FixturePair& o) const
        {
            if (a != o.a)
                return a < o.a;
            if (b != o.b)
                return b < o.b;
            return childA != o.childA ? childA < o.childA : childB < o.childB;
        }
    };
    using ContactMap = std::unordered_map<ColliderPair, ContactRecord2D, PairHash>;
    friend struct Box2DHooks;
    void PreSolve(b2Contact* contact);
    // The record of the pair of colliders two fixtures belong to; end() when either fixture has no
    // collider or the pair has no record.
    ContactMap::iterator FindFixturePair(b2Fixture* fa, b2Fixture* fb);
    void Deliver(ContactRecord2D& copy);
    // Every record is listed under both its colliders, so that a collider's records are found
    // without a scan of all of them; a record leaves the map through EraseRecord only.
    void ListRecord(const ColliderPair& pair);
    ContactMap::iterator EraseRecord(ContactMap::iterator it);
    // The queued copies of a collider, listed at the first question while messages are delivered.
    const std::vector<uint32_t>* PendingOf(const Collider2D& collider);

    Box2DHooks* m_Hooks;
    ContactMap m_Contacts;
    std::unordered_map<const Object*, std::vector<ColliderPair>> m_RecordsOf;
    std::vector<ContactRecord2D> m_PendingMessages;
    std::unordered_map<const Object*, std::vector<uint32_t>> m_PendingOf;
    bool m_PendingListed = false;
    // The pass's overlapping pairs, sorted; the scratch lists are kept between passes.
    std::vector<FixturePair> m_SensorPairs;
    std::vector<FixturePair> m_SensorCurrent;
    std::vector<FixturePair> m_SensorScratch;
    std::vector<std::pair<b2Fixture*, int32_t>> m_SensorFound;
};

// The module's listener; null outside the module's lifetime.
CollisionListener2D* GetCollisionListener2D();
