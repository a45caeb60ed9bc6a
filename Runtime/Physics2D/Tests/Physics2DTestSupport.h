#pragma once

// The 2D physics tests' set-up: the object model with the engine's classes (the built module list
// registers the 2D module, whose start-up made the one world), a fresh settings object in slot 16
// and a time manager in slot 7 per test whose clocks the test drives, game objects with
// rigidbodies destroyed after each test, and a recorder of the transform changes the write-back
// and the interpolation cause.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One "OnTransformChanged" seen by a transform: its game object, the change bits, whether the
// game object's rigidbody was writing its own pose, and the handler bits of class 50 and of the
// first 2D collider class at that moment.
struct RecordedTransformChange2D
{
    int gameObject;
    int bits;
    bool writingPose;
    bool rigidbodyBit;
    bool colliderBit;
};

namespace TransformChangeRecorder2D
{
std::vector<RecordedTransformChange2D>& All();
// Registers the recorder on the transform class (before the handlers are finalised).
void Register();
}

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysics2DWorld(), nullptr);
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, m_Time);
        m_Time->Reset();
        m_Time->AfterLoad(kAwakeDefault);
        m_Time->ResetClocks();
        m_Clock = 0;
        m_Settings = static_cast<Physics2DSettings*>(
            Object::Produce(ClassID::Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::Physics2DSettings, m_Settings);
        m_Settings->Reset();
        m_Settings->AfterLoad(kAwakeDefault);
        SetIsWorldPlaying(true);
        TransformChangeRecorder2D::All().clear();
    }
    void TearDown() override
    {
        for (int id : m_Objects)
            if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
                DestroyGameObjectHierarchy(*gameObject);
        m_Objects.clear();
        // The next test starts from the defaults in the world too.
        m_Settings->Reset();
        m_Settings->AfterLoad(kAwakeDefault);
        SetManagerPtrInContext(ManagerSlot::Physics2DSettings, nullptr);
        DeleteObjectLocked(m_Settings);
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(m_Time);
        SetIsWorldPlaying(true);
        TransformChangeRecorder2D::All().clear();
    }

public:
    // Helpers, also for the operation tables' functions.
    Physics2DManager& Manager() { return *GetPhysics2DManager(); }

    // One frame of dt seconds in the player loop's order for 2D physics: every fixed step, then
    // the interpolation. Answers the number of fixed steps.
    int Frame(double dt = 0.02)
    {
        PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
        m_Clock += dt;
        m_Time->AdvanceFrameClockTo(m_Clock);
        int steps = 0;
        while (m_Time->NextFixedStep())
        {
            ++steps;
            hooks.Physics2DFixedStep();
        }
        hooks.Physics2DAfterFixedSteps();
        return steps;
    }
    void Frames(int count, double dt = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    // An active game object at the position with a transform, and a rigidbody when asked.
    GameObject* Make(const Vector3f& position = Vector3f(0, 0, 0), bool rigidbody = true, const char* name = "Body")
    {
        GameObject* gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(gameObject->GetInstanceID());
        if (rigidbody)
        {
            std::string error;
            EXPECT_NE(AddComponentToGameObjectByName(*gameObject, "Rigidbody2D", error), nullptr) << error;
        }
        return gameObject;
    }
    // A rigidbody game object whose body floats (no gravity) at the position.
    Rigidbody2D* Floating(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Rigidbody2D* body = BodyOf(Make(position));
        body->SetGravityScale(0);
        return body;
    }
    static Rigidbody2D* BodyOf(GameObject* gameObject) { return gameObject->QueryComponent<Rigidbody2D>(); }
    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->QueryComponent<Transform>(); }
    static Transform& TransformOf(Rigidbody2D* body) { return *body->GetTransformPtr(); }

    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    double m_Clock = 0;
    std::vector<int> m_Objects;
};
