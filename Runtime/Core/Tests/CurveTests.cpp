#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/CurveKeyUtility.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys, int preScript = 8, int postScript = 8)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        EXPECT_GE(curve.AddKey(k), 0);
    curve.SetPreInfinity(preScript);
    curve.SetPostInfinity(postScript);
    return curve;
}

// Straightforward evaluation written from the definition of a Hermite spline, independent of the
// curve's cache, search and polynomial form. Wrap codes: 0 ping-pong, 1 loop, 2 clamp.
float ReferenceEvaluate(const std::vector<Keyframe>& keys, int pre, int post, float t)
{
    const float first = keys.front().time, last = keys.back().time;
    const double length = double(last) - double(first);
    const int mode = t < first ? pre : (t >= last ? post : -1);
    if (mode == 2)
        return t < first ? keys.front().value : keys.back().value;
    if (mode == 1)
    {
        double x = std::fmod(double(t) - first, length);
        if (x < 0)
            x += length;
        t = static_cast<float>(first + x);
    }
    if (mode == 0 && t != last)
    {
        const double x = std::fmod(std::fabs(double(t) - first), 2.0 * length);
        t = static_cast<float>(x <= length ? first + x : first + 2.0 * length - x);
    }
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t)
        ++i;
    if (i + 1 == keys.size())
        return keys.back().value;
    const Keyframe& a = keys[i];
    const Keyframe& b = keys[i + 1];
    if (a.outSlope == kInf || b.inSlope == kInf)
        return a.value;
    const double dx = b.time - a.time, u = (t - a.time) / dx;
    const double h00 = (1 + 2 * u) * (1 - u) * (1 - u), h10 = u * (1 - u) * (1 - u);
    const double h01 = u * u * (3 - 2 * u), h11 = u * u * (u - 1);
    return static_cast<float>(h00 * a.value + h10 * dx * a.outSlope + h01 * b.value + h11 * dx * b.inSlope);
}

const int kScriptWrap[3] = {4, 2, 8};  // script values of ping-pong, loop, clamp
}

TEST(Curve, DocumentedCurve)
{
    const std::vector<Keyframe> keys = {Key(0, 1, 0, 2), Key(1, 3, -1, 0.5f), Key(2.5f, 2, 0, kInf), Key(3, -1, 1, 0)};
    AnimationCurve clamp = MakeCurve(keys);
    EXPECT_EQ(2.0f, clamp.Evaluate(2.7f));  // stepped segment
    EXPECT_NEAR(ReferenceEvaluate(keys, 2, 2, 0.5f), clamp.Evaluate(0.5f), 1e-5f);
    EXPECT_EQ(1.0f, clamp.Evaluate(-3.0f));
    EXPECT_EQ(-1.0f, clamp.Evaluate(30.0f));

    AnimationCurve loop = MakeCurve(keys, 8, 2);
    EXPECT_EQ(1.0f, loop.Evaluate(3.0f));
    EXPECT_NEAR(loop.Evaluate(0.2f), loop.Evaluate(3.2f), 1e-5f);

    AnimationCurve pingPong = MakeCurve(keys, 8, 4);
    EXPECT_NEAR(pingPong.Evaluate(2.8f), pingPong.Evaluate(3.2f), 1e-5f);
    EXPECT_EQ(-1.0f, pingPong.Evaluate(3.0f));
    EXPECT_FLOAT_EQ(2.8f, pingPong.WrapTime(3.2f));
    EXPECT_FLOAT_EQ(0.2f, loop.WrapTime(3.2f));
    EXPECT_FLOAT_EQ(3.0f, clamp.WrapTime(7.0f));
}

struct WrapPair { int pre; int post; };
class CurveRandom : public testing::TestWithParam<WrapPair> {};

