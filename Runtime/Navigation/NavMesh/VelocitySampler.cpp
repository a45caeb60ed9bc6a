#include "Runtime/Navigation/NavMesh/VelocitySampler.h"

#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"

namespace velocitysampler
{
const AvoidancePreset kPresets[kAvoidancePresetCount] = {
    {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 2.0f, 7, 3, 3},
    {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 2.0f, 5, 2, 1},
    {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 2.0f, 5, 2, 2},
    {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 2.0f, 7, 2, 3},
    {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 2.0f, 7, 3, 3},
};

bool VsFinite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
void VsCopy3(float* d, const float* s) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
float VsDot2(const float* a, const float* b) { return a[0] * b[0] + a[2] * b[2]; }
float VsLength2D(float x, float z) { return std::sqrt(x * x + z * z); }
float VsClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float VsMin(float a, float b) { return a < b ? a : b; }

// Time until a circle of radius r at the origin moving by v hits a circle of radius 'radius' at
// centre s; false when they never meet.
bool VsSweepCircleCircle(const float* s, float radius, const float* v, float r, float& tmin, float& tmax)
{
    const float R = r + radius;
    const float a = VsDot2(v, v);
    if (a < 0.0001f)
        return false;
    const float b = VsDot2(v, s);
    const float c = VsDot2(s, s) - R * R;
    const float disc = b * b - a * c;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    tmin = (b - root) / a;
    tmax = (b + root) / a;
    return true;
}

bool VsIntersectRaySegment(const float* p, const float* u, const float* a, const float* b, float& t)
{
    const float e[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
    const float w[3] = {p[0] - a[0], 0.0f, p[2] - a[2]};
    const float den = u[2] * e[0] - u[0] * e[2];
    if (std::fabs(den) < 0.000001f)
        return false;
    t = (e[2] * w[0] - e[0] * w[2]) / den;
    const float s = (u[2] * w[0] - u[0] * w[2]) / den;
    return t >= 0.0f && s >= 0.0f && s <= 1.0f;
}
} // namespace velocitysampler

using namespace velocitysampler;

const AvoidancePreset& DefaultAvoidancePreset(int index)
{
    return kPresets[index < 0 ? 0 : (index >= kAvoidancePresetCount ? kAvoidancePresetCount - 1 : index)];
}

void VelocitySampler::Reset()
{
    m_CircleCount = 0;
    m_SegmentCount = 0;
    m_Preset = kPresets[0];
    m_InverseHorizon = 0.5f;
    m_InverseMaxSpeed = 0.0f;
}

void VelocitySampler::AddCircle(const float* position, float radius, float weight, const float* velocity,
                                const float* desiredVelocity)
{
    if (m_CircleCount >= kMaxCircles)
        return;
    if (!VsFinite3(position) || !VsFinite3(velocity) || !VsFinite3(desiredVelocity) || !std::isfinite(radius) ||
        !std::isfinite(weight))
        return;
    AvoidanceCircle& circle = m_Circles[m_CircleCount++];
    std::memset(&circle, 0, sizeof(circle));
    VsCopy3(circle.position, position);
    VsCopy3(circle.velocity, velocity);
    VsCopy3(circle.desiredVelocity, desiredVelocity);
    circle.radius = radius;
    circle.weight = weight;
}

void VelocitySampler::AddSegment(const float* start, const float* end)
{
    if (m_SegmentCount >= kMaxSegments || !VsFinite3(start) || !VsFinite3(end))
        return;
    AvoidanceSegment& segment = m_Segments[m_SegmentCount++];
    VsCopy3(segment.start, start);
    VsCopy3(segment.end, end);
    segment.touching = 0;
}

void VelocitySampler::Prepare(const float* position, float maxSpeed, const float* desiredVelocity,
                              const AvoidancePreset& preset)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        AvoidanceCircle& circle = m_Circles[i];
        float* dp = circle.dp;
        dp[0] = circle.position[0] - position[0];
        dp[1] = circle.position[1] - position[1];
        dp[2] = circle.position[2] - position[2];
        if (dp[0] * dp[0] + dp[1] * dp[1] + dp[2] * dp[2] < 0.00001f)
            dp[0] = 1.0f;
        const float length = std::sqrt(dp[0] * dp[0] + dp[1] * dp[1] + dp[2] * dp[2]);
        dp[0] /= length;
        dp[1] /= length;
        dp[2] /= length;
        const float dv[3] = {circle.desiredVelocity[0] - desiredVelocity[0], 0.0f,
                             circle.desiredVelocity[2] - desiredVelocity[2]};
        if (dv[0] * dp[2] - dv[2] * dp[0] < 0.01f)
        {
            circle.np[0] = -dp[2];
            circle.np[1] = 0.0f;
            circle.np[2] = dp[0];
        }
        else
        {
            circle.np[0] = dp[2];
            circle.np[1] = 0.0f;
            circle.np[2] = -dp[0];
        }
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        AvoidanceSegment& segment = m_Segments[i];
        float t = 0.0f;
        segment.touching = DistancePointSegmentSqr2D(position, segment.start, segment.end, t) < 0.0001f ? 1 : 0;
    }
    m_Preset = preset;
    m_InverseHorizon = 1.0f / preset.horizon;
    m_InverseMaxSpeed = 1.0f / maxSpeed;
}

