#pragma once

// The light manager's working storage: the culling's per-camera lists and the forward-light
// importance sort, kept between frames so that neither allocates once grown to the scene's size.
// Freed with the manager. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Lighting/ForwardLights.h"

class Light;

// A spot or point light that survived the frustum test, with its bounding sphere and fade.
struct CulledLight
{
    Light* light;
    Vector3f center;
    float radius;
    float fade;
};

struct LightWorkspace
{
    DynamicArray<Light*> directional{kMemCulling};
    DynamicArray<CulledLight> visible{kMemCulling};
    DynamicArray<CulledLight> offscreen{kMemCulling};
    DynamicArray<LightImportance> importance{kMemCulling};
};