// Random curves, with stepped keys, sampled by playback-like sequences (small steps forward,
// jitter backward, jumps and times far outside the keys): every evaluation path agrees with the
// reference.
TEST_P(CurveRandom, AgreesWithReferenceHermite)
{
    std::mt19937 rng(1000 + GetParam().pre * 3 + GetParam().post);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int curveIndex = 0; curveIndex < 40; ++curveIndex)
    {
        std::vector<Keyframe> keys;
        float time = u(rng) * 4.0f - 2.0f;
        const int count = 2 + curveIndex % 7;
        for (int i = 0; i < count; ++i)
        {
            const float value = u(rng) * 10 - 5, inSlope = u(rng) * 10 - 5, outSlope = u(rng) * 10 - 5;
            Keyframe k = Key(time, value, inSlope, outSlope);
            if (u(rng) < 0.15f)
                k.outSlope = kInf;
            if (u(rng) < 0.1f)
                k.inSlope = kInf;
            keys.push_back(k);
            time += 0.05f + u(rng) * 1.5f;
        }
        AnimationCurve curve = MakeCurve(keys, kScriptWrap[GetParam().pre], kScriptWrap[GetParam().post]);
        AnimationCurve clampOnly = MakeCurve(keys);
        const float first = keys.front().time, last = keys.back().time, length = last - first;

        float t = first - 2.0f * length;
        for (int step = 0; step < 400; ++step)
        {
            const float r = u(rng);
            if (r < 0.7f)
                t += u(rng) * length * 0.02f;
            else if (r < 0.85f)
                t -= u(rng) * length * 0.01f;
            else if (r < 0.95f)
                t = first + (u(rng) * 5.0f - 2.0f) * length;
            else
                t = keys[step % keys.size()].time;  // exactly on a key
            const float expected = ReferenceEvaluate(keys, GetParam().pre, GetParam().post, t);
            const float tolerance = 2e-3f * (1.0f + std::fabs(expected));
            SCOPED_TRACE(testing::Message() << "curve " << curveIndex << " t " << t);
            // A looped segment is cached in unwrapped time with a float offset, so within rounding
            // of a loop seam the cached value may come from either side of the seam.
            const double cycles = (double(t) - first) / (double(last) - first);
            const bool nearSeam = (GetParam().pre == 1 || GetParam().post == 1) &&
                                  std::fabs(cycles - std::round(cycles)) < 1e-5;
            if (!nearSeam)
            {
                EXPECT_NEAR(expected, curve.Evaluate(t), tolerance);
            }
            // Only the cached loop wraps a time exactly at the last key to the first key.
            EXPECT_NEAR(t == last ? keys.back().value : expected, curve.EvaluateWithoutCache(t), tolerance);
            EXPECT_NEAR(ReferenceEvaluate(keys, 2, 2, t), curve.EvaluateClamp(t), tolerance);
            EXPECT_NEAR(ReferenceEvaluate(keys, 2, 2, t), clampOnly.Evaluate(t), tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WrapModes, CurveRandom,
                         testing::Values(WrapPair{2, 2}, WrapPair{1, 1}, WrapPair{0, 0}, WrapPair{2, 1}, WrapPair{1, 0},
                                         WrapPair{0, 2}));

TEST(Curve, OnlyPositiveInfinitySteps)
{
    AnimationCurve curve = MakeCurve({Key(0, 1, 0, 0), Key(1, 2, -kInf, 0)});
    const float v = curve.Evaluate(0.5f);
    EXPECT_FALSE(std::isfinite(v));  // -inf is an ordinary (if useless) slope, not a step
    AnimationCurve stepped = MakeCurve({Key(0, 1, 0, 0), Key(1, 2, kInf, 0)});
    EXPECT_EQ(1.0f, stepped.Evaluate(0.5f));
    EXPECT_EQ(1.0f, stepped.EvaluateWithoutCache(0.5f));
}

TEST(Curve, TinySegmentsUseTheFlooredLengthOnlyWhenCached)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(0.00001f, 1, 0, 0)});
    const float t = 0.000005f;
    // Cached cubic over dx = 0.0001 at x = 0.05·dx: 3·0.05² - 2·0.05³.
    EXPECT_NEAR(0.00725f, curve.Evaluate(t), 1e-4f);
    EXPECT_NEAR(0.5f, curve.EvaluateWithoutCache(t), 1e-3f);
}

