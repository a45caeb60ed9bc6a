#pragma once

// The camera's GUI layer draw, which lives on a floor above the camera: the GUI registration fills
// the row at start-up, and the camera's render sequence calls RenderCameraGUILayer after its loop
// and image effects. An empty row draws nothing. Main thread only.

class Camera;

typedef void (*CameraGUILayerRenderer)(Camera& camera);
// Null empties the row.
void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer);
CameraGUILayerRenderer GetCameraGUILayerRenderer();
void RenderCameraGUILayer(Camera& camera);
