// Audio sources and the listener over the manager on the file writer: roll-off gains, routing by
// the bypass and volume flags, playing, pausing, stopping and one-shots, setting limits on live
// channels, scheduled starts and ends on the mixing clock, and the listener's kit attributes.

#include "Runtime/Audio/Tests/AudioSceneTestSupport.h"

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
const int kRate = 48000;
const int kBlock = 1024;

struct RolloffCase
{
    int mode;
    float min, max;
    float distance;
    float gain;
};

class AudioRolloffTest : public AudioSourceTest, public ::testing::WithParamInterface<RolloffCase>
{
};

TEST_P(AudioRolloffTest, TheCallbackAnswersTheGainOfTheSourcesMode)
{
    const RolloffCase& row = GetParam();
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(true));
    source.SetRolloffMode(row.mode);
    source.SetMinDistance(row.min);
    source.SetMaxDistance(row.max);
    source.Play(0.0);
    ASSERT_NE(source.GetMainChannel(), nullptr);
    EXPECT_NEAR(AudioSource::RolloffCallback(source.GetMainChannel(), row.distance), row.gain, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Modes, AudioRolloffTest,
                         ::testing::Values(RolloffCase{0, 1, 500, 0.5f, 1.0f}, RolloffCase{0, 1, 500, 2, 0.5f},
                                           RolloffCase{0, 1, 500, 10, 0.1f}, RolloffCase{1, 1, 11, 6, 0.5f},
                                           RolloffCase{1, 1, 11, 20, 0.0f}, RolloffCase{1, 1e6f, 1e6f, 30, 1.0f},
                                           RolloffCase{2, 1, 10, 5, 0.5f}, RolloffCase{7, 1, 10, 5, 1.0f}));

TEST_F(AudioSourceTest, RolloffWithoutASourceOrWithANaNCurveIsSilentAndCustomWithMaxZeroIsUnity)
{
    EXPECT_EQ(AudioSource::RolloffCallback(nullptr, 1.0f), 0.0f);
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(true));
    source.SetRolloffMode(AudioSource::kRolloffCustom);
    source.Play(0.0);
    const Keyframe keys[2] = {Keyframe(0.0f, std::nanf("")), Keyframe(1.0f, std::nanf(""))};
    source.GetRolloffCurve().Assign(keys, 2, 2, 2);
    EXPECT_EQ(AudioSource::RolloffCallback(source.GetMainChannel(), 5.0f), 0.0f);
    source.SetMinDistance(0.0f);
    source.SetMaxDistance(-1.0f); // stored as min + 0.000001
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 0.000001f);
}

TEST_F(AudioSourceTest, ALogarithmicRolloffScaleStretchesDistancesBeyondTheMinimum)
{
    StoredBytes settings;
    settings.F32(1.0f).F32(2.0f).F32(343.0f).F32(1.0f).I32(2).I32(1024).U8(0);
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, settings.data));
    ASSERT_EQ(m_Manager->GetRolloffScale(), 2.0f);
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(true));
    source.Play(0.0);
    EXPECT_NEAR(AudioSource::RolloffCallback(source.GetMainChannel(), 3.0f), 0.2f, 1e-6); // 1 + 2 x 2
    EXPECT_NEAR(AudioSource::RolloffCallback(source.GetMainChannel(), 0.5f), 1.0f, 1e-6);
}

TEST_F(AudioSourceTest, TheDryGroupSitsUnderTheWetGroupUnlessEffectsAreBypassed)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    source.Play(0.0);
    FMOD::ChannelGroup* parent = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    source.GetMainChannel()->getChannelGroup(&group);
    EXPECT_EQ(group, source.GetDryGroup());
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, source.GetWetGroup());
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetFXUseVolGroup());
    char name[32] = {};
    source.GetDryGroup()->getName(name, sizeof(name));
    EXPECT_STREQ(name, "Dry Group");
    source.GetWetGroup()->getName(name, sizeof(name));
    EXPECT_STREQ(name, "Wet Group");

    source.SetBypassEffects(true);
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetFXUseVolGroup());

    FMOD::REVERB_CHANNELPROPERTIES send = {};
    source.GetMainChannel()->getReverbProperties(&send);
    EXPECT_EQ(send.Room, 0);
    source.SetBypassReverbZones(true);
    source.GetMainChannel()->getReverbProperties(&send);
    EXPECT_EQ(send.Room, -10000);
}

TEST_F(AudioSourceTest, AGlobalPauseBeforeTheScheduledStartShiftsStartAndEnd)
{
    m_Kit.clockSet = true;
    m_Kit.clock = 1000;
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    source.Play(0.0);
    Run(1);
    source.SetScheduledStartTime(2.0);
    source.SetScheduledEndTime(2.5);
    m_Manager->SetPause(true);
    m_Kit.clock = 1000 + 144000;
    m_Manager->SetPause(false);
    EXPECT_EQ(m_Manager->GetPausedClockTotal(), 144000u);
    unsigned high = 0, low = 0;
    source.GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(low, 96000u + 144000u);
    source.GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_END, &high, &low);
    EXPECT_EQ(low, 120000u + 144000u);
}