TEST(Curve, AKeyTimeStartsTheSegmentWhateverTheHint)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, kInf), Key(1, 5, 0, kInf), Key(2, 0, 0, kInf), Key(3, 1, 0, 0)});
    for (float previous : {0.5f, 1.5f, 2.5f, -1.0f, 9.0f})
    {
        SCOPED_TRACE(previous);
        curve.Evaluate(previous);  // leaves the cache and its hint on another segment
        EXPECT_EQ(5.0f, curve.Evaluate(1.0f));
        curve.EvaluateClamp(previous);
        EXPECT_EQ(5.0f, curve.EvaluateClamp(1.0f));
        curve.Evaluate(previous);
        EXPECT_EQ(0.0f, curve.Evaluate(2.0f));
    }
}

TEST(Curve, SharedKeyTimes)
{
    const Keyframe keys[4] = {Key(0, 0, 0, 0), Key(1, 5, 0, 0), Key(1, 7, 0, 0), Key(2, 0, 0, 0)};
    AnimationCurve curve;
    curve.Assign(keys, 4, 2, 2);
    EXPECT_EQ(7.0f, curve.Evaluate(1.0f));  // the later key starts the segment

    AnimationCurve::Cache cache;
    cache.index = 1;
    int lhs = -1, rhs = -1;
    curve.FindIndexForSampling(cache, 1.0f, lhs, rhs);
    EXPECT_EQ(1, lhs);
    EXPECT_EQ(2, rhs);
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    EXPECT_EQ(5.0f, cache.Evaluate(1.0f));  // a zero-length segment gives its left key
}

TEST(Curve, KeyEditingInvalidatesTheCaches)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(2, 2, 0, 0)});
    EXPECT_NEAR(1.0f, curve.Evaluate(1.0f), 1e-6f);
    EXPECT_NEAR(1.0f, curve.EvaluateClamp(1.0f), 1e-6f);
    EXPECT_EQ(-1, curve.AddKey(Key(2, 9, 0, 0)));
    EXPECT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(1, curve.AddKey(Key(1, 10, 0, 0)));
    EXPECT_EQ(10.0f, curve.Evaluate(1.0f));  // a stale cache would still answer 1
    EXPECT_EQ(10.0f, curve.EvaluateClamp(1.0f));

    curve.ScaleTime(2.0f);
    EXPECT_EQ(10.0f, curve.Evaluate(2.0f));
    EXPECT_EQ(std::make_pair(0.0f, 4.0f), curve.GetRange());
    curve.RemoveKeys(1, 2);
    EXPECT_NEAR(1.0f, curve.Evaluate(2.0f), 1e-6f);
    curve.RemoveKeys(-5, 50);
    EXPECT_EQ(0, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(0.0f, curve.EvaluateClamp(1.0f));
    EXPECT_EQ(std::make_pair(kInf, -kInf), curve.GetRange());
    curve.AddKey(Key(3, 4, 0, 0));
    EXPECT_EQ(4.0f, curve.Evaluate(-100.0f));
    EXPECT_EQ(4.0f, curve.EvaluateWithoutCache(100.0f));
}

TEST(Curve, FindIndex)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(1, 0, 0, 0), Key(2, 0, 0, 0), Key(3, 0, 0, 0),
                                      Key(4, 0, 0, 0), Key(5, 0, 0, 0), Key(6, 0, 0, 0)});
    EXPECT_EQ(-1, curve.FindIndex(0.0f));
    EXPECT_EQ(-1, curve.FindIndex(6.0f));
    EXPECT_EQ(-1, curve.FindIndex(-1.0f));
    EXPECT_EQ(0, curve.FindIndex(0.5f));
    EXPECT_EQ(2, curve.FindIndex(3.0f));  // the key before the first key not below t
    EXPECT_EQ(3, curve.FindIndex(3.5f));
    EXPECT_EQ(2, curve.FindIndexWithHint(1, 2.5f));
    EXPECT_EQ(4, curve.FindIndexWithHint(5, 4.5f));
    EXPECT_EQ(3, curve.FindIndexWithHint(-1, 3.5f));
    EXPECT_EQ(0, curve.FindIndexWithHint(5, -3.0f));
    EXPECT_EQ(5, curve.FindIndexWithHint(0, 9.0f));
    EXPECT_EQ(-1, AnimationCurve().FindIndex(1.0f));
}

struct ScriptWrapCase { int set; int stored; int read; };
class CurveScriptWrap : public testing::TestWithParam<ScriptWrapCase> {};

