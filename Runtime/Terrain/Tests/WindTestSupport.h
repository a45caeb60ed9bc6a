#pragma once

// The wind-zone and tree tests: the terrain tests' environment with the wind-zone class registered
// as the player's start-up registers it, a time manager, and helpers for zones on their own game
// objects and for the Python reference of the pulse formulas (Tests/wind_oracle.py).

#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/WindZone.h"

#include <string>
#include <vector>

class TimeManager;

class WindTest : public TerrainTest
{
public:
    // An enabled zone of the mode on an active game object at the position, turned by the Euler
    // angles (radians).
    WindZone* MakeZone(int mode, const Vector3f& position, const Vector3f& euler = Vector3f(0, 0, 0));
    // The time since the level was loaded.
    void SetTime(float seconds);

protected:
    void SetUp() override;
    void TearDown() override;

    // A path in a folder of this test run.
    std::string TemporaryPath(const char* name);
    // The reference's output lines for the input file.
    static std::vector<std::string> RunWindOracle(const std::string& inputPath);

    TimeManager* time = nullptr;
    std::string folder;
};
