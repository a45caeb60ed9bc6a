// The manager's update with 200 playing 3D sources and one listener (their 3D updates, the kit's
// update with the roll-off callback and one mixed block on the file writer) against the kit's
// update alone over 200 channels of the same sound whose 3D attributes the benchmark sets itself;
// and the roll-off callback over the 200 source channels, for its share of the update.

#include "Platform/AudioKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
const int kSources = 200;

struct Scene
{
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    std::vector<AudioSource*> sources;
    std::vector<Transform*> transforms;
    std::vector<FMOD::Channel*> bare;
};

Scene& TheScene()
{
    static Scene* scene = [] {
        Scene* s = new Scene();
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        s->manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        s->manager->Reset();
        SetManagerPtrInContext(ManagerSlot::AudioManager, s->manager);
        s->manager->AfterLoad(kAwakeDefault);
        s->clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        s->clip->Reset();
        const std::vector<uint8_t> wav =
            kittest::MakeWav(1, 1, 48000, 16, kittest::ToPcm16(kittest::Sine(440, 48000, 48000, 0.5f)));
        s->clip->InitFromMemory(wav.data(), wav.size(), true, false, kAudioClipDecompressOnLoad, false, 20, 0);
        GameObject* ear = GameObject::Internal_CreateGameObject("Ear");
        AudioListener* listener = static_cast<AudioListener*>(Object::Produce(ClassID::AudioListener, 0, kMemBaseObject, kCreateObjectDefault));
        listener->Reset();
        ear->AddComponentInternal(*listener);
        listener->SetVelocityUpdateMode(2);
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* go = GameObject::Internal_CreateGameObject("Source");
            Transform* transform = go->QueryComponent<Transform>();
            transform->SetPosition(Vector3f(float(i % 20), 0, float(i / 20) + 1));
            AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
            source->Reset();
            source->SetPlayOnAwake(false);
            go->AddComponentInternal(*source);
            source->SetClip(s->clip);
            source->SetLoop(true);
            source->SetVelocityUpdateMode(2);
            source->Play(0.0);
            s->sources.push_back(source);
            s->transforms.push_back(transform);
        }
        s->manager->Update();
        return s;
    }();
    return *scene;
}

void BM_ManagerUpdate200Sources(benchmark::State& state)
{
    Scene& scene = TheScene();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kSources; ++i)
            scene.transforms[i]->SetPosition(Vector3f(float(i % 20) + 0.01f * float(frame % 50), 0, float(i / 20) + 1));
        scene.manager->Update();
    }
    state.counters["per source"] =
        benchmark::Counter(double(state.iterations()) * kSources, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManagerUpdate200Sources)->Unit(benchmark::kMicrosecond);

// The same work for the kit alone: the sources' channels are paused and 200 bare channels of the
// clip's sound play, their 3D attributes set here.
void BM_KitUpdate200ChannelsReference(benchmark::State& state)
{
    Scene& scene = TheScene();
    FMOD::System* system = scene.manager->GetStartedSystem();
    for (AudioSource* source : scene.sources)
        source->GetMainChannel()->setPaused(true);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < kSources; ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD::CHANNEL_FREE, scene.clip->GetSound(), false, &channel);
        channel->setMode(FMOD::MODE_3D | FMOD::MODE_LOOP_NORMAL);
        channels.push_back(channel);
    }
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kSources; ++i)
        {
            const FMOD::VECTOR position = {float(i % 20) + 0.01f * float(frame % 50), 0, float(i / 20) + 1};
            const FMOD::VECTOR velocity = {0.5f, 0, 0};
            channels[i]->set3DAttributes(&position, &velocity);
        }
        system->update();
    }
    for (FMOD::Channel* channel : channels)
        channel->stop();
    for (AudioSource* source : scene.sources)
        source->GetMainChannel()->setPaused(false);
    state.counters["per source"] =
        benchmark::Counter(double(state.iterations()) * kSources, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KitUpdate200ChannelsReference)->Unit(benchmark::kMicrosecond);

void BM_RolloffCallback200Channels(benchmark::State& state)
{
    Scene& scene = TheScene();
    float sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kSources; ++i)
            sum += AudioSource::RolloffCallback(scene.sources[i]->GetMainChannel(), 1.0f + float(i));
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RolloffCallback200Channels)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("VOREL_AUDIO_OUTPUT_FILE", "/dev/null", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TheScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
