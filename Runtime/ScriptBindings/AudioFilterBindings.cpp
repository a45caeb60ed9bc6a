// Script calls of the reverb zone and the six filters. Zone setters store, make the fields
// consistent and apply them to the kit; filter setters store the value as given and hand every
// parameter to the filter's unit. Each call raises NullReferenceException for a destroyed or
// never-made component.

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Mono/ManagedWrapper.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cmath>
#include <limits>

namespace AudioFilterBindingsDetail
{
template<class T>
T& Self(MonoObject* self)
{
    return *ScriptingObjectToOrThrow<T>(self);
}

// The echo's whole milliseconds from a script float: truncated, NaN and negatives 0, the largest
// field value at most.
unsigned WholeMilliseconds(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= float(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(value);
}
} // namespace AudioFilterBindingsDetail

using namespace AudioFilterBindingsDetail;

#define VOREL_AUDIO_PROPERTY(Class, Type, Name, Getter, Setter)                                                     \
    Type ICall_VorelEngine_##Class##_get_##Name(MonoObject* self) { return Type(Self<Class>(self).Getter()); }       \
    void ICall_VorelEngine_##Class##_set_##Name(MonoObject* self, Type value) { Self<Class>(self).Setter(value); }

VOREL_AUDIO_PROPERTY(AudioReverbZone, float, minDistance, GetMinDistance, SetMinDistance)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, maxDistance, GetMaxDistance, SetMaxDistance)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, reverbPreset, GetReverbPreset, SetReverbPreset)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, room, GetRoom, SetRoom)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, roomHF, GetRoomHF, SetRoomHF)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, roomLF, GetRoomLF, SetRoomLF)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, decayTime, GetDecayTime, SetDecayTime)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, decayHFRatio, GetDecayHFRatio, SetDecayHFRatio)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, reflections, GetReflections, SetReflections)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, reflectionsDelay, GetReflectionsDelay, SetReflectionsDelay)
VOREL_AUDIO_PROPERTY(AudioReverbZone, int32_t, reverb, GetReverb, SetReverb)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, reverbDelay, GetReverbDelay, SetReverbDelay)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, HFReference, GetHFReference, SetHFReference)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, LFReference, GetLFReference, SetLFReference)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, roomRolloffFactor, GetRoomRolloffFactor, SetRoomRolloffFactor)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, diffusion, GetDiffusion, SetDiffusion)
VOREL_AUDIO_PROPERTY(AudioReverbZone, float, density, GetDensity, SetDensity)

VOREL_AUDIO_PROPERTY(AudioLowPassFilter, float, cutoffFrequency, GetCutoffFrequency, SetCutoffFrequency)
VOREL_AUDIO_PROPERTY(AudioLowPassFilter, float, lowpassResonaceQ, GetLowpassResonanceQ, SetLowpassResonanceQ)
VOREL_AUDIO_PROPERTY(AudioHighPassFilter, float, cutoffFrequency, GetCutoffFrequency, SetCutoffFrequency)
VOREL_AUDIO_PROPERTY(AudioHighPassFilter, float, highpassResonaceQ, GetHighpassResonanceQ, SetHighpassResonanceQ)
VOREL_AUDIO_PROPERTY(AudioDistortionFilter, float, distortionLevel, GetDistortionLevel, SetDistortionLevel)

float ICall_VorelEngine_AudioEchoFilter_get_delay(MonoObject* self) { return float(Self<AudioEchoFilter>(self).GetDelay()); }
void ICall_VorelEngine_AudioEchoFilter_set_delay(MonoObject* self, float value) { Self<AudioEchoFilter>(self).SetDelay(WholeMilliseconds(value)); }
VOREL_AUDIO_PROPERTY(AudioEchoFilter, float, decayRatio, GetDecayRatio, SetDecayRatio)
VOREL_AUDIO_PROPERTY(AudioEchoFilter, float, dryMix, GetDryMix, SetDryMix)
VOREL_AUDIO_PROPERTY(AudioEchoFilter, float, wetMix, GetWetMix, SetWetMix)

VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, dryMix, GetDryMix, SetDryMix)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, wetMix1, GetWetMix1, SetWetMix1)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, wetMix2, GetWetMix2, SetWetMix2)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, wetMix3, GetWetMix3, SetWetMix3)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, delay, GetDelay, SetDelay)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, rate, GetRate, SetRate)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, depth, GetDepth, SetDepth)
VOREL_AUDIO_PROPERTY(AudioChorusFilter, float, feedback, GetFeedback, SetFeedback)

VOREL_AUDIO_PROPERTY(AudioReverbFilter, int32_t, reverbPreset, GetPreset, SetPreset)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, dryLevel, GetDryLevel, SetDryLevel)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, room, GetRoom, SetRoom)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, roomHF, GetRoomHF, SetRoomHF)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, roomRolloff, GetRoomRolloff, SetRoomRolloff)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, decayTime, GetDecayTime, SetDecayTime)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, decayHFRatio, GetDecayHFRatio, SetDecayHFRatio)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, reflectionsLevel, GetReflectionsLevel, SetReflectionsLevel)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, reflectionsDelay, GetReflectionsDelay, SetReflectionsDelay)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, reverbLevel, GetReverbLevel, SetReverbLevel)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, reverbDelay, GetReverbDelay, SetReverbDelay)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, diffusion, GetDiffusion, SetDiffusion)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, density, GetDensity, SetDensity)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, hfReference, GetHFReference, SetHFReference)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, roomLF, GetRoomLF, SetRoomLF)
VOREL_AUDIO_PROPERTY(AudioReverbFilter, float, lFReference, GetLFReference, SetLFReference)

#undef VOREL_AUDIO_PROPERTY