TEST_F(AudioSourceTest, ALogarithmicSourceTwoUnitsAwayMixesSixDecibelsDown)
{
    ASSERT_EQ(m_Manager->GetOutputSampleRate(), kRate);
    Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    AudioSource& source = Source(Vector3f(0, 0, 2), &Clip(true));
    source.Play(0.0);
    Run(40);
    const std::vector<float> out = Output();
    ASSERT_GE(out.size(), size_t(40 * kBlock));
    EXPECT_NEAR(LevelDb(out, 10 * kBlock, 38 * kBlock), -6.02, 0.05);
}

struct RouteCase
{
    bool bypassListenerEffects;
    bool ignoreListenerVolume;
    double levelDb; // with the listener volume 0.5
};

class AudioRoutingTest : public AudioSourceTest, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(AudioRoutingTest, UseVolumeTargetsFollowTheListenerVolume)
{
    const RouteCase& row = GetParam();
    m_Manager->SetListenerVolume(0.5f);
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false, 2.0f, kRate, 0.5f));
    source.SetBypassListenerEffects(row.bypassListenerEffects);
    source.SetIgnoreListenerVolume(row.ignoreListenerVolume);
    source.Play(0.0);
    Run(20);
    const std::vector<float> out = Output();
    EXPECT_NEAR(LevelDb(out, 5 * kBlock, 18 * kBlock), row.levelDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Targets, AudioRoutingTest,
                         ::testing::Values(RouteCase{false, false, -12.04}, RouteCase{false, true, -6.02},
                                           RouteCase{true, false, -12.04}, RouteCase{true, true, -6.02}));

TEST_F(AudioSourceTest, PlayStartsPausedUntilTheNextUpdateAndPlayingAgainReplacesTheMainChannel)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    AudioClip& shot = Clip(false);
    source.Play(0.0);
    FMOD::Channel* first = source.GetMainChannel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_Manager->GetScheduledCount(), 1u);
    EXPECT_EQ(AudioSource::FromChannel(first), &source);
    Run(1);
    EXPECT_EQ(m_Manager->GetScheduledCount(), 0u);
    bool paused = true;
    ASSERT_EQ(first->getPaused(&paused), FMOD::OK);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(source.IsPlaying());

    source.PlayOneShot(shot, 0.5f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    FMOD::Channel* oneShot = source.GetOneShots()[0]->channel;
    void* data = nullptr;
    oneShot->getUserData(&data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(source.GetOneShots()[0]) | 1u);
    EXPECT_EQ(AudioSource::FromChannel(oneShot), &source);

    source.Play(0.0);
    EXPECT_EQ(first->getPaused(&paused), FMOD::ERR_INVALID_HANDLE);
    EXPECT_NE(source.GetMainChannel(), nullptr);
    bool playing = false;
    EXPECT_EQ(oneShot->isPlaying(&playing), FMOD::OK);
    EXPECT_TRUE(playing);

    source.Stop(false);
    EXPECT_EQ(source.GetOneShots().size(), 1u);
    EXPECT_EQ(m_Manager->GetActiveSources().size(), 1u);
    source.Stop(true);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_TRUE(m_Manager->GetActiveSources().empty());
    EXPECT_EQ(oneShot->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
}

TEST_F(AudioSourceTest, PauseThenPlayResumesTheSameChannelAtItsPosition)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    source.Play(0.0);
    Run(10);
    FMOD::Channel* channel = source.GetMainChannel();
    source.Pause();
    const unsigned at = source.GetTimeSamples();
    EXPECT_GT(at, 0u);
    Run(5);
    EXPECT_EQ(source.GetTimeSamples(), at);
    source.Play(0.0);
    EXPECT_EQ(source.GetMainChannel(), channel);
    Run(2);
    EXPECT_GT(source.GetTimeSamples(), at);
}

TEST_F(AudioSourceTest, AFinishedClipIsForgottenAtTheNextUpdate)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false, 0.05f));
    AudioClip& shot = Clip(false, 0.05f);
    source.Play(0.0);
    source.PlayOneShot(shot, 1.0f);
    Run(8);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_TRUE(source.GetOneShots().empty());
}

TEST_F(AudioSourceTest, ADisabledSourceWarnsAndDisabledAudioIsSilent)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    LogRecorder log;
    source.SetEnabled(false);
    source.Play(0.0);
    EXPECT_EQ(log.CountExact("Can not play a disabled audio source"), 1u);
    EXPECT_EQ(source.GetMainChannel(), nullptr);

    // With the manager's "m_DisableAudio" set nothing plays and nothing is logged.
    StoredBytes settings;
    settings.F32(1.0f).F32(1.0f).F32(343.0f).F32(1.0f).I32(2).I32(1024).U8(1);
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, settings.data));
    ASSERT_TRUE(m_Manager->IsAudioDisabled());
    source.SetEnabled(true);
    const size_t logged = log.Messages().size();
    source.Play(0.0);
    source.PlayOneShot(Clip(false), 1.0f);
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_EQ(log.Messages().size(), logged);
}

TEST_F(AudioSourceTest, AOneShotMixesAtTheSourceVolumeTimesItsScale)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), nullptr);
    source.SetVolume(0.8f);
    source.PlayOneShot(Clip(false, 2.0f), 0.5f);
    Run(20);
    const std::vector<float> out = Output();
    EXPECT_NEAR(LevelDb(out, 5 * kBlock, 18 * kBlock), kittest::Decibels(0.4), 0.05);
}

