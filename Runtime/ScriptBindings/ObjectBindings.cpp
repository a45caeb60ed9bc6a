// Bodies of the VorelEngine.Object, Component and Behaviour internal calls that are not searches
// or messages (those live with the scripting runtime's searches): cloning, name, hide flags, text,
// the typed component properties, activity and tags, and the enabled flag.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ScriptBindings/TagBindings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace
{
// The component's game object; raises when the component belongs to none.
GameObject& ScriptingComponentToGameObjectOrThrow(MonoObject* self)
{
    GameObject* owner = Component::ResolveGameObjectPtr(*ScriptingObjectToComponentOrThrow(self));
    if (!owner)
        RaiseEngineException("The component is not attached to any game object!");
    return *owner;
}

// The class IDs of the typed component properties.
enum TypedComponentClass
{
    kTransformClass = 4,
    kRigidbody = 54,
    kRigidbody2D = 50,
    kCameraClass = 20,
    kLightClass = 108,
    kAnimationClass = 111,
    kConstantForce = 75,
    kRendererClass = 25,
    kAudioSource = 82,
    kGUIText = 132,
    kNetworkView = 148,
    kGUIElement = 133,
    kGUITexture = 131,
    kCollider = 56,
    kCollider2D = 53,
    kHingeJoint = 59,
    kParticleEmitter = 88,
    kParticleSystem = 198
};

MonoObject* ExactComponent(MonoObject* self, int classID)
{
    return ObjectToManagedWrapperForComponent(ScriptingComponentToGameObjectOrThrow(self).QueryComponentExactClass(classID));
}

MonoObject* DerivedComponent(MonoObject* self, int classID)
{
    return ObjectToManagedWrapperForComponent(ScriptingComponentToGameObjectOrThrow(self).QueryComponentByDerivedClass(classID));
}

}

uint16_t TagOfNameOrThrow(MonoString* name)
{
    const std::string text = name ? ICallStringToStdString(&name) : std::string();
    const int tag = StringToTag(text);
    if (tag < 0)
        RaiseEngineException("Tag: %s is not defined!", text.c_str());
    return uint16_t(tag);
}

MonoString* TagNameOrThrow(const GameObject& gameObject)
{
    const std::string name = TagToString(gameObject.GetTag());
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return StdStringToScriptingString(name);
}

// ---- VorelEngine.Object ----

MonoObject* ICall_VorelEngine_Object_Internal_CloneSingle(MonoObject* data)
{
    return ObjectToManagedWrapper(Internal_CloneSingle(*ScriptingObjectToObjectOrThrow(data)));
}

MonoObject* ICall_VorelEngine_Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, Vector3f* pos, Quaternionf* rot)
{
    return ObjectToManagedWrapper(Internal_InstantiateSingle(*ScriptingObjectToObjectOrThrow(data), *pos, *rot));
}

MonoString* ICall_VorelEngine_Object_get_name(MonoObject* self)
{
    return CStringToScriptingString(ScriptingObjectToObjectOrThrow(self)->GetName());
}

void ICall_VorelEngine_Object_set_name(MonoObject* self, MonoString* value)
{
    Object* object = ScriptingObjectToObjectOrThrow(self);
    const ICallString name(value);
    object->SetName(name.c_str());
}

int32_t ICall_VorelEngine_Object_get_hideFlags(MonoObject* self) { return ScriptingObjectToObjectOrThrow(self)->GetHideFlags(); }

void ICall_VorelEngine_Object_set_hideFlags(MonoObject* self, int32_t value) { ScriptingObjectToObjectOrThrow(self)->SetHideFlags(value); }

MonoString* ICall_VorelEngine_Object_ToString(MonoObject* self)
{
    return StdStringToScriptingString(ObjectToString(ScriptingObjectToObject(self)));
}

// ---- VorelEngine.Component ----

