#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
CubicPolynomial SegmentOf(AnimationCurve& curve, int lhs, int rhs)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    return CubicPolynomial{cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]};
}

CubicPolynomial Constant(float value) { return CubicPolynomial{0.0f, 0.0f, 0.0f, value}; }

CubicPolynomial Scaled(const CubicPolynomial& p, float k) { return CubicPolynomial{p.a * k, p.b * k, p.c * k, p.d * k}; }

bool IsFinite(const CubicPolynomial& p)
{
    return std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d);
}

// ∫₀ˣ and ∬₀ˣ of a cubic, and the cubic turned into the forms that evaluate them.
float IntegralOver(const CubicPolynomial& p, float x) { return x * (p.d + x * (p.c / 2 + x * (p.b / 3 + x * p.a / 4))); }
float DoubleIntegralOver(const CubicPolynomial& p, float x)
{
    return x * x * (p.d / 2 + x * (p.c / 6 + x * (p.b / 12 + x * p.a / 20)));
}
CubicPolynomial IntegralForm(const CubicPolynomial& p) { return CubicPolynomial{p.a / 4, p.b / 3, p.c / 2, p.d}; }
CubicPolynomial DoubleIntegralForm(const CubicPolynomial& p) { return CubicPolynomial{p.a / 20, p.b / 12, p.c / 6, p.d / 2}; }

void Widen(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

// Roots of q·t² + l·t + c; the linear root when the quadratic term vanishes.
int SolveQuadratic(double q, double l, double c, float* roots)
{
    if (std::fabs(q) < 1e-5)
    {
        if (std::fabs(l) > 1e-5)
        {
            roots[0] = float(-c / l);
            return 1;
        }
        return 0;
    }
    const double discriminant = l * l - 4.0 * q * c;
    if (discriminant < 0.0)
        return 0;
    const double s = std::sqrt(discriminant);
    roots[0] = float((-l + s) / (2.0 * q));
    roots[1] = float((-l - s) / (2.0 * q));
    return 2;
}

// The extremes the curve takes: its keys and the interior stationary points of every segment.
std::pair<float, float> CurveValueRange(AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return {0.0f, 0.0f};
    std::pair<float, float> range(curve.GetKey(0).value, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        const CubicPolynomial p = SegmentOf(curve, i, i + 1);
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        float roots[2];
        const int count = SolveQuadratic(3.0 * p.a, 2.0 * p.b, p.c, roots);
        for (int r = 0; r < count; ++r)
            if (roots[r] > 0.0f && roots[r] < length)
                Widen(range, p.Evaluate(roots[r]));
        Widen(range, curve.GetKey(i + 1).value);
    }
    return range;
}

std::pair<float, float> Scale(std::pair<float, float> range, float k)
{
    const float a = range.first * k, b = range.second * k;
    return {std::min(a, b), std::max(a, b)};
}

// ∫₀ᵗ over t in [0, 1] of an integrated copy of poly: 0, the segment ends and the zeros of the
// integrand inside each segment.
std::pair<float, float> IntegratedRange(SegmentedPolynomial poly)
{
    CubicPolynomial integrands[SegmentedPolynomial::kMaxSegments];
    std::copy(poly.segments, poly.segments + poly.segmentCount, integrands);
    poly.Integrate();
    std::pair<float, float> range(0.0f, 0.0f);
    for (int i = 0; i < poly.segmentCount; ++i)
    {
        const float start = std::max(poly.SegmentStart(i), 0.0f);
        const float end = std::min(poly.segmentEnds[i], 1.0f);
        if (end < start)
            continue;
        float roots[3];
        const CubicPolynomial& p = integrands[i];
        const int count = SolveCubic(p.a, p.b, p.c, p.d, roots);
        for (int r = 0; r < count; ++r)
        {
            const float t = poly.SegmentStart(i) + roots[r];
            if (t >= start && t < end)
                Widen(range, poly.EvaluateIntegral(t));
        }
        Widen(range, poly.EvaluateIntegral(end));
    }
    return range;
}

std::pair<float, float> DoubleIntegratedRange(SegmentedPolynomial poly)
{
    poly.DoubleIntegrate();
    std::pair<float, float> range(0.0f, 0.0f);
    for (int s = 1; s <= 20; ++s)
        Widen(range, poly.EvaluateDoubleIntegral(float(s) * 0.05f));
    return range;
}

// A curve too long for the segmented form: the running integrals of 1000 trapezoid steps.
void SampledRanges(MinMaxCurve& curve, float random, std::pair<float, float>& integral, std::pair<float, float>& twice)
{
    const int kSteps = 1000;
    const float h = 1.0f / kSteps;
    float previous = curve.Evaluate(0.0f, random), sum = 0.0f, sum2 = 0.0f;
    for (int s = 1; s <= kSteps; ++s)
    {
        const float value = curve.Evaluate(float(s) * h, random);
        const float next = sum + 0.5f * h * (previous + value);
        sum2 += 0.5f * h * (sum + next);
        sum = next;
        previous = value;
        Widen(integral, sum);
        Widen(twice, sum2);
    }
}
} // namespace

