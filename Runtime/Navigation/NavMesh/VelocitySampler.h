#pragma once

// Picks the velocity nearest to what an agent wants that does not run into its neighbours (moving
// circles) or walls (segments) within a time horizon, by scoring a ring pattern of candidate
// velocities around a centre that is refined a few times. Everything lives inside the sampler.

#include <cstdint>

struct AvoidancePreset
{
    float velocityBias;
    float desiredWeight;
    float currentWeight;
    float sideWeight;
    float impactWeight;
    float horizon;
    uint8_t divisions;
    uint8_t rings;
    uint8_t depth;
};

enum { kAvoidancePresetCount = 5 };

// The crowd's presets, indexed by the agent's avoidance type.
const AvoidancePreset& DefaultAvoidancePreset(int index);

struct AvoidanceCircle
{
    float position[3];
    float velocity[3];
    float radius;
    float weight;
    float desiredVelocity[3];
    float dp[3];
    float np[3];
};

struct AvoidanceSegment
{
    float start[3];
    float end[3];
    uint8_t touching;
};

class VelocitySampler
{
public:
    enum { kMaxCircles = 8, kMaxSegments = 8, kMaxDivisions = 32, kMaxRings = 4, kMaxPatternPoints = 1 + kMaxRings * kMaxDivisions };

    VelocitySampler() { Reset(); }

    void Reset();
    // Ignored when full or when a value is not finite.
    void AddCircle(const float* position, float radius, float weight, const float* velocity, const float* desiredVelocity);
    void AddSegment(const float* start, const float* end);

    // The planned velocity into result; answers the number of candidates scored.
    int Sample(const float* position, float radius, float maxSpeed, const float* velocity,
               const float* desiredVelocity, const AvoidancePreset& preset, float* result);

    // The penalty of candidate v after Sample's preparation (exposed for tests and benchmarks).
    float Penalty(const float* v, const float* position, float radius, const float* velocity,
                  const float* desiredVelocity) const;

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const AvoidanceCircle& GetCircle(int i) const { return m_Circles[i]; }
    const AvoidanceSegment& GetSegment(int i) const { return m_Segments[i]; }
    const AvoidancePreset& GetPreset() const { return m_Preset; }
    float GetInverseHorizon() const { return m_InverseHorizon; }
    float GetInverseMaxSpeed() const { return m_InverseMaxSpeed; }

    // The preparation step of Sample alone: directions, side normals, touching flags, the preset.
    void Prepare(const float* position, float maxSpeed, const float* desiredVelocity, const AvoidancePreset& preset);

private:
    AvoidancePreset m_Preset;
    float m_InverseHorizon;
    float m_InverseMaxSpeed;
    AvoidanceCircle m_Circles[kMaxCircles];
    AvoidanceSegment m_Segments[kMaxSegments];
    int32_t m_CircleCount;
    int32_t m_SegmentCount;
};
