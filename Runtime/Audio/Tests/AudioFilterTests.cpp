// The built-in audio filters over the manager on the file writer: what each hands its kit unit,
// their consistency limits (also of damaged stored filters), the reverb presets, the low-pass
// level curve over distance, and where sources and listeners place the units.

#include "Runtime/Audio/Tests/AudioSceneTestSupport.h"

#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/ScriptAudioFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
class AudioFilterTest : public AudioSourceTest
{
protected:
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = GameObject::Internal_CreateGameObject(name);
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        return *go;
    }
    // The level of the last mixed block (left), in dB.
    double MasterDb()
    {
        FMOD::ChannelGroup* master = nullptr;
        m_Manager->GetKitSystem()->getMasterChannelGroup(&master);
        std::vector<float> block(kittest::kBlock);
        master->getWaveData(block.data(), int(kittest::kBlock), 0);
        return LevelDb(block, 0, block.size());
    }
    // A playing source of a 5 kHz tone on the game object; its clip plays well past the test.
    AudioSource& TonePlayer(GameObject& go)
    {
        AudioSource& source = AddTo<AudioSource>(go);
        source.SetPlayOnAwake(false);
        source.SetClip(&ClipOf(kittest::Sine(5000, kittest::kRate, 4 * kittest::kRate, 0.5f), false));
        source.Play(0.0);
        return source;
    }
    AudioLowPassFilter& DeafLowPass(GameObject& go)
    {
        AudioLowPassFilter& filter = AddTo<AudioLowPassFilter>(go);
        filter.SetCutoffFrequency(10.0f); // a 5 kHz tone falls by about 100 dB
        return filter;
    }
    static float Parameter(AudioFilter& filter, int index)
    {
        float value = std::nanf("");
        FMOD::DSP* dsp = filter.GetDSP();
        EXPECT_NE(dsp, nullptr);
        if (dsp)
            EXPECT_EQ(FMOD::OK, dsp->getParameter(index, &value));
        return value;
    }
};

const double kTone = -9.03; // a sine of amplitude 0.5
const double kDeaf = -60.0;

// ---- Parameters by index ---------------------------------------------------------------------

struct ParameterCase
{
    const char* name;
    int classID;
    void (*set)(AudioFilter& filter);
    int index;
    float value;
};

class AudioFilterParameterTest : public AudioFilterTest, public ::testing::WithParamInterface<ParameterCase>
{
};

template<class T>
T& As(AudioFilter& filter)
{
    return static_cast<T&>(filter);
}

