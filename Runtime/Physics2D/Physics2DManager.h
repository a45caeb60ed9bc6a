#pragma once

// The 2D physics manager: the IPhysics2D object the module publishes. Each fixed step it steps
// the one world, writes the poses of awake rigidbodies back to their transforms parents first
// (64 depth lists, filled as bodies are made) and has the contact listener report; once per frame
// after the fixed steps it smooths interpolated and extrapolated rigidbodies. It keeps the set of
// collider pairs scripts told to ignore each other. Main thread only, inside the player loop.

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DLists.h"

#include <cstdint>
#include <vector>

class Collider2D;
class Joint2D;
class Object;
class Rigidbody2D;
struct Ray;

// One hit of a 2D ray or shape cast, laid out like the script's RaycastHit2D (the collider pointer
// becomes its managed wrapper there). centroid: the hit point for rays, the cast shape's position
// at impact for casts; normal: facing the caster; fraction: 0 at the start, 1 at the end (the
// distance from the origin for queries of infinite distance).
struct Raycast2DHit
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float fraction;
    Collider2D* collider;
};

// An ordered pair of colliders, the one of smaller instance ID first (signed). The colliders are
// held as objects until the collider classes exist; a fixture's user data is its collider.
struct ColliderPair
{
    Object* first = nullptr;
    Object* second = nullptr;

    ColliderPair() = default;
    ColliderPair(Object* a, Object* b);
    bool operator==(const ColliderPair& o) const { return first == o.first && second == o.second; }
};
// The hash of the two instance IDs a (first) and b (second), in 32-bit unsigned arithmetic.
uint32_t HashColliderInstanceIDs(int32_t a, int32_t b);
uint32_t HashColliderPair(const ColliderPair& pair);

// An open-addressing set of pairs over a power-of-two bucket count (at least 32); the all-zero
// pair marks an empty bucket, the pair of two all-ones pointers a deleted one.
class ColliderPairSet
{
public:
    ColliderPairSet();
    // False when the pair was there already.
    bool Insert(const ColliderPair& pair);
    bool Contains(const ColliderPair& pair) const;
    bool Erase(const ColliderPair& pair);
    // Erases every pair that holds the object; answers how many.
    int EraseAllOf(const Object* object);
    size_t Size() const { return m_Size; }
    size_t BucketCount() const { return m_Buckets.size(); }
    void Clear();

private:
    size_t Find(const ColliderPair& pair) const; // the bucket holding it, or the bucket count
    void Rehash(size_t bucketCount);
    std::vector<ColliderPair> m_Buckets;
    size_t m_Size = 0;
    size_t m_Used = 0; // live and deleted buckets
};

class Physics2DManager : public IPhysics2D
{
public:
    enum { kDepthListCount = 64 };

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void InterpolateTransforms() override;

    // The rigidbody's depth-list link goes to list min(ancestors, 63); the lists changed.
    void AddRigidbody(Rigidbody2D& body);
    // Unlinks both links; the lists changed.
    void RemoveRigidbody(Rigidbody2D& body);

    // The joints whose engine joint takes a stiffness from the bodies' current masses (springs and
    // wheel suspensions): before every world step each gets Joint2D::ApplyStepStiffness. A joint
    // leaves the list when its engine joint goes.
    void AddSteppedJoint(Joint2D& joint);
    void ApplySteppedJointStiffness();
    size_t GetSteppedJointCount() const { return m_SteppedJoints.Size(); }

    // Null or identical colliders change nothing. Ignore true inserts the pair; false erases it
    // (nothing more when it was absent). Then both colliders refilter, smaller instance ID first.
    void IgnoreCollision(Object* a, Object* b, bool ignore);
    bool GetIgnoreCollision(Object* a, Object* b) const;
    void RemoveIgnoredPairsOf(Object* collider);
    const ColliderPairSet& GetIgnoredPairs() const { return m_IgnoredPairs; }

    // Forwarded to the contact listener: every contact record of the collider gets the state, or
    // is erased; queued copies of its records deliver nothing more.
    void MarkColliderContacts(const Collider2D& collider, int state);
    void RemoveColliderContacts(const Collider2D& collider);

    // Every fixture of the world whose user data is the collider is refiltered, so that the world
    // asks the contact filter again at its next step. Counted for tests.
    void RefilterCollider(Object& collider);
    int GetRefilterCountForTests() const { return m_RefilterCount; }

    // Steps 3 to 6 of the fixed step after the world step: the collider classes' transform
    // messages off, the interpolation list rebuilt when bodies joined or left, every simulated
    // body's pending moves ended and, when awake, its pose written to its transform (depth 0 to
    // 63), then the lists marked unchanged and the messages on again.
    void WriteBack();

