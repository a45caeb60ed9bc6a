#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Core/Math/CurveKeyUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// ------------------------------------------------------------------------------ the range

struct RangeCase
{
    const char* name;
    void (*fill)(AnimationClip&);
    float start, stop, length;
};
std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.name; }

class ClipRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ClipRange, CoversCurvesObjectReferencesAndEvents)
{
    ScopedClip clip;
    GetParam().fill(*clip);
    clip->ClipWasModified(false);
    const std::pair<float, float> range = clip->GetRange();
    EXPECT_FLOAT_EQ(range.first, GetParam().start);
    EXPECT_FLOAT_EQ(range.second, GetParam().stop);
    EXPECT_FLOAT_EQ(clip->GetLength(), GetParam().length);
}

void PPtrCurveAt(AnimationClip& clip, float last)
{
    clip.SetSampleRate(30.0f);
    PPtrCurve c;
    c.curve.resize(2);
    c.curve[0].time = 0.0f;
    c.curve[1].time = last;
    clip.GetPPtrCurves().push_back(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipRange, ::testing::Values(
    RangeCase{"Empty", [](AnimationClip&) {}, 0.0f, 1.0f, 1.0f},
    RangeCase{"OneCurve", [](AnimationClip& c) {
        c.SetCurve("", 23, PPtr<MonoScript>(), "m_Intensity", nullptr);
        AnimationCurve curve = LinearCurve({{0.5f, 0}, {2.0f, 1}});
        c.SetCurve("", 23, PPtr<MonoScript>(), "m_Intensity", &curve);
    }, 0.5f, 2.0f, 2.0f},
    RangeCase{"ObjectReferenceHeldOneFrame", [](AnimationClip& c) { PPtrCurveAt(c, 1.0f); }, 0.0f, 1.0f + 1.0f / 30.0f, 1.0f + 1.0f / 30.0f},
    RangeCase{"ZeroSampleRateAddsNoFrame", [](AnimationClip& c) { PPtrCurveAt(c, 1.0f); c.SetSampleRate(0.0f); }, 0.0f, 1.0f, 1.0f},
    RangeCase{"NaNSampleRateAddsNoFrame", [](AnimationClip& c) { PPtrCurveAt(c, 1.0f); c.SetSampleRate(std::nanf("")); }, 0.0f, 1.0f, 1.0f},
    RangeCase{"NegativeSampleRateAddsNoFrame", [](AnimationClip& c) { PPtrCurveAt(c, 1.0f); c.SetSampleRate(-5.0f); }, 0.0f, 1.0f, 1.0f},
    RangeCase{"EventsWiden", [](AnimationClip& c) {
        AnimationEvent e;
        e.time = -1.0f;
        c.AddEvent(e);
        e.time = 3.0f;
        c.AddEvent(e);
    }, -1.0f, 3.0f, 3.0f},
    RangeCase{"NaNKeyTimesAreSkipped", [](AnimationClip& c) {
        QuaternionCurve q;
        q.curve = RotationCurve({{std::nanf(""), Quaternionf(0, 0, 0, 1)}});
        c.GetRotationCurves().push_back(q);
    }, 0.0f, 1.0f, 1.0f}));

TEST(Clip, AnimatorClipLengthIsTheMuscleClips)
{
    ScopedClip clip;
    clip->SetAnimationType(AnimationClip::kGeneric);
    AnimationCurve curve = LinearCurve({{0, 0}, {5, 1}});
    FloatCurve f;
    f.curve = curve;
    clip->GetFloatCurves().push_back(f);
    Kinemor::ClipMuscleConstant* muscle = clip->EnsureMuscleClip();
    ASSERT_NE(muscle, nullptr);
    muscle->m_StartTime = 0.2f;
    muscle->m_StopTime = 1.2f;
    EXPECT_FLOAT_EQ(clip->GetLength(), 1.0f);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr); // stored size 0: no usable muscle clip
    clip->SetMuscleClipSize(100);
    EXPECT_EQ(clip->GetMuscleClip(), muscle);
}

