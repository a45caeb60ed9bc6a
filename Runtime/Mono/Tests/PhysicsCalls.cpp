// Bodies of VorelTests.PhysicsCalls: read-backs of the physics kit's parameters, active scene and
// materials, a handle pointed at another object, and a capture of the engine log.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Physics/PhysicsManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <limits>
#include <memory>
#include <string>

namespace PhysicsCallsDetail
{
std::unique_ptr<LogRecorder> s_LogCapture;
}

using namespace PhysicsCallsDetail;

float ICall_VorelTests_PhysicsCalls_KitParameter(int32_t parameter)
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? sdk->getParameter(NxParameter(parameter)) : std::numeric_limits<float>::quiet_NaN();
}

Vector3f ICall_VorelTests_PhysicsCalls_SceneGravity()
{
    NxVec3 gravity(0, 0, 0);
    if (const NxScene* scene = GetPhysicsScene())
        scene->getGravity(gravity);
    return Vector3f(gravity.x, gravity.y, gravity.z);
}

MonoBoolean ICall_VorelTests_PhysicsCalls_SceneGroupsCollide(int32_t group1, int32_t group2)
{
    const NxScene* scene = GetPhysicsScene();
    return scene && scene->getGroupCollisionFlag(NxCollisionGroup(group1), NxCollisionGroup(group2));
}

int32_t ICall_VorelTests_PhysicsCalls_KitMaterialIndex(MonoObject* material)
{
    const PhysicMaterial* native = ScriptingObjectTo<PhysicMaterial>(material);
    return native && native->GetKitMaterial() ? int32_t(native->GetMaterialIndex()) : -1;
}

MonoBoolean ICall_VorelTests_PhysicsCalls_SceneHasMaterial(int32_t index)
{
    NxScene* scene = GetPhysicsScene();
    return scene && index >= 0 && index <= 0xFFFF && scene->getMaterialFromIndex(NxMaterialIndex(index)) != nullptr;
}

float ICall_VorelTests_PhysicsCalls_SceneMaterialValue(int32_t index, int32_t field)
{
    NxMaterialDesc desc;
    NxScene* scene = GetPhysicsScene();
    if (NxMaterial* material = scene && index >= 0 ? scene->getMaterialFromIndex(NxMaterialIndex(index)) : nullptr)
        material->saveToDesc(desc);
    const float values[5] = {desc.dynamicFriction, desc.staticFriction, desc.restitution, float(desc.frictionCombineMode),
                             float(desc.restitutionCombineMode)};
    return field >= 0 && field < 5 ? values[field] : 0.0f;
}

void ICall_VorelTests_PhysicsCalls_PointHandleAt(MonoObject* handle, MonoObject* target)
{
    Object* object = ScriptingObjectToObject(target);
    SetScriptingObjectInstanceID(handle, object ? object->GetInstanceID() : 0);
    SetScriptingObjectCachedPtr(handle, object);
}

void ICall_VorelTests_PhysicsCalls_StartLogCapture() { s_LogCapture.reset(new LogRecorder(LogRecorder::kPreprocess)); }

MonoString* ICall_VorelTests_PhysicsCalls_StopLogCapture()
{
    std::string text;
    if (s_LogCapture)
    {
        s_LogCapture->Stop();
        for (const std::string& message : s_LogCapture->Messages())
            text += message + "\n";
        s_LogCapture.reset();
    }
    return StdStringToScriptingString(text);
}