TEST_P(AudioFilterParameterTest, TheSetterHandsTheValueToItsIndex)
{
    const ParameterCase& row = GetParam();
    GameObject& go = MakeObject("Filtered");
    AudioFilter* filter = static_cast<AudioFilter*>(Object::Produce(row.classID, 0, kMemBaseObject, kCreateObjectDefault));
    filter->Reset();
    go.AddComponentInternal(*filter);
    row.set(*filter);
    EXPECT_FLOAT_EQ(Parameter(*filter, row.index), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, AudioFilterParameterTest,
    ::testing::Values(
        ParameterCase{"LowPassCutoff", ClassID::AudioLowPassFilter, [](AudioFilter& f) { As<AudioLowPassFilter>(f).SetCutoffFrequency(1234); }, 0, 1234},
        ParameterCase{"LowPassQ", ClassID::AudioLowPassFilter, [](AudioFilter& f) { As<AudioLowPassFilter>(f).SetLowpassResonanceQ(3); }, 1, 3},
        ParameterCase{"HighPassCutoff", ClassID::AudioHighPassFilter, [](AudioFilter& f) { As<AudioHighPassFilter>(f).SetCutoffFrequency(800); }, 0, 800},
        ParameterCase{"HighPassQ", ClassID::AudioHighPassFilter, [](AudioFilter& f) { As<AudioHighPassFilter>(f).SetHighpassResonanceQ(2); }, 1, 2},
        ParameterCase{"EchoDelay", ClassID::AudioEchoFilter, [](AudioFilter& f) { As<AudioEchoFilter>(f).SetDelay(250); }, 0, 250},
        ParameterCase{"EchoDecay", ClassID::AudioEchoFilter, [](AudioFilter& f) { As<AudioEchoFilter>(f).SetDecayRatio(0.25f); }, 1, 0.25f},
        ParameterCase{"EchoDry", ClassID::AudioEchoFilter, [](AudioFilter& f) { As<AudioEchoFilter>(f).SetDryMix(0.3f); }, 3, 0.3f},
        ParameterCase{"EchoWet", ClassID::AudioEchoFilter, [](AudioFilter& f) { As<AudioEchoFilter>(f).SetWetMix(0.7f); }, 4, 0.7f},
        ParameterCase{"ChorusDry", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetDryMix(0.1f); }, 0, 0.1f},
        ParameterCase{"ChorusWet1", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetWetMix1(0.2f); }, 1, 0.2f},
        ParameterCase{"ChorusWet2", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetWetMix2(0.3f); }, 2, 0.3f},
        ParameterCase{"ChorusWet3", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetWetMix3(0.4f); }, 3, 0.4f},
        ParameterCase{"ChorusDelay", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetDelay(12); }, 4, 12},
        ParameterCase{"ChorusRate", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetRate(3); }, 5, 3},
        ParameterCase{"ChorusDepth", ClassID::AudioChorusFilter, [](AudioFilter& f) { As<AudioChorusFilter>(f).SetDepth(0.6f); }, 6, 0.6f},
        ParameterCase{"Distortion", ClassID::AudioDistortionFilter, [](AudioFilter& f) { As<AudioDistortionFilter>(f).SetDistortionLevel(0.8f); }, 0, 0.8f},
        ParameterCase{"ReverbDry", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetDryLevel(-100); }, 0, -100},
        ParameterCase{"ReverbRoom", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetRoom(-200); }, 1, -200},
        ParameterCase{"ReverbRoomHF", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetRoomHF(-300); }, 2, -300},
        ParameterCase{"ReverbDecay", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetDecayTime(2); }, 3, 2},
        ParameterCase{"ReverbDecayHF", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetDecayHFRatio(1.5f); }, 4, 1.5f},
        ParameterCase{"ReverbReflections", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetReflectionsLevel(-500); }, 5, -500},
        ParameterCase{"ReverbReflectionsDelay", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetReflectionsDelay(0.05f); }, 6, 0.05f},
        ParameterCase{"ReverbLevel", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetReverbLevel(100); }, 7, 100},
        ParameterCase{"ReverbDelay", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetReverbDelay(0.02f); }, 8, 0.02f},
        ParameterCase{"ReverbDiffusion", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetDiffusion(50); }, 9, 50},
        ParameterCase{"ReverbDensity", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetDensity(40); }, 10, 40},
        ParameterCase{"ReverbHFReference", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetHFReference(3000); }, 11, 3000},
        ParameterCase{"ReverbRoomLF", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetRoomLF(-400); }, 12, -400},
        ParameterCase{"ReverbLFReference", ClassID::AudioReverbFilter, [](AudioFilter& f) { As<AudioReverbFilter>(f).SetLFReference(300); }, 13, 300}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

TEST_F(AudioFilterTest, TheReverbsRoomRolloffReachesNoParameter)
{
    AudioReverbFilter& reverb = AddTo<AudioReverbFilter>(MakeObject("Reverb"));
    float before[14], after[14];
    for (int i = 0; i < 14; ++i)
        before[i] = Parameter(reverb, i);
    reverb.SetRoomRolloff(3.0f);
    for (int i = 0; i < 14; ++i)
    {
        after[i] = Parameter(reverb, i);
        EXPECT_EQ(after[i], before[i]) << i;
    }
}

// ---- Consistency -----------------------------------------------------------------------------

struct ConsistencyCase
{
    const char* name;
    int classID;
    void (*set)(AudioFilter& filter);
    float (*get)(AudioFilter& filter);
    float stored; // what the setter keeps
    float consistent;
};

class AudioFilterConsistencyTest : public AudioFilterTest, public ::testing::WithParamInterface<ConsistencyCase>
{
};

TEST_P(AudioFilterConsistencyTest, SettersStoreUnclampedAndConsistencyClamps)
{
    const ConsistencyCase& row = GetParam();
    AudioFilter* filter = static_cast<AudioFilter*>(Object::Produce(row.classID, 0, kMemBaseObject, kCreateObjectDefault));
    filter->Reset();
    MakeObject("Filtered").AddComponentInternal(*filter);
    row.set(*filter);
    if (std::isnan(row.stored))
        EXPECT_TRUE(std::isnan(row.get(*filter)));
    else
        EXPECT_FLOAT_EQ(row.get(*filter), row.stored);
    filter->CheckConsistency();
    EXPECT_FLOAT_EQ(row.get(*filter), row.consistent);
}

