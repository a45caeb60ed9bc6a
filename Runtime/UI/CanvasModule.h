#pragma once

// Canvas UI as an engine module: its registration appends one hook pair to the module table,
// whose class hook registers the UI renderer (222), the rect transform (224) and the canvas (223)
// in that order. The canvas class's start-up creates the canvas manager.

void RegisterCanvasModule();
// The module's class hook.
void RegisterCanvasClasses();
