#pragma once

// The lighting classes (Light, RenderSettings, LightProbes, LightmapSettings, LightProbeGroup),
// called from the player's start-up before the object model's registration runs, and the light
// step of the scene culling.

// Adds the classes' registration hook (once) and installs the culling's light step.
void RegisterLightingClasses();
