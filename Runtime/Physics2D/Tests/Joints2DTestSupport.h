#pragma once

// The 2D joint tests' fixture: the 2D physics set-up with helpers that make jointed bodies and read
// the warnings the joints log.

#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

class Joint2DTest : public Physics2DTest
{
public:
    // A joint of the class on a new named game object with a Rigidbody2D at the position (gravity
    // scale as given), connected to the given rigidbody or to the ground.
    template<class T>
    T* Jointed(const char* name, const Vector3f& position, Rigidbody2D* connected = nullptr, float gravityScale = 0)
    {
        GameObject* gameObject = Make(position, true, name);
        BodyOf(gameObject)->SetGravityScale(gravityScale);
        T* joint = Add<T>(gameObject);
        if (connected)
            joint->SetConnectedBody(PPtr<Rigidbody2D>(connected));
        return joint;
    }
    static Rigidbody2D* OwnBody(Joint2D* joint) { return joint->GetGameObject().QueryComponent<Rigidbody2D>(); }
    // The engine joints in the module's world.
    static int WorldJointCount();

    // The warnings of the recording whose text is the message.
    static int CountWarnings(const LogRecorder& log, const std::string& message, int instanceID)
    {
        int count = 0;
        for (const LogRecorder::Entry& entry : log.Entries())
            if (entry.message == message)
            {
                EXPECT_EQ(entry.mode, uint32_t(kLogModeEngineWarning));
                EXPECT_EQ(entry.instanceID, instanceID);
                EXPECT_EQ(entry.file, "");
                ++count;
            }
        return count;
    }
    static std::string SelfMessage(const char* name)
    {
        return std::string("Cannot create 2D joint on '") + name + "' as it connects to itself.\n";
    }
    static std::string NoBodyMessage(const char* name)
    {
        return std::string("Cannot create 2D joint on '") + name + "' as it has no Rigidbody2D.\n";
    }
    static float Degrees(float radians) { return radians * 57.29578f; }
};
