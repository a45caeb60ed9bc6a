#include "Runtime/Audio/AudioBehaviours.h"

#define VOREL_AUDIO_COMPONENT_TRANSFER(Name)                                                            \
    template<class TransferFunction>                                                                    \
    void Name::Transfer(TransferFunction& transfer)                                                     \
    {                                                                                                   \
        Super::Transfer(transfer);                                                                      \
    }                                                                                                   \
    VOREL_IMPLEMENT_OBJECT_SERIALIZE(Name)

VOREL_AUDIO_COMPONENT_TRANSFER(AudioBehaviour)
#undef VOREL_AUDIO_COMPONENT_TRANSFER

VOREL_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, nullptr, nullptr, nullptr)