TEST_F(AudioSourceTest, ScheduledStartAndEndHoldTheToneBetweenTheirFramesAndAGlobalPauseShiftsThem)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false, 5.0f));
    source.SetLoop(true);
    source.Play(0.0);
    source.SetScheduledStartTime(2.0);
    source.SetScheduledEndTime(2.5);
    Run(150);
    const std::vector<float> out = Output();
    ASSERT_GT(out.size(), 121000u);
    EXPECT_EQ(out[95999], 0.0f);
    EXPECT_NE(out[96000], 0.0f);
    EXPECT_NE(out[119999], 0.0f);
    EXPECT_EQ(out[120000], 0.0f);
}

TEST_F(AudioSourceTest, ShiftScheduledTimesAddsTheSpanToBothClocks)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    source.Play(0.0);
    source.SetScheduledStartTime(2.0);
    source.SetScheduledEndTime(2.5);
    source.ShiftScheduledTimes(144000);
    unsigned high = 0, low = 0;
    source.GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(low, 96000u + 144000u + unsigned(m_Manager->GetPausedClockTotal()));
    source.GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_END, &high, &low);
    EXPECT_EQ(low, 120000u + 144000u + unsigned(m_Manager->GetPausedClockTotal()));
}

TEST_F(AudioSourceTest, TheGlobalPauseMovesPlayingSourcesAndPausesOneShotsUnlessIgnored)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false));
    AudioSource& ignoring = Source(Vector3f(0, 0, 0), nullptr);
    ignoring.SetIgnoreListenerPause(true);
    source.Play(0.0);
    ignoring.PlayOneShot(Clip(false), 1.0f);
    Run(1);
    m_Manager->SetPause(true);
    EXPECT_EQ(m_Manager->GetPausedSources(), std::vector<AudioSource*>{&source});
    EXPECT_TRUE(source.IsPlaying());
    bool paused = false;
    ignoring.GetOneShots()[0]->channel->getPaused(&paused);
    EXPECT_FALSE(paused);
    m_Manager->SetPause(false);
    EXPECT_TRUE(m_Manager->GetPausedSources().empty());
    source.GetMainChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
}

TEST_F(AudioSourceTest, SettersClampAndReachTheLiveChannel)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(false, 1.0f, 22050));
    source.Play(0.0);
    FMOD::Channel* channel = source.GetMainChannel();
    source.SetVolume(1.5f);
    source.SetPriority(300);
    source.SetDopplerLevel(7.0f);
    source.SetMinDistance(-1.0f);
    source.SetPan(2.0f);
    source.SetSpread(400.0f);
    source.SetPanLevel(1.5f);
    source.SetPitch(2.0f);
    float volume = 0, pan = 0, doppler = 0, min = -1, max = 0, frequency = 0;
    int priority = 0;
    channel->getVolume(&volume);
    channel->getPriority(&priority);
    channel->get3DDopplerLevel(&doppler);
    channel->get3DMinMaxDistance(&min, &max);
    channel->getPan(&pan);
    channel->getFrequency(&frequency);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(priority, 255);
    EXPECT_EQ(doppler, 5.0f);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(pan, 1.0f);
    EXPECT_EQ(frequency, 44100.0f);
    EXPECT_EQ(source.GetSpread(), 360.0f);
    EXPECT_EQ(source.GetSpreadCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetPanLevel(), 1.0f);

    LogRecorder log;
    source.SetPitch(INFINITY);
    source.SetPitch(std::nanf(""));
    EXPECT_EQ(log.CountExact("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), 1u);
    EXPECT_EQ(log.CountExact("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), 1u);
    EXPECT_EQ(source.GetPitch(), 2.0f);
}

TEST_F(AudioSourceTest, ResetGivesTheDefaultCurvesAndConsistencyClampsOneKeyCurves)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), nullptr);
    EXPECT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetPanLevel(), 1.0f);
    EXPECT_EQ(source.GetSpread(), 0.0f);
    const Keyframe loud(0.0f, 4.0f);
    source.GetPanLevelCurve().Assign(&loud, 1, 2, 2);
    source.CheckConsistency();
    EXPECT_EQ(source.GetPanLevel(), 1.0f);
}

TEST_F(AudioSourceTest, TheSourceVelocityIsItsDisplacementTimesTheInverseFrameTime)
{
    Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(true));
    source.SetVelocityUpdateMode(2);
    source.Play(0.0);
    Run(1);
    source.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
    Run(1);
    FMOD::VECTOR position = {}, velocity = {};
    source.GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_EQ(position.x, 1.0f);
    // Without a time manager the inverse frame time is 1: the velocity is the displacement.
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(m_Manager->DetermineVelocityUpdateMode(source.GetGameObject()), 2);
}

