#include "Runtime/Terrain/SplatPrototypeScripting.h"

#include "Runtime/Mono/ManagedWrapper.h"

int SplatTextureInstanceID(Object* object)
{
    return dynamic_cast<Texture2D*>(object) ? object->GetInstanceID() : 0;
}

void SplatPrototypeToScript(const SplatPrototype& splat, ScriptSplatPrototype& out)
{
    Texture2D* texture = splat.texture.Get();
    Texture2D* normalMap = splat.normalMap.Get();
    out.texture = texture ? ObjectToManagedWrapper(texture) : nullptr;
    out.normalMap = normalMap ? ObjectToManagedWrapper(normalMap) : nullptr;
    out.tileSize = splat.tileSize;
    out.tileOffset = splat.tileOffset;
}

void SplatPrototypeFromScript(const ScriptSplatPrototype& script, SplatPrototype& out)
{
    out.texture = PPtr<Texture2D>(SplatTextureInstanceID(script.texture ? ScriptingObjectToObject(script.texture) : nullptr));
    out.normalMap =
        PPtr<Texture2D>(SplatTextureInstanceID(script.normalMap ? ScriptingObjectToObject(script.normalMap) : nullptr));
    out.tileSize = script.tileSize;
    out.tileOffset = script.tileOffset;
}
