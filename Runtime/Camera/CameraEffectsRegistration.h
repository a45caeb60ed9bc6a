#pragma once

// Fills the camera render's rows for the skybox, the image filters, the shadow culling and the
// shadow support and keywords (CameraRenderHooks), once, at start-up.
void RegisterCameraEffectHooks();