TEST(Clip, RangeIsCachedUntilAChange)
{
    ScopedClip clip;
    AnimationCurve curve = LinearCurve({{0, 0}, {2, 1}});
    clip->SetCurve("", 23, PPtr<MonoScript>(), "a", &curve);
    EXPECT_FLOAT_EQ(clip->GetRange().second, 2.0f);
    clip->GetFloatCurves()[0].curve.AddKey(Keyframe(4, 0)); // behind the clip's back
    EXPECT_FLOAT_EQ(clip->GetRange().second, 2.0f);
    clip->EnsureQuaternionContinuity();
    EXPECT_FLOAT_EQ(clip->GetCachedRange().second, 2.0f);
    clip->ClipWasModified(false);
    EXPECT_EQ(clip->GetCachedRange().first, kInf);
    EXPECT_FLOAT_EQ(clip->GetRange().second, 4.0f);
}

// ------------------------------------------------------------------------------ events

std::vector<float> s_Fired;
bool RecordEvent(AnimationEvent& event, AnimationState*, Component&)
{
    s_Fired.push_back(event.time);
    return true;
}

class ClipEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Fired.clear();
        SetAnimationEventDispatch(&RecordEvent);
    }
    void TearDown() override { SetAnimationEventDispatch(nullptr); }
    void Add(float time, const char* name = "")
    {
        AnimationEvent e;
        e.time = time;
        e.functionName = name;
        m_Clip->AddEvent(e);
    }
    Component& Target() { return *reinterpret_cast<Component*>(&m_TargetStorage); }

    ScopedClip m_Clip;
    alignas(16) unsigned char m_TargetStorage[16] = {};
};

TEST_F(ClipEvents, SameTimeKeepsTheLaterAddedFirst)
{
    Add(1.0f, "first");
    Add(0.5f, "early");
    Add(1.0f, "second");
    const AnimationClip::Events& events = m_Clip->GetEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].functionName, "early");
    EXPECT_EQ(events[1].functionName, "second");
    EXPECT_EQ(events[2].functionName, "first");
    EXPECT_TRUE(m_Clip->HasEvents());
}

// Adds ("a@1" is event a at time 1) and reads ("|") in order; the order of the names read last.
struct EventOrderCase
{
    const char* name;
    std::vector<const char*> steps;
    const char* order;
};
std::ostream& operator<<(std::ostream& out, const EventOrderCase& c) { return out << c.name; }
class ClipEventOrder : public ClipEvents, public ::testing::WithParamInterface<EventOrderCase> {};

TEST_P(ClipEventOrder, EachAddGoesBeforeTheEventsOfItsTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* step : GetParam().steps)
    {
        const std::string text(step);
        if (text == "|")
        {
            m_Clip->GetEvents();
            continue;
        }
        const std::string time = text.substr(text.find('@') + 1);
        const float value = time == "nan" ? nan : time == "inf" ? kInf : time == "-inf" ? -kInf : std::stof(time);
        Add(value, text.substr(0, text.find('@')).c_str());
    }
    EXPECT_TRUE(m_Clip->HasEvents());
    std::string order;
    for (const AnimationEvent& e : m_Clip->GetEvents())
        order += e.functionName;
    EXPECT_EQ(order, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipEventOrder, ::testing::Values(
    EventOrderCase{"OneTime", {"a@1", "b@1", "c@1"}, "cba"},
    EventOrderCase{"Mixed", {"a@1", "b@0.5", "c@1", "d@2", "e@0.5"}, "ebcad"},
    EventOrderCase{"AReadBetween", {"a@1", "|", "b@1", "c@0"}, "cba"},
    EventOrderCase{"ReadsBetween", {"a@3", "b@1", "c@2", "|", "d@2", "e@3", "|", "f@1"}, "fbdcea"},
    EventOrderCase{"SignedZeros", {"a@0", "b@-0", "c@0"}, "cba"},
    EventOrderCase{"Infinities", {"a@inf", "b@-inf", "c@1"}, "bca"},
    // A NaN time orders against nothing: the binary search over the list as it was places it.
    EventOrderCase{"NaNThenLater", {"a@1", "b@nan", "c@2"}, "bac"},
    EventOrderCase{"NaNThenEarlier", {"a@2", "b@nan", "c@1"}, "cba"},
    EventOrderCase{"NaNReadThenSame", {"a@1", "b@nan", "|", "c@1", "d@0"}, "dcba"}));

struct FireCase
{
    std::vector<float> events;
    float from, to;
    std::vector<float> fired;
};
class ClipFire : public ClipEvents, public ::testing::WithParamInterface<FireCase> {};