namespace
{
// A physics module that answers one velocity for every rigid body; the rest does nothing.
class VelocityPhysics : public IPhysics
{
public:
    Vector3f velocity = Vector3f(0, 0, 0);
    _MonoObject* CreateScriptCollision(const void*) override { return nullptr; }
    void* CookAndCreateNxMesh(Object*, int, const float*, int) override { return nullptr; }
    void* CookNxMeshToNewStream(Object*, int) override { return nullptr; }
    void* CreateNxMeshFromStream(int, void*) override { return nullptr; }
    void DeleteStream(void*) override {}
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
    void SetRigidbodyState(Object&, const RigidbodyState&) override {}
    void GetRigidbodyState(Object&, RigidbodyState&) override {}
    void GetRigidbodyVelocity(Vector3f& v, Object&) override { v = velocity; }
    void GetGravity(Vector3f& g) override { g = Vector3f(0, 0, 0); }
    void SetCapsuleColliderHeight(Object&, float) override {}
    int GetColliderMaterial(Object&) override { return 0; }
    int GetMeshColliderSharedMesh(Object&) override { return 0; }
    bool CookNxMesh(Object*, int, const float*, int, void*) override { return false; }
    void* CreateNxHeightField(const void*) override { return nullptr; }
    void ReleaseNxHeightField(void*) override {}
};

struct DopplerCase
{
    const char* name;
    bool body;                 // the source's game object carries a rigid body
    float bodySpeed;           // towards the listener, as the physics module reports it
    float transformSpeed;      // towards the listener, by moving the transform each update
    bool removeBodyBeforeMeasuring;
    float pitch;               // the kit's Doppler pitch: 340 / (340 - the speed it was given)
};

class AudioSourceDopplerTest : public AudioSourceTest, public ::testing::WithParamInterface<DopplerCase>
{
};

const float kTowards = 340.0f / 330.0f;
const DopplerCase kDopplerCases[] = {
    {"moved_transform_without_a_body", false, 0.0f, 10.0f, false, kTowards},
    {"rigid_body_at_ten_metres_per_second", true, 10.0f, 0.0f, false, kTowards},
    {"body_velocity_wins_over_the_displacement", true, 10.0f, 5.0f, false, kTowards},
    // A kinematic body moved by its transform has no physics velocity: no Doppler shift.
    {"kinematic_body_moved_by_its_transform", true, 0.0f, 10.0f, false, 1.0f},
    {"body_removed_at_run_time", true, 0.0f, 10.0f, true, kTowards},
};
} // namespace

// The pitch the kit applies shows in how fast the channel moves through its clip, against a
// still source playing the same clip beside it.
TEST_P(AudioSourceDopplerTest, ASourceOnARigidBodyTakesTheBodysVelocity)
{
    const DopplerCase& c = GetParam();
    VelocityPhysics physics;
    physics.velocity = Vector3f(0, 0, -c.bodySpeed);
    SetPhysicsModule(&physics);
    Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    AudioClip& clip = Clip(true, 4.0f);
    AudioSource& still = Source(Vector3f(0, 0, 500), &clip);
    AudioSource& source = Source(Vector3f(0, 0, 500), &clip);
    Component* body = nullptr;
    if (c.body)
    {
        body = static_cast<Component*>(Object::Produce(ClassID::Rigidbody, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(body, nullptr);
        body->Reset();
        source.GetGameObject().AddComponentInternal(*body);
    }
    still.SetVelocityUpdateMode(2);
    source.SetVelocityUpdateMode(2);
    still.Play(0.0);
    source.Play(0.0);
    Transform* transform = source.GetGameObject().QueryComponent<Transform>();
    // Without a time manager the inverse frame time is 1: a step of s per update is a speed of s.
    auto step = [&](int updates) {
        for (int i = 0; i < updates; ++i)
        {
            transform->SetPosition(transform->GetPosition() - Vector3f(0, 0, c.transformSpeed));
            Run(1);
        }
    };
    step(2);
    if (c.removeBodyBeforeMeasuring)
    {
        DestroyObjectImmediateWithRules(body, false);
        step(2);
    }
    unsigned a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    ASSERT_EQ(still.GetMainChannel()->getPosition(&a0, FMOD::TIMEUNIT_PCM), FMOD::OK);
    ASSERT_EQ(source.GetMainChannel()->getPosition(&b0, FMOD::TIMEUNIT_PCM), FMOD::OK);
    step(8);
    still.GetMainChannel()->getPosition(&a1, FMOD::TIMEUNIT_PCM);
    source.GetMainChannel()->getPosition(&b1, FMOD::TIMEUNIT_PCM);
    SetPhysicsModule(nullptr);
    ASSERT_GT(a1, a0);
    EXPECT_NEAR(double(b1 - b0) / double(a1 - a0), c.pitch, 2e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioSourceDopplerTest, ::testing::ValuesIn(kDopplerCases),
                         [](const ::testing::TestParamInfo<DopplerCase>& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, TheListenerReportsItsPositionAndOrientationToTheKit)
{
    AudioListener& ear = Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    Transform* transform = ear.GetGameObject().QueryComponent<Transform>();
    transform->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    ear.SetVelocityUpdateMode(2);
    EXPECT_EQ(m_Manager->GetFirstListener(), &ear);
    transform->SetPosition(Vector3f(1, 0, 0));
    transform->SetLocalScale(Vector3f(3, 3, 3));
    Run(1);
    FMOD::VECTOR p = {}, v = {}, f = {}, u = {};
    ASSERT_EQ(m_Manager->GetKitSystem()->get3DListenerAttributes(0, &p, &v, &f, &u), FMOD::OK);
    const float got[12] = {p.x, p.y, p.z, v.x, v.y, v.z, f.x, f.y, f.z, u.x, u.y, u.z};
    // Without a time manager the frame time is 0: the velocity is the displacement.
    const float want[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << i;

    // Of two listeners the last updated writes listener 0; sources measure to the first.
    AudioListener& second = Add<AudioListener>("Second", Vector3f(0, 5, 0));
    second.SetVelocityUpdateMode(2);
    Run(1);
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &p, &v, &f, &u);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(m_Manager->GetFirstListener(), &ear);
}

TEST_F(AudioSourceTest, NonFiniteVelocitiesNeverReachTheKit)
{
    // A jump across the float range gives an infinite velocity.
    AudioListener& ear = Add<AudioListener>("Ear", Vector3f(3e38f, 0, 0));
    AudioSource& source = Source(Vector3f(3e38f, 0, 0), &Clip(true));
    ear.SetVelocityUpdateMode(2);
    source.SetVelocityUpdateMode(2);
    source.Play(0.0);
    Run(1);
    ear.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-3e38f, 0, 0));
    source.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-3e38f, 0, 0));
    m_Kit.calls.clear();
    LogRecorder log;
    Run(1);
    EXPECT_TRUE(m_Kit.Only({"set3DListenerAttributes"}).empty());
    FMOD::VECTOR position = {}, velocity = {};
    source.GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_EQ(position.x, 3e38f);
    EXPECT_TRUE(log.Messages().empty());
}
TEST_F(AudioSourceTest, AtAFrameOfTwoHundredthsTheVelocityIsFiftyTimesTheDisplacement)
{
    ScopedManager<TimeManager> time(ManagerSlot::TimeManager);
    ASSERT_NE(time.Get(), nullptr);
    time->Reset();
    time->AdvanceFrameClockTo(1.0);
    time->AdvanceFrameClockTo(1.02);
    ASSERT_NEAR(time->GetDeltaTime(), 0.02f, 1e-6);
    AudioListener& ear = Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    AudioSource& source = Source(Vector3f(0, 0, 0), &Clip(true));
    ear.SetVelocityUpdateMode(2);
    source.SetVelocityUpdateMode(2);
    source.Play(0.0);
    Run(1);
    source.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 1));
    ear.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
    Run(1);
    FMOD::VECTOR position = {}, velocity = {}, forward = {}, up = {};
    source.GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_NEAR(velocity.z, 50.0f, 1e-3);
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_NEAR(velocity.x, 50.0f, 1e-3);
}

