#pragma once

// Class 81, the ear of the scene: while active it is in the manager's listener list and hands
// its world position, velocity and orientation to the kit as 3D listener 0 (the last listener
// updated wins; sources measure distance to the first). Its game object's filter units go into
// the manager's "FX_IgnoreVol" group, so they process every source routed under the FX groups.
// Main thread only.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class AudioListener : public AudioBehaviour
{
    VOREL_OBJECT_CLASS(AudioListener, AudioBehaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode)
        : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f), m_VelocityUpdateMode(0)
    {
    }
    ~AudioListener() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // Hands position, velocity, forward and up to the kit's listener 0.
    void UpdateAttributes();
    // Places the game object's filter units in "FX_IgnoreVol".
    void InsertFilters();
    // Kit shutdown: the units of the game object's filters are released.
    void ReleaseFilterDSPs();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    static void InitializeClass();

private:
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;
};

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