TEST_P(ClipFire, SelectsTheEventsOfTheStep)
{
    for (float t : GetParam().events)
        Add(t);
    m_Clip->FireAnimationEvents(GetParam().from, GetParam().to, Target());
    EXPECT_EQ(s_Fired, GetParam().fired);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipFire, ::testing::Values(
    FireCase{{0.0f, 0.5f, 0.6f}, 0.0f, 0.5f, {0.0f, 0.5f}},
    FireCase{{0.2f, 0.5f}, 0.2f, 0.5f, {0.5f}},
    // Wrapped: the end of the old pass, then up to and with the step's end.
    FireCase{{0.05f, 0.1f, 0.95f}, 0.9f, 0.1f, {0.95f, 0.05f, 0.1f}},
    FireCase{{0.3f}, 0.3f, 0.3f, {}},
    FireCase{{}, 0.0f, 1.0f, {}}));

// ------------------------------------------------------------------------------ curve edits

struct SetCurveCase
{
    const char* name;
    int animationType;
    int classID;
    const char* property;
    bool assign;
    const char* error; // "" none
    size_t rotations, positions, scales, floats;
    bool notified;
};
std::ostream& operator<<(std::ostream& out, const SetCurveCase& c) { return out << c.name; }

int s_HookCalls = 0;
AnimationClip* s_HookClip = nullptr;
void CountHook(AnimationClip* clip, AnimationClipStateList&)
{
    ++s_HookCalls;
    s_HookClip = clip;
}

// 100,000 events at one time: each add notifies, none moves the events after it.
TEST_F(ClipEvents, ManyAddsAtOneTimeDoNotMoveTheList)
{
    const AnimationClipStateHook previousHook = GetAnimationClipStateHook();
    SetAnimationClipStateHook(&CountHook);
    s_HookCalls = 0;
    const int count = 100000;
    const auto start = std::chrono::steady_clock::now();
    AnimationEvent e;
    e.time = 1.0f;
    for (int i = 0; i < count; ++i)
    {
        e.intParameter = i;
        m_Clip->AddEvent(e);
    }
    const AnimationClip::Events& events = m_Clip->GetEvents();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetAnimationClipStateHook(previousHook);
    EXPECT_EQ(s_HookCalls, count);
    ASSERT_EQ(events.size(), size_t(count));
    EXPECT_EQ(events.front().intParameter, count - 1);
    EXPECT_EQ(events.back().intParameter, 0);
    EXPECT_LT(seconds, 0.5); // 30 s when each add moved the list
    EXPECT_EQ(m_Clip->GetRange().second, 1.0f);
}

class ClipSetCurve : public ::testing::TestWithParam<SetCurveCase>
{
protected:
    void SetUp() override
    {
        s_HookCalls = 0;
        m_PreviousHook = GetAnimationClipStateHook();
        SetAnimationClipStateHook(&CountHook);
    }
    // The legacy module's hook goes back for the tests after these.
    void TearDown() override { SetAnimationClipStateHook(m_PreviousHook); }
    AnimationClipStateHook m_PreviousHook = nullptr;
};

