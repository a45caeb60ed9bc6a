#pragma once

// The audio component classes the module registers: the abstract bases AudioBehaviour (180) and
// AudioFilter (181), the listener (81), the source (82), the reverb zone (167) and the six
// filters (164-166, 168-170). Their playback, routing and filtering come with the later audio
// layers; here they are registered classes with their stored base, and the source answers the
// two questions the manager and the clips ask of it (Cleanup at kit shutdown, FromChannel).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"

#define VOREL_AUDIO_COMPONENT_CLASS(Name, Base)                                                         \
    class Name : public Base                                                                            \
    {                                                                                                   \
        VOREL_OBJECT_CLASS(Name, Base)                                                                  \
        VOREL_DECLARE_OBJECT_SERIALIZE()                                                                \
                                                                                                        \
    public:                                                                                             \
        Name(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}                         \
    };

VOREL_AUDIO_COMPONENT_CLASS(AudioBehaviour, Behaviour)
VOREL_AUDIO_COMPONENT_CLASS(AudioFilter, Behaviour)
VOREL_AUDIO_COMPONENT_CLASS(AudioListener, AudioBehaviour)
VOREL_AUDIO_COMPONENT_CLASS(AudioReverbZone, Behaviour)
VOREL_AUDIO_COMPONENT_CLASS(AudioReverbFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioHighPassFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioChorusFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioEchoFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioLowPassFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioDistortionFilter, AudioFilter)

class AudioSource : public AudioBehaviour
{
    VOREL_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    // Kit shutdown: drops the source's channels, filter units and groups.
    void Cleanup() {}
    // The owner of a channel by its user data: the source itself on a main channel, a one-shot
    // record (lowest bit set) on a one-shot channel; null for a channel without an owner.
    static AudioSource* FromChannel(FMOD::Channel* channel);
    // A pooled stream channel of a clip was taken back from this source.
    void OnChannelGone(FMOD::Channel* channel) { (void)channel; }
    // The custom roll-off gain of a 3D channel: 0 without an owning source.
    static float RolloffCallback(FMOD::Channel* channel, float distance);
};

#undef VOREL_AUDIO_COMPONENT_CLASS
