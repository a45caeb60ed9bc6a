// Script calls of the static NavMesh class: the layer table of the navigation settings. The layer
// index crosses as a signed word and is taken unsigned, so -1 is out of bounds like 32.

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Navigation/NavMeshLayers.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

void ICall_VorelEngine_NavMesh_SetLayerCost(int32_t layer, float cost)
{
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost(static_cast<unsigned int>(layer), cost);
}

float ICall_VorelEngine_NavMesh_GetLayerCost(int32_t layer)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetLayerCost(static_cast<unsigned int>(layer)) : 0.0f;
}

int32_t ICall_VorelEngine_NavMesh_GetNavMeshLayerFromName(MonoString* layerName)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    if (!layers)
        return -1;
    return layers->GetNavMeshLayerFromName(layerName ? MonoStringToUTF8String(layerName) : std::string());
}

// Both are kept as names only: the navigation frame adds the links and restores carved tiles.
void ICall_VorelEngine_NavMesh_AddOffMeshLinks() {}
void ICall_VorelEngine_NavMesh_RestoreNavMesh() {}
