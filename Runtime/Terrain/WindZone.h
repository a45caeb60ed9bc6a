#pragma once

// Class 182: a zone that blows wind, either everywhere along its game object's forward axis
// (mode 0, directional) or outward from its position within a radius (any other mode, spherical),
// with a main strength, a turbulence and a slow pulse. While the zone is enabled and its game object
// is active it sits in one process-wide list, in the order the zones joined; ComputeWindForce sums
// the zones of that list at an object's bounds. The tree component hands the sum to its renderer
// as "_Wind"; the particle system's external forces read the same list through the provider row
// that RegisterWindZoneClass installs (Runtime/Particles/WindZoneList.h). Main thread only: the
// list is not locked.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectListNode.h"

class WindZone;
typedef ObjectListNode<WindZone> WindZoneListNode;

class WindZone : public Behaviour
{
    VOREL_OBJECT_CLASS(WindZone, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum Mode
    {
        kDirectional = 0,
        kSpherical = 1
    };

    // The pulse of a zone at a place and time: the phase a and the strength factor p.
    struct Pulse
    {
        float phase;
        float pulse;
    };

    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;

    void Reset() override;
    // Joins the end of the zone list (leaving the list it is in first).
    void AddToManager() override;
    void RemoveFromManager() override;

    // The zone's wind at the bounds at time t (seconds since the level was loaded): direction times
    // strength in x, y, z, turbulence in w. A share with any non-finite component is (0, 0, 0, 0).
    Vector4f ComputeZoneWind(const AABB& bounds, float time) const;
    Pulse ComputePulse(const Vector3f& centre, float time) const;

    bool IsInList() const { return m_Node.IsInList(); }

    // The script API's fields: stored as given, no range check and no other effect.
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    // The sentinel of the list of enabled zones of active game objects (linked to itself when
    // empty). At process exit every zone still listed is unlinked.
    static WindZoneListNode& GetWindZoneList();

    // Class hooks: the particle provider row is filled while the class is initialised.
    static void InitializeClass();
    static void CleanupClass();

private:
    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    WindZoneListNode m_Node;
};

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

// The sum of the wind of every zone of the list at the world-space bounds, at the time since the
// level was loaded (0 without a time manager). An empty list gives (0, 0, 0, 0).
Vector4f ComputeWindForce(const WindZoneListNode& list, const AABB& bounds);
// The same at an explicit time.
Vector4f ComputeWindForceAtTime(const WindZoneListNode& list, const AABB& bounds, float time);

// Adds the class's registration hook (once) and fills the particle system's wind-zone provider row
// with the zone list. Called from the start-up road.
void RegisterWindZoneClass();
