// Bad input under the 2D colliders: transforms with non-finite, zero or huge values under every
// collider kind make no fixture or a finite one (Box2D aborts the process on anything else, so the
// table finishing is the proof), and handlers that disable, destroy or re-parent colliders and
// rigidbodies of both sides during every message of a large pile, for many steps.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"

#include <box2d/box2d.h>

#include <cmath>
#include <limits>
#include <random>

namespace Collider2DBadInputTestsFile
{
const float kBadNaN = std::numeric_limits<float>::quiet_NaN();
const float kBadInf = std::numeric_limits<float>::infinity();

struct BadTransformCase
{
    const char* name;
    Vector3f position;
    Vector3f scale;
    bool onRigidbodyChild;
};

bool FiniteShapes(const Collider2D& collider)
{
    for (const b2Fixture* fixture : collider.GetFixtures())
    {
        const b2Shape* shape = fixture->GetShape();
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child);
            if (!box.IsValid() || std::fabs(box.lowerBound.x) > 1e7f || std::fabs(box.upperBound.y) > 1e7f)
                return false;
        }
    }
    return true;
}
}
using namespace Collider2DBadInputTestsFile;

class Collider2DBadTransform : public Physics2DTest, public ::testing::WithParamInterface<BadTransformCase>
{
};

TEST_P(Collider2DBadTransform, MakesNoFixtureOrAFiniteOne)
{
    const BadTransformCase& c = GetParam();
    LogRecorder log;
    GameObject* gameObject = Make(Vector3f(0, 0, 0), false, "Subject");
    if (c.onRigidbodyChild)
    {
        GameObject* parent = Make(Vector3f(0, 0, 0), true, "Parent");
        TransformOf(gameObject).SetParent(&TransformOf(parent));
    }
    BoxCollider2D* box = Add<BoxCollider2D>(gameObject);
    CircleCollider2D* circle = Add<CircleCollider2D>(gameObject);
    EdgeCollider2D* edge = Add<EdgeCollider2D>(gameObject);
    Transform& transform = TransformOf(gameObject);
    transform.SetLocalScale(c.scale);
    transform.SetPosition(c.position);
    for (Collider2D* collider : std::initializer_list<Collider2D*>{box, circle, edge})
    {
        EXPECT_TRUE(FiniteShapes(*collider)) << collider->GetClassName();
        collider->SetEnabled(false);
        collider->SetEnabled(true);
        EXPECT_TRUE(FiniteShapes(*collider)) << collider->GetClassName();
    }
    Frames(3);
    for (Collider2D* collider : std::initializer_list<Collider2D*>{box, circle, edge})
        EXPECT_TRUE(FiniteShapes(*collider)) << collider->GetClassName();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Collider2DBadTransform,
    ::testing::Values(BadTransformCase{"NaNScale", Vector3f(0, 0, 0), Vector3f(kBadNaN, 1, 1), false},
                      BadTransformCase{"InfiniteScale", Vector3f(0, 0, 0), Vector3f(kBadInf, 1, 1), false},
                      BadTransformCase{"ZeroScale", Vector3f(0, 0, 0), Vector3f(0, 0, 1), false},
                      BadTransformCase{"HugeScale", Vector3f(0, 0, 0), Vector3f(1e30f, 1e30f, 1), false},
                      BadTransformCase{"FarPosition", Vector3f(1e30f, -1e30f, 0), Vector3f(1, 1, 1), false},
                      BadTransformCase{"NaNPosition", Vector3f(kBadNaN, 0, 0), Vector3f(1, 1, 1), false},
                      BadTransformCase{"InfinitePosition", Vector3f(0, kBadInf, 0), Vector3f(1, 1, 1), false},
                      BadTransformCase{"NaNScaleOnABody", Vector3f(0, 0, 0), Vector3f(kBadNaN, 1, 1), true},
                      BadTransformCase{"ZeroScaleOnABody", Vector3f(0, 0, 0), Vector3f(0, 1, 1), true},
                      BadTransformCase{"FarChildOfABody", Vector3f(1e30f, 0, 0), Vector3f(1, 1, 1), true},
                      BadTransformCase{"FarButUsableChildOfABody", Vector3f(1e5f, 0, 0), Vector3f(1, 1, 1), true}),
    [](const ::testing::TestParamInfo<BadTransformCase>& info) { return std::string(info.param.name); });

