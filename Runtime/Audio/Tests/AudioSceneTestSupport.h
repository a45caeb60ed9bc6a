#pragma once

// The scene tests' fixture: a started manager on the file writer, clips of a constant level,
// game objects with audio components, n manager updates, and the written output read back.

#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Runtime/Audio/AudioBehaviours.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Transform.h"

#include <vector>

class AudioSourceTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
    }
    void TearDown() override
    {
        DestroyGameObjects();
        for (AudioClip* clip : m_Clips)
            DeleteObjectLocked(clip);
        m_Clips.clear();
        AudioTest::TearDown();
    }

    void DestroyGameObjects()
    {
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        m_GameObjects.clear();
    }
    // A 0 dBFS-amplitude mono clip of `seconds` seconds at 48 kHz: a constant level, so the mixed
    // level reads directly as gain.
    AudioClip& Clip(bool threeD, float seconds = 4.0f, int rate = kittest::kRate, float level = 1.0f)
    {
        return ClipOf(std::vector<float>(size_t(seconds * rate), level), threeD, rate);
    }
    // A mono 16-bit clip of these samples.
    AudioClip& ClipOf(const std::vector<float>& samples, bool threeD, int rate = kittest::kRate)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        m_Clips.push_back(clip);
        const std::vector<uint8_t> wav = kittest::MakeWav(1, 1, rate, 16, kittest::ToPcm16(samples));
        EXPECT_TRUE(clip->InitFromMemory(wav.data(), wav.size(), threeD, false, kAudioClipDecompressOnLoad, false, 20, 0));
        return *clip;
    }
    // A component of class T, reset, added to a game object.
    template<class T>
    T& AddTo(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        component->Reset();
        go.AddComponentInternal(*component);
        return *component;
    }
    template<class T>
    T& Add(const char* name, const Vector3f& position)
    {
        GameObject* go = GameObject::Internal_CreateGameObject(name);
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        component->Reset();
        component->SetPlayOnAwake(false);
        go->AddComponentInternal(*component);
        return *component;
    }
    AudioSource& Source(const Vector3f& position, AudioClip* clip)
    {
        AudioSource& source = Add<AudioSource>("Source", position);
        source.SetClip(clip);
        return source;
    }
    // n updates of the manager: n blocks mixed and written.
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i)
            m_Manager->Update();
    }
    // Closes the kit and reads the written file back (left channel).
    std::vector<float> Output()
    {
        DestroyGameObjects();
        DestroyManager();
        return kittest::ReadStereoWav(OutputPath()).left;
    }
    static double LevelDb(const std::vector<float>& samples, size_t begin, size_t end)
    {
        return kittest::Decibels(kittest::Rms(samples, begin, end));
    }

    std::vector<int> m_GameObjects;
    std::vector<AudioClip*> m_Clips;
};

// GameObject helpers need SetPlayOnAwake before AddComponentInternal: the listener has no such
// field, so it is made apart.
template<>
inline AudioListener& AudioSourceTest::Add<AudioListener>(const char* name, const Vector3f& position)
{
    GameObject* go = GameObject::Internal_CreateGameObject(name);
    m_GameObjects.push_back(go->GetInstanceID());
    go->QueryComponent<Transform>()->SetPosition(position);
    AudioListener* listener = static_cast<AudioListener*>(Object::Produce(ClassID::AudioListener, 0, kMemBaseObject, kCreateObjectDefault));
    listener->Reset();
    go->AddComponentInternal(*listener);
    return *listener;
}

