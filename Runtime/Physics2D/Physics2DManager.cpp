#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/TimeManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
Object* const kDeletedPairObject = reinterpret_cast<Object*>(~uintptr_t(0));

bool IsEmptyBucket(const ColliderPair& p) { return p.first == nullptr && p.second == nullptr; }
bool IsDeletedBucket(const ColliderPair& p) { return p.first == kDeletedPairObject && p.second == kDeletedPairObject; }

bool Finite(float v) { return std::isfinite(v); }

// The rotation about z by the angle (radians).
Quaternionf RotationAboutZ(float angle)
{
    const float half = angle * 0.5f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// The transform's rotation with its z Euler angle replaced by the body angle. A rotation about z
// alone (the 2D case) needs no Euler round trip.
Quaternionf WithZAngle(const Quaternionf& rotation, float angle)
{
    if (rotation.x == 0 && rotation.y == 0)
        return RotationAboutZ(angle);
    Vector3f euler = QuaternionToEuler(rotation);
    euler.z = angle;
    return EulerToQuaternion(euler);
}

// Union-find over the awake bodies of the manager's sleep pass.
int FindRoot(std::vector<int>& parent, int i)
{
    while (parent[i] != i)
    {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}
}

// Pairs and the ignore set --------------------------------------------------------------------------

ColliderPair::ColliderPair(Object* a, Object* b)
{
    if (a && b && b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    first = a;
    second = b;
}

uint32_t HashColliderInstanceIDs(int32_t a, int32_t b)
{
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    const uint32_t h = ua * 4097u + 0x7ED55D16u;
    const uint32_t t = (h ^ ub ^ (h >> 19) ^ 0xC761C23Cu) * 33u;
    return (t + 0xE9F8CC1Du) ^ ((t + 0x165667B1u) << 9);
}

uint32_t HashColliderPair(const ColliderPair& pair)
{
    return HashColliderInstanceIDs(pair.first ? pair.first->GetInstanceID() : 0,
                                   pair.second ? pair.second->GetInstanceID() : 0);
}

ColliderPairSet::ColliderPairSet() : m_Buckets(32) {}

void ColliderPairSet::Clear()
{
    m_Buckets.assign(32, ColliderPair());
    m_Size = m_Used = 0;
}

size_t ColliderPairSet::Find(const ColliderPair& pair) const
{
    const size_t mask = m_Buckets.size() - 1;
    size_t i = HashColliderPair(pair) & mask;
    for (size_t probes = 0; probes < m_Buckets.size(); ++probes, i = (i + 1) & mask)
    {
        const ColliderPair& bucket = m_Buckets[i];
        if (IsEmptyBucket(bucket))
            break;
        if (bucket == pair)
            return i;
    }
    return m_Buckets.size();
}

bool ColliderPairSet::Contains(const ColliderPair& pair) const { return Find(pair) != m_Buckets.size(); }

void ColliderPairSet::Rehash(size_t bucketCount)
{
    std::vector<ColliderPair> old;
    old.swap(m_Buckets);
    m_Buckets.assign(bucketCount, ColliderPair());
    m_Size = m_Used = 0;
    for (const ColliderPair& p : old)
        if (!IsEmptyBucket(p) && !IsDeletedBucket(p))
            Insert(p);
}

bool ColliderPairSet::Insert(const ColliderPair& pair)
{
    if (IsEmptyBucket(pair) || IsDeletedBucket(pair) || Contains(pair))
        return false;
    // At most three quarters of the buckets live or deleted; grow when the live ones pass half.
    if ((m_Used + 1) * 4 > m_Buckets.size() * 3)
        Rehash((m_Size + 1) * 2 > m_Buckets.size() ? m_Buckets.size() * 2 : m_Buckets.size());
    const size_t mask = m_Buckets.size() - 1;
    size_t i = HashColliderPair(pair) & mask;
    while (!IsEmptyBucket(m_Buckets[i]) && !IsDeletedBucket(m_Buckets[i]))
        i = (i + 1) & mask;
    if (IsEmptyBucket(m_Buckets[i]))
        ++m_Used;
    m_Buckets[i] = pair;
    ++m_Size;
    return true;
}

bool ColliderPairSet::Erase(const ColliderPair& pair)
{
    const size_t i = Find(pair);
    if (i == m_Buckets.size())
        return false;
    m_Buckets[i].first = m_Buckets[i].second = kDeletedPairObject;
    --m_Size;
    return true;
}

int ColliderPairSet::EraseAllOf(const Object* object)
{
    int erased = 0;
    for (ColliderPair& p : m_Buckets)
        if (!IsEmptyBucket(p) && !IsDeletedBucket(p) && (p.first == object || p.second == object))
        {
            p.first = p.second = kDeletedPairObject;
            --m_Size;
            ++erased;
        }
    return erased;
}

// The manager ---------------------------------------------------------------------------------------

Physics2DManager::Physics2DManager()
{
    FindDerivedClassIDs(ClassID::Collider2D, m_ColliderClassIDs, true);
}

Physics2DManager::~Physics2DManager()
{
    for (Physics2DList<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
    m_InterpolatedBodies.Clear();
    m_SteppedJoints.Clear();
}

void Physics2DManager::AddSteppedJoint(Joint2D& joint) { m_SteppedJoints.Append(joint.GetSteppedLink()); }

void Physics2DManager::ApplySteppedJointStiffness()
{
    m_SteppedJoints.ForEach([](Joint2D& joint) { joint.ApplyStepStiffness(); });
}

void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    const Transform* transform = body.GetTransformPtr();
    const int depth = std::min(transform ? transform->CountAncestors() : 0, int(kDepthListCount) - 1);
    m_DepthLists[depth].Append(body.GetDepthLink());
    m_BodyListsChanged = 1;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.GetDepthLink().Unlink();
    body.GetInterpolationInfo().link.Unlink();
    m_BodyListsChanged = 1;
}

void Physics2DManager::IgnoreCollision(Object* a, Object* b, bool ignore)
{
    if (!a || !b || a == b)
        return;
    const ColliderPair pair(a, b);
    if (ignore)
        m_IgnoredPairs.Insert(pair);
    else if (!m_IgnoredPairs.Erase(pair))
        return;
    RefilterCollider(*pair.first);
    RefilterCollider(*pair.second);
}

bool Physics2DManager::GetIgnoreCollision(Object* a, Object* b) const
{
    if (!a || !b || a == b)
        return false;
    return m_IgnoredPairs.Contains(ColliderPair(a, b));
}

void Physics2DManager::RemoveIgnoredPairsOf(Object* collider)
{
    if (collider)
        m_IgnoredPairs.EraseAllOf(collider);
}

void Physics2DManager::RefilterCollider(Object& collider)
{
    ++m_RefilterCount;
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    // A collider knows its fixtures; any other object is looked for in the world.
    if (collider.IsDerivedFromClassID(ClassID::Collider2D))
    {
        static_cast<Collider2D&>(collider).Refilter();
        return;
    }
    const uintptr_t key = reinterpret_cast<uintptr_t>(&collider);
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            if (fixture->GetUserData().pointer == key)
                fixture->Refilter();
}

void Physics2DManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    if (message >= 0)
        for (int classID : m_ColliderClassIDs)
            registry.SetMessageCallbackBit(classID, message, enabled);
    m_ColliderTransformMessagesEnabled = enabled ? 1 : 0;
}

// The fixed step ------------------------------------------------------------------------------------

void Physics2DManager::StepWorld(float dt, int velocityIterations, int positionIterations)
{
    b2World* world = GetPhysics2DWorld();
    m_LastSubSteps = 1;
    if (!world)
        return;
    if (!(dt > 0))
    {
        ApplySteppedJointStiffness();
        world->Step(0, velocityIterations, positionIterations);
        return;
    }
    const Physics2DSolver& solver = GetPhysics2DSolver();
    // The settings' caps per step, as velocities.
    const float maxSpeed = solver.maxTranslation / dt;
    const float maxSpin = solver.maxRotation / dt;
    float need = 1;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_staticBody || !body->IsAwake() || !body->IsEnabled())
            continue;
        b2Vec2 v = body->GetLinearVelocity();
        const float speed = v.Length();
        if (Finite(speed) && speed > maxSpeed)
        {
            v *= maxSpeed / speed;
            body->SetLinearVelocity(v);
        }
        float w = body->GetAngularVelocity();
        if (Finite(w) && std::fabs(w) > maxSpin)
        {
            w = w > 0 ? maxSpin : -maxSpin;
            body->SetAngularVelocity(w);
        }
        const float linear = std::min(speed, maxSpeed) * dt / kBox2DMaxTranslation;
        const float angular = std::fabs(w) * dt / kBox2DMaxRotation;
        if (Finite(linear))
            need = std::max(need, linear);
        if (Finite(angular))
            need = std::max(need, angular);
    }
    // A body exactly at the cap needs no further split: 2.4 clamps only what exceeds it.
    const int subSteps = std::min(int(std::ceil(need * (1 - 1e-6f))), int(kPhysics2DMaxSubSteps));
    m_LastSubSteps = std::max(subSteps, 1);
    const float h = dt / float(m_LastSubSteps);
    for (int i = 0; i < m_LastSubSteps; ++i)
    {
        ApplySteppedJointStiffness();
        world->Step(h, velocityIterations, positionIterations);
        if (solver.manualSleeping)
            SleepIslands(h);
    }
}

