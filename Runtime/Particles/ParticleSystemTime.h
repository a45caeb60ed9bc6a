#pragma once

// The clocks the particle update reads and the ray budget (the time manager's and the quality level's, or a
// test's ParticleFrameSource).

namespace ParticleTime
{
float DeltaTime();
float FixedDeltaTime();
double CurrentTime();
// The engine time since the last level load (the wind zones' pulse).
double TimeSinceLevelLoad();
int RaycastBudget();
} // namespace ParticleTime
