#include "Runtime/Audio/AudioBehaviours.h"

#define VOREL_AUDIO_COMPONENT_TRANSFER(Name)                                                            \
    template<class TransferFunction>                                                                    \
    void Name::Transfer(TransferFunction& transfer)                                                     \
    {                                                                                                   \
        Super::Transfer(transfer);                                                                      \
    }                                                                                                   \
    VOREL_IMPLEMENT_OBJECT_SERIALIZE(Name)

VOREL_AUDIO_COMPONENT_TRANSFER(AudioBehaviour)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioReverbFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioHighPassFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioChorusFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioEchoFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioLowPassFilter)
VOREL_AUDIO_COMPONENT_TRANSFER(AudioDistortionFilter)
#undef VOREL_AUDIO_COMPONENT_TRANSFER

VOREL_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioReverbFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioHighPassFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioChorusFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioEchoFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioLowPassFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioDistortionFilter, nullptr, nullptr, nullptr)

