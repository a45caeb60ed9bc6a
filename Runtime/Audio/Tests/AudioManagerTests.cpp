// The audio module and manager over the kit's file writer: the class run and the module object,
// the start-up's kit calls, speaker modes and failures, the volume and 3D settings, the memory
// labels, the stored form, the buffer and sample-rate restarts, the clock and the pause, scheduled
// starts and the device callback.

#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Platform/AudioKit/Tests/VorbisEncoder.h"

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
const char* const kSpeakerFallback =
    "The audio kit could not set the speaker mode to the one specified in the project settings. Falling back to stereo.";

// The stored form of a manager with every field away from its default, written out by hand.
StoredBytes GoldenSettings(bool middleFields = true)
{
    StoredBytes bytes;
    bytes.F32(0.5f).F32(2.0f); // volume, roll-off scale
    if (middleFields)
        bytes.F32(340.0f).F32(0.25f).I32(5).I32(512); // speed of sound, Doppler, speaker mode, DSP buffer
    bytes.U8(1);                                       // audio disabled; nothing aligns after it
    return bytes;
}

float GroupVolume(FMOD::ChannelGroup* group)
{
    float volume = -1;
    EXPECT_EQ(group->getVolume(&volume), FMOD::OK);
    return volume;
}
} // namespace

TEST(AudioModuleRow, TheClassRunRegistersTheAudioClassesInOrderAndTheModuleIsPublished)
{
    EXPECT_EQ(ModuleHooks::GetBuiltModuleCount(), 7); // navigation, animation, 3D physics, 2D physics, terrain, audio, canvas UI
    struct Row
    {
        int classID;
        int baseID;
        bool isAbstract;
    };
    const Row expected[] = {{11, 6, false},   {81, 180, false},  {82, 180, false},  {83, 130, false},  {180, 8, true},
                            {164, 181, false}, {165, 181, false}, {166, 181, false}, {167, 8, false},   {168, 181, false},
                            {169, 181, false}, {170, 181, false}, {181, 8, true}};
#define VOREL_AUDIO_CLASS_ID(name) name::kClassID,
    const int order[] = {VOREL_AUDIO_CLASS_LIST(VOREL_AUDIO_CLASS_ID)};
#undef VOREL_AUDIO_CLASS_ID
    ASSERT_EQ(std::size(order), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(order[i], expected[i].classID) << i;
        const ClassRecord* record = FindClassRecord(expected[i].classID);
        ASSERT_NE(record, nullptr) << expected[i].classID;
        ASSERT_NE(record->base, nullptr) << expected[i].classID;
        EXPECT_EQ(record->base->classID, expected[i].baseID) << expected[i].classID;
        EXPECT_EQ(record->isAbstract, expected[i].isAbstract) << expected[i].classID;
        EXPECT_TRUE(HasClassImplementation(expected[i].classID)) << expected[i].classID;
        Object* produced = Object::Produce(expected[i].classID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_EQ(produced != nullptr, !expected[i].isAbstract) << expected[i].classID;
        if (produced)
            DeleteObjectLocked(produced);
    }
    ASSERT_NE(dynamic_cast<AudioModule*>(GetAudioModule()), nullptr);
}

TEST_F(AudioTest, TheStartUpMakesItsKitCallsInOrder)
{
    MakeManager();
    const std::vector<std::string> expected = {
        "Debug_SetLevel(0)",  "Memory_Initialize()", "System_Create()", "getNumDrivers()", "setOutput(2)",
        "getDriver()",        "getDriverCaps(0)",    "setSpeakerMode(2)", "init(100, 0, session 1 0 1)",
        "setStreamBufferSize(64000, 8)", "setCallback()", "set3DRolloffCallback()", "getMasterChannelGroup()",
        "createChannelGroup(FX_IgnoreVol)", "createChannelGroup(FX_UseVol)", "createChannelGroup(NoFX_IgnoreVol)",
        "createChannelGroup(NoFX_UseVol)", "addGroup(master, FX_IgnoreVol)", "addGroup(FX_IgnoreVol, FX_UseVol)",
        "addGroup(master, NoFX_IgnoreVol)", "addGroup(NoFX_IgnoreVol, NoFX_UseVol)", "set3DSettings(1, 1, 1)"};
    EXPECT_EQ(m_Kit.calls, expected);
    ASSERT_NE(m_Manager->GetStartedSystem(), nullptr);
    // The tree the groups make.
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(m_Manager->GetFXUseVolGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, m_Manager->GetFXIgnoreVolGroup());
    ASSERT_EQ(m_Manager->GetNoFXUseVolGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, m_Manager->GetNoFXIgnoreVolGroup());
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_Manager->GetKitSystem()->getMasterChannelGroup(&master), FMOD::OK);
    ASSERT_EQ(m_Manager->GetFXIgnoreVolGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, master);
    ASSERT_EQ(m_Manager->GetNoFXIgnoreVolGroup()->getParentGroup(&parent), FMOD::OK);
    EXPECT_EQ(parent, master);
}