// Every message makes the handler change one of the two parties: disable, destroy (deferred: the
// immediate form is refused inside the report), re-parent or deactivate, for colliders and
// rigidbodies alike. Nothing may crash and no message may reach a destroyed receiver.
namespace Collider2DBadInputTestsFile
{
std::mt19937* s_Random = nullptr;
std::vector<int>* s_Doomed = nullptr;
std::vector<int>* s_Objects = nullptr;
int s_Deliveries = 0;
int s_DeliveriesToTheDead = 0;

void Meddle(const RecordedContact2D&, MessageData& data)
{
    ++s_Deliveries;
    Collider2D* other = nullptr;
    if (data.type == kMessageParamCollision2D)
        other = ViewOfContact(*reinterpret_cast<const ContactRecord2D*>(data.data)).collider;
    else
        other = reinterpret_cast<Collider2D*>(data.data);
    if (!other)
        return;
    GameObject* gameObject = other->GetGameObjectPtr();
    if (!gameObject)
        return;
    for (int id : *s_Doomed)
        if (id == gameObject->GetInstanceID())
            ++s_DeliveriesToTheDead;
    std::mt19937& random = *s_Random;
    switch (random() % 6)
    {
    case 0: other->SetEnabled(!other->GetEnabled()); break;
    case 1:
        DestroyObjectImmediateWithRules(other, false); // refused inside the report
        break;
    case 2:
        if (Rigidbody2D* body = gameObject->QueryComponent<Rigidbody2D>())
            body->SetIsKinematic(!body->GetIsKinematic());
        break;
    case 3:
    {
        // Re-parent under another object of the pile (or back to the root).
        const int target = (*s_Objects)[random() % s_Objects->size()];
        GameObject* parent = CastToGameObject(InstanceIDToObjectNoLock(target));
        Transform* own = gameObject->GetTransformPtr();
        Transform* parentTransform = parent ? parent->GetTransformPtr() : nullptr;
        bool cycle = false;
        for (Transform* t = parentTransform; t; t = t->GetParent())
            cycle = cycle || t == own;
        own->SetParent(cycle || random() % 3 == 0 ? nullptr : parentTransform);
        break;
    }
    case 4: other->SetIsTrigger(!other->GetIsTrigger()); break;
    default:
        gameObject->Activate(false);
        gameObject->Activate(true);
        break;
    }
}
}

TEST_F(Physics2DTest, HandlersThatChangeBothSidesDuringEveryMessageOfAPileBreakNothing)
{
    std::mt19937 random(20261230u);
    std::vector<int> doomed;
    s_Random = &random;
    s_Doomed = &doomed;
    s_Objects = &m_Objects;
    s_Deliveries = s_DeliveriesToTheDead = 0;
    LogRecorder log;
    Floor("Floor", 30, 0);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f p(-10.0f + float(i % 20), 0.6f + float(i / 20) * 1.05f, 0);
        if (i % 3 == 0)
            Add<CircleCollider2D>(Make(p, true, "Ball"))->SetRadius(0.45f);
        else
            Box("Block", p, Vector2f(0.9f, 0.9f), i % 7 != 0);
    }
    ContactRecorder2D::SetReaction(&Meddle);
    for (int step = 0; step < 500; ++step)
    {
        GetPlayerLoopCallbacks().Physics2DFixedStep();
        // Between steps, destroy one object for good: none of its colliders may hear again.
        if (step % 25 == 24 && m_Objects.size() > 1)
        {
            const int id = m_Objects[1 + random() % (m_Objects.size() - 1)];
            if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
            {
                doomed.push_back(id);
                DestroyGameObjectHierarchy(*gameObject);
            }
        }
    }
    ContactRecorder2D::SetReaction(nullptr);
    EXPECT_GT(s_Deliveries, 300) << "the pile kept talking";
    EXPECT_EQ(s_DeliveriesToTheDead, 0);
}
