#include "Runtime/Audio/AudioBehaviours.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <cmath>

namespace
{
Vector3f ListenerDirection(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.00001f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

void ListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->InsertFilters();
}
} // namespace

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
}

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(ClassID::AudioListener, Messages::OnDidAddComponent, &ListenerDidAddComponent, 0);
}

Vector3f AudioListener::GetWorldPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void AudioListener::AddToManager()
{
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(this);
    InsertFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
}

void AudioListener::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_VelocityUpdateMode == 0 && manager && GetGameObjectPtr())
        m_VelocityUpdateMode = manager->DetermineVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_VelocityUpdateMode == 0 && manager && GetGameObjectPtr())
        m_VelocityUpdateMode = manager->DetermineVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetTransformPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (!transform || !manager)
        return;
    const Vector3f position = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const Vector3f velocity = (position - m_LastPosition) * InverseOrOne(time ? time->GetDeltaTime() : 0.0f);
    const Vector3f up = ListenerDirection(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = ListenerDirection(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->SetListenerAttributes(position, velocity, forward, up);
    m_LastPosition = position;
}

void AudioListener::InsertFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* group = manager ? manager->GetFXIgnoreVolGroup() : nullptr;
    GameObject* gameObject = GetGameObjectPtr();
    if (!group || !gameObject)
        return;
    std::vector<FMOD::DSP*> units;
    CollectAudioFilterDSPs(*gameObject, true, &units);
    for (FMOD::DSP* dsp : units)
    {
        FMOD::RESULT result = dsp->remove();
        if (result == FMOD::OK)
            result = group->addDSP(dsp);
        if (result != FMOD::OK)
            VOREL_ERROR_OBJECT(FMOD::ErrorString(result), GetInstanceID());
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        ReleaseAudioFilterDSPs(*gameObject);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
VOREL_IMPLEMENT_CLASS(AudioListener, &AudioListener::InitializeClass, nullptr, nullptr)
