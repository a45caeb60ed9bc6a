#pragma once

// The script-side form of a detail layer (VorelEngine.DetailPrototype): the prototype game object
// and texture as script handles, then the colours, sizes, noise, bend, render mode and mesh flag.
// To script, references resolve to their wrappers or null; from script, a handle of a GameObject
// (prototype) or a Texture2D (texture) becomes its instance ID and any other handle 0. The record's
// lightmap factor has no script field and keeps its value.

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Terrain/TerrainRecords.h"

struct ScriptDetailPrototype
{
    ScriptingObjectPtr prototype;
    ScriptingObjectPtr prototypeTexture;
    ColorRGBA healthyColor;
    ColorRGBA dryColor;
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    float noiseSpread;
    float bendFactor;
    int32_t renderMode;
    int32_t usePrototypeMesh;
};

void DetailPrototypeToScript(const DetailPrototype& prototype, ScriptDetailPrototype& out);
void DetailPrototypeFromScript(const ScriptDetailPrototype& script, DetailPrototype& out);
// The instance IDs a layer stores for the objects handles stand for: a GameObject's, a Texture2D's,
// else 0.
int DetailPrototypeObjectInstanceID(Object* object);
int DetailTextureInstanceID(Object* object);
// The handle fields resolved as objects (the engine's, or null), then converted.
void DetailPrototypeFromObjects(Object* prototype, Object* texture, const ScriptDetailPrototype& script,
                                DetailPrototype& out);
