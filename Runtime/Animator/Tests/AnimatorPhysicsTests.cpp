// Root motion handed to the landed receivers of "OnAnimatorMoveBuiltin" on the animator's game
// object: a kinematic rigid body moves itself by the frame's motion in the next physics step, a
// character controller moves at once and stops at a wall; the animator writes the transform in
// neither case.

#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"

#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

#include <gtest/gtest.h>

namespace
{
class AnimatorPhysicsReceivers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other suites finalise the handlers without the physics classes': they join again.
        Rigidbody::InitializeClass();
        CharacterController::InitializeClass();
        Collider::InitializeClass();
        FinalizeRecordingHandlers();
        time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
        time->ResetClocks();
        manager = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
        manager->Reset();
        manager->AfterLoad(kAwakeDefault);
    }
    void TearDown() override
    {
        s.reset();
        DeleteObjectLocked(manager);
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(time);
    }

    Component* Add(GameObject* gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponentToGameObjectByName(*gameObject, className, error);
        EXPECT_NE(component, nullptr) << error;
        return component;
    }

    // One frame of the loop's physics order after the animator's update.
    void PhysicsFrame(double dt)
    {
        PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
        clock += dt;
        time->AdvanceFrameClockTo(clock);
        int steps = 0;
        while (time->NextFixedStep())
        {
            if (steps++ == 0 && hooks.PhysicsBeforeFirstFixedStep)
                hooks.PhysicsBeforeFirstFixedStep();
            if (hooks.PhysicsFixedStep)
                hooks.PhysicsFixedStep();
        }
        if (hooks.PhysicsAfterFixedSteps)
            hooks.PhysicsAfterFixedSteps();
    }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    double clock = 0.0;
    std::unique_ptr<StandardScene> s{new StandardScene()};
};

TEST_F(AnimatorPhysicsReceivers, AKinematicBodyTakesTheMotionInItsStep)
{
    Add(s->root, "BoxCollider");
    Rigidbody* body = static_cast<Rigidbody*>(Add(s->root, "Rigidbody"));
    body->SetIsKinematic(true);
    Animator* animator = s->AddAnimator();
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.0f);
    animator->Update(0.0f);
    animator->Update(0.25f);
    // The body took the motion: the animator did not write the transform.
    EXPECT_NEAR(s->root->GetTransformPtr()->GetPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(animator->GetDeltaPosition().x, 0.5f, 1e-4f);
    PhysicsFrame(0.02);
    EXPECT_NEAR(s->root->GetTransformPtr()->GetPosition().x, 0.5f, 1e-4f);
}

TEST_F(AnimatorPhysicsReceivers, ACharacterControllerMovesAtOnceAndAWallStopsIt)
{
    // A wall whose near face is at x = 1.
    GameObject* wall = s->scene.Make("Wall", nullptr);
    BoxCollider* box = static_cast<BoxCollider*>(Add(wall, "BoxCollider"));
    box->SetSize(Vector3f(1, 10, 10));
    wall->GetTransformPtr()->SetPosition(Vector3f(1.5f, 0, 0));
    CharacterController* controller = static_cast<CharacterController*>(Add(s->root, "CharacterController"));
    controller->SetRadius(0.5f);
    controller->SetHeight(2.0f);
    PhysicsFrame(0.02);
    Animator* animator = s->AddAnimator();
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.0f);
    animator->Update(0.0f);
    animator->Update(0.125f);
    EXPECT_NEAR(s->root->GetTransformPtr()->GetPosition().x, 0.25f, 1e-3f);
    // 0.5 further would put the capsule into the wall: it stops at the wall, and the animator's
    // root follows the controller.
    animator->Update(0.25f);
    const float x = s->root->GetTransformPtr()->GetPosition().x;
    EXPECT_LT(x, 0.55f);
    EXPECT_GT(x, 0.3f);
    EXPECT_NEAR(animator->GetRootPosition().x, x, 1e-5f);
}
} // namespace