TEST_P(ClipSetCurve, ReachesTheRightListWithTheRightMessage)
{
    const SetCurveCase& c = GetParam();
    ScopedClip clip;
    // Every clip starts with one curve of each transform kind at "Arm" and one float curve.
    AnimationCurve keys = LinearCurve({{0, 1}, {1, 2}});
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localRotation.x", &keys);
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localPosition.x", &keys);
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localScale.x", &keys);
    clip->SetCurve("Arm", 23, PPtr<MonoScript>(), "m_Intensity", &keys);
    clip->SetAnimationType(c.animationType);
    s_HookCalls = 0;

    LogRecorder log;
    clip->SetCurve("Arm", c.classID, PPtr<MonoScript>(), c.property, c.assign ? &keys : nullptr);
    if (*c.error)
    {
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], c.error);
    }
    else
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    EXPECT_EQ(clip->GetRotationCurves().size(), c.rotations);
    EXPECT_EQ(clip->GetPositionCurves().size(), c.positions);
    EXPECT_EQ(clip->GetScaleCurves().size(), c.scales);
    EXPECT_EQ(clip->GetFloatCurves().size(), c.floats);
    EXPECT_EQ(s_HookCalls, c.notified ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipSetCurve, ::testing::Values(
    SetCurveCase{"AnimatorClipRefused", 2, 23, "m_Color", true, "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips", 1, 1, 1, 1, false},
    SetCurveCase{"NoComponentRefused", 1, -1, "m_Color", true, "Can't assign curve because the type does not inherit from Component.", 1, 1, 1, 1, false},
    SetCurveCase{"PositionComponentReused", 1, 4, "localPosition.y", true, "", 1, 1, 1, 1, true},
    SetCurveCase{"InvalidComponentNotifies", 1, 4, "localPosition.q", true, "Can't assign curve because localPosition.q is not a valid Transform property.", 1, 1, 1, 1, true},
    SetCurveCase{"PositionPartialRemovalRefused", 1, 4, "localPosition.y", false, "Can't remove individual position animation curve localPosition.y you must remove the entire animation curve with m_LocalPosition.", 1, 1, 1, 1, false},
    SetCurveCase{"PositionRemoved", 1, 4, "localPosition", false, "", 1, 0, 1, 1, true},
    SetCurveCase{"RotationPartialRemovalRefused", 1, 4, "m_LocalRotation.w", false, "Can't remove individual animation rotation curve m_LocalRotation.w you must remove the entire animation curve with m_LocalRotation.", 1, 1, 1, 1, false},
    SetCurveCase{"RotationRemoved", 1, 4, "m_LocalRotation", false, "", 0, 1, 1, 1, true},
    SetCurveCase{"ScalePartialRemovalRefused", 1, 4, "localScale.z", false, "Can't remove individual scale animation curve localScale.z you must remove the entire animation curve with m_LocalScale.", 1, 1, 1, 1, false},
    SetCurveCase{"ScaleRemoved", 1, 4, "localScale", false, "", 1, 1, 0, 1, true},
    SetCurveCase{"RotationWIsAComponent", 1, 4, "localRotation.w", true, "", 1, 1, 1, 1, true},
    SetCurveCase{"ScaleHasNoW", 1, 4, "localScale.w", true, "Can't assign curve because localScale.w is not a valid Transform property.", 1, 1, 1, 1, true},
    SetCurveCase{"NewFloatCurve", 1, 23, "m_Range", true, "", 1, 1, 1, 2, true},
    SetCurveCase{"FloatCurveOfAnotherClassIsNew", 1, 108, "m_Intensity", true, "", 1, 1, 1, 2, true},
    SetCurveCase{"FloatCurveReplaced", 1, 23, "m_Intensity", true, "", 1, 1, 1, 1, true},
    SetCurveCase{"FloatCurveRemoved", 1, 23, "m_Intensity", false, "", 1, 1, 1, 0, true},
    SetCurveCase{"MissingFloatCurveRemovalIsSilent", 1, 23, "m_Range", false, "", 1, 1, 1, 1, false},
    SetCurveCase{"OtherTransformPropertyIsAFloatCurve", 1, 4, "m_Enabled", true, "", 1, 1, 1, 2, true}));

TEST(Clip, ComponentAssignmentMergesIntoThePathsCurve)
{
    ScopedClip clip;
    AnimationCurve x = LinearCurve({{0, 1}, {1, 2}});
    AnimationCurve y = LinearCurve({{0, 5}, {2, 7}});
    clip->SetCurve("Arm/Hand", 4, PPtr<MonoScript>(), "localPosition.x", &x);
    clip->SetCurve("Arm/Hand", 4, PPtr<MonoScript>(), "localPosition.y", &y);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    AnimationCurveVec3& curve = clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(curve.GetKey(0).value.x, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).value.y, 7.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).value.y, 5.0f + 1.0f * (2.0f / 2.0f)); // linear keys of y at t = 1
}

TEST(Clip, ChangesClearTheRuntimeDataAndTellTheStates)
{
    const AnimationClipStateHook previousHook = GetAnimationClipStateHook();
    SetAnimationClipStateHook(&CountHook);
    GetMemoryManager().SetLiveAllocationCounting(true);
    ScopedClip clip;
    s_HookCalls = 0;
    const int64_t start = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    ASSERT_NE(clip->EnsureMuscleClip(), nullptr);
    clip->SetMuscleClipSize(512);
    clip->GetBindingConstant().genericBindings.resize(3);
    clip->GetBindingConstant().pptrCurveMapping.resize(2);
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), start);
    AnimationEvent e;
    clip->AddEvent(e); // notifies without clearing
    EXPECT_NE(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(s_HookCalls, 1);
    EXPECT_EQ(s_HookClip, &*clip);

    AnimationCurve curve = LinearCurve({{0, 0}, {1, 1}});
    clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Intensity", &curve);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetMuscleClipSize(), 0u);
    EXPECT_TRUE(clip->GetBindingConstant().genericBindings.empty());
    EXPECT_TRUE(clip->GetBindingConstant().pptrCurveMapping.empty());
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), start); // the blob's block is gone
    EXPECT_EQ(s_HookCalls, 2);

    clip->ClearCurves();
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    EXPECT_EQ(clip->GetEvents().size(), 1u);
    EXPECT_EQ(s_HookCalls, 3);
    SetAnimationClipStateHook(previousHook);
    GetMemoryManager().SetLiveAllocationCounting(false);
}

