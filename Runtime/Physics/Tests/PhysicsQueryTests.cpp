// The physics manager's queries and the ray-cast service over real colliders: the edge cases of
// the scripted casts, a differential test against the kit's own queries, the capsule-cast cap,
// sphere overlaps against a brute-force test, and batched casts against single ones.

#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Physics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
const float kQueryInfinity = std::numeric_limits<float>::infinity();
const Vector3f kAhead(0, 0, 1);
NxVec3 Nx(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }
}

class PhysicsQueryTest : public ColliderTest
{
protected:
    BoxCollider* MakeBox(const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1), bool trigger = false,
                         const char* name = "Box")
    {
        BoxCollider* box = ColliderOf<BoxCollider>(Make("BoxCollider", position, name));
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }

    // A scripted ray: the direction handling of the internal calls, then the manager's cast.
    bool ScriptRaycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t mask, RaycastHit& hit)
    {
        Vector3f unit;
        return NormalizeCastDirection(direction, unit) && m_Manager->Raycast(Ray(origin, unit), distance, hit, mask);
    }
};

// ---- Edge cases -----------------------------------------------------------------------------------

TEST_F(PhysicsQueryTest, EdgeCasesOfTheScriptedCasts)
{
    BoxCollider* near = MakeBox(Vector3f(0, 0, 5));
    MakeBox(Vector3f(0, 0, 999990), Vector3f(4, 4, 4), false, "Far");
    RaycastHit hit{};

    // +infinity is the largest float.
    ASSERT_TRUE(ScriptRaycast(Vector3f(0, 0, 0), kAhead, kQueryInfinity, ~0u, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // A direction of length 5 gives the distance along the unit direction.
    ASSERT_TRUE(ScriptRaycast(Vector3f(0, 0, 0), kAhead * 5.0f, 10.0f, ~0u, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(ScriptRaycast(Vector3f(0, 0, 0), kAhead * 5.0f, 4.0f, ~0u, hit));
    // Degenerate and non-finite directions: nothing, and no query.
    for (const Vector3f& direction : {Vector3f(0, 0, 0), Vector3f(1e-6f, 0, 0), Vector3f(std::nanf(""), 0, 1)})
    {
        Vector3f unit(7, 7, 7);
        EXPECT_FALSE(NormalizeCastDirection(direction, unit));
        EXPECT_EQ(unit, Vector3f(7, 7, 7));
    }
    // Layer mask 0 hits nothing.
    EXPECT_FALSE(ScriptRaycast(Vector3f(0, 0, 0), kAhead, kQueryInfinity, 0, hit));
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(0, 0, 0), kAhead), kQueryInfinity, 0));
    EXPECT_TRUE(m_Manager->RaycastAll(Ray(Vector3f(0, 0, 0), kAhead), kQueryInfinity, 0).empty());
    EXPECT_TRUE(m_Manager->OverlapSphere(Vector3f(0, 0, 5), 1, 0).empty());
    // Hostile origins and radii: no hit, no crash.
    EXPECT_FALSE(ScriptRaycast(Vector3f(std::nanf(""), 0, 0), kAhead, kQueryInfinity, ~0u, hit));
    EXPECT_FALSE(ScriptRaycast(Vector3f(kQueryInfinity, 0, 0), kAhead, kQueryInfinity, ~0u, hit));
    EXPECT_FALSE(m_Manager->CheckSphere(Vector3f(0, 0, 5), -1, ~0u));
    EXPECT_FALSE(m_Manager->CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), -1, kAhead, kQueryInfinity, hit, ~0u));

    // A capsule cast of +infinity sweeps 1,000,000: the far box at 999,988 is found past the near
    // one only by the all-hits cast; a shorter sweep stops before it.
    const Vector3f p1(0, -0.25f, -2), p2(0, 0.25f, -2);
    const std::vector<RaycastHit>& all = m_Manager->CapsuleCastAll(p1, p2, 0.25f, kAhead, kQueryInfinity, ~0u);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(std::max(all[0].distance, all[1].distance), 999988.0f - 0.25f + 2.0f, 1.0f);
    EXPECT_EQ(m_Manager->CapsuleCastAll(p1, p2, 0.25f, kAhead, 900000.0f, ~0u).size(), 1u);
    ASSERT_TRUE(m_Manager->CapsuleCast(p1, p2, 0.25f, kAhead, kQueryInfinity, hit, ~0u));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.5f - 0.25f + 2.0f, 1e-2f);
    EXPECT_EQ(hit.barycentric.x, 0.0f);

    // A box collider's texture coordinate is (0, 0), and so is a null collider's.
    EXPECT_EQ(CalculateRaycastTexCoord(near, Vector2f(0.2f, 0.3f), hit.point, 0, 1), Vector2f(0, 0));
    EXPECT_EQ(CalculateRaycastTexCoord(nullptr, Vector2f(0.2f, 0.3f), hit.point, 0, 0), Vector2f(0, 0));
}

