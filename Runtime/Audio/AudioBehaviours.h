#pragma once

// The audio component classes the module registers: the abstract bases AudioBehaviour (180) and
// AudioFilter (181), the listener (81), the source (82), the reverb zone (167) and the six
// filters (164-166, 168-170). The source, listener, zone and filters have headers of their own.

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

#undef VOREL_AUDIO_COMPONENT_CLASS

#include "Runtime/Audio/AudioFilters.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
