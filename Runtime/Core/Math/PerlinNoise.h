// Two-dimensional improved gradient noise (the 2002 reference construction at z = 0), mirrored at
// both axes. Roughly in [-1, 1]; 0 at integer points. Pure and thread-safe.
#pragma once

// Noise at (|x|, |y|, 0); NaN for a non-finite coordinate.
float PerlinNoise2D(float x, float y);