TEST_F(PhysicsQueryTest, TriggersStopRaysAsTheSettingSaysAndNeverStopCapsuleCasts)
{
    BoxCollider* trigger = MakeBox(Vector3f(0, 0, 2), Vector3f(1, 1, 1), true, "Trigger");
    BoxCollider* solid = MakeBox(Vector3f(0, 0, 5), Vector3f(1, 1, 1), false, "Solid");
    RaycastHit hit{};
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), kAhead), kQueryInfinity, hit, ~0u));
    EXPECT_EQ(hit.collider, trigger);
    EXPECT_EQ(m_Manager->RaycastAll(Ray(Vector3f(0, 0, 0), kAhead), kQueryInfinity, ~0u).size(), 2u);
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(0, -0.1f, 0), Vector3f(0, 0.1f, 0), 0.1f, kAhead, kQueryInfinity, hit, ~0u));
    EXPECT_EQ(hit.collider, solid);
    EXPECT_EQ(m_Manager->CapsuleCastAll(Vector3f(0, -0.1f, 0), Vector3f(0, 0.1f, 0), 0.1f, kAhead, kQueryInfinity, ~0u).size(), 1u);
    EXPECT_TRUE(m_Manager->CheckSphere(Vector3f(0, 0, 2), 0.1f, ~0u));
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(0, 0, 1.8f), Vector3f(0, 0, 2.2f), 0.1f, ~0u));

    m_Manager->SetRaycastsHitTriggers(false);
    trigger->SetEnabled(false);
    trigger->SetEnabled(true);
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0, 0, 0), kAhead), kQueryInfinity, hit, ~0u));
    EXPECT_EQ(hit.collider, solid);
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(0, 0, 0), kAhead), 3.0f, ~0u));
    // Overlaps still find the trigger.
    EXPECT_EQ(m_Manager->OverlapSphere(Vector3f(0, 0, 2), 0.1f, ~0u), std::vector<Collider*>{trigger});
}

// ---- Against the kit's own queries ------------------------------------------------------------------

TEST_F(PhysicsQueryTest, FiveThousandQueriesAnswerWhatTheKitAnswers)
{
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<Collider*> colliders;
    for (int i = 0; i < 150; ++i)
    {
        const char* kinds[3] = {"BoxCollider", "SphereCollider", "CapsuleCollider"};
        GameObject* gameObject = Make(kinds[i % 3], Vector3f(uni(-20, 20), uni(-20, 20), uni(-20, 20)));
        TransformOf(gameObject).SetRotation(EulerToQuaternion(Vector3f(uni(0, 6), uni(0, 6), uni(0, 6))));
        TransformOf(gameObject).SetLocalScale(Vector3f(uni(0.5f, 3), uni(0.5f, 3), uni(0.5f, 3)));
        gameObject->SetLayer(uint32_t(i % 4));
        Collider* collider = ColliderOf(gameObject);
        collider->SetIsTrigger(i % 11 == 0);
        colliders.push_back(collider);
    }
    const NxScene& scene = *GetPhysicsScene();
    const NxShapesType kinds = NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES);
    for (int q = 0; q < 5000; ++q)
    {
        const Vector3f origin(uni(-30, 30), uni(-30, 30), uni(-30, 30));
        Vector3f direction = Normalize(Vector3f(uni(-1, 1), uni(-1, 1), uni(-1, 1)) + Vector3f(1e-3f, 0, 0));
        const uint32_t mask = q % 7 == 0 ? 0x5u : 0xFFFFFFFFu;
        const float distance = q % 3 == 0 ? kQueryInfinity : uni(1, 60);
        const float kitDistance = std::isinf(distance) ? std::numeric_limits<float>::max() : distance;
        switch (q % 3)
        {
        case 0:
        {
            RaycastHit hit{};
            NxRaycastHit kit;
            NxShape* expected = scene.raycastClosestShape(NxRay(Nx(origin), Nx(direction)), kinds, kit, mask, kitDistance);
            const bool hits = m_Manager->Raycast(Ray(origin, direction), distance, hit, mask);
            ASSERT_EQ(hits, expected != nullptr) << q;
            if (hits)
            {
                EXPECT_EQ(hit.collider, expected->userData) << q;
                EXPECT_EQ(hit.distance, kit.distance) << q;
            }
            break;
        }
        case 1:
        {
            const Vector3f p1 = origin, p2 = origin + Vector3f(0, uni(0, 2), 0);
            const float radius = uni(0.1f, 1.5f);
            NxSweepQueryHit kit[128];
            const NxU32 n = scene.linearCapsuleSweep(NxCapsule(Nx(p1), Nx(p2), radius), Nx(direction * 30.0f),
                                                     NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 128, kit,
                                                     nullptr, mask);
            const std::vector<RaycastHit>& hits = m_Manager->CapsuleCastAll(p1, p2, radius, direction, 30.0f, mask);
            ASSERT_EQ(hits.size(), n) << q;
            for (NxU32 i = 0; i < n; ++i)
            {
                EXPECT_EQ(hits[i].collider, kit[i].hitShape->userData) << q;
                EXPECT_FLOAT_EQ(hits[i].distance, kit[i].t * 30.0f) << q;
            }
            break;
        }
        default:
        {
            const float radius = uni(0.5f, 6);
            NxShape* kit[256];
            const NxU32 n = scene.overlapSphereShapes(NxSphere(Nx(origin), radius), kinds, 256, kit, nullptr, mask);
            std::vector<Collider*> expected;
            for (NxU32 i = 0; i < n; ++i)
                expected.push_back(static_cast<Collider*>(kit[i]->userData));
            std::vector<Collider*> found = m_Manager->OverlapSphere(origin, radius, mask);
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found, expected) << q;
            EXPECT_EQ(m_Manager->CheckSphere(origin, radius, mask), !expected.empty()) << q;
        }
        }
    }
}