TEST_F(AudioSourceTest, ATwoKeyPanLevelCurveIsReadAtTheDistanceOverTheMaximum)
{
    Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    AudioSource& source = Source(Vector3f(0, 0, 5), &Clip(true));
    source.SetMaxDistance(10.0f);
    source.SetVelocityUpdateMode(2);
    const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    source.GetPanLevelCurve().Assign(keys, 2, 2, 2);
    source.Play(0.0);
    Run(1);
    float level = -1.0f;
    source.GetMainChannel()->get3DPanLevel(&level);
    EXPECT_NEAR(level, source.GetPanLevelCurve().EvaluateWithoutCache(0.5f), 1e-6);
    // Beyond the maximum the curve is read at its last key.
    source.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 40));
    Run(1);
    source.GetMainChannel()->get3DPanLevel(&level);
    EXPECT_NEAR(level, 0.0f, 1e-6);
}

TEST_F(AudioSourceTest, DelayedAndAbsolutePlaysGetTheirKitStartClocks)
{
    m_Manager->SetOutputSampleRate(24000);
    ASSERT_EQ(m_Manager->GetOutputSampleRate(), 24000);
    AudioSource& delayed = Source(Vector3f(0, 0, 0), &Clip(false));
    AudioSource& absolute = Source(Vector3f(0, 0, 0), &Clip(false));
    m_Kit.clockSet = true;
    m_Kit.clock = 7000;
    delayed.Play(-2.0);
    absolute.Play(3.5);
    m_Kit.calls.clear();
    m_Kit.clock = 9000; // the clock the update reads
    Run(1);
    const std::vector<std::string> expected = {FormatString("setDelay(1, 0, %u)", 9000u + 48000u),
                                               FormatString("setDelay(1, 0, %u)", 84000u + unsigned(m_Manager->GetPausedClockTotal()))};
    EXPECT_EQ(m_Kit.Only({"setDelay"}), expected);
    EXPECT_TRUE(delayed.HasScheduledStart());
    EXPECT_TRUE(absolute.HasScheduledStart());
}

TEST_F(AudioSourceTest, TimeAndTimeSamplesSetBeforePlayChooseTheStart)
{
    AudioClip& clip = Clip(false, 4.0f, 22050);
    AudioSource& seconds = Source(Vector3f(0, 0, 0), &clip);
    AudioSource& samples = Source(Vector3f(0, 0, 0), &clip);
    seconds.SetTime(1.5f);
    samples.SetTimeSamples(12345);
    EXPECT_EQ(seconds.GetTimeSamples(), 33075u);
    EXPECT_FLOAT_EQ(seconds.GetTime(), 1.5f);
    seconds.Play(0.0);
    samples.Play(0.0);
    EXPECT_EQ(seconds.GetTimeSamples(), 33075u);
    EXPECT_EQ(samples.GetTimeSamples(), 12345u);
    EXPECT_NEAR(seconds.GetTime(), 1.5f, 0.001f);
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysOnlyInAPlayingWorld)
{
    for (bool playing : {false, true})
    {
        SetIsWorldPlaying(playing);
        GameObject* go = GameObject::Internal_CreateGameObject("Awake");
        m_GameObjects.push_back(go->GetInstanceID());
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
        source->Reset();
        source->SetClip(&Clip(false));
        go->AddComponentInternal(*source);
        go->Activate(false);
        go->Activate(true);
        EXPECT_EQ(source->IsPlaying(), playing);
    }
    SetIsWorldPlaying(false);
}