TEST_P(CurveScriptWrap, Mapping)
{
    AnimationCurve curve;
    curve.SetPreInfinity(GetParam().set);
    curve.SetPostInfinity(GetParam().set);
    EXPECT_EQ(GetParam().stored, curve.GetPreInfinityCode());
    EXPECT_EQ(GetParam().stored, curve.GetPostInfinityCode());
    EXPECT_EQ(GetParam().read, curve.GetPreInfinity());
    EXPECT_EQ(GetParam().read, curve.GetPostInfinity());
}

INSTANTIATE_TEST_SUITE_P(Values, CurveScriptWrap,
                         testing::Values(ScriptWrapCase{0, 2, 8}, ScriptWrapCase{1, 2, 8}, ScriptWrapCase{2, 1, 2},
                                         ScriptWrapCase{4, 0, 4}, ScriptWrapCase{8, 2, 8}, ScriptWrapCase{-3, 2, 8}));

TEST(Curve, Vector3StepsPerComponent)
{
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 0, 0)), b(1.0f, Vector3f(1, 1, 1));
    a.outSlope = Vector3f(1, kInf, 0.5f);
    curve.AddKey(a);
    curve.AddKey(b);
    const Vector3f v = curve.Evaluate(0.5f);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_GT(v.x, 0.0f);
    EXPECT_GT(v.z, 0.0f);
    const Vector3f w = curve.EvaluateWithoutCache(0.5f);
    EXPECT_EQ(0.0f, w.y);
    EXPECT_NEAR(v.x, w.x, 1e-5f);

    Vector3f value(5, 5, 5), slope(0, 0, 0);
    AnimationCurveVec3::HandleSteppedValue(a, b, value);
    AnimationCurveVec3::HandleSteppedSlope(a, b, slope);
    EXPECT_EQ(Vector3f(5, 0, 5), value);
    EXPECT_EQ(Vector3f(0, kInf, 0), slope);
}

// A Vector3 curve behaves as three float curves over the same key times, in every wrap mode.
TEST(Curve, Vector3CurveMatchesThreeFloatCurves)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int wrap = 0; wrap < 3; ++wrap)
    {
        AnimationCurveVec3 curve;
        AnimationCurve components[3];
        float time = 0.0f;
        for (int i = 0; i < 6; ++i)
        {
            KeyframeTpl<Vector3f> key(time, Vector3f(0, 0, 0));
            for (int c = 0; c < 3; ++c)
            {
                const float value = u(rng) * 4 - 2, inSlope = u(rng) * 4 - 2, outSlope = u(rng) < 0.2f ? kInf : u(rng) * 4 - 2;
                key.value[c] = value;
                key.inSlope[c] = inSlope;
                key.outSlope[c] = outSlope;
                components[c].AddKey(Key(time, value, inSlope, outSlope));
            }
            curve.AddKey(key);
            time += 0.2f + u(rng);
        }
        curve.SetPreInfinity(kScriptWrap[wrap]);
        curve.SetPostInfinity(kScriptWrap[wrap]);
        for (AnimationCurve& c : components)
        {
            c.SetPreInfinity(kScriptWrap[wrap]);
            c.SetPostInfinity(kScriptWrap[wrap]);
        }
        for (float t = -2.0f * time; t < 3.0f * time; t += 0.037f)
        {
            const Vector3f v = curve.Evaluate(t);
            const Vector3f clamped = curve.EvaluateClamp(t);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(components[c].Evaluate(t), v[c], 1e-4f) << "wrap " << wrap << " t " << t;
                EXPECT_NEAR(components[c].EvaluateClamp(t), clamped[c], 1e-4f) << "t " << t;
            }
        }
    }
}