int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) < 0.0001f)
        return SolveQuadratic(b, c, d, roots);
    const double B = double(b) / a, C = double(c) / a, D = double(d) / a;
    const double p = C - B * B / 3.0;
    const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;
    double root;
    if (discriminant >= 0.0)
    {
        const double s = std::sqrt(discriminant);
        root = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) - B / 3.0;
    }
    else
    {
        const double r = std::sqrt(-p / 3.0);
        const double cosine = std::max(-1.0, std::min(1.0, -q / (2.0 * r * r * r)));
        root = 2.0 * r * std::cos(std::acos(cosine) / 3.0) - B / 3.0;
    }
    roots[0] = float(root);
    // (t - root)(t² + (B + root)·t + (C + root·(B + root))) is the normalised cubic.
    return 1 + SolveQuadratic(1.0, B + root, C + root * (B + root), roots + 1);
}

// ---- two segments

void TwoSegmentPolynomial::Reset()
{
    segment[0] = segment[1] = Constant(0.0f);
    splitTime = 1.0f;
    integralAtSplit = 0.0f;
    doubleIntegralAtSplit = 0.0f;
}

bool TwoSegmentPolynomial::BuildFromCurve(AnimationCurve& curve, float scale)
{
    Reset();
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n >= 2 && (std::fabs(curve.GetKey(0).time) > 0.0001f || std::fabs(curve.GetKey(n - 1).time - 1.0f) > 0.0001f))
        return false;
    if (n == 1)
        segment[0] = segment[1] = Constant(curve.GetKey(0).value);
    else if (n >= 2)
    {
        segment[0] = SegmentOf(curve, 0, 1);
        splitTime = curve.GetKey(1).time;
        // With two keys nothing lies beyond the split but the last key's value, which a copy of
        // segment 0 would not give for a last key just short of 1.
        segment[1] = n == 3 ? SegmentOf(curve, 1, 2) : Constant(curve.GetKey(1).value);
    }
    segment[0] = Scaled(segment[0], scale);
    segment[1] = Scaled(segment[1], scale);
    if (!IsFinite(segment[0]) || !IsFinite(segment[1]) || !std::isfinite(splitTime))
    {
        Reset();
        return false;
    }
    return true;
}

void TwoSegmentPolynomial::Integrate()
{
    integralAtSplit = IntegralOver(segment[0], splitTime);
    segment[0] = IntegralForm(segment[0]);
    segment[1] = IntegralForm(segment[1]);
}

void TwoSegmentPolynomial::DoubleIntegrate()
{
    integralAtSplit = IntegralOver(segment[0], splitTime);
    doubleIntegralAtSplit = DoubleIntegralOver(segment[0], splitTime);
    segment[0] = DoubleIntegralForm(segment[0]);
    segment[1] = DoubleIntegralForm(segment[1]);
}

// ---- up to eight segments

int SegmentedPolynomial::SegmentsNeeded(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return 1;
    return (n - 1) + (curve.GetKey(0).time != 0.0f) + (curve.GetKey(n - 1).time != 1.0f);
}

void SegmentedPolynomial::BuildConstant(float value)
{
    segments[0] = Constant(value);
    segmentEnds[0] = 1.01f;
    segmentIntegrals[0] = segmentDoubleIntegrals[0] = 0.0f;
    segmentCount = 1;
}

bool SegmentedPolynomial::BuildFromCurve(AnimationCurve& curve, float scale)
{
    const int n = curve.GetKeyCount();
    if (SegmentsNeeded(curve) > kMaxSegments)
        return false;
    if (n < 2)
    {
        BuildConstant(n ? curve.GetKey(0).value * scale : 0.0f);
        return true;
    }
    segmentCount = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[segmentCount] = Constant(curve.GetKey(0).value);
        segmentEnds[segmentCount++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        segments[segmentCount] = SegmentOf(curve, i, i + 1);
        segmentEnds[segmentCount++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        segments[segmentCount] = Constant(curve.GetKey(n - 1).value);
        segmentEnds[segmentCount++] = 1.0f;
    }
    segmentEnds[segmentCount - 1] = 1.01f;
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i] = Scaled(segments[i], scale);
        segmentIntegrals[i] = segmentDoubleIntegrals[i] = 0.0f;
    }
    return true;
}

