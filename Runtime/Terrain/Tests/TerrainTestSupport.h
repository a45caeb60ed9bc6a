#pragma once

// The terrain tests: the renderers' environment (object model, asset classes, recording device,
// the built modules: 3D physics with the real kit, terrain), a listener component that records
// every "OnTerrainChanged" its game object receives, and terrain data made and destroyed per test.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"

#include <functional>
#include <string>
#include <vector>

namespace TerrainTestClasses
{
// Class 17 (a component of no built subsystem): receives "OnTerrainChanged".
class Pipeline : public Component
{
    VOREL_OBJECT_CLASS(Pipeline, Component)

public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};
} // namespace TerrainTestClasses

// One received notice: the receiving game object and the flags.
struct TerrainNotice
{
    int gameObject;
    int flags;
    bool operator==(const TerrainNotice& other) const { return gameObject == other.gameObject && flags == other.flags; }
};

// Every notice since the last Clear, in order; OnNotice, when set, runs inside each delivery.
namespace TerrainNotices
{
std::vector<TerrainNotice>& All();
void Clear();
extern std::function<void(const TerrainNotice&)> OnNotice;
} // namespace TerrainNotices

// The folder the build writes the terrain test data into.
std::string TerrainTestDataFolder();

class TerrainTest : public RenderersTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A terrain data made as a script makes one (produced, reset, awakened); destroyed after the test.
    TerrainData* MakeTerrainData(const char* name = "Test Terrain");
    // Produced only, for reading stored bytes into.
    TerrainData* ProduceTerrainData();
    void DestroyTerrainData(TerrainData* data);
    // A game object with the listener component.
    GameObject* MakeUser(const char* name = "Terrain User");

    std::vector<int> terrainData;
};