TEST_F(AudioTest, TheCommandLineSetsTheDebugLevelAndTheProfilingFlagAndTheBufferSizeReachesTheKit)
{
    SetCommandLine({"-audiodebuglevel", "3", "-audioprofiler"});
    AudioManager& manager = MakeManager(false);
    manager.SetStoredDSPBufferSizeForTests(512);
    manager.AfterLoad(kAwakeDefault);
    EXPECT_EQ(m_Kit.Only({"Debug_SetLevel", "setDSPBufferSize", "init"}),
              (std::vector<std::string>{"Debug_SetLevel(3)", "setDSPBufferSize(512, 4)", "init(100, 32, session 1 0 1)"}));
    FMOD::INITFLAGS flags = 0;
    ASSERT_EQ(manager.GetKitSystem()->getInitFlags(&flags), FMOD::OK);
    EXPECT_EQ(flags, FMOD::INIT_ENABLE_PROFILE);
    unsigned length = 0;
    int count = 0;
    manager.GetKitSystem()->getDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 512u);
    EXPECT_EQ(count, 4);
    FMOD::Debug_SetLevel(0);
}

TEST(AudioSession, TheCategoryAndMixingFollowThePlayerSettings)
{
    struct Row
    {
        bool overrideMusic, prepareRecording;
        int category;
        bool mixWithOthers;
    };
    const Row rows[] = {{false, false, 1, true}, {true, false, 2, false}, {false, true, 4, true}, {true, true, 4, false}};
    for (const Row& row : rows)
    {
        const AudioSessionData data = MakeAudioSessionData(row.overrideMusic, row.prepareRecording);
        EXPECT_EQ(data.category, row.category) << row.overrideMusic << row.prepareRecording;
        EXPECT_FALSE(data.forceSpeakerOutput);
        EXPECT_EQ(data.forceMixWithOthers, row.mixWithOthers);
    }
}

struct SpeakerCase
{
    int requested;
    FMOD::RESULT firstAnswer;
    std::vector<std::string> calls;
    bool fallbackLogged;
};

class AudioSpeakerModeTest : public AudioTest, public ::testing::WithParamInterface<SpeakerCase>
{
};