#define VOREL_FIELD(Class, Setter, Getter, value)                                                       \
    ClassID::Class, [](AudioFilter& f) { As<Class>(f).Setter(value); }, [](AudioFilter& f) { return float(As<Class>(f).Getter()); }

INSTANTIATE_TEST_SUITE_P(
    Limits, AudioFilterConsistencyTest,
    ::testing::Values(
        ConsistencyCase{"CutoffLow", VOREL_FIELD(AudioLowPassFilter, SetCutoffFrequency, GetCutoffFrequency, 5), 5, 10},
        ConsistencyCase{"CutoffHigh", VOREL_FIELD(AudioLowPassFilter, SetCutoffFrequency, GetCutoffFrequency, 30000), 30000, 22000},
        ConsistencyCase{"CutoffNaN", VOREL_FIELD(AudioLowPassFilter, SetCutoffFrequency, GetCutoffFrequency, std::nanf("")), std::nanf(""), 10},
        ConsistencyCase{"Resonance", VOREL_FIELD(AudioLowPassFilter, SetLowpassResonanceQ, GetLowpassResonanceQ, 0.5f), 0.5f, 1},
        ConsistencyCase{"HighPassInfinite", VOREL_FIELD(AudioHighPassFilter, SetCutoffFrequency, GetCutoffFrequency, INFINITY), INFINITY, 22000},
        ConsistencyCase{"EchoDelayLow", VOREL_FIELD(AudioEchoFilter, SetDelay, GetDelay, 3), 3, 10},
        ConsistencyCase{"EchoDelayHigh", VOREL_FIELD(AudioEchoFilter, SetDelay, GetDelay, 6000), 6000, 5000},
        ConsistencyCase{"EchoDecay", VOREL_FIELD(AudioEchoFilter, SetDecayRatio, GetDecayRatio, 2), 2, 1},
        ConsistencyCase{"ChorusDelay", VOREL_FIELD(AudioChorusFilter, SetDelay, GetDelay, 0), 0, 0.1f},
        ConsistencyCase{"DistortionNegative", VOREL_FIELD(AudioDistortionFilter, SetDistortionLevel, GetDistortionLevel, -INFINITY), -INFINITY, 0},
        ConsistencyCase{"ReverbDecay", VOREL_FIELD(AudioReverbFilter, SetDecayTime, GetDecayTime, 50), 50, 20}),
    [](const ::testing::TestParamInfo<ConsistencyCase>& info) { return std::string(info.param.name); });
#undef VOREL_FIELD

TEST_F(AudioFilterTest, TheKitClampsWhatAnUnclampedSetterHandsIt)
{
    AudioLowPassFilter& filter = AddTo<AudioLowPassFilter>(MakeObject("Filtered"));
    filter.SetCutoffFrequency(30000.0f);
    EXPECT_EQ(filter.GetCutoffFrequency(), 30000.0f);
    EXPECT_EQ(Parameter(filter, 0), 22000.0f);
    filter.SetCutoffFrequency(std::nanf("")); // refused by the kit: the unit keeps its value
    EXPECT_EQ(Parameter(filter, 0), 22000.0f);
}

