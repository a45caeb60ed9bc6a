#pragma once

// The lights one camera render uses, as the light culling leaves them: five groups back to back
// (directional with the main one first, on-screen spot, on-screen point, off-screen spot,
// off-screen point), so an index into the array also names its group. Each entry copies what the
// per-object light code reads, so it never has to touch the light again. Rebuilt per camera
// render; main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

class Light;

struct ActiveLight
{
    Light* light = nullptr;
    // The light's entry in the culling results' shadowed-light list, or null.
    const uint32_t* shadow = nullptr;
    bool shadowVisible = false;
    bool onScreen = false;
    int lightmapMode = 0; // 2 area, else the baking mode of a baked light, else 0
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds;
    Rectf screenRect;
    bool hasCookie = false;
    int renderMode = 0;
    int type = 0;
    bool offScreen = false;
    float fade = 1.0f;
};

struct ActiveLights
{
    ActiveLights() : lights(kMemCulling) {}

    void Clear()
    {
        lights.clear();
        hasMainDirectional = false;
        numDirLights = numOnScreenSpotLights = numOnScreenPointLights = 0;
        numOffScreenSpotLights = numOffScreenPointLights = 0;
    }
    int NumOnScreen() const { return numDirLights + numOnScreenSpotLights + numOnScreenPointLights; }

    DynamicArray<ActiveLight> lights;
    bool hasMainDirectional = false;
    int numDirLights = 0;
    int numOnScreenSpotLights = 0;
    int numOnScreenPointLights = 0;
    int numOffScreenSpotLights = 0;
    int numOffScreenPointLights = 0;
};
