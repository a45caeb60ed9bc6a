#pragma once

// Audio as an engine module: RegisterAudioModule appends one hook pair to the module table (a row
// of VOREL_ENGINE_MODULE_LIST when VOREL_WITH_AUDIO_MODULE is set) and publishes the IAudio object
// that the player loop, level loading, the quit path, downloads and behaviours reach audio through.
// The class hook registers the audio classes; the internal-call hook is null (the engine's
// generated table registers the audio calls).

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

// The audio classes in their registration order.
#define VOREL_AUDIO_CLASS_LIST(X)                                                                       \
    X(AudioManager) X(AudioListener) X(AudioSource) X(AudioClip) X(AudioBehaviour) X(AudioReverbFilter) \
    X(AudioHighPassFilter) X(AudioChorusFilter) X(AudioReverbZone) X(AudioEchoFilter) X(AudioLowPassFilter) \
    X(AudioDistortionFilter) X(AudioFilter)

void RegisterAudioModule();
// The module's class hook. Class 158 (the platform's video texture) keeps its own registration.
void RegisterAudioClasses();

// The platform's three video-texture operations; filled by the platform's start-up, empty rows do
// nothing.
struct AudioVideoTextureHooks
{
    void (*stopAll)();   // at quit
    void (*updateAll)(); // once per rendered frame
    void (*pauseAll)();  // before a level load
};
void SetAudioVideoTextureHooks(const AudioVideoTextureHooks& hooks);

class AudioModule : public IAudio
{
public:
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void ResetVideoTexturesForLevelLoad() override;
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    FMOD::DSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    Object* CreateAudioClipFromStream(WWW& stream, bool threeD, bool streamed, int audioType) override;
    Object* CreateAudioClipFromPath(const char* path, const void* data, size_t size) override;
    bool IsSupportedAudioType(const char* fileName) override;
    void ApplyAudioSettings(int mode) override;
};