TEST(Curve, QuaternionStepsWhole)
{
    AnimationCurveQuat curve;
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0, 0, 0, 1)), b(1.0f, Quaternionf(0, 1, 0, 0));
    b.inSlope = Quaternionf(0, 0, kInf, 0);
    curve.AddKey(a);
    curve.AddKey(b);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), curve.Evaluate(0.5f));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), curve.EvaluateClamp(0.5f));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), curve.EvaluateWithoutCache(0.5f));

    Quaternionf value(9, 9, 9, 9), slope(1, 2, 3, 4);
    AnimationCurveQuat::HandleSteppedValue(a, b, value);
    AnimationCurveQuat::HandleSteppedSlope(a, b, slope);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), value);
    EXPECT_EQ(Quaternionf(1, 2, kInf, 4), slope);

    // Without steps the raw per-component cubic is returned, not normalised.
    b.inSlope = Quaternionf(0, 0, 0, 0);
    curve.RemoveKeys(1, 2);
    curve.AddKey(b);
    const Quaternionf mid = curve.EvaluateClamp(0.5f);
    EXPECT_NEAR(0.5f, mid.y, 1e-6f);
    EXPECT_NEAR(0.5f, mid.w, 1e-6f);

    float f = 3.0f;
    AnimationCurve::HandleSteppedValue(Key(0, 1, 0, kInf), Key(1, 2, 0, 0), f);
    EXPECT_EQ(1.0f, f);
}

// Key edits: one table of (keys, move) → (index, times); the moved key falls back to its old time
// near any key around its new place or near the last key.
struct MoveCase
{
    const char* what;
    std::vector<float> times;
    int index;
    float newTime;
    int expectedIndex;
    std::vector<float> expectedTimes;
};

class CurveKeyMove : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(CurveKeyMove, KeepsTimeOrderAndTheNeighbourRule)
{
    const MoveCase& c = GetParam();
    AnimationCurve curve;
    for (float t : c.times)
        curve.AddKey(Key(t, t * 10, 1, 2));
    EXPECT_EQ(c.expectedIndex, MoveCurveKey(curve, c.index, Key(c.newTime, -1, 3, 4))) << c.what;
    std::vector<float> times;
    for (const Keyframe& k : curve.GetKeys())
        times.push_back(k.time);
    EXPECT_EQ(c.expectedTimes, times) << c.what;
    const Keyframe& moved = curve.GetKey(c.expectedIndex);
    EXPECT_EQ(-1.0f, moved.value) << c.what;
    EXPECT_EQ(3.0f, moved.inSlope) << c.what;
    EXPECT_EQ(4.0f, moved.outSlope) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CurveKeyMove,
                         ::testing::Values(MoveCase{"inside", {0, 1, 2}, 0, 1.5f, 1, {1, 1.5f, 2}},
                                           MoveCase{"onto the key after", {0, 1, 2}, 1, 2.000001f, 1, {0, 1, 2}},
                                           MoveCase{"onto the key before", {0, 1, 2}, 2, 1.000004f, 2, {0, 1, 2}},
                                           MoveCase{"past the end", {0, 1, 2}, 0, 9, 2, {1, 2, 9}},
                                           MoveCase{"the only key", {4}, 0, 7, 0, {7}},
                                           MoveCase{"before the first", {0, 1, 2}, 2, -3, 0, {-3, 0, 1}}));

