#pragma once

// Seconds since the engine clock started.
double GetTimeSinceStartup();
