#pragma once

// The script-side form of a splat layer (VorelEngine.SplatPrototype): the texture and normal map
// as script handles, the tile size and offset. To script, references resolve to their wrappers or
// null; from script, a handle of a Texture2D becomes its instance ID and any other handle 0.

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Terrain/TerrainRecords.h"

struct ScriptSplatPrototype
{
    ScriptingObjectPtr texture;
    ScriptingObjectPtr normalMap;
    Vector2f tileSize;
    Vector2f tileOffset;
};

void SplatPrototypeToScript(const SplatPrototype& splat, ScriptSplatPrototype& out);
void SplatPrototypeFromScript(const ScriptSplatPrototype& script, SplatPrototype& out);
// The instance ID a layer stores for the object a handle stands for: a Texture2D's, else 0.
int SplatTextureInstanceID(Object* object);
