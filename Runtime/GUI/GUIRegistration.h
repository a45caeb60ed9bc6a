#pragma once

// Adds the registration hook of the screen-space GUI classes (GUIElement 133, GUILayer 92,
// GUITexture 131, GUIText 132) before the class registry is built, and fills the camera's GUI
// layer row of CameraRenderHooks (Runtime/Rendering/CameraRenderHooks.h). Once; later calls do nothing.
void RegisterGUIClasses();