TEST(CurveKeyEdits, SmoothedInsertAndSlopes)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0, 9, 9));
    curve.AddKey(Key(1, 0, 9, 9));
    ASSERT_EQ(1, AddKeySmoothTangents(curve, 0.5f, 1));
    const float expected[][2] = {{2, 2}, {0, 0}, {-2, -2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i][0], curve.GetKey(i).inSlope) << i;
        EXPECT_EQ(expected[i][1], curve.GetKey(i).outSlope) << i;
    }
    EXPECT_EQ(-1, AddKeySmoothTangents(curve, 0.5f, 3));
    EXPECT_EQ(3, curve.GetKeyCount());

    // The vector and rotation forms smooth each component the same way and refuse a taken time.
    AnimationCurveVec3 vector;
    vector.AddKey(AnimationCurveVec3::Key(0, Vector3f(0, 0, 0)));
    vector.AddKey(AnimationCurveVec3::Key(1, Vector3f(0, 4, 0)));
    ASSERT_EQ(1, AddKeySmoothTangents(vector, 0.5f, Vector3f(1, 2, -1)));
    EXPECT_EQ(Vector3f(2, 4, -2), vector.GetKey(0).outSlope);
    EXPECT_EQ(Vector3f(0, 4, 0), vector.GetKey(1).inSlope);
    EXPECT_EQ(Vector3f(-2, 4, 2), vector.GetKey(2).inSlope);
    EXPECT_EQ(-1, AddKeySmoothTangents(vector, 1.0f, Vector3f(0, 0, 0)));
    AnimationCurveQuat rotation;
    ASSERT_EQ(0, AddKeySmoothTangents(rotation, 1.0f, Quaternionf(0, 0, 0, 1)));
    ASSERT_EQ(0, AddKeySmoothTangents(rotation, 0.0f, Quaternionf(0, 1, 0, 0)));
    EXPECT_EQ(-1.0f, rotation.GetKey(0).outSlope.y);
    EXPECT_EQ(1.0f, rotation.GetKey(1).inSlope.w);
    EXPECT_EQ(2, rotation.GetKeyCount());

    // An inner key beside a segment of 0.00001 or less counts that side as flat.
    AnimationCurve close;
    close.AddKey(Key(0, 0, 0, 0));
    close.AddKey(Key(0.000005f, 1, 0, 0));
    close.AddKey(Key(1.000005f, 3, 0, 0));
    RecalculateSplineSlope(close, 1, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, close.GetKey(1).inSlope);

    AnimationCurve single;
    single.AddKey(Key(0, 0, 0, 0));
    RecalculateSplineSlope(single, 0, 0.0f);
    EXPECT_EQ(0.0f, single.GetKey(0).outSlope) << "fewer than 2 keys: nothing";

    // The edits invalidate the cache: the evaluation sees the new slopes.
    AnimationCurve cached;
    cached.AddKey(Key(0, 0, 0, 0));
    cached.AddKey(Key(1, 1, 0, 0));
    const float before = cached.Evaluate(0.25f);
    RecalculateSplineSlope(cached, 0, 0.0f);
    EXPECT_NE(before, cached.Evaluate(0.25f));
}

TEST(CurveKeyEdits, SortPutsNaNTimesLastAndKeepsEqualTimesInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Keyframe given[] = {Key(nan, 0, 0, 0), Key(2, 1, 0, 0), Key(1, 2, 0, 0), Key(nan, 3, 0, 0), Key(1, 4, 0, 0), Key(-kInf, 5, 0, 0)};
    AnimationCurve curve;
    curve.Assign(given, 6, kCurveWrapClamp, kCurveWrapClamp);
    curve.SortKeys();
    const float values[] = {5, 2, 4, 1, 0, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], curve.GetKey(i).value) << i;
    EXPECT_EQ(0, KeyframeLowerBound(curve.GetKeys(), nan));
    EXPECT_EQ(1, KeyframeLowerBound(curve.GetKeys(), 1.0f));
}

// ---- range, loop, continuity and merge utilities

namespace
{
AnimationCurve FloatCurveOf(std::initializer_list<std::pair<float, float>> points)
{
    AnimationCurve curve;
    for (const auto& p : points)
        AddKeySmoothTangents(curve, p.first, p.second);
    return curve;
}
}

struct EmptyExtraction
{
    float start, stop;
};
class CurveExtractNothing : public ::testing::TestWithParam<EmptyExtraction> {};

