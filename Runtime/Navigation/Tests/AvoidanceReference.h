#pragma once

// The avoidance penalty written plainly over raw neighbour and wall values, in any precision: the
// tests compare the sampler against it in double, the benchmarks time it in float.

#include <cmath>

namespace navtest
{
template <typename T>
struct RefCircle
{
    T pos[3], vel[3], dvel[3];
    T radius, weight;
};

template <typename T>
struct RefSegment
{
    T start[3], end[3];
};

struct RefWeights
{
    double desired, current, side, impact, horizon;
};

template <typename T>
T ReferencePenalty(const T* v, const T* p, T r, const T* vel, const T* dvel, T maxSpeed, const RefWeights& w,
                   const RefCircle<T>* circles, int circleCount, const RefSegment<T>* segments, int segmentCount)
{
    T tmin = T(w.horizon), side = 0;
    for (int i = 0; i < circleCount; ++i)
    {
        const RefCircle<T>& c = circles[i];
        T dp[3] = {c.pos[0] - p[0], c.pos[1] - p[1], c.pos[2] - p[2]};
        if (dp[0] * dp[0] + dp[1] * dp[1] + dp[2] * dp[2] < T(0.00001))
            dp[0] = 1;
        const T len = std::sqrt(dp[0] * dp[0] + dp[1] * dp[1] + dp[2] * dp[2]);
        dp[0] /= len;
        dp[2] /= len;
        const T dvx = c.dvel[0] - dvel[0], dvz = c.dvel[2] - dvel[2];
        const bool left = dvx * dp[2] - dvz * dp[0] < T(0.01);
        const T npx = left ? -dp[2] : dp[2], npz = left ? dp[0] : -dp[0];
        const T ax = v[0] - (vel[0] + (c.vel[0] - vel[0]) * c.weight);
        const T az = v[2] - (vel[2] + (c.vel[2] - vel[2]) * c.weight);
        T s1 = std::fmin(T(0.5) + T(0.5) * (dp[0] * ax + dp[2] * az), T(2) * (npx * ax + npz * az));
        side += std::fmin(std::fmax(s1, T(0)), T(1));
        const T a = ax * ax + az * az;
        if (a < T(0.0001))
            continue;
        const T sx = c.pos[0] - p[0], sz = c.pos[2] - p[2], R = r + c.radius;
        const T b = ax * sx + az * sz, cc = sx * sx + sz * sz - R * R, disc = b * b - a * cc;
        if (disc < 0)
            continue;
        T t0 = (b - std::sqrt(disc)) / a;
        const T t1 = (b + std::sqrt(disc)) / a;
        if (t0 < 0 && t1 > 0)
            t0 = -T(0.5) * t0;
        if (t0 >= 0 && t0 < tmin)
            tmin = t0;
    }
    T smin = T(w.horizon);
    for (int i = 0; i < segmentCount; ++i)
    {
        const RefSegment<T>& s = segments[i];
        const T ex = s.end[0] - s.start[0], ez = s.end[2] - s.start[2];
        // Squared horizontal distance from p to the segment.
        const T px = p[0] - s.start[0], pz = p[2] - s.start[2];
        const T ee = ex * ex + ez * ez;
        T u = ee > 0 ? (px * ex + pz * ez) / ee : 0;
        u = std::fmin(std::fmax(u, T(0)), T(1));
        const T qx = s.start[0] + ex * u - p[0], qz = s.start[2] + ez * u - p[2];
        if (qx * qx + qz * qz < T(0.0001))
        {
            if (ez * v[0] - ex * v[2] > 0)
                continue;
            smin = 0;
            break;
        }
        const T den = v[2] * ex - v[0] * ez;
        if (std::fabs(den) < T(0.000001))
            continue;
        const T t = (ez * px - ex * pz) / den, sp = (v[2] * px - v[0] * pz) / den;
        if (t >= 0 && sp >= 0 && sp <= 1 && t < smin)
            smin = t;
    }
    tmin = std::fmin(tmin, T(2) * smin);
    if (circleCount > 0)
        side /= T(circleCount);
    const T dx = v[0] - dvel[0], dz = v[2] - dvel[2], cx = v[0] - vel[0], cz = v[2] - vel[2];
    return T(w.desired) * std::sqrt(dx * dx + dz * dz) / maxSpeed +
           T(w.current) * std::sqrt(cx * cx + cz * cz) / maxSpeed + T(w.side) * side +
           T(w.impact) / (T(0.1) + tmin / T(w.horizon));
}
} // namespace navtest
