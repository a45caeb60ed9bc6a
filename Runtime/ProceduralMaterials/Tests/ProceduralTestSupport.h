#pragma once

// The procedural-material tests: a package compiled from its description into an archive,
// materials of its prototypes with one output texture per output (inputs as the package reader
// fills them), the system that the package class made, the recording device and captured log
// messages.

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitTestControls.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralFixtureMaterials.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

GfxDeviceRecording& ProceduralTestDevice();

class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of the prototype with its inputs and one texture per output (Format: 1 RAW
    // with alpha), resolved. Destroyed at the end of the test.
    ProceduralMaterial* MakeMaterial(const char* prototype, uint32_t flags = 0, int behaviour = 1, int format = 1);
    ProceduralTexture* MakeTexture(uint32_t packageUID, int usage, int format);
    SubstanceArchive* MakeArchive(const std::string& description);
    // Links the material through the system's worker and waits until it is idle.
    void LinkAndWait(ProceduralMaterial* material);
    void Destroy(Object* object);
    bool Logged(const std::string& prefix) const;
    size_t CountLogged(const std::string& prefix) const;

    SubstanceSystem& System() { return *GetSubstanceSystem(); }

    SubstanceArchive* archive = nullptr;
    std::vector<int> created;
    // Log entries (their console lines kept off standard output), from any thread.
    std::optional<LogRecorder> log;
    std::optional<LogRecorder> quiet;
};

// The system tests (SubstanceSystemTests.cpp and SubstanceSystemThreadTests.cpp).
class SubstanceSystemTest : public ProceduralTest
{
protected:
    // A linked material with 16 x 16 outputs whose first results are uploaded.
    ProceduralMaterial* MakeLinked(const char* prototype)
    {
        ProceduralMaterial* material = MakeMaterial(prototype);
        SubstanceInput* size = material->FindInput("$outputsize");
        size->value.scalar[0] = size->value.scalar[1] = 4;
        LinkAndWait(material);
        EXPECT_NE(material->GetSubstanceHandle(), nullptr);
        return material;
    }

    // Polls (without signalling) until the condition holds; false after the timeout.
    template<class Condition>
    static bool Eventually(Condition condition, double seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};
