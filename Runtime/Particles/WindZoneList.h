#pragma once

// The scene's wind zones as the particle wind module reads them. The wind-zone component (class
// 182) lives on the terrain floor, above this one: that floor fills the provider row with the
// list of its active zones. With the row empty the list is empty. Main thread only: the row is
// set at start-up, and the list is read while the frame's particle jobs are not running.

#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// One active zone: its transform's world position and forward axis (the third column of its
// local-to-world matrix), and its "m_Mode" (0 directional, 1 spherical), "m_Radius",
// "m_WindMain", "m_WindPulseMagnitude" and "m_WindPulseFrequency".
struct WindZoneReading
{
    Vector3f position;
    Vector3f forward;
    int32_t mode;
    float radius;
    float windMain;
    float windPulseMagnitude;
    float windPulseFrequency;
};

struct WindZoneProvider
{
    // The number of active zones.
    size_t (*count)();
    // Zone index (below count()) into out; false when it cannot be read (the zone is left out).
    bool (*read)(size_t index, WindZoneReading& out);
};

// Null empties the row.
void SetWindZoneProvider(const WindZoneProvider* provider);

class WindZoneList
{
public:
    explicit WindZoneList(const WindZoneProvider* provider) : m_Provider(provider) {}
    size_t size() const { return m_Provider != nullptr ? m_Provider->count() : 0; }
    bool Read(size_t index, WindZoneReading& out) const { return m_Provider != nullptr && m_Provider->read(index, out); }

private:
    const WindZoneProvider* m_Provider;
};

// The active zones of the scene, through the provider row.
WindZoneList GetWindZoneList();