float VelocitySampler::Penalty(const float* v, const float* position, float radius, const float* velocity,
                               const float* desiredVelocity) const
{
    float tmin = m_Preset.horizon;
    float side = 0.0f;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const AvoidanceCircle& circle = m_Circles[i];
        const float w = circle.weight;
        const float vab[3] = {v[0] - (velocity[0] + (circle.velocity[0] - velocity[0]) * w), 0.0f,
                              v[2] - (velocity[2] + (circle.velocity[2] - velocity[2]) * w)};
        side += VsClamp01(VsMin(0.5f + 0.5f * VsDot2(circle.dp, vab), 2.0f * VsDot2(circle.np, vab)));
        const float s[3] = {circle.position[0] - position[0], 0.0f, circle.position[2] - position[2]};
        float htmin = 0.0f, htmax = 0.0f;
        if (!VsSweepCircleCircle(s, circle.radius, vab, radius, htmin, htmax))
            continue;
        // Already overlapping: move out quickly.
        if (htmin < 0.0f && htmax > 0.0f)
            htmin = -htmin * 0.5f;
        if (htmin >= 0.0f && htmin < tmin)
            tmin = htmin;
    }
    float smin = m_Preset.horizon;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const AvoidanceSegment& segment = m_Segments[i];
        float htmin = 0.0f;
        if (segment.touching)
        {
            const float ex = segment.end[0] - segment.start[0], ez = segment.end[2] - segment.start[2];
            if (ez * v[0] - ex * v[2] > 0.0f)
                continue; // the wall faces away
            smin = 0.0f;
            break;
        }
        if (!VsIntersectRaySegment(position, v, segment.start, segment.end, htmin))
            continue;
        if (htmin < smin)
            smin = htmin;
    }
    tmin = VsMin(tmin, 2.0f * smin);
    if (m_CircleCount > 0)
        side /= float(m_CircleCount);
    const float desired = VsLength2D(v[0] - desiredVelocity[0], v[2] - desiredVelocity[2]) * m_InverseMaxSpeed;
    const float current = VsLength2D(v[0] - velocity[0], v[2] - velocity[2]) * m_InverseMaxSpeed;
    return m_Preset.desiredWeight * desired + m_Preset.currentWeight * current + m_Preset.sideWeight * side +
           m_Preset.impactWeight / (0.1f + tmin * m_InverseHorizon);
}

int VelocitySampler::Sample(const float* position, float radius, float maxSpeed, const float* velocity,
                            const float* desiredVelocity, const AvoidancePreset& preset, float* result)
{
    if (m_CircleCount == 0 && m_SegmentCount == 0)
    {
        if (VsFinite3(desiredVelocity))
            VsCopy3(result, desiredVelocity);
        else
            result[0] = result[1] = result[2] = 0.0f;
        return 0;
    }
    result[0] = result[1] = result[2] = 0.0f;
    if (!VsFinite3(position) || !VsFinite3(velocity) || !VsFinite3(desiredVelocity) || !std::isfinite(radius) ||
        !std::isfinite(maxSpeed) || !(preset.horizon > 0.0f) || !std::isfinite(preset.horizon))
        return 0;
    if (maxSpeed < 0.00001f)
        return 0;
    Prepare(position, maxSpeed, desiredVelocity, preset);

    float pattern[kMaxPatternPoints * 2];
    const int nd = preset.divisions < 1 ? 1 : (preset.divisions > int(kMaxDivisions) ? int(kMaxDivisions) : int(preset.divisions));
    const int nr = preset.rings < 1 ? 1 : (preset.rings > int(kMaxRings) ? int(kMaxRings) : int(preset.rings));
    const float da = 2.0f * 3.14159265358979f / float(nd);
    const float a0 = std::atan2(desiredVelocity[2], desiredVelocity[0]);
    int points = 1;
    pattern[0] = pattern[1] = 0.0f;
    for (int j = 0; j < nr; ++j)
    {
        const float r = float(nr - j) / float(nr);
        float a = a0 + ((j & 1) ? da * 0.5f : 0.0f);
        for (int i = 0; i < nd; ++i)
        {
            pattern[points * 2 + 0] = r * std::cos(a);
            pattern[points * 2 + 1] = r * std::sin(a);
            ++points;
            a += da;
        }
    }

    float cr = maxSpeed * (1.0f - preset.velocityBias);
    float centre[3] = {desiredVelocity[0] * preset.velocityBias, 0.0f, desiredVelocity[2] * preset.velocityBias};
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int scored = 0;
    for (int round = 0; round < preset.depth; ++round)
    {
        float best[3] = {0.0f, 0.0f, 0.0f};
        float bestPenalty = 0.0f;
        bool any = false;
        for (int i = 0; i < points; ++i)
        {
            const float candidate[3] = {centre[0] + pattern[i * 2 + 0] * cr, 0.0f, centre[2] + pattern[i * 2 + 1] * cr};
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limit)
                continue;
            const float penalty = Penalty(candidate, position, radius, velocity, desiredVelocity);
            ++scored;
            if (!any || penalty < bestPenalty)
            {
                bestPenalty = penalty;
                VsCopy3(best, candidate);
                any = true;
            }
        }
        VsCopy3(centre, best);
        cr *= 0.5f;
    }
    if (VsFinite3(centre))
        VsCopy3(result, centre);
    return scored;
}