    // Sets or clears the "OnTransformChanged" handler bit of every concrete 2D collider class.
    void SetColliderTransformMessagesEnabled(bool enabled);
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled != 0; }
    const std::vector<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

    bool GetBodyListsChanged() const { return m_BodyListsChanged != 0; }
    size_t GetDepthListSize(int depth) const { return m_DepthLists[depth].Size(); }
    size_t GetInterpolatedCount() const { return m_InterpolatedBodies.Size(); }
    // The sub-steps of the last fixed step (1 unless bodies were faster than Box2D's caps).
    int GetLastSubStepCount() const { return m_LastSubSteps; }

    // Called with the immediate destruction refused at the end of every fixed step: the sensor pass,
    // then the contact listener's report. Tests install an observer to see the bracket.
    // Queries of the world (main thread). Every query keeps colliders whose game object's layer is
    // in the mask and whose depth (world z of the transform) lies in the depth range, ends
    // included (a reversed range is swapped; infinities are the largest floats); sensors only
    // while the settings' m_RaycastsHitTriggers is on. Count forms write at most count hits into
    // the buffer and answer how many; All forms append (casts and overlaps: clear and fill) and
    // answer the array's size. Non-finite or far inputs (beyond kMaxQueryCoordinate), a negative
    // distance and shapes not above 0.0001 find nothing. A collider is reported once: its nearest
    // hit for rays and casts; overlaps answer colliders in ascending depth.
    static constexpr float kMaxQueryCoordinate = 10000000.0f;
    int Linecast(const Vector2f& start, const Vector2f& end, uint32_t mask, float minDepth, float maxDepth,
                 Raycast2DHit* hits, int count);
    int LinecastAll(const Vector2f& start, const Vector2f& end, uint32_t mask, float minDepth, float maxDepth,
                    std::vector<Raycast2DHit>& hits);
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t mask, float minDepth,
                float maxDepth, Raycast2DHit* hits, int count);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t mask,
                   float minDepth, float maxDepth, std::vector<Raycast2DHit>& hits);
    int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, uint32_t mask,
                   float minDepth, float maxDepth, Raycast2DHit* hits, int count);
    int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                      uint32_t mask, float minDepth, float maxDepth, std::vector<Raycast2DHit>& hits);
    // angle in degrees.
    int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
                uint32_t mask, float minDepth, float maxDepth, Raycast2DHit* hits, int count);
    int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                   float distance, uint32_t mask, float minDepth, float maxDepth, std::vector<Raycast2DHit>& hits);
    // A 3D ray against the colliders' depth planes, nearest plane first along the ray; the hit point
    // is where the ray crosses the collider's plane, the fraction that ray parameter over distance.
    int GetRayIntersection(const Ray& ray, float distance, uint32_t mask, Raycast2DHit* hits, int count);
    int GetRayIntersectionAll(const Ray& ray, float distance, uint32_t mask, std::vector<Raycast2DHit>& hits);
    Collider2D* OverlapPoint(const Vector2f& point, uint32_t mask, float minDepth, float maxDepth);
    int OverlapPointAll(const Vector2f& point, uint32_t mask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& colliders);
    Collider2D* OverlapCircle(const Vector2f& center, float radius, uint32_t mask, float minDepth, float maxDepth);
    int OverlapCircleAll(const Vector2f& center, float radius, uint32_t mask, float minDepth, float maxDepth,
                         std::vector<Collider2D*>& colliders);
    Collider2D* OverlapArea(const Vector2f& a, const Vector2f& b, uint32_t mask, float minDepth, float maxDepth);
    int OverlapAreaAll(const Vector2f& a, const Vector2f& b, uint32_t mask, float minDepth, float maxDepth,
                       std::vector<Collider2D*>& colliders);
    // Box2D ray casts and box queries the queries made so far.
    int GetWorldQueryCountForTests() const { return m_WorldQueryCount; }
    void CountWorldQuery() { ++m_WorldQueryCount; }

    typedef void (*ReportContactsObserver)();
    void SetReportContactsObserverForTests(ReportContactsObserver observer) { m_ReportObserver = observer; }

private:
    void StepWorld(float dt, int velocityIterations, int positionIterations);
    void SleepIslands(float h);
    void WriteBodyPoses();
    void ReportContacts();

    ColliderPairSet m_IgnoredPairs;
    Physics2DList<Rigidbody2D> m_DepthLists[kDepthListCount];
    Physics2DList<Rigidbody2D> m_InterpolatedBodies;
    Physics2DList<Joint2D> m_SteppedJoints;
    std::vector<int> m_ColliderClassIDs;
    uint8_t m_ColliderTransformMessagesEnabled = 1;
    uint8_t m_BodyListsChanged = 1;
    int m_RefilterCount = 0;
    int m_WorldQueryCount = 0;
    int m_LastSubSteps = 1;
    ReportContactsObserver m_ReportObserver = nullptr;
};

namespace Physics2DDetail
{
// The interpolation factor of a frame: the time since the last fixed step (elapsed, seconds,
// subtracted in double) over the fixed delta, limited to 0 .. 1.
float InterpolationFactor(double time, double fixedTime, float fixedDelta, float& elapsed);
}
