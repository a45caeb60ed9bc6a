// Script calls of the audio source: its settings, playing, scheduling, one-shots and the output
// and spectrum of its main channel. Every call resolves the source first and raises
// NullReferenceException for a destroyed or never-made one.

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/ScriptBindings/AudioBindingSupport.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cmath>

namespace AudioSourceBindingsDetail
{
AudioSource& SourceSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<AudioSource>(self); }

// The samples of a script's Play delay argument.
const double kLegacyDelayRate = 44100.0;

// The settings that are no longer supported: an error against the source, no effect.
void ReportUnsupported(AudioSource& source, const char* name)
{
    VOREL_ERROR_OBJECT(std::string(name) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
                       source.GetInstanceID());
}
} // namespace AudioSourceBindingsDetail

using namespace AudioSourceBindingsDetail;

// The settings that read and write a field of the same type through the source's own accessors.
#define VOREL_SOURCE_SETTING(Type, Name, Getter, Setter)                                                            \
    Type ICall_VorelEngine_AudioSource_get_##Name(MonoObject* self) { return SourceSelf(self).Getter(); }            \
    void ICall_VorelEngine_AudioSource_set_##Name(MonoObject* self, Type value) { SourceSelf(self).Setter(value); }
#define VOREL_SOURCE_FLAG(Name, Getter, Setter)                                                                     \
    MonoBoolean ICall_VorelEngine_AudioSource_get_##Name(MonoObject* self) { return SourceSelf(self).Getter(); }     \
    void ICall_VorelEngine_AudioSource_set_##Name(MonoObject* self, MonoBoolean value) { SourceSelf(self).Setter(value != 0); }

