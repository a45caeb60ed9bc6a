#pragma once

// Connects the camera's culling and rendering to the floors below it (managed builds, where the
// render loops exist): the render manager's camera rows (CameraCull, CameraRender) and the
// scripting rows through which a behaviour's image effect reaches its camera
// (CameraAddImageFilter, CameraRemoveImageFilter). Called once at start-up from the hook owners.
void RegisterCameraRenderHooks();