TEST_P(AudioSpeakerModeTest, TheModeIsChosenAgainstTheDriversAndARefusalFallsBackToStereo)
{
    const SpeakerCase& row = GetParam();
    if (row.firstAnswer != FMOD::OK)
        m_Kit.Refuse("setSpeakerMode", row.firstAnswer);
    LogRecorder log;
    AudioManager& manager = MakeManager(false);
    manager.SetDefaultSpeakerModeForTests(row.requested);
    manager.AfterLoad(kAwakeDefault);
    EXPECT_EQ(m_Kit.Only({"setSpeakerMode"}), row.calls);
    EXPECT_EQ(log.CountExact(kSpeakerFallback), row.fallbackLogged ? 1u : 0u);
    EXPECT_NE(manager.GetStartedSystem(), nullptr);
    // After a start the request counts as active: no restart at the next after-load.
    EXPECT_EQ(manager.GetActiveSpeakerMode(), row.requested);
    m_Kit.calls.clear();
    manager.AfterLoad(kAwakeDefault);
    EXPECT_TRUE(m_Kit.Only({"init"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, AudioSpeakerModeTest,
                         ::testing::Values(SpeakerCase{2, FMOD::OK, {"setSpeakerMode(2)"}, false},
                                           SpeakerCase{5, FMOD::OK, {"setSpeakerMode(2)"}, false},
                                           SpeakerCase{1, FMOD::OK, {"setSpeakerMode(1)"}, false},
                                           SpeakerCase{7, FMOD::OK, {"setSpeakerMode(7)"}, false},
                                           SpeakerCase{7, FMOD::ERR_SPEAKER_MODE, {"setSpeakerMode(7)", "setSpeakerMode(2)"}, true}));

struct FailureCase
{
    const char* call;
    int occurrence;
    const char* prefix;
};

class AudioStartFailureTest : public AudioTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AudioStartFailureTest, AKitFailureLogsThePrefixAndTheKitsTextAndTheEngineRunsOnWithoutSound)
{
    const FailureCase& row = GetParam();
    m_Kit.Refuse(row.call, FMOD::ERR_MEMORY, row.occurrence);
    LogRecorder log;
    AudioManager& manager = MakeManager();
    const std::string text = FMOD::ErrorString(FMOD::ERR_MEMORY);
    EXPECT_EQ(log.CountExact(std::string(row.prefix) + text), 1u) << (log.Empty() ? "" : log.Messages()[0]);
    EXPECT_EQ(manager.GetLastErrorText(), text);
    EXPECT_EQ(manager.GetLastErrorCode(), FMOD::ERR_MEMORY);
    EXPECT_EQ(manager.GetStartedSystem(), nullptr);
    m_Kit.calls.clear();
    manager.Update();
    manager.FixedUpdate();
    EXPECT_TRUE(m_Kit.calls.empty());
    const std::vector<uint8_t> wav = kittest::MakeWav(1, 1, 48000, 16, kittest::ToPcm16(std::vector<float>(100, 0.5f)));
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(wav.size());
    EXPECT_EQ(manager.CreateSound(reinterpret_cast<const char*>(wav.data()), FMOD::MODE_OPENMEMORY, &info, false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AudioStartFailureTest,
    ::testing::Values(FailureCase{"System_Create", 0, "Audio kit failed to initialize ... "},
                      FailureCase{"getNumDrivers", 0, "Audio kit failed to get number of drivers ... "},
                      FailureCase{"setOutput", 0, "Audio kit failed to initialize nosound device ... "},
                      FailureCase{"getDriverCaps", 0, "Audio kit failed to get driver capabilities ... "},
                      FailureCase{"init", 0, "Audio kit failed to initialize ... "},
                      FailureCase{"setStreamBufferSize", 0, "Audio kit failed to initialize ... "},
                      FailureCase{"setCallback", 0, "Audio kit failed to setup system callbacks ... "},
                      FailureCase{"set3DRolloffCallback", 0, "Audio kit failed to setup channel callbacks ... "},
                      FailureCase{"getMasterChannelGroup", 0, "Audio kit failed to set up channel groups ... "},
                      FailureCase{"createChannelGroup", 2, "Audio kit failed to set up channel groups ... "},
                      FailureCase{"addGroup", 3, "Audio kit failed to set up channel groups ... "}));

TEST_F(AudioTest, AStoredBufferSizeTheKitRefusesFailsTheStartWithItsPrefix)
{
    AudioManager& manager = MakeManager(false);
    manager.SetStoredDSPBufferSizeForTests(100); // not a multiple of 16
    LogRecorder log;
    manager.AfterLoad(kAwakeDefault);
    EXPECT_EQ(log.CountExact(std::string("Audio kit failed to set DSP Buffer size ... ") + FMOD::ErrorString(FMOD::ERR_INVALID_PARAM)), 1u);
    EXPECT_EQ(manager.GetStartedSystem(), nullptr);
}

TEST_F(AudioTest, TheVolumeReachesTheTwoUseVolGroupsAndTheMixOnlyUnderThem)
{
    AudioManager& manager = MakeManager(false);
    manager.SetVolume(0.5f);
    manager.AfterLoad(kAwakeDefault);
    EXPECT_EQ(manager.GetListenerVolume(), 0.5f);
    EXPECT_EQ(GroupVolume(manager.GetFXUseVolGroup()), 0.5f);
    EXPECT_EQ(GroupVolume(manager.GetNoFXUseVolGroup()), 0.5f);
    EXPECT_EQ(GroupVolume(manager.GetFXIgnoreVolGroup()), 1.0f);
    EXPECT_EQ(GroupVolume(manager.GetNoFXIgnoreVolGroup()), 1.0f);
    float doppler = 0, distance = 0, rolloff = 0;
    ASSERT_EQ(manager.GetKitSystem()->get3DSettings(&doppler, &distance, &rolloff), FMOD::OK);
    EXPECT_EQ(doppler, 1.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 1.0f);

    // A full-scale constant under each group: -6.02 dB under "FX_UseVol", 0 dB under "FX_IgnoreVol".
    FMOD::Sound* sound = kittest::CreateSampleSound(manager.GetKitSystem(), std::vector<float>(48000, 1.0f), 48000);
    ASSERT_NE(sound, nullptr);
    struct Row
    {
        FMOD::ChannelGroup* group;
        double decibels;
    };
    const Row rows[] = {{manager.GetFXUseVolGroup(), -6.0206}, {manager.GetFXIgnoreVolGroup(), 0.0}};
    for (const Row& row : rows)
    {
        FMOD::Channel* channel = manager.PlaySound(sound, true);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->setChannelGroup(row.group), FMOD::OK);
        channel->setPaused(false);
        manager.Update();
        float wave[256];
        ASSERT_EQ(row.group->getWaveData(wave, 256, 0), FMOD::OK);
        manager.Update();
        ASSERT_EQ(row.group->getWaveData(wave, 256, 0), FMOD::OK);
        EXPECT_NEAR(20.0 * std::log10(std::fabs(double(wave[100]))), row.decibels, 0.05);
        channel->stop();
    }
    sound->release();
}

TEST_F(AudioTest, KitMemoryCarriesTheLabelOfItsTypeAndReturnsAfterTheManagerEnds)
{
    struct Row
    {
        FMOD::MEMORY_TYPE type;
        MemoryLabel label;
    };
    const Row rows[] = {{FMOD::MEMORY_STREAM_FILE, kMemFMODStream}, {FMOD::MEMORY_STREAM_DECODE, kMemFMODStream},
                        {FMOD::MEMORY_SAMPLEDATA, kMemFMODSample},  {FMOD::MEMORY_DSP_BUFFER, kMemFMODExtraDSP},
                        {FMOD::MEMORY_NORMAL, kMemFMOD},            {0x20, kMemFMOD},
                        {0x10004, kMemFMODSample}};
    for (const Row& row : rows)
        EXPECT_EQ(AudioKitMemoryLabel(row.type), row.label) << row.type;

    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const MemoryLabel labels[] = {kMemFMOD, kMemFMODStream, kMemFMODSample, kMemFMODExtraDSP};
    int64_t start[4];
    for (int i = 0; i < 4; ++i)
        start[i] = memory.GetLiveAllocationCount(labels[i]);
    {
        AudioManager& manager = MakeManager();
        EXPECT_GT(memory.GetLiveAllocationCount(kMemFMOD), start[0]);
        EXPECT_GT(memory.GetLiveAllocationCount(kMemFMODExtraDSP), start[3]);
        FMOD::Sound* sound = kittest::CreateSampleSound(manager.GetKitSystem(), std::vector<float>(4800, 0.25f), 48000);
        ASSERT_NE(sound, nullptr);
        EXPECT_GT(memory.GetLiveAllocationCount(kMemFMODSample), start[2]);
        manager.Update();
        sound->release();
        manager.CloseAudioSystem();
        DestroyManager();
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memory.GetLiveAllocationCount(labels[i]), start[i]) << labels[i];
    memory.SetLiveAllocationCounting(false);
}

TEST_F(AudioTest, GoldenBytesReadToTheSevenValuesAndWriteBackEqual)
{
    AudioManager& manager = MakeManager(false);
    const StoredBytes golden = GoldenSettings();
    ASSERT_TRUE(ReadObjectBytes(manager, golden.data));
    EXPECT_EQ(manager.GetVolume(), 0.5f);
    EXPECT_EQ(manager.GetRolloffScale(), 2.0f);
    EXPECT_EQ(manager.GetSpeedOfSound(), 340.0f);
    EXPECT_EQ(manager.GetDopplerFactor(), 0.25f);
    EXPECT_EQ(manager.GetDefaultSpeakerMode(), 5);
    EXPECT_EQ(manager.GetStoredDSPBufferSize(), 512);
    EXPECT_TRUE(manager.IsAudioDisabled());
    EXPECT_EQ(WriteObjectBytes(manager), golden.data);
    // Targets 18 and 20 leave the four middle fields out.
    for (int target : {18, 20})
    {
        BinaryWriteTransfer writer(0, target);
        manager.TransferWrite(writer);
        EXPECT_EQ(writer.GetBuffer(), GoldenSettings(false).data) << target;
    }
}

TEST_F(AudioTest, TheTypeTreeFlagsTheVolumeAndGivesTheClosingBoolOneByte)
{
    AudioManager& manager = MakeManager(false);
    TypeTree tree;
    GenerateTypeTree(manager, tree, 0);
    EXPECT_EQ(tree.type, "AudioManager");
    const char* const names[] = {"m_Volume", "Rolloff Scale", "m_SpeedOfSound", "Doppler Factor", "Default Speaker Mode",
                                 "m_DSPBufferSize", "m_DisableAudio"};
    ASSERT_EQ(tree.children.size(), std::size(names));
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, names[i]);
        EXPECT_EQ(child.metaFlags & 2048u, i == 0 ? 2048u : 0u) << names[i];
        EXPECT_EQ(child.byteSize, i == 6 ? 1 : 4) << names[i];
        EXPECT_EQ(child.metaFlags & 0x4000u, 0u) << names[i]; // no alignment after any field
        ++i;
    }
}

TEST_F(AudioTest, ScriptBufferSizesAreClampedAndARefusedSizeKeepsTheOldOne)
{
    AudioManager& manager = MakeManager();
    struct Row
    {
        int requested;
        const char* call;
        unsigned length; // after the restart
        bool refused;    // the kit takes multiples of 16 only
    };
    const Row rows[] = {{10, "setDSPBufferSize(64, 4)", 64, false},
                        {1000, "setDSPBufferSize(1000, 4)", 64, true},
                        {10000, "setDSPBufferSize(4096, 4)", 4096, false}};
    for (const Row& row : rows)
    {
        m_Kit.calls.clear();
        LogRecorder log;
        manager.SetDSPBufferSize(row.requested, 4);
        EXPECT_EQ(m_Kit.Only({"setDSPBufferSize"}), std::vector<std::string>{row.call});
        EXPECT_EQ(m_Kit.Only({"init"}).size(), 1u) << "restarted";
        EXPECT_EQ(log.CountExact("DSP ringbuffer of 1000 samples (x 4) is invalid for this platform"), row.refused ? 1u : 0u);
        unsigned length = 0;
        int count = 0;
        manager.GetKitSystem()->getDSPBufferSize(&length, &count);
        EXPECT_EQ(length, row.length) << row.requested;
        EXPECT_NE(manager.GetStartedSystem(), nullptr);
    }
    EXPECT_EQ(manager.GetStoredDSPBufferSize(), 0);
}

TEST_F(AudioTest, AnInvalidSampleRateIsLoggedAndAValidOneRestartsAtIt)
{
    AudioManager& manager = MakeManager();
    LogRecorder log;
    manager.SetOutputSampleRate(4000);
    EXPECT_EQ(log.CountExact("4000Hz is an invalid output samplerate for this platform"), 1u);
    EXPECT_EQ(manager.GetOutputSampleRate(), 48000);
    manager.SetOutputSampleRate(44100);
    EXPECT_EQ(manager.GetOutputSampleRate(), 44100);
    EXPECT_NE(manager.GetStartedSystem(), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(AudioTest, TheClockCountsMixedFramesAndAPauseIsLeftOut)
{
    AudioManager& manager = MakeManager();
    for (int i = 0; i < 96; ++i)
        manager.Update();
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.048);
    // On the file writer nothing is mixed without updates, so the pause counts the updates made in it.
    manager.SetPause(true);
    manager.SetPause(true);
    for (int i = 0; i < 5; ++i)
        manager.Update();
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.048);
    manager.SetPause(false);
    EXPECT_EQ(manager.GetPausedClockTotal(), 5u * 1024u);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.048);
}