TEST_F(AudioFilterTest, DamagedStoredFiltersLoadClamped)
{
    AudioLowPassFilter& lowPass = AddTo<AudioLowPassFilter>(MakeObject("LowPass"));
    StoredBytes bytes;
    bytes.Ref(0).U8(1).Align().F32(std::nanf("")).F32(INFINITY).I32(0).I32(2).I32(2);
    ASSERT_TRUE(ReadObjectBytes(lowPass, bytes.data));
    lowPass.CheckConsistency();
    EXPECT_EQ(lowPass.GetCutoffFrequency(), 10.0f);
    EXPECT_EQ(lowPass.GetLowpassResonanceQ(), 10.0f);
    ASSERT_EQ(lowPass.GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(lowPass.GetCustomLowpassLevelCurve().GetKey(0).value, 1.0f - 10.0f / 22000.0f);

    // The delay is stored unsigned and compared signed: 0xFFFFFFFF (-1) rises to 10.
    AudioEchoFilter& echo = AddTo<AudioEchoFilter>(MakeObject("Echo"));
    StoredBytes echoBytes;
    echoBytes.Ref(0).U8(1).Align().I32(-1).F32(-2.0f).F32(std::nanf("")).F32(3.0f);
    ASSERT_TRUE(ReadObjectBytes(echo, echoBytes.data));
    echo.CheckConsistency();
    EXPECT_EQ(echo.GetDelay(), 10u);
    EXPECT_EQ(echo.GetDecayRatio(), 0.0f);
    EXPECT_EQ(echo.GetWetMix(), 0.0f);
    EXPECT_EQ(echo.GetDryMix(), 1.0f);
}

// ---- Reverb presets --------------------------------------------------------------------------

TEST_F(AudioFilterTest, ReverbPresetsCopyTheirRecordAndOtherPresetsLeaveTheFields)
{
    AudioReverbFilter& reverb = AddTo<AudioReverbFilter>(MakeObject("Reverb"));
    reverb.SetDryLevel(-321.0f);
    reverb.SetRoom(-55.0f);
    for (int userPreset : {27, 1000, -3})
    {
        reverb.SetPreset(userPreset);
        EXPECT_EQ(reverb.GetRoom(), -55.0f) << userPreset;
    }
    reverb.SetPreset(0);
    EXPECT_EQ(reverb.GetRoom(), -10000.0f);
    EXPECT_EQ(reverb.GetRoomHF(), -10000.0f);
    EXPECT_EQ(reverb.GetDecayTime(), 1.0f);
    EXPECT_EQ(reverb.GetDryLevel(), -321.0f);
    EXPECT_EQ(Parameter(reverb, 1), -10000.0f);
    reverb.SetPreset(12);
    EXPECT_EQ(reverb.GetRoomHF(), -4000.0f);
    EXPECT_FLOAT_EQ(reverb.GetDecayTime(), 0.3f);
    EXPECT_FLOAT_EQ(Parameter(reverb, 3), 0.3f);
    // Under a table preset a field set by script is overwritten at the next update.
    reverb.SetDecayTime(5.0f);
    EXPECT_FLOAT_EQ(reverb.GetDecayTime(), 0.3f);
}

// ---- The low-pass level curve ----------------------------------------------------------------

TEST_F(AudioFilterTest, ATwoKeyLevelCurveDrivesTheCutoffOverDistanceAndOneKeyNever)
{
    Add<AudioListener>("Ear", Vector3f(0, 0, 0));
    GameObject& go = MakeObject("Far", Vector3f(0, 0, 5));
    AudioLowPassFilter& filter = AddTo<AudioLowPassFilter>(go);
    ASSERT_EQ(filter.GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_NEAR(filter.GetCustomLowpassLevelCurve().GetKey(0).value, 1.0f - 5000.0f / 22000.0f, 1e-6);
    AudioSource& source = AddTo<AudioSource>(go);
    source.SetPlayOnAwake(false);
    source.SetClip(&Clip(true));
    source.SetMaxDistance(10.0f);
    source.SetVelocityUpdateMode(2);
    source.Play(0.0);
    Run(1);
    EXPECT_EQ(filter.GetCutoffFrequency(), 5000.0f); // one key: left alone
    const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    filter.GetCustomLowpassLevelCurve().Assign(keys, 2, 2, 2);
    Run(1);
    EXPECT_NEAR(filter.GetCutoffFrequency(), 11005.0f, 0.5f);
    EXPECT_NEAR(Parameter(filter, 0), 11005.0f, 0.5f);
}

// ---- Placement -------------------------------------------------------------------------------

TEST_F(AudioFilterTest, ASourcesFilterChangesOnlyThatSourceUntilBypassedOrDisabled)
{
    GameObject& filtered = MakeObject("Filtered");
    AudioSource& source = TonePlayer(filtered);
    AudioLowPassFilter& filter = DeafLowPass(filtered);
    source.Play(0.0);
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);

    AudioSource& other = TonePlayer(MakeObject("Plain"));
    Run(3);
    EXPECT_NEAR(MasterDb(), kTone, 0.1); // only the unfiltered tone is heard
    other.Stop(true);

    source.SetBypassEffects(true);
    bool active = true;
    ASSERT_EQ(FMOD::OK, filter.GetExistingDSP()->getActive(&active));
    EXPECT_FALSE(active);
    Run(3);
    EXPECT_NEAR(MasterDb(), kTone, 0.1);

    source.SetBypassEffects(false);
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
    filter.SetEnabled(false);
    bool bypass = false;
    filter.GetExistingDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    Run(3);
    EXPECT_NEAR(MasterDb(), kTone, 0.1);
    filter.SetEnabled(true);
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
}

TEST_F(AudioFilterTest, AListenersFilterChangesSourcesUnderTheFXGroupsOnly)
{
    GameObject& ear = MakeObject("Ear");
    AddTo<AudioListener>(ear);
    DeafLowPass(ear);
    m_Manager->GetFirstListener()->InsertFilters();
    AudioSource& source = TonePlayer(MakeObject("Source"));
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
    source.SetIgnoreListenerVolume(true); // FX_IgnoreVol itself
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
    source.SetBypassListenerEffects(true); // NoFX
    Run(3);
    EXPECT_NEAR(MasterDb(), kTone, 0.1);
}

TEST_F(AudioFilterTest, AFilterAddedWhileASourcePlaysReachesIt)
{
    GameObject& go = MakeObject("Source");
    TonePlayer(go);
    Run(3);
    EXPECT_NEAR(MasterDb(), kTone, 0.1);
    DeafLowPass(go);
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
}

TEST_F(AudioFilterTest, AKitRestartMakesUnitsAgainWithTheFiltersParameters)
{
    GameObject& go = MakeObject("Source");
    AudioSource& source = TonePlayer(go);
    AudioLowPassFilter& filter = DeafLowPass(go);
    m_Manager->ReloadAudioSystem();
    ASSERT_NE(filter.GetExistingDSP(), nullptr);
    EXPECT_EQ(Parameter(filter, 0), 10.0f);
    source.Play(0.0);
    Run(3);
    EXPECT_LT(MasterDb(), kDeaf);
}

TEST_F(AudioFilterTest, ASourceWithoutAClipAndOnlyABuiltInFilterWarnsAndPlaysNothing)
{
    GameObject& go = MakeObject("Lonely");
    AddTo<AudioEchoFilter>(go);
    AudioSource& source = AddTo<AudioSource>(go);
    source.SetPlayOnAwake(false);
    LogRecorder log;
    source.Play(0.0);
    EXPECT_EQ(log.CountExact("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                             "audiosource (Lonely)."),
              1u);
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_EQ(source.GetPlayingFilterDSP(), nullptr);
}
TEST_F(AudioFilterTest, AScriptFilterUnitStartsBypassedAndNamesItsFilter)
{
    ScriptAudioFilter filter(nullptr);
    FMOD::DSP* dsp = filter.GetDSP();
    ASSERT_NE(dsp, nullptr);
    bool bypass = false;
    ASSERT_EQ(FMOD::OK, dsp->getBypass(&bypass));
    EXPECT_TRUE(bypass);
    EXPECT_EQ(ScriptAudioFilter::FromDSP(dsp), &filter);
    EXPECT_EQ(filter.GetOrCreateDSP(), dsp);
    // Released (as at a kit shutdown), it is made again on demand, bypassed.
    filter.ReleaseDSP();
    EXPECT_EQ(filter.GetDSP(), nullptr);
    FMOD::DSP* again = filter.GetOrCreateDSP();
    ASSERT_NE(again, nullptr);
    again->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

// ---- Spectra ---------------------------------------------------------------------------------

TEST_F(AudioFilterTest, ASourcesSpectrumPeaksAtTheBinOfItsToneAndTheRectangleLeaksMost)
{
    AudioSource& source = AddTo<AudioSource>(MakeObject("Tone"));
    source.SetPlayOnAwake(false);
    source.SetClip(&ClipOf(kittest::Sine(1000, kittest::kRate, 4 * kittest::kRate, 0.5f), false));
    source.Play(0.0);
    std::vector<float> spectrum(1024);
    source.GetSpectrumData(spectrum.data(), 1024, 0, FMOD::DSP_FFT_WINDOW_HANNING);
    Run(4);
    auto leakage = [&](int window) {
        source.GetSpectrumData(spectrum.data(), 1024, 0, window);
        const long peak = long(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
        EXPECT_NEAR(double(peak), 1000.0 / (kittest::kRate / 2.0 / 1024.0), 1.0) << window;
        double far = 0;
        for (long i = 0; i < long(spectrum.size()); ++i)
            if (std::labs(i - peak) > 100)
                far += spectrum[size_t(i)];
        return far;
    };
    leakage(FMOD::DSP_FFT_WINDOW_HANNING);
    EXPECT_GT(leakage(FMOD::DSP_FFT_WINDOW_RECT), 10.0 * leakage(FMOD::DSP_FFT_WINDOW_BLACKMANHARRIS));
}
} // namespace
