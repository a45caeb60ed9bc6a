#pragma once

// The root canvases, kept in descending order of depth (the world z of each root's transform),
// and the three frame hooks of canvas UI: layout early in the frame, queuing of camera-drawn
// canvases before the cameras render, drawing of overlay canvases after them. The hooks also set
// the global shader float "vorel_GUIZTestMode" (4 for the cameras, 8 for the overlay). Exists
// from the canvas class's start-up to its clean-up. Main thread only.

#include <vector>

namespace UI
{
class Canvas;
}

typedef std::vector<UI::Canvas*> CanvasManager;

// Creates the empty list and fills the three player-loop slots.
void CreateCanvasManager();
void DestroyCanvasManager();
// Null before CreateCanvasManager.
CanvasManager* GetCanvasManager();
// Before the first canvas of smaller depth; equal depths keep their insertion order.
void AddRootCanvas(UI::Canvas* canvas);
void RemoveRootCanvas(UI::Canvas* canvas);
void SortRootCanvases();

void CanvasLayoutHook();
void CanvasWorldRenderHook();
void CanvasOverlayRenderHook();