TEST_F(AudioTest, APauseOfThreeSecondsAddsItsTicksAndTheTimeStandsStill)
{
    AudioManager& manager = MakeManager();
    m_Kit.clockSet = true;
    m_Kit.clock = 96000;
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.0);
    manager.SetPause(true);
    m_Kit.clock = 180000;
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.0);
    manager.SetPause(true); // a second pause changes nothing
    m_Kit.clock = 240000;
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.0);
    manager.SetPause(false);
    EXPECT_EQ(manager.GetPausedClockTotal(), 144000u);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 2.0);
    m_Kit.clock = 288000;
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 3.0);
}

// A restart starts the kit clock at 0 again: the pauses counted before it no longer apply, so
// the time after a paused span and a restart is what the new clock mixed.
TEST_F(AudioTest, ARestartForgetsThePausesOfTheEarlierClock)
{
    AudioManager& manager = MakeManager();
    for (int i = 0; i < 10; ++i)
        manager.Update();
    manager.SetPause(true);
    for (int i = 0; i < 5; ++i)
        manager.Update();
    manager.SetPause(false);
    ASSERT_EQ(manager.GetPausedClockTotal(), 5u * 1024u);
    manager.ReloadAudioSystem();
    EXPECT_EQ(manager.GetPausedClockTotal(), 0u);
    for (int i = 0; i < 3; ++i)
        manager.Update();
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 3 * 1024 / 48000.0);
    // A restart while paused: the time stands at the new clock's start until the pause ends.
    manager.SetPause(true);
    manager.ReloadAudioSystem();
    manager.Update();
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 0.0);
    manager.SetPause(false);
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 0.0);
    manager.Update();
    EXPECT_DOUBLE_EQ(manager.GetDSPTime(), 1024 / 48000.0);
}

