// Bodies of VorelTests.PhysicsComponentCalls: fixed steps that run the fixed behaviours too, and
// the cloth read-backs and steps the cloth script tests compare.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include "ICallPrototypes.gen.h"

#include <cstring>
#include <vector>

MonoBoolean ICall_VorelTests_PhysicsComponentCalls_FixedStepsWithBehaviours(int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || !GetTimeManagerPtr())
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        GetFixedBehaviourManager().Tick();
        manager->FixedUpdate();
    }
    return true;
}

int32_t ICall_VorelTests_PhysicsComponentCalls_AttachedParticles(MonoObject* cloth)
{
    const InteractiveCloth* c = ScriptingObjectTo<InteractiveCloth>(cloth);
    return c && c->GetKitCloth() ? int32_t(c->GetKitCloth()->getNbAttachedParticles()) : -1;
}

void ICall_VorelTests_PhysicsComponentCalls_ResetClothRandom() { ClothRandom::Reset(); }

MonoArray* ICall_VorelTests_PhysicsComponentCalls_StepSkinnedCloth(MonoObject* cloth, int32_t count)
{
    SkinnedCloth* c = ScriptingObjectTo<SkinnedCloth>(cloth);
    SkinnedMeshRenderer* renderer =
        c ? static_cast<SkinnedMeshRenderer*>(c->GetGameObject().QueryComponentByDerivedClass(SkinnedMeshRenderer::kClassID)) : nullptr;
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    MonoArray* fades = NewScriptingArray(GetCommonScriptingClass(kCommonFloatSingle), size_t(count > 0 && mesh ? count : 0));
    if (!mesh)
        return fades;
    std::vector<Vector3f> skinned(mesh->GetVertexCount());
    mesh->CopyVertexPositions(skinned.data());
    for (int32_t i = 0; i < count; ++i)
    {
        // One frame in the player's order: the late update, the skinning's hand-over, the cloth
        // scene's step and the write-back.
        if (c->GetEnabled())
            c->LateUpdate();
        DynamicArray<uint8_t>& buffer = renderer->GetSkinnedVerticesForCloth();
        buffer.resize_uninitialized(skinned.size() * sizeof(Vector3f));
        std::memcpy(buffer.data(), skinned.data(), buffer.size());
        c->SetSkinnedVertices(buffer.data(), nullptr, nullptr, int(sizeof(Vector3f)));
        if (NxScene* scene = c->GetKitScene())
        {
            scene->simulate(1.0f / 60);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
            c->CopySimulatedVertices();
        }
        *reinterpret_cast<float*>(GetScriptingArrayElementAddress(fades, size_t(i), sizeof(float))) = c->GetFadeValue();
    }
    return fades;
}
