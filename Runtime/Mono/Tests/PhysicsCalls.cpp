// Bodies of VorelTests.PhysicsCalls: read-backs of the physics kit's parameters, active scene and
// materials, a handle pointed at another object, and a capture of the engine log.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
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

int32_t ICall_VorelTests_PhysicsCalls_StaticShapeCount()
{
    const NxScene* scene = GetPhysicsScene();
    return scene ? int32_t(scene->getNbStaticShapes()) : 0;
}

int32_t ICall_VorelTests_PhysicsCalls_ShapeGroup(MonoObject* collider)
{
    const Collider* c = ScriptingObjectToCollider(collider);
    return c && c->GetShape() ? int32_t(c->GetShape()->getGroup()) : -1;
}

int32_t ICall_VorelTests_PhysicsCalls_ActorGroup(MonoObject* collider)
{
    const Collider* c = ScriptingObjectToCollider(collider);
    return c && c->GetShape() ? int32_t(c->GetShape()->getActor().getGroup()) : -1;
}

int32_t ICall_VorelTests_PhysicsCalls_ShapePairFlags(MonoObject* collider1, MonoObject* collider2)
{
    NxScene* scene = GetPhysicsScene();
    const Collider* a = ScriptingObjectToCollider(collider1);
    const Collider* b = ScriptingObjectToCollider(collider2);
    if (!scene || !a || !b || !a->GetShape() || !b->GetShape())
        return -1;
    return int32_t(scene->getShapePairFlags(*a->GetShape(), *b->GetShape()));
}

namespace PhysicsCallsDetail
{
template<class Loop>
double NanosecondsPerCall(int count, Loop loop)
{
    loop(std::min(count, 1000));
    const auto start = std::chrono::steady_clock::now();
    loop(count);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return count > 0 ? elapsed.count() / count : 0.0;
}
}

double ICall_VorelTests_PhysicsCalls_NativeRaycastNanoseconds(Vector3f origin, Vector3f direction, int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        return 0;
    const Ray ray(origin, Normalize(direction));
    volatile int hits = 0;
    return NanosecondsPerCall(count, [&](int n) {
        for (int i = 0; i < n; ++i)
        {
            RaycastHit hit;
            hits = hits + (manager->Raycast(ray, std::numeric_limits<float>::infinity(), hit, ~0u) ? 1 : 0);
        }
    });
}

double ICall_VorelTests_PhysicsCalls_NativeRaycastAllNanoseconds(Vector3f origin, Vector3f direction, int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        return 0;
    const Ray ray(origin, Normalize(direction));
    volatile size_t hits = 0;
    return NanosecondsPerCall(count, [&](int n) {
        for (int i = 0; i < n; ++i)
            hits = hits + manager->RaycastAll(ray, std::numeric_limits<float>::infinity(), ~0u).size();
    });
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
