#pragma once

// Start-up of the particle systems: the component classes (198; with the renderers, 199 and its
// hooks into the system), the legacy particle classes (88, 15, 87, 12, 76; with the renderers, 26
// and the mesh filter's hand-over to the mesh emitter) and the player loop's particle rows.

// Adds the class registration hooks (once) and installs the physics module's gravity as the
// particles' gravity query.
void RegisterParticleSystemClasses();
// Fills ParticleSystemBeginUpdateAll, ParticleSystemEndUpdateAll, ParticleSystemSyncJobs and
// ParticleEmitterUpdateAllEmitters.
void RegisterParticlePlayerHooks();