void SegmentedPolynomial::Integrate()
{
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        segmentIntegrals[i] = sum;
        sum += IntegralOver(segments[i], segmentEnds[i] - SegmentStart(i));
        segments[i] = IntegralForm(segments[i]);
    }
}

void SegmentedPolynomial::DoubleIntegrate()
{
    float sum = 0.0f, sum2 = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        const float length = segmentEnds[i] - SegmentStart(i);
        segmentIntegrals[i] = sum;
        segmentDoubleIntegrals[i] = sum2;
        sum2 += length * sum + DoubleIntegralOver(segments[i], length);
        sum += IntegralOver(segments[i], length);
        segments[i] = DoubleIntegralForm(segments[i]);
    }
}

// ---- the curve value

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(CurveModeScalar), cachesValid(false)
{
    const Keyframe one[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    const Keyframe zero[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.0f)};
    maxCurve.Assign(one, 2, kCurveWrapClamp, kCurveWrapClamp);
    minCurve.Assign(zero, 2, kCurveWrapClamp, kCurveWrapClamp);
}

bool MinMaxCurve::RebuildCaches()
{
    cachesValid = false;
    if (minMaxState < CurveModeScalar || minMaxState > CurveModeTwoConstants || !std::isfinite(scalar))
    {
        maxPolynomial.Reset();
        minPolynomial.Reset();
        return false;
    }
    const bool maxBuilt = maxPolynomial.BuildFromCurve(maxCurve, scalar);
    const bool minBuilt = minPolynomial.BuildFromCurve(IsRandom() ? minCurve : maxCurve, scalar);
    cachesValid = maxBuilt && minBuilt;
    return cachesValid;
}

std::pair<float, float> MinMaxCurve::GetValueRange()
{
    switch (minMaxState)
    {
        case CurveModeCurve:
            return Scale(CurveValueRange(maxCurve), scalar);
        case CurveModeTwoCurves:
        {
            std::pair<float, float> range = Scale(CurveValueRange(maxCurve), scalar);
            const std::pair<float, float> other = Scale(CurveValueRange(minCurve), scalar);
            Widen(range, other.first);
            Widen(range, other.second);
            return range;
        }
        case CurveModeTwoConstants:
        {
            const float a = FirstKeyValue(minCurve) * scalar, b = FirstKeyValue(maxCurve) * scalar;
            return {std::min(a, b), std::max(a, b)};
        }
        default:
            return {scalar, scalar};
    }
}

bool MinMaxCurve::FitsSegmentedPolynomial() const
{
    if (SegmentedPolynomial::SegmentsNeeded(maxCurve) > SegmentedPolynomial::kMaxSegments)
        return false;
    return !IsRandom() || SegmentedPolynomial::SegmentsNeeded(minCurve) <= SegmentedPolynomial::kMaxSegments;
}

bool MinMaxCurve::BuildSegmentedPolynomials(SegmentedPolynomial& max, SegmentedPolynomial& min)
{
    switch (minMaxState)
    {
        case CurveModeCurve:
            if (!max.BuildFromCurve(maxCurve, scalar))
                return false;
            min = max;
            return true;
        case CurveModeTwoCurves:
            return max.BuildFromCurve(maxCurve, scalar) && min.BuildFromCurve(minCurve, scalar);
        case CurveModeTwoConstants:
            max.BuildConstant(FirstKeyValue(maxCurve) * scalar);
            min.BuildConstant(FirstKeyValue(minCurve) * scalar);
            return true;
        default:
            max.BuildConstant(scalar);
            min = max;
            return true;
    }
}

std::pair<float, float> MinMaxCurve::GetIntegratedRange()
{
    SegmentedPolynomial max, min;
    std::pair<float, float> range(0.0f, 0.0f);
    if (!BuildSegmentedPolynomials(max, min))
    {
        std::pair<float, float> unused(0.0f, 0.0f);
        SampledRanges(*this, 1.0f, range, unused);
        SampledRanges(*this, 0.0f, range, unused);
        return range;
    }
    range = IntegratedRange(max);
    const std::pair<float, float> other = IntegratedRange(min);
    Widen(range, other.first);
    Widen(range, other.second);
    return range;
}

std::pair<float, float> MinMaxCurve::GetDoubleIntegratedRange()
{
    SegmentedPolynomial max, min;
    std::pair<float, float> range(0.0f, 0.0f);
    if (!BuildSegmentedPolynomials(max, min))
    {
        std::pair<float, float> unused(0.0f, 0.0f);
        SampledRanges(*this, 1.0f, unused, range);
        SampledRanges(*this, 0.0f, unused, range);
        return range;
    }
    range = DoubleIntegratedRange(max);
    const std::pair<float, float> other = DoubleIntegratedRange(min);
    Widen(range, other.first);
    Widen(range, other.second);
    return range;
}