TEST(Clip, ClearCurvesRefusesAnAnimatorClip)
{
    ScopedClip clip;
    AnimationCurve curve = LinearCurve({{0, 0}, {1, 1}});
    clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Intensity", &curve);
    clip->SetAnimationType(AnimationClip::kHumanoid);
    Kinemor::ClipMuscleConstant* muscle = clip->EnsureMuscleClip();
    LogRecorder log;
    clip->ClearCurves();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Can't use AnimationClip::ClearCurves at Runtime on non Legacy AnimationClips"});
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->EnsureMuscleClip(), muscle);
}

TEST(Clip, ConsistencyMakesUnknownTypesLegacy)
{
    const int types[] = {0, 4, -1, 1, 2, 3};
    for (int type : types)
    {
        ScopedClip clip;
        clip->SetAnimationType(type);
        clip->EnsureMuscleClip();
        clip->SetMuscleClipSize(64);
        clip->CheckConsistency();
        const bool known = type >= 1 && type <= 3;
        EXPECT_EQ(clip->GetAnimationType(), known ? type : 1) << type;
        EXPECT_EQ(clip->GetMuscleClip() != nullptr, known) << type;
    }
}

// The users of a clip: two other clips linked as its users take "OnDidModifyMotion" through a
// recording handler. Every notifying change reaches both, the last user first; edits that change
// nothing, refused edits and the continuity pass send nothing; destruction tells the hook first,
// then the users.
std::vector<std::string> s_MotionLog;
AnimationClip* s_MotionUsers[2] = {nullptr, nullptr};
void RecordMotionChange(Object* receiver, int, MessageData&)
{
    s_MotionLog.push_back(receiver == s_MotionUsers[0] ? "user 0" : receiver == s_MotionUsers[1] ? "user 1" : "other");
}
void LoggingHook(AnimationClip* clip, AnimationClipStateList&) { s_MotionLog.push_back(clip ? "hook" : "hook none"); }

struct UserNoticeCase
{
    const char* name;
    void (*change)(AnimationClip& clip);
    bool heard;
};
std::ostream& operator<<(std::ostream& out, const UserNoticeCase& c) { return out << c.name; }

class ClipUsers : public ::testing::TestWithParam<UserNoticeCase>
{
protected:
    static void SetUpTestSuite()
    {
        // Clips handle no motion change themselves; the recording handler stands for a controller's.
        RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyMotion, &RecordMotionChange, 0);
        FinalizeMessageHandlers();
    }
    void SetUp() override
    {
        s_MotionUsers[0] = &*m_Users[0];
        s_MotionUsers[1] = &*m_Users[1];
        m_Clip->AddObjectUser(m_Users[0]->GetUserList());
        m_Clip->AddObjectUser(m_Users[1]->GetUserList());
        m_PreviousHook = GetAnimationClipStateHook();
        SetAnimationClipStateHook(&LoggingHook);
        s_MotionLog.clear();
    }
    void TearDown() override
    {
        SetAnimationClipStateHook(m_PreviousHook);
        s_MotionUsers[0] = s_MotionUsers[1] = nullptr;
    }
    ScopedClip m_Users[2];
    ScopedClip m_Clip;
    AnimationClipStateHook m_PreviousHook = nullptr;
};

const AnimationCurve kUserNoticeKeys = LinearCurve({{0, 1}, {1, 2}});