void Physics2DManager::SleepIslands(float h)
{
    b2World* world = GetPhysics2DWorld();
    const Physics2DSolver& solver = GetPhysics2DSolver();
    const float linearTolerance2 = solver.linearSleepTolerance * solver.linearSleepTolerance;
    const float angularTolerance2 = solver.angularSleepTolerance * solver.angularSleepTolerance;
    std::vector<b2Body*> bodies;
    std::unordered_map<const b2Body*, int> index;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() != b2_staticBody && body->IsAwake() && body->IsEnabled())
        {
            index.emplace(body, int(bodies.size()));
            bodies.push_back(body);
        }
    if (bodies.empty())
        return;
    // Each body's time below the tolerances; a body without a rigidbody never sleeps here.
    std::vector<float> rest(bodies.size(), 0);
    std::vector<int> parent(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        parent[i] = int(i);
        b2Body* body = bodies[i];
        Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
        const b2Vec2 v = body->GetLinearVelocity();
        const float w = body->GetAngularVelocity();
        if (!owner)
            continue;
        float& time = owner->SleepTime();
        if (!body->IsSleepingAllowed() || !(w * w <= angularTolerance2) || !(b2Dot(v, v) <= linearTolerance2))
            time = 0;
        else
            time += h;
        rest[i] = time;
    }
    auto join = [&](const b2Body* a, const b2Body* b) {
        auto ia = index.find(a), ib = index.find(b);
        if (ia == index.end() || ib == index.end())
            return;
        const int ra = FindRoot(parent, ia->second), rb = FindRoot(parent, ib->second);
        if (ra != rb)
            parent[ra] = rb;
    };
    for (b2Contact* contact = world->GetContactList(); contact; contact = contact->GetNext())
        if (contact->IsEnabled() && contact->IsTouching() && !contact->GetFixtureA()->IsSensor() &&
            !contact->GetFixtureB()->IsSensor())
            join(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody());
    for (b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext())
        join(joint->GetBodyA(), joint->GetBodyB());
    // An island rests as long as its least rested body.
    std::vector<float> islandRest(bodies.size(), -1);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const int root = FindRoot(parent, int(i));
        islandRest[root] = islandRest[root] < 0 ? rest[i] : std::min(islandRest[root], rest[i]);
    }
    for (size_t i = 0; i < bodies.size(); ++i)
        if (islandRest[FindRoot(parent, int(i))] >= solver.timeToSleep)
        {
            bodies[i]->SetAwake(false);
            if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(bodies[i]->GetUserData().pointer))
                owner->SleepTime() = 0;
        }
}

