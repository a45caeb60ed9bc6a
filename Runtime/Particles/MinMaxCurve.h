#pragma once

// MinMaxCurve: a number of the particle modules that is a constant, a curve over [0, 1], or a
// random blend of two constants or two curves, times a scalar. Evaluation avoids the general
// curve search whenever both curves fit two cubic segments (the TwoSegmentPolynomial caches,
// rebuilt after every change and read); SegmentedPolynomial is the up-to-8-segment form the
// modules that integrate curves build during an update. Plain values, no locks; evaluating
// through the curves writes their segment caches, so one MinMaxCurve is evaluated by one thread
// at a time (the system's job).

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/MathSerialize.h"

#include <cstdint>
#include <utility>

enum MinMaxCurveMode
{
    CurveModeScalar = 0,
    CurveModeCurve = 1,
    CurveModeTwoCurves = 2,
    CurveModeTwoConstants = 3
};

// a·t³ + b·t² + c·t + d.
struct CubicPolynomial
{
    float a, b, c, d;
    float Evaluate(float t) const { return d + t * (c + t * (b + t * a)); }
};

// Real roots of a·t³ + b·t² + c·t + d (Cardano in double precision when |a| >= 0.0001, else the
// quadratic or linear case); the number written to roots (at most 3).
int SolveCubic(float a, float b, float c, float d, float roots[3]);

struct TwoSegmentPolynomial
{
    CubicPolynomial segment[2];
    float splitTime;        // segment 1 starts here (1 without a second segment)
    float integralAtSplit;  // integral of segment 0 over [0, splitTime], once integrated
    // Double integral of segment 0 over [0, splitTime], once double integrated (the second
    // segment of a double integral needs both values).
    float doubleIntegralAtSplit;

    TwoSegmentPolynomial() { Reset(); }
    void Reset();
    // From a curve of at most 3 keys starting at 0 and ending at 1 (each within 0.0001), every
    // coefficient times scale; false, with a constant 0, for a curve that does not qualify or
    // whose coefficients are not finite.
    bool BuildFromCurve(AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        return t <= splitTime ? segment[0].Evaluate(t) : segment[1].Evaluate(t - splitTime);
    }
    // Turns the cubics into their integrals from 0: EvaluateIntegral gives ∫₀ᵗ.
    void Integrate();
    float EvaluateIntegral(float t) const
    {
        if (t <= splitTime)
            return t * segment[0].Evaluate(t);
        const float x = t - splitTime;
        return integralAtSplit + x * segment[1].Evaluate(x);
    }
    // Turns the cubics into their double integrals: EvaluateDoubleIntegral gives ∬₀ᵗ.
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const
    {
        if (t <= splitTime)
            return t * t * segment[0].Evaluate(t);
        const float x = t - splitTime;
        return doubleIntegralAtSplit + x * integralAtSplit + x * x * segment[1].Evaluate(x);
    }
};

struct SegmentedPolynomial
{
    enum { kMaxSegments = 8 };

    CubicPolynomial segments[kMaxSegments];
    float segmentIntegrals[kMaxSegments];        // ∫ from 0 to the segment's start
    float segmentDoubleIntegrals[kMaxSegments];  // ∬ from 0 to the segment's start
    float segmentEnds[kMaxSegments];             // the last one 1.01
    int32_t segmentCount;

    SegmentedPolynomial() : segmentCount(0) {}

