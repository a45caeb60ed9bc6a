#include "Runtime/Audio/AudioModule.h"

#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/ModuleHooks.h"

namespace
{
AudioVideoTextureHooks s_VideoTextureHooks = {nullptr, nullptr, nullptr};

void CallHook(void (*hook)())
{
    if (hook)
        hook();
}
} // namespace

void RegisterAudioClasses()
{
#define VOREL_REGISTER_AUDIO_CLASS(name)                                                                \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_AUDIO_CLASS_LIST(VOREL_REGISTER_AUDIO_CLASS)
#undef VOREL_REGISTER_AUDIO_CLASS
}

void RegisterAudioModule()
{
    static AudioModule s_Module;
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterAudioClasses, nullptr});
    SetAudioModule(&s_Module);
}

void SetAudioVideoTextureHooks(const AudioVideoTextureHooks& hooks) { s_VideoTextureHooks = hooks; }

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void AudioModule::StopVideoTextures() { CallHook(s_VideoTextureHooks.stopAll); }
void AudioModule::UpdateVideoTextures() { CallHook(s_VideoTextureHooks.updateAll); }
void AudioModule::ResetVideoTexturesForLevelLoad() { CallHook(s_VideoTextureHooks.pauseAll); }

FMOD::DSP* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter ? static_cast<ScriptAudioFilter*>(filter)->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return behaviour ? new ScriptAudioFilter(behaviour) : nullptr;
}

FMOD::DSP* AudioModule::GetExistingCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter ? static_cast<ScriptAudioFilter*>(filter)->GetDSP() : nullptr;
}

void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp)
        dsp->setBypass(bypass);
}

Object* AudioModule::CreateAudioClipFromStream(WWW& stream, bool threeD, bool streamed, int audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    clip->Reset();
    clip->SetThreeD(threeD);
    if (!clip->InitFromWWW(stream, streamed, audioType))
    {
        DeleteObjectLocked(clip);
        return nullptr;
    }
    return clip;
}

Object* AudioModule::CreateAudioClipFromPath(const char* path, const void* data, size_t size)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    clip->Reset();
    clip->SetName(GetLastPathNameComponent(path ? path : "").c_str());
    clip->InitFromMemory(data, size, false, false, kAudioClipCompressedInMemory, false, FMOD::SOUND_TYPE_OGGVORBIS,
                         FMOD::SOUND_FORMAT_PCM16);
    return clip;
}

bool AudioModule::IsSupportedAudioType(const char* fileName)
{
    const int type = AudioTypeFromFileName(fileName ? fileName : "");
    return type != 0 && type != FMOD::SOUND_TYPE_OGGVORBIS;
}

void AudioModule::ApplyAudioSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AfterLoad(AwakeFromLoadMode(mode));
}
