#pragma once

// The GUI style tests: the object model with the texture, font, mesh and material classes, a
// built-in resources file holding the three GUI shaders and "Arial.ttf" (the DejaVu Sans bytes),
// the recording device with always-supported test programs, a clip level over a 160 x 120
// screen, and helpers that read back the quads the style draws.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/IMGUI/Tests/Style/GUIStyleTestWorld.h"

class GUIStyleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A w x h texture with one colour per pixel from the function, point filtered.
    Texture2D* MakeTexture(int w, int h, ColorRGBA32 (*pixel)(int x, int y) = nullptr);
    // The current event becomes a repaint at the mouse position, with the base clip level up.
    void BeginRepaint(Vector2f mouse = Vector2f(-100, -100));
    void EndRepaint();
    // Every mesh drawn since the last call.
    std::vector<DrawnMesh> TakeDraws();
    GUIContent Text(const char* utf8, int image = 0);
    void Track(Object* object);

    GUIState* state = nullptr;
    Font* font = nullptr;
    std::vector<int> created;
    PlayerLoopHooks savedHooks;
};
