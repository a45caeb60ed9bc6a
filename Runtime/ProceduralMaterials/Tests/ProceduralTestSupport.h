#pragma once

// The procedural-material tests: a package compiled from its description into an archive,
// materials of its prototypes with one output texture per output (inputs as the package reader
// fills them), the system that the package class made, the recording device and captured log
// messages.

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitTestControls.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

GfxDeviceRecording& ProceduralTestDevice();

// Stone: a checker tinted by "tint" in "tiles" cells and a noise; Wood: a gradient; Picture: an
// image input passed through.
extern const char* const kProceduralTestPackage;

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
    std::vector<std::string> messages;
};
