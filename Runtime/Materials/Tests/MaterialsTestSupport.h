#pragma once

// The shader and material tests: the object model with the asset classes, a built-in resources
// file holding the error shader (written with the serialized-file writer, read back through the
// persistent manager as the player does), the recording device, a name map in its manager slot,
// the colour space chosen per test, console lines captured.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The error shader's text, as the built-in resources file holds it.
extern const char kTestErrorShaderText[];

GfxDeviceRecording& MaterialsTestDevice();
// Puts the tests' program factory back (a real device installs its own).
void InstallMaterialsTestProgramFactory();

class MaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A shader made from code with the text; destroyed at the end of the test.
    Shader* MakeShader(const std::string& text);
    // A material of the shader, destroyed at the end of the test.
    Material* MakeMaterial(Shader* shader);
    Material* Track(Material* material);
    void SetLinear(bool linear);
    std::string TakeConsole();
    // Log entries (errors and warnings) since the last call.
    std::vector<std::string> TakeErrors();
    void Destroy(Object* object);

    ScriptMapper* mapper = nullptr;
    Object* playerSettings = nullptr;
    std::vector<int> created;
};

// "Shader \"<name>\" { <body> }".
std::string ShaderText(const std::string& name, const std::string& body);
