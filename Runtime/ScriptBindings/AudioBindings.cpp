// Script calls of the audio settings, clips, the listener and the microphones. Static calls work
// on the audio manager and answer neutral values without one; instance calls raise
// NullReferenceException for a destroyed or never-made clip or listener.

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/ScriptBindings/AudioBindingSupport.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace AudioBindingsDetail
{
AudioClip& ClipSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<AudioClip>(self); }

int MicrophoneDevice(AudioManager& manager, MonoString* name) { return manager.GetMicrophoneDeviceID(MonoStringToUTF8String(name)); }
} // namespace AudioBindingsDetail

using namespace AudioBindingsDetail;

// ---- AudioSettings ----

int32_t ICall_VorelEngine_AudioSettings_get_driverCaps()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetDriverSpeakerMode() : AudioManager::kStereo;
}

int32_t ICall_VorelEngine_AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetDefaultSpeakerMode() : AudioManager::kStereo;
}

void ICall_VorelEngine_AudioSettings_set_speakerMode(int32_t value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetSpeakerMode(value);
}

double ICall_VorelEngine_AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetDSPTime() : 0.0;
}

int32_t ICall_VorelEngine_AudioSettings_get_outputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetOutputSampleRate() : 0;
}

void ICall_VorelEngine_AudioSettings_set_outputSampleRate(int32_t value)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager && value != manager->GetOutputSampleRate())
        manager->SetOutputSampleRate(value);
}

void ICall_VorelEngine_AudioSettings_SetDSPBufferSize(int32_t bufferLength, int32_t numBuffers)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetDSPBufferSize(bufferLength, numBuffers);
}

void ICall_VorelEngine_AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    int length = 0, count = 0;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetDSPBufferSize(&length, &count);
    *bufferLength = length;
    *numBuffers = count;
}

// ---- AudioClip ----

float ICall_VorelEngine_AudioClip_get_length(MonoObject* self) { return ClipSelf(self).GetLength(); }
int32_t ICall_VorelEngine_AudioClip_get_samples(MonoObject* self) { return int32_t(ClipSelf(self).GetSampleCount()); }
int32_t ICall_VorelEngine_AudioClip_get_channels(MonoObject* self) { return ClipSelf(self).GetChannelCount(); }
int32_t ICall_VorelEngine_AudioClip_get_frequency(MonoObject* self) { return ClipSelf(self).GetFrequency(); }
MonoBoolean ICall_VorelEngine_AudioClip_get_isReadyToPlay(MonoObject* self) { return ClipSelf(self).EnsureReady(); }

void ICall_VorelEngine_AudioClip_GetData(MonoObject* self, MonoArray* data, int32_t offsetSamples)
{
    AudioClip& clip = ClipSelf(self);
    const ScriptingArrayRange<float> samples = AudioSamplesOrRaise(data);
    const int channels = clip.GetChannelCount();
    if (channels > 0)
        clip.GetData(samples.elements, int(samples.length / size_t(channels)), offsetSamples);
}

void ICall_VorelEngine_AudioClip_SetData(MonoObject* self, MonoArray* data, int32_t offsetSamples)
{
    AudioClip& clip = ClipSelf(self);
    const ScriptingArrayRange<float> samples = AudioSamplesOrRaise(data);
    if (offsetSamples < 0 || int64_t(offsetSamples) >= int64_t(clip.GetSampleCount()))
        RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    if (samples.length == 0)
        RaiseArgumentException("AudioClip.SetData failed; invalid data");
    const int channels = clip.GetChannelCount();
    if (channels > 0)
        clip.SetData(samples.elements, int(samples.length / size_t(channels)), offsetSamples);
}

MonoObject* ICall_VorelEngine_AudioClip_Construct_Internal()
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    clip->Reset();
    return ObjectToManagedWrapper(clip);
}

void ICall_VorelEngine_AudioClip_Init_Internal(MonoObject* self, MonoString* name, int32_t lengthSamples, int32_t channels,
                                               int32_t frequency, MonoBoolean _3D, MonoBoolean stream)
{
    ClipSelf(self).InitScriptClip(MonoStringToUTF8String(name), lengthSamples, channels, frequency, _3D != 0, stream != 0);
}

// ---- AudioListener ----

float ICall_VorelEngine_AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetListenerVolume() : 1.0f;
}

void ICall_VorelEngine_AudioListener_set_volume(float value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerVolume(value);
}

MonoBoolean ICall_VorelEngine_AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetPause();
}

void ICall_VorelEngine_AudioListener_set_pause(MonoBoolean value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(value != 0);
}

int32_t ICall_VorelEngine_AudioListener_get_velocityUpdateMode(MonoObject* self)
{
    return ScriptingObjectToOrThrow<AudioListener>(self)->GetVelocityUpdateMode();
}

void ICall_VorelEngine_AudioListener_set_velocityUpdateMode(MonoObject* self, int32_t value)
{
    ScriptingObjectToOrThrow<AudioListener>(self)->SetVelocityUpdateMode(value);
}

int32_t ICall_VorelEngine_AudioListener_GetOutputDataHelper(MonoArray* samples, int32_t channel)
{
    const ScriptingArrayRange<float> data = AudioSamplesOrRaise(samples);
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* master = manager ? manager->GetMasterGroup() : nullptr;
    return master ? master->getWaveData(data.elements, int(data.length), channel) : FMOD::ERR_NOT_INITIALIZED;
}

int32_t ICall_VorelEngine_AudioListener_GetSpectrumDataHelper(MonoArray* samples, int32_t channel, int32_t window)
{
    const ScriptingArrayRange<float> data = AudioSamplesOrRaise(samples);
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* master = manager ? manager->GetMasterGroup() : nullptr;
    return master ? master->getSpectrum(data.elements, int(data.length), channel, FMOD::DSP_FFT_WINDOW(window))
                  : FMOD::ERR_NOT_INITIALIZED;
}

// ---- Microphone ----

MonoObject* ICall_VorelEngine_Microphone_Start(MonoString* deviceName, MonoBoolean loop, int32_t lengthSec, int32_t frequency)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    AudioClip* clip = manager->StartMicrophone(MicrophoneDevice(*manager, deviceName), loop != 0, lengthSec, frequency);
    return clip ? ObjectToManagedWrapper(clip) : nullptr;
}

void ICall_VorelEngine_Microphone_End(MonoString* deviceName)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->EndMicrophone(MicrophoneDevice(*manager, deviceName));
}

MonoArray* ICall_VorelEngine_Microphone_get_devices()
{
    AudioManager* manager = GetAudioManagerPtr();
    const std::vector<std::string> names = manager ? manager->GetMicrophoneDevices() : std::vector<std::string>();
    return reinterpret_cast<MonoArray*>(StringVectorToScriptingArray(names));
}

MonoBoolean ICall_VorelEngine_Microphone_IsRecording(MonoString* deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->IsMicrophoneRecording(MicrophoneDevice(*manager, deviceName));
}

int32_t ICall_VorelEngine_Microphone_GetPosition(MonoString* deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetMicrophonePosition(MicrophoneDevice(*manager, deviceName)) : 0;
}

void ICall_VorelEngine_Microphone_GetDeviceCaps(MonoString* deviceName, int32_t* minFreq, int32_t* maxFreq)
{
    int low = 0, high = 0;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetMicrophoneDeviceCaps(MicrophoneDevice(*manager, deviceName), &low, &high);
    *minFreq = low;
    *maxFreq = high;
}
