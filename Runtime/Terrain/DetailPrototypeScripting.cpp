#include "Runtime/Terrain/DetailPrototypeScripting.h"

#include "Runtime/Mono/ManagedWrapper.h"

int DetailPrototypeObjectInstanceID(Object* object)
{
    return dynamic_cast<GameObject*>(object) ? object->GetInstanceID() : 0;
}

int DetailTextureInstanceID(Object* object) { return dynamic_cast<Texture2D*>(object) ? object->GetInstanceID() : 0; }

void DetailPrototypeToScript(const DetailPrototype& p, ScriptDetailPrototype& out)
{
    GameObject* prototype = p.prototype.Get();
    Texture2D* texture = p.prototypeTexture.Get();
    out.prototype = prototype ? ObjectToManagedWrapper(prototype) : nullptr;
    out.prototypeTexture = texture ? ObjectToManagedWrapper(texture) : nullptr;
    out.healthyColor = p.healthyColor;
    out.dryColor = p.dryColor;
    out.minWidth = p.minWidth;
    out.maxWidth = p.maxWidth;
    out.minHeight = p.minHeight;
    out.maxHeight = p.maxHeight;
    out.noiseSpread = p.noiseSpread;
    out.bendFactor = p.bendFactor;
    out.renderMode = p.renderMode;
    out.usePrototypeMesh = p.usePrototypeMesh;
}

void DetailPrototypeFromObjects(Object* prototype, Object* texture, const ScriptDetailPrototype& script,
                                DetailPrototype& out)
{
    out.prototype = PPtr<GameObject>(DetailPrototypeObjectInstanceID(prototype));
    out.prototypeTexture = PPtr<Texture2D>(DetailTextureInstanceID(texture));
    out.healthyColor = script.healthyColor;
    out.dryColor = script.dryColor;
    out.minWidth = script.minWidth;
    out.maxWidth = script.maxWidth;
    out.minHeight = script.minHeight;
    out.maxHeight = script.maxHeight;
    out.noiseSpread = script.noiseSpread;
    out.bendFactor = script.bendFactor;
    out.renderMode = script.renderMode;
    out.usePrototypeMesh = script.usePrototypeMesh;
}

void DetailPrototypeFromScript(const ScriptDetailPrototype& script, DetailPrototype& out)
{
    DetailPrototypeFromObjects(script.prototype ? ScriptingObjectToObject(script.prototype) : nullptr,
                               script.prototypeTexture ? ScriptingObjectToObject(script.prototypeTexture) : nullptr,
                               script, out);
}