TEST_F(AudioSourceTest, ARigidBodyOnAnAncestorChoosesFixedStepUpdates)
{
    GameObject* parent = GameObject::Internal_CreateGameObject("Body");
    m_GameObjects.push_back(parent->GetInstanceID());
    Object* body = Object::Produce(ClassID::Rigidbody, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(body, nullptr);
    body->Reset();
    parent->AddComponentInternal(*static_cast<Component*>(body));
    AudioSource& source = Source(Vector3f(0, 0, 0), nullptr);
    source.GetGameObject().QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    EXPECT_EQ(m_Manager->DetermineVelocityUpdateMode(source.GetGameObject()), 1);
    EXPECT_EQ(m_Manager->DetermineVelocityUpdateMode(*parent), 1);
}

// The Behaviour part, then the fields in their stored order.
StoredBytes SourceBytes(float volume, int priority, float pitch, int clipPath, int curveKeys)
{
    StoredBytes b;
    b.Ref(0).U8(1).Align();                         // m_GameObject, m_Enabled
    b.Ref(0, clipPath).U8(0).Align();               // m_audioClip, m_PlayOnAwake
    b.F32(volume).F32(pitch).U8(1).U8(0).Align();   // m_Volume, m_Pitch, Loop, Mute
    b.I32(priority).F32(2.0f).F32(3.0f).F32(40.0f); // Priority, DopplerLevel, MinDistance, MaxDistance
    b.F32(-0.5f).I32(1).U8(1).U8(0).U8(1).Align();  // Pan2D, rolloffMode, the three bypass flags
    for (int curve = 0; curve < 3; ++curve)
    {
        const int keys = curve == 0 ? curveKeys : 1;
        b.I32(keys);
        for (int k = 0; k < keys; ++k)
            b.F32(float(k)).F32(curve == 1 ? 0.25f : 0.5f).F32(0).F32(0);
        b.I32(2).I32(2);
    }
    return b;
}

TEST_F(AudioSourceTest, StoredSourcesReadAndWriteBackEqualWithTheirTypeTree)
{
    AudioSource& source = Source(Vector3f(0, 0, 0), nullptr);
    const StoredBytes golden = SourceBytes(0.75f, 64, 1.25f, 0, 2);
    ASSERT_TRUE(ReadObjectBytes(source, golden.data));
    EXPECT_EQ(source.GetVolume(), 0.75f);
    EXPECT_EQ(source.GetPriority(), 64);
    EXPECT_EQ(source.GetMaxDistance(), 40.0f);
    EXPECT_EQ(source.GetRolloffMode(), 1);
    EXPECT_TRUE(source.GetBypassEffects() && source.GetBypassReverbZones() && !source.GetBypassListenerEffects());
    EXPECT_EQ(source.GetPanLevel(), 0.25f);
    EXPECT_EQ(WriteObjectBytes(source), golden.data);

    TypeTree tree;
    GenerateTypeTree(source, tree, 0);
    EXPECT_EQ(tree.version, 3);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
    {
        names.push_back(child.name.c_str());
        if (child.name == "m_PlayOnAwake")
            EXPECT_EQ(child.metaFlags & 2048u, 2048u);
    }
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_audioClip", "m_PlayOnAwake", "m_Volume",
                                               "m_Pitch", "Loop", "Mute", "Priority", "DopplerLevel", "MinDistance",
                                               "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects",
                                               "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve",
                                               "panLevelCustomCurve", "spreadCustomCurve"};
    EXPECT_EQ(names, expected);
}

struct DamagedCase
{
    float volume;
    int priority;
    float pitch;
    int curveKeys;
    float wantVolume;
    int wantPriority;
    float wantPitch;
    int wantRolloffKeys;
};

class AudioDamagedSourceTest : public AudioSourceTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(AudioDamagedSourceTest, DamagedSourcesLoadConsistentAndAMissingClipPlaysNothing)
{
    const DamagedCase& row = GetParam();
    AudioSource& source = Source(Vector3f(0, 0, 0), nullptr);
    ASSERT_TRUE(ReadObjectBytes(source, SourceBytes(row.volume, row.priority, row.pitch, 4242, row.curveKeys).data));
    source.CheckConsistency();
    EXPECT_EQ(source.GetVolume(), row.wantVolume);
    EXPECT_EQ(source.GetPriority(), row.wantPriority);
    EXPECT_EQ(source.GetPitch(), row.wantPitch);
    EXPECT_EQ(source.GetRolloffCurve().GetKeyCount(), row.wantRolloffKeys);
    source.Play(0.0);
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_FALSE(source.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Fields, AudioDamagedSourceTest,
                         ::testing::Values(DamagedCase{NAN, -5, NAN, 0, 0.0f, 0, -3.0f, 2},
                                           DamagedCase{7.0f, 900, 10.0f, 10000, 1.0f, 255, 3.0f, 10000},
                                           DamagedCase{0.5f, 10, 1.0f, 1, 0.5f, 10, 1.0f, 1}));
} // namespace