TEST_P(ClipUsers, HearTheChangesThatNotify)
{
    const UserNoticeCase& c = GetParam();
    AnimationCurve keys = kUserNoticeKeys;
    m_Clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localRotation.x", &keys);
    s_MotionLog.clear();
    c.change(*m_Clip);
    std::vector<std::string> users;
    for (const std::string& entry : s_MotionLog)
        if (entry != "hook")
            users.push_back(entry);
    EXPECT_EQ(users, c.heard ? (std::vector<std::string>{"user 1", "user 0"}) : std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipUsers, ::testing::Values(
    UserNoticeCase{"SetCurve", [](AnimationClip& clip) { AnimationCurve k = kUserNoticeKeys; clip.SetCurve("", 23, PPtr<MonoScript>(), "m_Range", &k); }, true},
    UserNoticeCase{"CurveRemoved", [](AnimationClip& clip) { clip.SetCurve("Arm", 4, PPtr<MonoScript>(), "localRotation", nullptr); }, true},
    UserNoticeCase{"ClearCurves", [](AnimationClip& clip) { clip.ClearCurves(); }, true},
    UserNoticeCase{"AddEvent", [](AnimationClip& clip) { AnimationEvent e; e.time = 0.5f; clip.AddEvent(e); }, true},
    UserNoticeCase{"AfterLoad", [](AnimationClip& clip) { clip.AfterLoad(AwakeFromLoadMode(0)); }, true},
    UserNoticeCase{"MissingFloatCurveRemoved", [](AnimationClip& clip) { clip.SetCurve("", 23, PPtr<MonoScript>(), "m_Range", nullptr); }, false},
    UserNoticeCase{"PartialRemovalRefused", [](AnimationClip& clip) { clip.SetCurve("Arm", 4, PPtr<MonoScript>(), "localRotation.x", nullptr); }, false},
    UserNoticeCase{"AnimatorClipRefused", [](AnimationClip& clip) { clip.SetAnimationType(2); clip.ClearCurves(); }, false},
    UserNoticeCase{"Continuity", [](AnimationClip& clip) { clip.EnsureQuaternionContinuity(); }, false}));

TEST_F(ClipUsers, HearTheDestructionAfterTheHook)
{
    m_Clip.Release();
    EXPECT_EQ(s_MotionLog, (std::vector<std::string>{"hook none", "user 1", "user 0"}));
}

// Destruction tells the hook first (with no clip), and no state stays linked.
std::vector<std::string> s_DestructionOrder;
void DetachingHook(AnimationClip* clip, AnimationClipStateList& states)
{
    s_DestructionOrder.push_back(clip ? "clip" : "none");
    if (!clip)
        states.ForEach([](AnimationClipStateNode& node) { node.Unlink(); });
}

TEST(Clip, DestructionDetachesTheStates)
{
    const AnimationClipStateHook previousHook = GetAnimationClipStateHook();
    s_DestructionOrder.clear();
    SetAnimationClipStateHook(&DetachingHook);
    AnimationClipStateNode first, second, kept;
    {
        ScopedClip clip;
        s_DestructionOrder.clear();
        clip->GetStateList().PushBack(first);
        clip->GetStateList().PushBack(second);
        EXPECT_EQ(clip->GetStateList().Size(), 2u);
        clip.Release();
    }
    EXPECT_EQ(s_DestructionOrder, std::vector<std::string>{"none"});
    EXPECT_FALSE(first.IsLinked());
    EXPECT_FALSE(second.IsLinked());
    SetAnimationClipStateHook(nullptr);
    // Without a hook the clip unlinks what is left itself.
    {
        ScopedClip clip;
        clip->GetStateList().PushBack(kept);
    }
    EXPECT_FALSE(kept.IsLinked());
    SetAnimationClipStateHook(previousHook);
}

TEST(Clip, RangeExtractionCopiesIdentityAndAddsLoopKeys)
{
    ScopedClip source, destination;
    source->SetSampleRate(30.0f);
    AnimationCurve curve = LinearCurve({{0, 0}, {2, 2}});
    source->SetCurve("Body", 114, PPtr<MonoScript>(), "speed", &curve);
    source->SetCurve("Body", 4, PPtr<MonoScript>(), "localPosition.z", &curve);
    AnimationCurve flat = LinearCurve({{5, 0}, {6, 0}}); // outside the range: yields nothing
    source->SetCurve("Other", 23, PPtr<MonoScript>(), "m_Range", &flat);
    ExtractAnimationClipRange(*source, *destination, 1.5f, 0.5f, true);
    ASSERT_EQ(destination->GetFloatCurves().size(), 1u);
    const FloatCurve& piece = destination->GetFloatCurves()[0];
    EXPECT_EQ(piece.path, "Body");
    EXPECT_EQ(piece.attribute, "speed");
    EXPECT_EQ(piece.classID, 114);
    ASSERT_EQ(piece.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(piece.curve.GetKey(2).time, 1.0f + 1.0f / 30.0f);
    ASSERT_EQ(destination->GetPositionCurves().size(), 1u);
    EXPECT_EQ(destination->GetPositionCurves()[0].curve.GetKeyCount(), 3);
}
} // namespace
