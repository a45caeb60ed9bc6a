#pragma once

// Scenes of bodies stepped through the physics manager's player-loop hooks under a virtual clock
// (the time manager of slot 7 advanced by hand), and a recorder of the physics messages that
// every game object receives through its transform (registered by the test environment).

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include <string>
#include <vector>

// One delivered message: its name, the receiving game object and the argument as seen then.
struct RecordedPhysicsMessage
{
    std::string message;
    int receiver;
    Collider* collider = nullptr;     // trigger messages
    ContactRecord contact;            // collision messages
    std::vector<ContactPointRecord> points; // the contact's points, copied
    float impulse = 0;                // joint breaks
    Vector3f velocity;                // velocity changes
    ControllerHitRecord controllerHit{}; // controller hits
    bool immediateDestructionRefused = false; // as it stood during the message
};

namespace PhysicsMessageRecorder
{
std::vector<RecordedPhysicsMessage>& All();
// Registers the recorder for the physics messages on the transform class (before finalisation).
void Register();
// Called with each collision record before it is recorded (tests that act from a message).
extern void (*s_OnMessage)(const RecordedPhysicsMessage& message);
}

class RigidbodyTest : public ColliderTest
{
protected:
    void SetUp() override
    {
        ColliderTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, m_Time);
        m_Time->Reset();
        m_Time->AfterLoad(kAwakeDefault);
        m_Time->ResetClocks();
        m_Clock = 0;
        PhysicsMessageRecorder::All().clear();
        PhysicsMessageRecorder::s_OnMessage = nullptr;
    }
    void TearDown() override
    {
        ColliderTest::TearDown();
        PhysicsMessageRecorder::All().clear();
        PhysicsMessageRecorder::s_OnMessage = nullptr;
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(m_Time);
    }

    // One frame of dt seconds in the player loop's physics order: the zero step when the time
    // scale is about 0, the restore before the first fixed step, each fixed step, the
    // interpolation. Answers the number of fixed steps.
    int Frame(double dt = 0.02)
    {
        PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
        m_Clock += dt * m_Time->GetTimeScale();
        m_Time->AdvanceFrameClockTo(m_Clock);
        if (std::fabs(m_Time->GetTimeScale()) < 1e-6f)
            hooks.PhysicsZeroTimeScaleStep();
        int steps = 0;
        while (m_Time->NextFixedStep())
        {
            if (steps++ == 0)
                hooks.PhysicsBeforeFirstFixedStep();
            hooks.PhysicsFixedStep();
        }
        hooks.PhysicsAfterFixedSteps();
        return steps;
    }
    void Frames(int count, double dt = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    // A floor (a static box 20 x 1 x 20 whose top is at y = 0).
    GameObject* Floor()
    {
        GameObject* floor = Make("BoxCollider", Vector3f(0, -0.5f, 0), "Floor");
        ColliderOf<BoxCollider>(floor)->SetSize(Vector3f(20, 1, 20));
        return floor;
    }
    // A game object with a rigidbody and, when named, a collider.
    GameObject* Body(const char* colliderClass, const Vector3f& position, const char* name = "Body")
    {
        GameObject* gameObject = Make(colliderClass, position, name);
        AddRigidbody(gameObject);
        return gameObject;
    }
    static Rigidbody* AddRigidbody(GameObject* gameObject)
    {
        std::string error;
        return static_cast<Rigidbody*>(AddComponentToGameObjectByName(*gameObject, "Rigidbody", error));
    }
    static Rigidbody* BodyOf(GameObject* gameObject) { return gameObject->QueryComponent<Rigidbody>(); }

    static std::vector<RecordedPhysicsMessage> Received(const char* message)
    {
        std::vector<RecordedPhysicsMessage> found;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::All())
            if (m.message == message)
                found.push_back(m);
        return found;
    }
    static int Count(const char* message, GameObject* receiver)
    {
        int n = 0;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::All())
            n += m.message == message && m.receiver == receiver->GetInstanceID();
        return n;
    }

    TimeManager* m_Time = nullptr;
    double m_Clock = 0;
};