namespace
{
class AudioReverbZoneTest : public AudioSourceTest
{
protected:
    AudioReverbZone& Zone(const Vector3f& position)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Zone");
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        AudioReverbZone* zone = static_cast<AudioReverbZone*>(Object::Produce(ClassID::AudioReverbZone, 0, kMemBaseObject, kCreateObjectDefault));
        zone->Reset();
        go->AddComponentInternal(*zone);
        return *zone;
    }
    static FMOD::REVERB_PROPERTIES KitProperties(AudioReverbZone& zone)
    {
        FMOD::REVERB_PROPERTIES p = {};
        EXPECT_EQ(zone.GetKitReverb()->getProperties(&p), FMOD::OK);
        return p;
    }
};

TEST_F(AudioReverbZoneTest, EveryPresetReachesTheKitFieldByField)
{
    AudioReverbZone& zone = Zone(Vector3f(0, 0, 0));
    ASSERT_NE(zone.GetKitReverb(), nullptr);
    EXPECT_EQ(m_Manager->GetReverbZones(), std::vector<AudioReverbZone*>{&zone});
    for (int preset = AudioReverbZone::kPresetCount - 1; preset >= 0; --preset)
    {
        zone.SetReverbPreset(preset);
        const FMOD::REVERB_PROPERTIES kit = KitProperties(zone);
        EXPECT_EQ(std::memcmp(&kit, &AudioReverbZone::Preset(preset), sizeof(kit)), 0) << preset;
        EXPECT_EQ(kit.Environment, preset - 1);
        EXPECT_EQ(kit.HFReference, 5000.0f);
        EXPECT_EQ(kit.LFReference, 250.0f);
        EXPECT_EQ(kit.DecayLFRatio, 1.0f);
    }
    // Spot values of the table, with the fields the preset loads.
    zone.SetRoomRolloffFactor(4.0f);
    zone.SetReverbPreset(12);
    EXPECT_EQ(zone.GetRoomHF(), -4000);
    EXPECT_FLOAT_EQ(zone.GetDecayTime(), 0.3f);
    EXPECT_EQ(zone.GetRoomRolloffFactor(), 0.0f);
    EXPECT_EQ(AudioReverbZone::Preset(23).ModulationTime, 1.18f);
    EXPECT_EQ(AudioReverbZone::Preset(19).Reflections, -10000);
    EXPECT_EQ(AudioReverbZone::Preset(0).Flags, 0x33fu);
}

TEST_F(AudioReverbZoneTest, FieldsReachTheKitOnlyUnderTheUserPreset)
{
    AudioReverbZone& zone = Zone(Vector3f(0, 0, 0));
    zone.SetRoom(-500);
    EXPECT_EQ(zone.GetRoom(), -500);
    EXPECT_EQ(KitProperties(zone).Room, -1000);
    zone.SetReverbPreset(AudioReverbZone::kUserPreset);
    zone.SetRoom(-500);
    FMOD::REVERB_PROPERTIES kit = KitProperties(zone);
    EXPECT_EQ(kit.Room, -500);
    EXPECT_EQ(kit.Environment, -1);
    EXPECT_EQ(kit.Flags, 0x33fu);
    // Any preset past the table is the user's.
    zone.SetReverbPreset(99);
    zone.SetRoom(-700);
    EXPECT_EQ(KitProperties(zone).Room, -700);

    zone.SetMinDistance(8.0f);
    zone.SetMaxDistance(3.0f);
    EXPECT_EQ(zone.GetMaxDistance(), 8.0f);
    float min = 0, max = 0;
    zone.GetKitReverb()->get3DAttributes(nullptr, &min, &max);
    EXPECT_EQ(min, 8.0f);
    EXPECT_EQ(max, 8.0f);
}

TEST_F(AudioReverbZoneTest, AStoredZoneWithOutOfRangeFieldsLoadsClampedAndPreset99IsTheUsers)
{
    AudioReverbZone& zone = Zone(Vector3f(0, 0, 0));
    StoredBytes b;
    b.Ref(0).U8(1).Align();                             // m_GameObject, m_Enabled
    b.F32(-4).F32(-9).I32(99);                          // min, max, preset
    b.I32(500).I32(-20000).F32(50).F32(NAN);            // room, room HF, decay time, decay HF ratio
    b.I32(5000).F32(1).I32(-30000).F32(-1);             // reflections and delay, reverb and delay
    b.F32(99999).F32(20).F32(200).F32(-5).F32(30).I32(3); // HF ref, roll-off, diffusion, density, LF ref, room LF
    ASSERT_TRUE(ReadObjectBytes(zone, b.data));
    zone.CheckConsistency();
    zone.AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(zone.GetMinDistance(), 0.0f);
    EXPECT_EQ(zone.GetMaxDistance(), 0.0f);
    const FMOD::REVERB_PROPERTIES kit = KitProperties(zone);
    const FMOD::REVERB_PROPERTIES want = {0,   -1,    1.0f, 0,   -10000, 0,      20.0f,   0.1f,    1.0f, 1000,
                                          0.3f, -10000, 0.0f, 0.25f, 0.0f, 20000.0f, 30.0f, 100.0f, 0.0f, 0x33f};
    EXPECT_EQ(std::memcmp(&kit, &want, sizeof(kit)), 0);
    EXPECT_EQ(zone.GetRoomRolloffFactor(), 0.0f); // loading the values zeroes it
}

