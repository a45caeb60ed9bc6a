#pragma once

// The audio component classes the module registers: the abstract bases AudioBehaviour (180) and
// AudioFilter (181), the listener (81), the source (82), the reverb zone (167) and the six
// filters (164-166, 168-170). The source has its own header (AudioSource.h); the others are
// registered classes with their stored base until their playback lands.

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
VOREL_AUDIO_COMPONENT_CLASS(AudioReverbFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioHighPassFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioChorusFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioEchoFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioLowPassFilter, AudioFilter)
VOREL_AUDIO_COMPONENT_CLASS(AudioDistortionFilter, AudioFilter)

#undef VOREL_AUDIO_COMPONENT_CLASS

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
