#pragma once

// Start-up of the particle systems: the component classes (198; with the renderers, 199 and its
// hooks into the system) and the player loop's particle rows.

// Adds the class registration hooks (once).
void RegisterParticleSystemClasses();
// Fills ParticleSystemBeginUpdateAll, ParticleSystemEndUpdateAll and ParticleSystemSyncJobs.
void RegisterParticlePlayerHooks();