MonoObject* ICall_VorelEngine_Component_get_rigidbody(MonoObject* self) { return DerivedComponent(self, kRigidbody); }
MonoObject* ICall_VorelEngine_Component_get_rigidbody2D(MonoObject* self) { return DerivedComponent(self, kRigidbody2D); }
MonoObject* ICall_VorelEngine_Component_get_camera(MonoObject* self) { return ExactComponent(self, kCameraClass); }
MonoObject* ICall_VorelEngine_Component_get_light(MonoObject* self) { return ExactComponent(self, kLightClass); }
MonoObject* ICall_VorelEngine_Component_get_animation(MonoObject* self) { return ExactComponent(self, kAnimationClass); }
MonoObject* ICall_VorelEngine_Component_get_constantForce(MonoObject* self) { return DerivedComponent(self, kConstantForce); }
MonoObject* ICall_VorelEngine_Component_get_renderer(MonoObject* self) { return DerivedComponent(self, kRendererClass); }
MonoObject* ICall_VorelEngine_Component_get_audio(MonoObject* self) { return DerivedComponent(self, kAudioSource); }
MonoObject* ICall_VorelEngine_Component_get_guiText(MonoObject* self) { return DerivedComponent(self, kGUIText); }
MonoObject* ICall_VorelEngine_Component_get_networkView(MonoObject* self) { return DerivedComponent(self, kNetworkView); }
MonoObject* ICall_VorelEngine_Component_get_guiElement(MonoObject* self) { return DerivedComponent(self, kGUIElement); }
MonoObject* ICall_VorelEngine_Component_get_guiTexture(MonoObject* self) { return DerivedComponent(self, kGUITexture); }
MonoObject* ICall_VorelEngine_Component_get_collider(MonoObject* self) { return DerivedComponent(self, kCollider); }
MonoObject* ICall_VorelEngine_Component_get_collider2D(MonoObject* self) { return DerivedComponent(self, kCollider2D); }
MonoObject* ICall_VorelEngine_Component_get_hingeJoint(MonoObject* self) { return DerivedComponent(self, kHingeJoint); }
MonoObject* ICall_VorelEngine_Component_get_particleEmitter(MonoObject* self) { return DerivedComponent(self, kParticleEmitter); }
MonoObject* ICall_VorelEngine_Component_get_particleSystem(MonoObject* self) { return DerivedComponent(self, kParticleSystem); }

MonoBoolean ICall_VorelEngine_Component_get_active(MonoObject* self)
{
    GameObject* owner = Component::ResolveGameObjectPtr(*ScriptingObjectToComponentOrThrow(self));
    return owner && owner->IsActiveInHierarchy();
}

void ICall_VorelEngine_Component_set_active(MonoObject* self, MonoBoolean value)
{
    GameObject& owner = ScriptingComponentToGameObjectOrThrow(self);
    if (value)
        owner.ActivateSelf();
    else
        owner.DeactivateSelf(0);
}

MonoString* ICall_VorelEngine_Component_get_tag(MonoObject* self) { return TagNameOrThrow(ScriptingComponentToGameObjectOrThrow(self)); }

void ICall_VorelEngine_Component_set_tag(MonoObject* self, MonoString* value)
{
    GameObject& owner = ScriptingComponentToGameObjectOrThrow(self);
    owner.SetTag(TagOfNameOrThrow(value));
}

MonoBoolean ICall_VorelEngine_Component_CompareTag(MonoObject* self, MonoString* tag)
{
    // The name is checked before the component, so an undefined name is reported on a dead one too.
    const uint16_t wanted = TagOfNameOrThrow(tag);
    return ScriptingComponentToGameObjectOrThrow(self).GetTag() == wanted;
}

// ---- VorelEngine.Behaviour ----

MonoBoolean ICall_VorelEngine_Behaviour_get_enabled(MonoObject* self) { return ScriptingObjectToBehaviourOrThrow(self)->GetEnabled(); }

void ICall_VorelEngine_Behaviour_set_enabled(MonoObject* self, MonoBoolean value)
{
    ScriptingObjectToBehaviourOrThrow(self)->SetEnabled(value != 0);
}