void Physics2DManager::WriteBodyPoses()
{
    const bool listsChanged = m_BodyListsChanged != 0;
    for (Physics2DList<Rigidbody2D>& list : m_DepthLists)
        list.ForEach([&](Rigidbody2D& rigidbody) {
            b2Body* body = rigidbody.GetBody();
            if (!body || !body->IsEnabled())
                return;
            InterpolationInfo2D& info = rigidbody.GetInterpolationInfo();
            if (info.positionMovePending)
                rigidbody.EndPositionMove();
            if (info.rotationMovePending)
                rigidbody.EndRotationMove();
            if (listsChanged && rigidbody.GetInterpolation() != kInterpolation2DNone)
            {
                info.previousPoseValid = false;
                m_InterpolatedBodies.Append(info.link);
            }
            if (!body->IsAwake())
                return;
            b2Vec2 p = body->GetPosition();
            float angle = body->GetAngle();
            if (!Finite(p.x) || !Finite(p.y) || !Finite(angle))
            {
                rigidbody.ResetInvalidPose();
                p = body->GetPosition();
                angle = body->GetAngle();
            }
            Transform* transform = rigidbody.GetBodyTransform();
            if (!transform)
                return;
            Vector3f position = transform->GetPosition();
            position.x = p.x;
            position.y = p.y;
            const Quaternionf rotation = WithZAngle(transform->GetRotation(), angle);
            info.writingPose = true;
            transform->SetPositionAndRotationFromPhysics(position, rotation);
            info.writingPose = false;
        });
}

