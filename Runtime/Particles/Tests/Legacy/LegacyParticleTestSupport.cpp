#include "Runtime/Particles/Tests/Legacy/LegacyParticleTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"

namespace ParticlesTestSupport
{
void LegacyParticleTest::SetUp()
{
    ParticleSceneTest::SetUp();
    void* memory = AllocateObjectRecord(sizeof(DelayedCallManager), kMemBaseObject);
    delayed = new (memory) DelayedCallManager(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*delayed);
    SetManagerPtrInContext(ManagerSlot::DelayedCallManager, delayed);
}

void LegacyParticleTest::TearDown()
{
    ParticleSceneTest::TearDown();
    SetPhysXRaycast(nullptr);
    delayed->ClearAll();
    SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
    DeleteObjectLocked(delayed);
}

GameObject& LegacyParticleTest::MakeObject(std::initializer_list<const char*> components, const char* name)
{
    std::vector<const char*> names = {"Transform"};
    names.insert(names.end(), components.begin(), components.end());
    GameObject* go = nullptr;
    switch (names.size())
    {
    case 1: go = CreateGameObjectWithComponents(name, {names[0]}); break;
    case 2: go = CreateGameObjectWithComponents(name, {names[0], names[1]}); break;
    case 3: go = CreateGameObjectWithComponents(name, {names[0], names[1], names[2]}); break;
    case 4: go = CreateGameObjectWithComponents(name, {names[0], names[1], names[2], names[3]}); break;
    default: go = CreateGameObjectWithComponents(name, {names[0], names[1], names[2], names[3], names[4]}); break;
    }
    gameObjects.push_back(go->GetInstanceID());
    return *go;
}

EllipsoidParticleEmitter& LegacyParticleTest::MakeEllipsoid(bool withAnimator)
{
    GameObject& go = withAnimator ? MakeObject({"EllipsoidParticleEmitter", "ParticleAnimator"})
                                  : MakeObject({"EllipsoidParticleEmitter"});
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(go);
    emitter.minEmission = emitter.maxEmission = 0.0f;
    return emitter;
}

void LegacyParticleTest::Step(float dt)
{
    Clock().delta = dt;
    Clock().now += dt;
    ParticleEmitter::UpdateAllEmitters();
}

void LegacyParticleTest::RunDelayedCalls() { delayed->Update(DelayedCallManager::kRunDynamicFrameRate); }

ParticleScriptRecord ScriptParticle(Vector3f position, float energy, float startEnergy)
{
    ParticleScriptRecord p = {};
    p.position = position;
    p.size = 1.0f;
    p.energy = energy;
    p.startEnergy = startEnergy;
    p.color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}
} // namespace ParticlesTestSupport