    // Segments the curve needs: one per key pair, one more before a first key after 0 and after a
    // last key before 1; 1 for 0 or 1 key.
    static int SegmentsNeeded(const AnimationCurve& curve);
    // False when more than 8 segments would be needed.
    bool BuildFromCurve(AnimationCurve& curve, float scale);
    void BuildConstant(float value);

    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEnds[i - 1]; }
    // The first segment whose end is not below t; segmentCount when none.
    int FindSegment(float t) const
    {
        int i = 0;
        while (i < segmentCount && segmentEnds[i] < t)
            ++i;
        return i;
    }
    float Evaluate(float t) const
    {
        const int i = FindSegment(t);
        return i < segmentCount ? segments[i].Evaluate(t - SegmentStart(i)) : 1.0f;
    }
    void Integrate();
    float EvaluateIntegral(float t) const
    {
        const int i = FindSegment(t);
        if (i == segmentCount)
            return 1.0f;
        const float x = t - SegmentStart(i);
        return segmentIntegrals[i] + x * segments[i].Evaluate(x);
    }
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const
    {
        const int i = FindSegment(t);
        if (i == segmentCount)
            return 1.0f;
        const float x = t - SegmentStart(i);
        return segmentDoubleIntegrals[i] + x * segmentIntegrals[i] + x * x * segments[i].Evaluate(x);
    }
};

class BinaryReadTransfer;

class MinMaxCurve
{
public:
    MinMaxCurve();

    // time in [0, 1] (normalised age or speed fraction), random in [0, 1] with both ends.
    float Evaluate(float time, float random);
    // The two-constant and scalar modes without touching the curves (start values, emission).
    float GetScalar() const { return scalar; }
    int GetMode() const { return minMaxState; }
    bool CachesValid() const { return cachesValid; }

    void SetScalar(float value)
    {
        scalar = value;
        RebuildCaches();
    }
    void SetMode(int mode)
    {
        minMaxState = int16_t(mode);
        RebuildCaches();
    }
    // Rebuilds both polynomial caches (scaled by the scalar); true only when both built. A new
    // curve's caches are invalid until the first rebuild (a setter, a read or a consistency check).
    bool RebuildCaches();

    // (min, max) of the values, of ∫₀ᵗ and of ∬₀ᵗ over t in [0, 1].
    std::pair<float, float> GetValueRange();
    std::pair<float, float> GetIntegratedRange();
    std::pair<float, float> GetDoubleIntegratedRange();
    bool FitsSegmentedPolynomial() const;
    // The segmented forms of the max side and (for the random modes) the min side, scaled; false
    // when a curve does not fit. Both describe the same curve in the non-random modes.
    bool BuildSegmentedPolynomials(SegmentedPolynomial& max, SegmentedPolynomial& min);

    AnimationCurve& GetMaxCurve() { return maxCurve; }
    AnimationCurve& GetMinCurve() { return minCurve; }
    const TwoSegmentPolynomial& GetMaxPolynomial() const { return maxPolynomial; }
    const TwoSegmentPolynomial& GetMinPolynomial() const { return minPolynomial; }

    // "scalar", "maxCurve", "minCurve", "minMaxState" (SInt16), alignment; reading rebuilds the
    // caches.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "MinMaxCurve"; }

private:
    bool IsRandom() const { return minMaxState == CurveModeTwoCurves || minMaxState == CurveModeTwoConstants; }
    static float FirstKeyValue(const AnimationCurve& curve) { return curve.GetKeyCount() ? curve.GetKey(0).value : 0.0f; }

    TwoSegmentPolynomial maxPolynomial;
    TwoSegmentPolynomial minPolynomial;
    float scalar;
    int16_t minMaxState;
    bool cachesValid;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

inline float MinMaxCurve::Evaluate(float time, float random)
{
    switch (minMaxState)
    {
        case CurveModeTwoConstants:
            return (1.0f - random) * scalar * FirstKeyValue(minCurve) + random * scalar * FirstKeyValue(maxCurve);
        case CurveModeCurve:
        case CurveModeTwoCurves:
            if (cachesValid)
                return (1.0f - random) * minPolynomial.Evaluate(time) + random * maxPolynomial.Evaluate(time);
            if (minMaxState == CurveModeCurve)
                return maxCurve.Evaluate(time) * scalar;
            return (1.0f - random) * minCurve.Evaluate(time) * scalar + random * maxCurve.Evaluate(time) * scalar;
        default:
            // CurveModeScalar, and a stored state this engine does not know.
            return scalar;
    }
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        cachesValid = RebuildCaches();
}