void Physics2DManager::WriteBack()
{
    SetColliderTransformMessagesEnabled(false);
    // The interpolation list is rebuilt in depth order after bodies joined or left.
    if (m_BodyListsChanged)
        m_InterpolatedBodies.Clear();
    WriteBodyPoses();
    m_BodyListsChanged = 0;
    SetColliderTransformMessagesEnabled(true);
}

void Physics2DManager::MarkColliderContacts(const Collider2D& collider, int state)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->MarkColliderContacts(collider, state);
}

void Physics2DManager::RemoveColliderContacts(const Collider2D& collider)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveColliderContacts(collider);
}

void Physics2DManager::ReportContacts()
{
    if (m_ReportObserver)
        m_ReportObserver();
    CollisionListener2D* listener = GetCollisionListener2D();
    b2World* world = GetPhysics2DWorld();
    if (!listener || !world)
        return;
    listener->RunSensorPass(*world);
    listener->ReportContacts();
}

void Physics2DManager::FixedUpdate()
{
    if (!GetPhysics2DWorld())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const int velocityIterations = settings ? settings->GetVelocityIterations() : int(Physics2DSettings::kDefaultVelocityIterations);
    const int positionIterations = settings ? settings->GetPositionIterations() : int(Physics2DSettings::kDefaultPositionIterations);

    // 1. The poses interpolation starts from.
    m_InterpolatedBodies.ForEach([](Rigidbody2D& rigidbody) {
        if (!rigidbody.IsSimulated())
            return;
        if (rigidbody.GetInterpolation() == kInterpolation2DNone)
            rigidbody.GetInterpolationInfo().previousPoseValid = false;
        else
            rigidbody.CapturePreviousPose();
    });
    // 2. The step (contact callbacks run inside).
    StepWorld(dt, velocityIterations, positionIterations);
    // 3-6. The write-back, parents first.
    WriteBack();
    // 7. Contact reports, with immediate destruction refused.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    ReportContacts();
    SetDisableImmediateDestruction(wasDisabled);
}

float Physics2DDetail::InterpolationFactor(double time, double fixedTime, float fixedDelta, float& elapsed)
{
    // In double: as floats the two clocks lose the fraction after hours.
    elapsed = float(time - fixedTime);
    const float t = fixedDelta > 0 ? elapsed / fixedDelta : 0;
    if (!(t > 0))
        return 0;
    return std::min(t, 1.0f);
}

void Physics2DManager::InterpolateTransforms()
{
    if (m_InterpolatedBodies.Empty())
        return;
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    SetColliderTransformMessagesEnabled(false);
    if (message >= 0)
        registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, false);
    const TimeManager* time = GetTimeManagerPtr();
    float elapsed = 0;
    const float s = time ? Physics2DDetail::InterpolationFactor(time->GetCurTime(), time->GetFixedTime(),
                                                                time->GetFixedDeltaTime(), elapsed)
                         : 0;
    m_InterpolatedBodies.ForEach([&](Rigidbody2D& rigidbody) {
        InterpolationInfo2D& info = rigidbody.GetInterpolationInfo();
        if (!info.previousPoseValid || !rigidbody.IsSimulatedAndAwake())
            return;
        Transform* transform = rigidbody.GetBodyTransform();
        if (!transform)
            return;
        const b2Body* body = rigidbody.GetBody();
        const b2Vec2 p = body->GetPosition();
        const float angle = body->GetAngle();
        Vector3f position(p.x, p.y, transform->GetPosition().z);
        Quaternionf rotation;
        if (rigidbody.GetInterpolation() == kInterpolation2DInterpolate)
        {
            position = info.previousPosition * (1 - s) + position * s;
            // The slerp of two rotations about z is the rotation by the angle taken along the
            // shorter arc.
            const float turn = angle - info.previousAngle;
            const float shortest = std::remainder(turn, 6.2831853f);
            rotation = RotationAboutZ(info.previousAngle + shortest * s);
        }
        else if (rigidbody.GetInterpolation() == kInterpolation2DExtrapolate)
        {
            const Vector2f v = rigidbody.GetVelocity();
            const float w = rigidbody.GetAngularVelocity() * Rigidbody2D::kDegToRad;
            position.x += v.x * elapsed;
            position.y += v.y * elapsed;
            rotation = RotationAboutZ(std::fabs(w) <= 1e-5f ? angle : angle + w * elapsed);
        }
        else
            return;
        info.writingPose = true;
        transform->SetPositionAndRotationFromPhysics(position, rotation);
        info.writingPose = false;
    });
    if (message >= 0)
        registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, true);
    SetColliderTransformMessagesEnabled(true);
}
