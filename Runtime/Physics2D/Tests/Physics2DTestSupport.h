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
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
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

// One collision or trigger message seen by a game object (through its transform's native handler):
// the message, the receiving game object's name, the other collider's game object name, the other
// rigidbody's game object name ("-" for none), and for collisions the receiver's view of the record.
struct RecordedContact2D
{
    std::string message;
    std::string receiver;
    std::string other;
    std::string otherRigidbody;
    int state;
    int touchCount;
    int pointCount;
    Vector2f normal;
    Vector2f relativeVelocity;
};

namespace ContactRecorder2D
{
std::vector<RecordedContact2D>& All();
// "message receiver other" per entry, the transcripts the contact tests compare whole.
std::vector<std::string> Lines();
void Clear();
// Called with each entry after it was recorded (null: none); tests change the scene from here.
typedef void (*Reaction)(const RecordedContact2D& entry, MessageData& data);
void SetReaction(Reaction reaction);
void Register();
}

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
        ContactRecorder2D::Clear();
        ContactRecorder2D::SetReaction(nullptr);
    }
    void TearDown() override
    {
        ContactRecorder2D::SetReaction(nullptr);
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
    // Adds a component by class name and answers it.
    template<class T>
    T* Add(GameObject* gameObject)
    {
        std::string error;
        Component* component = AddComponentToGameObjectByName(*gameObject, T::GetClassStringStatic(), error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<T*>(component);
    }
    // A named game object at the position with a box collider of the size, and a rigidbody when asked.
    BoxCollider2D* Box(const char* name, const Vector3f& position, const Vector2f& size, bool rigidbody)
    {
        GameObject* gameObject = Make(position, rigidbody, name);
        BoxCollider2D* box = Add<BoxCollider2D>(gameObject);
        box->SetSize(size);
        return box;
    }
    // A static edge collider (no rigidbody) from (-half, y) to (half, y).
    EdgeCollider2D* Floor(const char* name = "Floor", float half = 10, float y = 0)
    {
        EdgeCollider2D* edge = Add<EdgeCollider2D>(Make(Vector3f(0, 0, 0), false, name));
        const Vector2f points[2] = {Vector2f(-half, y), Vector2f(half, y)};
        edge->SetPoints(points, 2);
        return edge;
    }
    static Rigidbody2D* BodyOf(GameObject* gameObject) { return gameObject->QueryComponent<Rigidbody2D>(); }
    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->QueryComponent<Transform>(); }
    static Transform& TransformOf(Rigidbody2D* body) { return *body->GetTransformPtr(); }

    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    double m_Clock = 0;
    std::vector<int> m_Objects;
};