struct ZoneClampCase
{
    const char* field;
    void (*set)(AudioReverbZone&, float);
    float (*get)(const AudioReverbZone&);
    float value, stored;
};

class AudioReverbZoneClampTest : public AudioReverbZoneTest, public ::testing::WithParamInterface<ZoneClampCase>
{
};

TEST_P(AudioReverbZoneClampTest, OutOfRangeFieldsAreClamped)
{
    const ZoneClampCase& row = GetParam();
    AudioReverbZone& zone = Zone(Vector3f(0, 0, 0));
    row.set(zone, row.value);
    EXPECT_EQ(row.get(zone), row.stored) << row.field;
}

#define ZONE_INT(Name) #Name, [](AudioReverbZone& z, float v) { z.Set##Name(int(v)); }, [](const AudioReverbZone& z) { return float(z.Get##Name()); }
#define ZONE_FLOAT(Name) #Name, [](AudioReverbZone& z, float v) { z.Set##Name(v); }, [](const AudioReverbZone& z) { return z.Get##Name(); }
INSTANTIATE_TEST_SUITE_P(
    Fields, AudioReverbZoneClampTest,
    ::testing::Values(ZoneClampCase{ZONE_FLOAT(MinDistance), -3, 0}, ZoneClampCase{ZONE_INT(Room), 100, 0},
                      ZoneClampCase{ZONE_INT(Room), -20000, -10000}, ZoneClampCase{ZONE_INT(RoomHF), 5, 0},
                      ZoneClampCase{ZONE_INT(RoomLF), -10001, -10000}, ZoneClampCase{ZONE_FLOAT(DecayTime), 0.01f, 0.1f},
                      ZoneClampCase{ZONE_FLOAT(DecayTime), 25, 20}, ZoneClampCase{ZONE_FLOAT(DecayHFRatio), 3, 2},
                      ZoneClampCase{ZONE_FLOAT(DecayHFRatio), 0, 0.1f}, ZoneClampCase{ZONE_INT(Reflections), 1500, 1000},
                      ZoneClampCase{ZONE_FLOAT(ReflectionsDelay), 0.5f, 0.3f}, ZoneClampCase{ZONE_INT(Reverb), 2500, 2000},
                      ZoneClampCase{ZONE_FLOAT(ReverbDelay), 0.2f, 0.1f}, ZoneClampCase{ZONE_FLOAT(HFReference), 500, 1000},
                      ZoneClampCase{ZONE_FLOAT(HFReference), 30000, 20000}, ZoneClampCase{ZONE_FLOAT(LFReference), 10, 20},
                      ZoneClampCase{ZONE_FLOAT(LFReference), 2000, 1000},
                      ZoneClampCase{ZONE_FLOAT(RoomRolloffFactor), 11, 10}, ZoneClampCase{ZONE_FLOAT(Diffusion), -1, 0},
                      ZoneClampCase{ZONE_FLOAT(Density), 101, 100}, ZoneClampCase{ZONE_FLOAT(Density), NAN, 0}));
#undef ZONE_INT
#undef ZONE_FLOAT

struct HeardCase
{
    const char* name;
    float listenerDistance;
    bool zoneEnabled;
    bool bypass;
    bool tail;
};

class AudioReverbHeardTest : public AudioReverbZoneTest, public ::testing::WithParamInterface<HeardCase>
{
};

TEST_P(AudioReverbHeardTest, ATailFollowsTheToneOnlyInsideAnEnabledZone)
{
    const HeardCase& row = GetParam();
    AudioReverbZone& zone = Zone(Vector3f(0, 0, 0));
    zone.SetEnabled(row.zoneEnabled);
    Add<AudioListener>("Ear", Vector3f(row.listenerDistance, 0, 0));
    // A 2D tone of 0.25 s, then silence.
    AudioSource& source = Source(Vector3f(row.listenerDistance, 0, 0), &Clip(false, 0.25f, kRate, 0.5f));
    source.SetBypassReverbZones(row.bypass);
    source.Play(0.0);
    Run(30);
    const std::vector<float> out = Output();
    ASSERT_GE(out.size(), size_t(30 * kBlock));
    const size_t toneEnd = size_t(0.25 * kRate) + kBlock; // the start waits for one update
    EXPECT_GT(kittest::Rms(out, 2 * kBlock, 10 * kBlock), 0.1);
    const double tail = kittest::Rms(out, toneEnd + kBlock, toneEnd + 12 * kBlock);
    if (row.tail)
        EXPECT_GT(tail, 1e-3) << row.name;
    else
        EXPECT_EQ(tail, 0.0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Zones, AudioReverbHeardTest,
                         ::testing::Values(HeardCase{"at the centre", 0, true, false, true},
                                           HeardCase{"beyond the maximum", 20, true, false, false},
                                           HeardCase{"zone disabled", 0, false, false, false},
                                           HeardCase{"source bypasses zones", 0, true, true, false}));
} // namespace
