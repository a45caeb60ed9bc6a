#pragma once

// Block kernels of the over-life modules: the normalised ages of a run of particles, and a
// two-segment polynomial at a run of times. Each exists as an SSE2 body and a scalar twin with the
// same arguments and results (the twin is what the SSE2 body must match, and what a build without
// SSE2 calls); the modules call the table GetParticleOverLifeKernels() chooses at compile time.
// The kernels allocate nothing and write out[0 .. count - 1] only.

#include "Runtime/Particles/MinMaxCurve.h"

#include <cstddef>

struct ParticleOverLifeKernels
{
    // out[i] = NormalizedAge of particle i: (start - lifetime) / start clamped to 0 .. 1 (a NaN
    // reads as 0), 1 for a start lifetime that is not above 0.
    void (*normalizedAges)(const float* lifetime, const float* startLifetime, size_t count, float* out);
    // out[i] = polynomial.Evaluate(t[i]).
    void (*twoSegment)(const TwoSegmentPolynomial& polynomial, const float* t, size_t count, float* out);
};

extern const ParticleOverLifeKernels kParticleOverLifeScalar;
extern const ParticleOverLifeKernels kParticleOverLifeSSE2; // the scalar twin without SSE2
const ParticleOverLifeKernels& GetParticleOverLifeKernels();

// The runs the modules hand the kernels: a block of ages on the stack.
const size_t kParticleOverLifeBlock = 256;