TEST_F(AudioTest, ScheduledStartsReachTheKitClockAndTheListEmpties)
{
    AudioManager& manager = MakeManager();
    FMOD::Sound* sound = kittest::CreateSampleSound(manager.GetKitSystem(), std::vector<float>(48000, 0.5f), 48000);
    ASSERT_NE(sound, nullptr);
    m_Kit.clockSet = true;
    m_Kit.clock = 96000;
    manager.SetPause(true);
    m_Kit.clock = 240000;
    manager.SetPause(false); // 144,000 paused ticks
    FMOD::Channel* absolute = manager.PlaySound(sound, true);
    FMOD::Channel* relative = manager.PlaySound(sound, true);
    FMOD::Channel* now = manager.PlaySound(sound, true);
    ASSERT_TRUE(absolute && relative && now);
    manager.ScheduleChannel(absolute, 2.0, false);
    manager.ScheduleChannel(relative, -0.5, false);
    manager.ScheduleChannel(now, 0.0, true);
    m_Kit.clock = 250000;
    manager.ProcessScheduledSources();
    EXPECT_EQ(manager.GetScheduledCount(), 0u);
    unsigned high = 1, low = 0;
    ASSERT_EQ(absolute->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD::OK);
    EXPECT_EQ((uint64_t(high) << 32) | low, 96000u + 144000u);
    ASSERT_EQ(relative->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD::OK);
    EXPECT_EQ((uint64_t(high) << 32) | low, 250000u + 24000u);
    ASSERT_EQ(now->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD::OK);
    EXPECT_EQ((uint64_t(high) << 32) | low, 0u);
    bool paused = false;
    absolute->getPaused(&paused);
    EXPECT_FALSE(paused);
    now->getPaused(&paused);
    EXPECT_TRUE(paused);
    sound->release();
}