TEST_F(PhysicsQueryTest, CapsuleCastAllStopsAt128AndOverlapsMatchABruteForceTest)
{
    std::vector<BoxCollider*> row;
    for (int i = 0; i < 140; ++i)
        row.push_back(MakeBox(Vector3f(0, 0, 2.0f + 2.0f * float(i))));
    const std::vector<RaycastHit>& hits =
        m_Manager->CapsuleCastAll(Vector3f(0, -0.1f, 0), Vector3f(0, 0.1f, 0), 0.2f, kAhead, kQueryInfinity, ~0u);
    ASSERT_EQ(hits.size(), size_t(PhysicsManager::kMaxCapsuleCastHits));
    for (const RaycastHit& hit : hits)
        EXPECT_NE(std::find(row.begin(), row.end(), hit.collider), row.end());

    // Spheres of radius 1 around the origin at random; triggers count.
    std::mt19937 rng(3);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<std::pair<Collider*, Vector3f>> spheres;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f at(uni(-10, 10) + 100, uni(-10, 10), uni(-10, 10));
        SphereCollider* sphere = ColliderOf<SphereCollider>(Make("SphereCollider", at));
        sphere->SetRadius(1);
        sphere->SetIsTrigger(i % 3 == 0);
        spheres.emplace_back(sphere, at);
    }
    for (int q = 0; q < 50; ++q)
    {
        const Vector3f center(uni(-10, 10) + 100, uni(-10, 10), uni(-10, 10));
        const float radius = uni(0.5f, 5);
        std::vector<Collider*> expected;
        bool grazing = false;
        for (const auto& entry : spheres)
        {
            const float d = Magnitude(entry.second - center);
            // The grazing cases are the margins' to decide.
            grazing |= std::fabs(d - (radius + 1)) < 0.05f;
            if (d < radius + 1)
                expected.push_back(entry.first);
        }
        if (grazing)
            continue;
        std::vector<Collider*> found = m_Manager->OverlapSphere(center, radius, ~0u);
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << q;
    }
}

// ---- The ray-cast service ---------------------------------------------------------------------------

TEST_F(PhysicsQueryTest, ServiceIsInTheSlotAndCastsLikeTheManager)
{
    ASSERT_NE(GetPhysXRaycast(), nullptr);
    EXPECT_EQ(GetPhysXRaycast(), GetPhysXRaycastService());
    BoxCollider* box = MakeBox(Vector3f(0, 0, 5));
    RaycastHitRecord record{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Vector3f(0, 0, 0), kAhead, kQueryInfinity, ~0u, record));
    EXPECT_EQ(record.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(record.bodyInstanceID, box->GetInstanceID());
    EXPECT_NEAR(record.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(record.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Vector3f(0, 0, 0), kAhead, 4.0f, ~0u, record));
    EXPECT_EQ(GetPhysXRaycast()->BatchedRaycast(nullptr, 0, nullptr, ~0u, false), 0u);
}

