#pragma once

// The legacy component's tests: the binding tests' scene (Root / Arm / Hand, the probe component
// on Root, renderers on Arm and Hand) with an Animation on Root, and clips made to order (legacy,
// deleted with the fixture).

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/TimeManager.h"

#include <memory>
#include <string>
#include <vector>

// A time manager in its slot over a clock the test advances, past its first frames.
class TestTime
{
public:
    TestTime()
    {
        Clock() = 100.0;
        SetTimeManagerClock(&ReadClock);
        m_Manager = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, m_Manager);
        // The frame after the reset keeps time 0, the one after it takes a short resume step;
        // from then on a frame advances by the clock.
        m_Manager->Update();
        m_Manager->Update();
    }
    ~TestTime()
    {
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(m_Manager);
        SetTimeManagerClock(nullptr);
    }
    TestTime(const TestTime&) = delete;
    TestTime& operator=(const TestTime&) = delete;

    // The next frame, seconds later; answers its time.
    double Advance(double seconds)
    {
        Clock() += seconds;
        m_Manager->Update();
        return m_Manager->GetCurTime();
    }
    // Moves the clock only, for a frame whose time update runs elsewhere.
    void AdvanceClockOnly(double seconds) { Clock() += seconds; }
    double Now() const { return m_Manager->GetCurTime(); }
    TimeManager& Manager() const { return *m_Manager; }

private:
    static double& Clock()
    {
        static double now = 0.0;
        return now;
    }
    static double ReadClock() { return Clock(); }
    TimeManager* m_Manager;
};

class AnimationComponentTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        animation = AddAnimation(*root);
    }
    void TearDown() override
    {
        clips.clear();
        BindingTest::TearDown();
    }

    Animation* AddAnimation(GameObject& gameObject)
    {
        Animation* added = static_cast<Animation*>(AddComponentOfClass(gameObject, ClassID::Animation));
        added->AfterLoad(kAwakeDefault);
        return added;
    }

    // A legacy clip of the name (length 1 unless curves say otherwise).
    AnimationClip& MakeClip(const std::string& name, int wrapMode = 0)
    {
        clips.emplace_back(new ScopedClip());
        AnimationClip& clip = **clips.back();
        clip.SetName(name.c_str());
        clip.SetWrapMode(wrapMode);
        return clip;
    }
    static void AddPosition(AnimationClip& clip, const char* path, const Vector3f& from, const Vector3f& to, float length = 1.0f)
    {
        // Linear between the keys.
        Vector3Curve curve;
        curve.path = path;
        AnimationCurveVec3::Key first(0.0f, from), last(length, to);
        first.outSlope = first.inSlope = last.inSlope = last.outSlope = (to - from) * (1.0f / length);
        curve.curve.AddKey(first);
        curve.curve.AddKey(last);
        clip.GetPositionCurves().push_back(curve);
        clip.ClipWasModified(false);
    }
    static void AddRotation(AnimationClip& clip, const char* path, const Quaternionf& from, const Quaternionf& to)
    {
        QuaternionCurve curve;
        curve.path = path;
        curve.curve = RotationCurve({{0.0f, from}, {1.0f, to}});
        clip.GetRotationCurves().push_back(curve);
        clip.ClipWasModified(false);
    }
    static void AddFloat(AnimationClip& clip, const char* path, int classID, const char* attribute, float from, float to)
    {
        FloatCurve curve;
        curve.path = path;
        curve.classID = classID;
        curve.attribute = attribute;
        curve.curve = LinearCurve({{0.0f, from}, {1.0f, to}});
        clip.GetFloatCurves().push_back(curve);
        clip.ClipWasModified(false);
    }
    // A clip moving Arm from (0,0,0) to (1,0,0) over length seconds.
    AnimationClip& MakeMovingClip(const std::string& name, int wrapMode = 0, float length = 1.0f)
    {
        AnimationClip& clip = MakeClip(name, wrapMode);
        AddPosition(clip, "Arm", Vector3f(0, 0, 0), Vector3f(1, 0, 0), length);
        return clip;
    }
    void Attach(std::initializer_list<AnimationClip*> list, Animation* target = nullptr)
    {
        Animation::Clips references;
        for (AnimationClip* clip : list)
            references.push_back(PPtr<AnimationClip>(clip));
        (target ? target : animation)->SetClips(references);
    }

    Transform& ArmTransform() { return *arm->GetTransformPtr(); }
    Transform& HandTransform() { return *hand->GetTransformPtr(); }

    Animation* animation = nullptr;
    std::vector<std::unique_ptr<ScopedClip>> clips;
};

inline ::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Equal rotations (q and -q are the same rotation).
inline ::testing::AssertionResult SameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-5f)
{
    const float d = std::fabs(Dot(actual, expected));
    if (std::fabs(d - 1.0f) <= tolerance && std::fabs(Magnitude(actual) - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ", " << expected.w << ")";
}