TEST_F(AudioTest, ADeviceChangeAnswersAFailedCountAndLogsAFailingSwitch)
{
    AudioManager& manager = MakeManager();
    m_Kit.calls.clear();
    m_Kit.Refuse("getNumDrivers", FMOD::ERR_OUTPUT_ENUMERATION);
    EXPECT_EQ(AudioManager::DeviceCallback(manager.GetKitSystem(), FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
              FMOD::ERR_OUTPUT_ENUMERATION);
    EXPECT_EQ(m_Kit.calls, std::vector<std::string>{"getNumDrivers()"});
    int drivers = 0;
    manager.GetKitSystem()->getNumDrivers(&drivers);
    if (drivers == 0)
        GTEST_SKIP() << "no output device to switch to";
    m_Kit.Refuse("setDriver", FMOD::ERR_OUTPUT_INIT);
    LogRecorder log;
    EXPECT_EQ(manager.OnDeviceListChanged(), FMOD::ERR_OUTPUT_INIT);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind(std::string("Default audio device was changed, but the audio system failed to initialize it (") +
                                          FMOD::ErrorString(FMOD::ERR_OUTPUT_INIT) + "). This may be because",
                                      0),
              0u);
}

TEST_F(AudioTest, ReloadRebuildsTheGroupsAndTheClipsThatHoldData)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 22050, 22050, 0.5f), 1, 22050, 0.4f);
    ASSERT_TRUE(clip->InitFromMemory(ogg.data(), ogg.size(), false, false, kAudioClipCompressedInMemory, false, 14, 0));
    ASSERT_TRUE(clip->HoldsAudioData());
    manager.ReloadAudioSystem();
    EXPECT_NE(manager.GetStartedSystem(), nullptr);
    EXPECT_NE(manager.GetFXUseVolGroup(), nullptr);
    ASSERT_NE(clip->GetSound(), nullptr);
    EXPECT_EQ(clip->GetSampleCount(), 22050u);
    DeleteObjectLocked(clip);
}

TEST(AudioWithoutASoundCard, AMissingDriverStartsTheSilentOutputWhoseClockRuns)
{
    kittest::ScopedEnvironment noFile("VOREL_AUDIO_OUTPUT_FILE", nullptr);
    for (const char* driver : {"no-such-driver", "dummy"})
    {
        kittest::ScopedEnvironment missing("SDL_AUDIODRIVER", driver);
        AudioManager* manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::AudioManager, manager);
        manager->Reset();
        manager->AfterLoad(kAwakeDefault);
        ASSERT_NE(manager->GetStartedSystem(), nullptr) << driver;
        const double start = manager->GetDSPTime();
        for (int i = 0; i < 50 && manager->GetDSPTime() - start < 0.05; ++i)
        {
            manager->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(manager->GetDSPTime() - start, 0.05) << driver;
        DeleteObjectLocked(manager);
        SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
    }
}