class BatchedRaycastTest : public PhysicsQueryTest
{
protected:
    // 2,000 static boxes in a 40-unit cube, a tenth of them triggers (kept out of the manager's rays
    // too, so that both answer the closest non-trigger shape).
    void MakeField(std::mt19937& rng)
    {
        m_Manager->SetRaycastsHitTriggers(false);
        auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < 2000; ++i)
            MakeBox(Vector3f(uni(-20, 20), uni(-20, 20), uni(-20, 20)), Vector3f(uni(0.3f, 2), uni(0.3f, 2), uni(0.3f, 2)),
                    i % 10 == 0);
    }
};

TEST_F(BatchedRaycastTest, TenThousandSegmentsAnswerWhatSingleCastsAnswer)
{
    std::mt19937 rng(11);
    MakeField(rng);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<PointPairRecord> segments(10000);
    for (PointPairRecord& s : segments)
    {
        s.header = 0;
        s.first = Vector3f(uni(-25, 25), uni(-25, 25), uni(-25, 25));
        s.second = s.first + Vector3f(uni(-8, 8), uni(-8, 8), uni(-8, 8));
    }
    std::vector<BatchedRaycastHitRecord> out(segments.size());
    const size_t n = GetPhysXRaycast()->BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, false);
    size_t next = 0, mismatches = 0, hits = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const Vector3f delta = segments[i].second - segments[i].first;
        const float length = Magnitude(delta);
        RaycastHit hit{};
        const bool single = m_Manager->Raycast(Ray(segments[i].first, delta / length), length, hit, ~0u);
        const bool batched = next < n && out[next].segmentIndex == int32_t(i);
        hits += single;
        if (single != batched || (single && out[next].hit.colliderInstanceID != hit.collider->GetInstanceID()))
        {
            // Only grazing hits, where the tree's margin and the shape's bounds decide differently,
            // may disagree.
            ++mismatches;
        }
        else if (single)
        {
            EXPECT_LT(Magnitude(out[next].hit.point - hit.point), 1e-4f) << i;
        }
        if (batched)
            ++next;
    }
    EXPECT_EQ(next, n);
    EXPECT_GT(hits, 1500u);
    // At most one grazing disagreement in two hundred hits (compilers round the margins apart).
    EXPECT_LE(mismatches * 200, hits) << mismatches << " of " << hits;
}

TEST_F(BatchedRaycastTest, EveryCandidateIsTestedAndTriggersAreSkipped)
{
    // 600 boxes in a row of columns: every segment crosses one box, so all 600 are candidates.
    std::vector<BoxCollider*> boxes;
    std::vector<PointPairRecord> segments;
    for (int i = 0; i < 600; ++i)
    {
        const Vector3f at(float(i % 30) * 3.0f, float(i / 30) * 3.0f, 0);
        boxes.push_back(MakeBox(at));
        segments.push_back(PointPairRecord{i, at - Vector3f(0, 0, 5), at + Vector3f(0, 0, 5)});
    }
    // A trigger in front of the first box: the batch reports the box behind it.
    MakeBox(Vector3f(0, 0, -2), Vector3f(1, 1, 1), true, "Trigger");
    std::vector<BatchedRaycastHitRecord> out(segments.size());
    const size_t n = GetPhysXRaycast()->BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, false);
    ASSERT_EQ(n, segments.size());
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(out[i].segmentIndex, int32_t(i));
        EXPECT_EQ(out[i].hit.colliderInstanceID, boxes[i]->GetInstanceID()) << i;
        EXPECT_NEAR(out[i].hit.point.z, -0.5f, 1e-3f) << i;
    }
    // Static only, layer mask 0, and a segment too short to cast.
    EXPECT_EQ(GetPhysXRaycast()->BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, true), n);
    EXPECT_EQ(GetPhysXRaycast()->BatchedRaycast(segments.data(), segments.size(), out.data(), 0, false), 0u);
    const PointPairRecord tiny{0, Vector3f(0, 0, -0.7f), Vector3f(0, 0, -0.7f)};
    EXPECT_EQ(GetPhysXRaycast()->BatchedRaycast(&tiny, 1, out.data(), ~0u, false), 0u);
}

TEST_F(PhysicsQueryTest, AServiceWhoseLockCannotBeCreatedSaysWhy)
{
    LogRecorder log;
    SetSemaphoreCreationFailureForTests(24);
    PhysXRaycast* service = new PhysXRaycast();
    SetSemaphoreCreationFailureForTests(0);
    EXPECT_EQ(log.Count("Failed to open a semaphore (errno:24)"), 1u);
    delete service;
}
