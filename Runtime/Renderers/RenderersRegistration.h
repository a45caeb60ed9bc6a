#pragma once

// The renderer classes (Renderer, Pipeline, MeshFilter, MeshRenderer), called from the player's
// start-up before the object model's registration runs, and their hook rows: the primitive hooks
// of the mesh filter and the renderer, and the default diffuse material.

// Adds the classes' registration hook (once) and fills the primitive hooks.
void RegisterRendererClasses();
