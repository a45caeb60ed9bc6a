// The constant force through the player-loop hooks at 50 Hz: its four vectors against Newton's
// laws, when it acts and when it does not.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"

#include <cmath>

namespace
{
class ConstantForceTest : public RigidbodyTest
{
protected:
    // A 2 kg box of side 1 without gravity and drag, with a constant force.
    ConstantForce* Pushed(GameObject*& gameObject, const Vector3f& at = Vector3f(0, 0, 0))
    {
        gameObject = Body("BoxCollider", at, "Pushed");
        Rigidbody* body = BodyOf(gameObject);
        body->SetUseGravity(false);
        body->SetMass(2);
        body->SetAngularDrag(0);
        std::string error;
        return static_cast<ConstantForce*>(AddComponentToGameObjectByName(*gameObject, "ConstantForce", error));
    }
    // Exactly count fixed steps in the player loop's order: the fixed behaviours, then the
    // physics step; frames of 0.02 s as needed.
    void FixedSteps(int count)
    {
        int done = 0;
        while (done < count)
        {
            if (!m_Pending)
            {
                m_Clock += 0.02;
                m_Time->AdvanceFrameClockTo(m_Clock);
            }
            m_Pending = false;
            bool first = true;
            while (done < count)
            {
                if (!m_Time->NextFixedStep())
                    break;
                if (first)
                    GetPlayerLoopCallbacks().PhysicsBeforeFirstFixedStep();
                first = false;
                GetFixedBehaviourManager().Tick();
                GetPlayerLoopCallbacks().PhysicsFixedStep();
                ++done;
                m_Pending = done == count; // a step of this frame may still be due
            }
            GetPlayerLoopCallbacks().PhysicsAfterFixedSteps();
        }
    }
    bool m_Pending = false;
};

TEST_F(ConstantForceTest, WorldForceAcceleratesAsForceOverMass)
{
    GameObject* g;
    ConstantForce* push = Pushed(g);
    push->SetForce(Vector3f(0, 10, 0));
    FixedSteps(50);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().y, 5.0f * 1.0f, 1e-4f);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().x, 0, 1e-6f);
}

TEST_F(ConstantForceTest, RelativeForceFollowsTheBodysRotation)
{
    GameObject* g;
    ConstantForce* push = Pushed(g);
    const float h = 0.70710677f;
    TransformOf(g).SetRotation(Quaternionf(0, 0, h, h)); // local x is world y
    push->SetRelativeForce(Vector3f(10, 0, 0));
    FixedSteps(10);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().y, 5.0f * 0.2f, 1e-4f);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().x, 0, 1e-4f);
}

TEST_F(ConstantForceTest, TorquesSpinAsTheInverseInertiaPredicts)
{
    for (bool relative : {false, true})
    {
        GameObject* g;
        ConstantForce* push = Pushed(g, Vector3f(relative ? 5.0f : 0.0f, 0, 0));
        const float h = 0.70710677f;
        if (relative)
            TransformOf(g).SetRotation(Quaternionf(h, 0, 0, h)); // local z is world -y
        const Vector3f inertia = BodyOf(g)->GetInertiaTensor();
        if (relative)
            push->SetRelativeTorque(Vector3f(0, 0, 0.1f));
        else
            push->SetTorque(Vector3f(0, 0.1f, 0));
        FixedSteps(10);
        const float expected = 0.1f / (relative ? inertia.z : inertia.y) * 0.2f;
        const Vector3f w = BodyOf(g)->GetAngularVelocity();
        EXPECT_NEAR(relative ? -w.y : w.y, expected, expected * 0.01f) << relative;
    }
}

TEST_F(ConstantForceTest, ChangeActsFromTheNextStepAndNothingOutsideFixedSteps)
{
    GameObject* g;
    ConstantForce* push = Pushed(g);
    push->SetForce(Vector3f(2, 0, 0));
    FixedSteps(1);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().x, 0.02f, 1e-6f);
    push->SetForce(Vector3f(4, 0, 0));
    // The rest of a frame (interpolation, rendering) applies nothing.
    GetPlayerLoopCallbacks().PhysicsAfterFixedSteps();
    EXPECT_NEAR(BodyOf(g)->GetVelocity().x, 0.02f, 1e-6f);
    FixedSteps(1);
    EXPECT_NEAR(BodyOf(g)->GetVelocity().x, 0.06f, 1e-6f);
}

TEST_F(ConstantForceTest, WithoutARigidbodyItLogsOncePerFixedStep)
{
    GameObject* g;
    ConstantForce* push = Pushed(g);
    push->SetForce(Vector3f(1, 0, 0));
    DestroyObjectImmediateWithRules(BodyOf(g), true);
    LogRecorder log;
    FixedSteps(3);
    EXPECT_EQ(log.Count("ConstantForce requires a Rigidbody component, but non is present."), 3u);
    push->SetEnabled(false);
    FixedSteps(3);
    EXPECT_EQ(log.Count("ConstantForce requires a Rigidbody component, but non is present."), 3u);
}

TEST_F(ConstantForceTest, DisabledInactiveOrKinematicAppliesNothing)
{
    struct Case
    {
        const char* what;
        void (*prepare)(GameObject*, ConstantForce*);
    };
    const Case cases[] = {
        {"disabled", [](GameObject* g, ConstantForce* c) {
             if (g->QueryComponent<ConstantForce>() == c)
                 c->SetEnabled(false);
         }},
        {"inactive", [](GameObject* g, ConstantForce*) { g->Activate(false); }},
        {"kinematic", [](GameObject* g, ConstantForce*) {
             BodyOf(g)->SetIsKinematic(true);
             BodyOf(g)->Sleep();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* g;
        ConstantForce* push = Pushed(g);
        push->SetForce(Vector3f(0, 10, 0));
        push->SetTorque(Vector3f(1, 0, 0));
        // The same body without a constant force shows what the steps alone do to sleep.
        GameObject* control = Body("BoxCollider", Vector3f(5, 0, 0), "Control");
        BodyOf(control)->SetUseGravity(false);
        const Vector3f start = TransformOf(g).GetPosition();
        c.prepare(g, push);
        c.prepare(control, push);
        FixedSteps(5);
        EXPECT_EQ(TransformOf(g).GetPosition(), start);
        if (std::string(c.what) == "kinematic")
            EXPECT_EQ(BodyOf(g)->IsSleeping(), BodyOf(control)->IsSleeping());
        g->Activate(true);
    }
}
} // namespace