VOREL_SOURCE_SETTING(float, volume, GetVolume, SetVolume)
VOREL_SOURCE_SETTING(int32_t, priority, GetPriority, SetPriority)
VOREL_SOURCE_SETTING(float, dopplerLevel, GetDopplerLevel, SetDopplerLevel)
VOREL_SOURCE_SETTING(float, minDistance, GetMinDistance, SetMinDistance)
VOREL_SOURCE_SETTING(float, maxDistance, GetMaxDistance, SetMaxDistance)
VOREL_SOURCE_SETTING(float, pan, GetPan, SetPan)
VOREL_SOURCE_SETTING(int32_t, rolloffMode, GetRolloffMode, SetRolloffMode)
VOREL_SOURCE_SETTING(int32_t, velocityUpdateMode, GetVelocityUpdateMode, SetVelocityUpdateMode)
VOREL_SOURCE_SETTING(float, panLevel, GetPanLevel, SetPanLevel)
VOREL_SOURCE_SETTING(float, spread, GetSpread, SetSpread)
VOREL_SOURCE_SETTING(float, time, GetTime, SetTime)
VOREL_SOURCE_FLAG(loop, GetLoop, SetLoop)
VOREL_SOURCE_FLAG(mute, GetMute, SetMute)
VOREL_SOURCE_FLAG(bypassEffects, GetBypassEffects, SetBypassEffects)
VOREL_SOURCE_FLAG(bypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
VOREL_SOURCE_FLAG(bypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
VOREL_SOURCE_FLAG(ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
VOREL_SOURCE_FLAG(playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
VOREL_SOURCE_FLAG(ignoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)

#undef VOREL_SOURCE_FLAG
#undef VOREL_SOURCE_SETTING

float ICall_VorelEngine_AudioSource_get_pitch(MonoObject* self) { return SourceSelf(self).GetPitch(); }

void ICall_VorelEngine_AudioSource_set_pitch(MonoObject* self, float value)
{
    AudioSource& source = SourceSelf(self);
    if (std::isinf(value))
        VOREL_WARNING_OBJECT("Attempt to set pitch to infinite value from script ignored!", source.GetInstanceID());
    else if (std::isnan(value))
        VOREL_WARNING_OBJECT("Attempt to set pitch to NaN value from script ignored!", source.GetInstanceID());
    else
        source.SetPitch(value);
}

int32_t ICall_VorelEngine_AudioSource_get_timeSamples(MonoObject* self) { return int32_t(SourceSelf(self).GetTimeSamples()); }
void ICall_VorelEngine_AudioSource_set_timeSamples(MonoObject* self, int32_t value) { SourceSelf(self).SetTimeSamples(unsigned(value)); }

MonoObject* ICall_VorelEngine_AudioSource_get_clip(MonoObject* self)
{
    AudioClip* clip = SourceSelf(self).GetClip();
    return clip ? ObjectToManagedWrapper(clip) : nullptr;
}

void ICall_VorelEngine_AudioSource_set_clip(MonoObject* self, MonoObject* value)
{
    AudioSource& source = SourceSelf(self);
    source.SetClip(ScriptingObjectTo<AudioClip>(value));
}

void ICall_VorelEngine_AudioSource_Play(MonoObject* self, uint64_t delay)
{
    AudioSource& source = SourceSelf(self);
    if (delay != 0)
        VOREL_WARNING_OBJECT("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                             source.GetInstanceID());
    source.Play(-double(delay) / kLegacyDelayRate);
}

void ICall_VorelEngine_AudioSource_PlayDelayed(MonoObject* self, float delay)
{
    SourceSelf(self).Play(delay < 0.0f ? 0.0 : -double(delay));
}

void ICall_VorelEngine_AudioSource_PlayScheduled(MonoObject* self, double time) { SourceSelf(self).Play(time < 0.0 ? 0.0 : time); }
void ICall_VorelEngine_AudioSource_SetScheduledStartTime(MonoObject* self, double time) { SourceSelf(self).SetScheduledStartTime(time); }
void ICall_VorelEngine_AudioSource_SetScheduledEndTime(MonoObject* self, double time) { SourceSelf(self).SetScheduledEndTime(time); }
void ICall_VorelEngine_AudioSource_Stop(MonoObject* self) { SourceSelf(self).Stop(true); }
void ICall_VorelEngine_AudioSource_INTERNAL_CALL_Pause(MonoObject* self) { SourceSelf(self).Pause(); }
MonoBoolean ICall_VorelEngine_AudioSource_get_isPlaying(MonoObject* self) { return SourceSelf(self).IsPlaying(); }

void ICall_VorelEngine_AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    AudioSource& source = SourceSelf(self);
    if (AudioClip* native = ScriptingObjectTo<AudioClip>(clip))
        source.PlayOneShot(*native, volumeScale);
}

void ICall_VorelEngine_AudioSource_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int32_t channel)
{
    AudioSource& source = SourceSelf(self);
    const ScriptingArrayRange<float> data = AudioSamplesOrRaise(samples);
    source.GetOutputData(data.elements, int(data.length), channel);
}

void ICall_VorelEngine_AudioSource_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int32_t channel, int32_t window)
{
    AudioSource& source = SourceSelf(self);
    const ScriptingArrayRange<float> data = AudioSamplesOrRaise(samples);
    source.GetSpectrumData(data.elements, int(data.length), channel, window);
}

#define VOREL_SOURCE_UNSUPPORTED(Name)                                                                              \
    float ICall_VorelEngine_AudioSource_get_##Name(MonoObject* self)                                                \
    {                                                                                                               \
        ReportUnsupported(SourceSelf(self), #Name);                                                                 \
        return 0.0f;                                                                                                \
    }                                                                                                               \
    void ICall_VorelEngine_AudioSource_set_##Name(MonoObject* self, float) { ReportUnsupported(SourceSelf(self), #Name); }

VOREL_SOURCE_UNSUPPORTED(minVolume)
VOREL_SOURCE_UNSUPPORTED(maxVolume)
VOREL_SOURCE_UNSUPPORTED(rolloffFactor)

#undef VOREL_SOURCE_UNSUPPORTED