TEST_P(CurveExtractNothing, LeavesTheDestinationAlone)
{
    const AnimationCurve source = FloatCurveOf({{0, 0}, {1, 1}, {2, 0}});
    AnimationCurve destination = FloatCurveOf({{5, 7}});
    EXPECT_FALSE(ExtractCurveRange(source, GetParam().start, GetParam().stop, destination));
    ASSERT_EQ(destination.GetKeyCount(), 1);
    EXPECT_EQ(destination.GetKey(0).time, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Spans, CurveExtractNothing,
                         ::testing::Values(EmptyExtraction{0.5f, 0.5f}, EmptyExtraction{1.0f, 1.0005f},
                                           EmptyExtraction{3.0f, 4.0f}, EmptyExtraction{-2.0f, -1.0f},
                                           EmptyExtraction{std::nanf(""), 1.0f}));

TEST(CurveRangeUtilities, ExtractionCutsSegmentsAtTheirValues)
{
    AnimationCurve source = FloatCurveOf({{0, 0}, {1.5f, 3}, {3, 1}});
    AnimationCurve out;
    ASSERT_TRUE(ExtractCurveRange(source, 1.0f, 2.0f, out));
    ASSERT_EQ(out.GetKeyCount(), 3);
    const float times[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(out.GetKey(i).time, times[i]);
        EXPECT_NEAR(out.GetKey(i).value, source.EvaluateClamp(1.0f + times[i]), 1e-5f) << i;
    }
    // The cut ends carry the curve's derivative, so the piece follows the source between its keys.
    for (float t = 0.05f; t < 1.0f; t += 0.1f)
        EXPECT_NEAR(out.EvaluateClamp(t), source.EvaluateClamp(1.0f + t), 1e-4f) << t;
}

TEST(CurveRangeUtilities, ExtractionOfVectorAndRotationCurves)
{
    AnimationCurveVec3 v;
    v.AddKey(AnimationCurveVec3::Key(0, Vector3f(0, 0, 0)));
    v.AddKey(AnimationCurveVec3::Key(2, Vector3f(2, 4, 6)));
    RecalculateSplineSlope(v, 0, 0);
    RecalculateSplineSlope(v, 1, 0);
    EXPECT_FLOAT_EQ(v.GetKey(0).outSlope.y, 2.0f);
    AnimationCurveVec3 vOut;
    ASSERT_TRUE(ExtractCurveRange(v, 0.5f, 1.0f, vOut));
    ASSERT_EQ(vOut.GetKeyCount(), 2);
    EXPECT_NEAR(vOut.GetKey(0).value.z, 1.5f, 1e-5f);
    EXPECT_NEAR(vOut.GetKey(1).value.z, 3.0f, 1e-5f);

    AnimationCurveQuat q;
    q.AddKey(AnimationCurveQuat::Key(0, Quaternionf(0, 0, 0, 1)));
    AnimationCurveQuat::Key stepped(1, Quaternionf(1, 0, 0, 0));
    q.AddKey(stepped);
    AnimationCurveQuat::Key k0 = q.GetKey(0);
    k0.outSlope.x = std::numeric_limits<float>::infinity();
    q.SetKey(0, k0);
    AnimationCurveQuat qOut;
    ASSERT_TRUE(ExtractCurveRange(q, 0.25f, 1.0f, qOut));
    // A key made inside a stepped segment keeps the left value and stays stepped.
    EXPECT_EQ(qOut.GetKey(0).value, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(qOut.GetKey(0).outSlope.x, std::numeric_limits<float>::infinity());
}

TEST(CurveRangeUtilities, ClosestKeyIndex)
{
    const AnimationCurve curve = FloatCurveOf({{0, 0}, {1, 0}, {2, 0}});
    const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.6f, 1}, {1.5f, 1}, {1.9f, 2}, {7.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(FindClosestKeyIndex(curve, c.first), c.second) << c.first;
    EXPECT_EQ(FindClosestKeyIndex(AnimationCurveVec3(), 1.0f), -1);
}

TEST(CurveRangeUtilities, QuaternionContinuity)
{
    AnimationCurveQuat curve;
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    for (int i = 0; i < 5; ++i)
        curve.AddKey(AnimationCurveQuat::Key(float(i), i % 2 ? -q : q));
    const Quaternionf oldLast = curve.GetKey(4).value;
    EnsureQuaternionContinuity(curve);
    EXPECT_GE(Dot(curve.GetKey(0).value, oldLast), 0.0f);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_GE(Dot(curve.GetKey(i).value, curve.GetKey(i - 1).value), 0.0f) << i;
        // All keys now hold one rotation, so the recomputed slopes are flat.
        EXPECT_NEAR(curve.GetKey(i).inSlope.w, 0.0f, 1e-6f) << i;
    }
}

TEST(CurveRangeUtilities, LoopFrameClosesTheCurve)
{
    AnimationCurve source = FloatCurveOf({{0, 0}, {1, 2}});
    AnimationCurve out;
    ASSERT_TRUE(ExtractCurveRange(source, 0.0f, 1.0f, out));
    const float firstOut = out.GetKey(0).outSlope;
    AddLoopFrame(out, 1.0f, 30.0f);
    ASSERT_EQ(out.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(out.GetKey(2).time, 1.0f + 1.0f / 30.0f);
    EXPECT_EQ(out.GetKey(2).value, out.GetKey(0).value);
    EXPECT_EQ(firstOut, 2.0f);
    // Loop slopes: the first key's neighbours are the second-to-last and the second key.
    const float out0 = (out.GetKey(1).value - out.GetKey(0).value) / (out.GetKey(1).time - out.GetKey(0).time);
    const float in0 = (out.GetKey(0).value - out.GetKey(1).value) / (out.GetKey(0).time - out.GetKey(1).time);
    EXPECT_FLOAT_EQ(out.GetKey(0).inSlope, 0.5f * out0 + 0.5f * in0);
    EXPECT_NE(out.GetKey(2).inSlope, firstOut);

    const float rates[] = {0.0f, -30.0f, std::nanf(""), std::numeric_limits<float>::infinity()};
    for (float rate : rates)
    {
        AnimationCurve unchanged = FloatCurveOf({{0, 0}, {1, 2}});
        AddLoopFrame(unchanged, 1.0f, rate);
        EXPECT_EQ(unchanged.GetKeyCount(), 2) << rate;
    }
}

TEST(CurveRangeUtilities, RotationLoopKeyIsContinuousWithTheKeyBefore)
{
    AnimationCurveQuat curve;
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    curve.AddKey(AnimationCurveQuat::Key(0, q));
    curve.AddKey(AnimationCurveQuat::Key(1, -q));
    AddLoopFrame(curve, 1.0f, 10.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_GE(Dot(curve.GetKey(2).value, curve.GetKey(1).value), 0.0f);
}

TEST(CurveRangeUtilities, ComponentMerge)
{
    const AnimationCurve y = [] {
        AnimationCurve c = FloatCurveOf({{0, 0}, {1, 2}});
        c.SetPreInfinity(2);
        c.SetPostInfinity(4);
        return c;
    }();
    AnimationCurveVec3 v;
    v.AddKey(AnimationCurveVec3::Key(0, Vector3f(5, 9, 5)));
    v.AddKey(AnimationCurveVec3::Key(0.5f, Vector3f(5, 9, 5)));
    CombineFloatCurveIntoVector3Curve(y, 1, v);
    ASSERT_EQ(v.GetKeyCount(), 3);
    const float values[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(v.GetKey(i).time, 0.5f * i);
        EXPECT_NEAR(v.GetKey(i).value.y, values[i], 1e-5f) << i;
        EXPECT_FLOAT_EQ(v.GetKey(i).value.x, 5.0f) << i;
    }
    EXPECT_EQ(v.GetPreInfinityCode(), kCurveWrapClamp);
    CombineFloatCurveIntoVector3Curve(y, 0, v);
    EXPECT_EQ(v.GetPreInfinityCode(), kCurveWrapLoop);
    EXPECT_EQ(v.GetPostInfinityCode(), kCurveWrapPingPong);

    // A single destination key is copied to each float key time; the float curve fills component 3.
    AnimationCurveQuat q;
    q.AddKey(AnimationCurveQuat::Key(0, Quaternionf(0, 0, 0, 1)));
    CombineFloatCurveIntoQuaternionCurve(y, 3, q);
    ASSERT_EQ(q.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(q.GetKey(1).value.w, 2.0f);
    // An empty destination gets zero keys at the float key times, then the component.
    AnimationCurveQuat empty;
    CombineFloatCurveIntoQuaternionCurve(y, 0, empty);
    ASSERT_EQ(empty.GetKeyCount(), 2);
    EXPECT_EQ(empty.GetKey(1).value, Quaternionf(2, 0, 0, 0));
    EXPECT_EQ(empty.GetPreInfinityCode(), kCurveWrapLoop);
    AnimationCurveVec3 untouched;
    CombineFloatCurveIntoVector3Curve(AnimationCurve(), 1, untouched);
    EXPECT_EQ(untouched.GetKeyCount(), 0);
}

TEST(CurveRangeUtilities, NameHashIsRecordedOnce)
{
    std::map<uint32_t, std::string> table;
    EXPECT_EQ(HashNameAndRecord(table, ""), 0u);
    EXPECT_EQ(HashNameAndRecord(table, "abc"), 0x352441C2u);
    EXPECT_EQ(HashNameAndRecord(table, "abc"), 0x352441C2u);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0x352441C2u], "abc");
}
