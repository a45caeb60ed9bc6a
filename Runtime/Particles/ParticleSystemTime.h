#pragma once

// The clocks the particle update reads and the ray budget (the time manager's and the quality level's, or a
// test's ParticleFrameSource).

namespace ParticleTime
{
float DeltaTime();
float FixedDeltaTime();
double CurrentTime();
int RaycastBudget();
} // namespace ParticleTime
