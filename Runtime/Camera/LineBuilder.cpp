#include "Runtime/Camera/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LineBuilderDetail
{
// start and end are the channel bytes divided by 255 (done once per build).
uint8_t LerpChannel(float start, float end, float t)
{
    float value = (1.0f - t) * start + t * end;
    value = std::min(std::max(value, 0.0f), 1.0f);
    return uint8_t(value * 255.0f + 0.5f);
}

// 18 bits of t: the entry k in the upper two, the fraction f in the next eight.
ColorRGBA32 TableColor(const ColorRGBA32* table, float t)
{
    const uint32_t u = uint32_t(double(t) * 262143.0);
    const uint32_t k = u >> 16;
    const int f = int((u >> 8) & 255u);
    const ColorRGBA32& a = table[k];
    const ColorRGBA32& b = table[std::min<uint32_t>(k + 1, kLineColorTableSize - 1)];
    const auto mix = [f](uint8_t from, uint8_t to) {
        const int delta = int(to) - int(from);
        // Floor division (the difference may be negative).
        const int step = delta * f >= 0 ? (delta * f) / 256 : -((-delta * f + 255) / 256);
        return uint8_t(int(from) + step);
    };
    return ColorRGBA32{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}
} // namespace LineBuilderDetail

using namespace LineBuilderDetail;

void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int count)
{
    // Everything read per point is held in scalar locals: the output may alias what the compiler
    // cannot rule out, and small vector temporaries round-trip through the stack.
    const Matrix4x4f& matrix = parameters.worldToCamera;
    const float m0 = matrix[0], m1 = matrix[1], m2 = matrix[2], m4 = matrix[4], m5 = matrix[5], m6 = matrix[6];
    const float m8 = matrix[8], m9 = matrix[9], m10 = matrix[10], m12 = matrix[12], m13 = matrix[13], m14 = matrix[14];
    LineStripVertex* out = parameters.outVertices;
    const ColorRGBA32* const table = parameters.colorTable;
    const float startWidth = parameters.startWidth, endWidth = parameters.endWidth;
    const ColorRGBA32 startColor = parameters.m_StartColor, endColor = parameters.m_EndColor;
    const float sr = float(startColor.r) / 255.0f, sg = float(startColor.g) / 255.0f;
    const float sb = float(startColor.b) / 255.0f, sa = float(startColor.a) / 255.0f;
    const float er = float(endColor.r) / 255.0f, eg = float(endColor.g) / 255.0f;
    const float eb = float(endColor.b) / 255.0f, ea = float(endColor.a) / 255.0f;
#if defined(__SSE2__)
    const __m128 start4 = _mm_setr_ps(sr, sg, sb, sa), end4 = _mm_setr_ps(er, eg, eb, ea);
    const __m128 one4 = _mm_set1_ps(1.0f), scale4 = _mm_set1_ps(255.0f), half4 = _mm_set1_ps(0.5f);
#endif
    float* const boundsOut = parameters.outBounds;
    float minX = boundsOut[0], minY = boundsOut[1], minZ = boundsOut[2];
    float maxX = boundsOut[3], maxY = boundsOut[4], maxZ = boundsOut[5];
    const float lastIndex = float(count - 1);

    float px = points[0].x, py = points[0].y, pz = points[0].z;
    float cx = m0 * px + m4 * py + m8 * pz + m12;
    float cy = m1 * px + m5 * py + m9 * pz + m13;
    float cz = m2 * px + m6 * py + m10 * pz + m14;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / lastIndex;
        float nx = cx, ny = cy, nz = cz;
        if (i + 1 < count)
        {
            const float qx = points[i + 1].x, qy = points[i + 1].y, qz = points[i + 1].z;
            nx = m0 * qx + m4 * qy + m8 * qz + m12;
            ny = m1 * qx + m5 * qy + m9 * qz + m13;
            nz = m2 * qx + m6 * qy + m10 * qz + m14;
            dx = nx - cx;
            dy = ny - cy;
            dz = nz - cz;
        }
        // The last point keeps the direction of the segment before it.
        float sx = cy * dz - cz * dy;
        float sy = cz * dx - cx * dz;
        const float squared = sx * sx + sy * sy;
        if (squared != 0.0f)
        {
            const float inverse = 1.0f / std::sqrt(squared);
            sx *= inverse;
            sy *= inverse;
        }
        const float half = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
        ColorRGBA32 color;
        if (table)
            color = TableColor(table, t);
        else
        {
#if defined(__SSE2__)
            // The four channels of LerpChannel at once: the same operations in the same order.
            const __m128 tt = _mm_set1_ps(t);
            const __m128 value = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one4, tt), start4), _mm_mul_ps(tt, end4));
            const __m128 clamped = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), one4);
            const __m128i channels = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale4), half4));
            const __m128i words = _mm_packs_epi32(channels, channels);
            const uint32_t packed = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            std::memcpy(&color, &packed, sizeof color);
#else
            color = ColorRGBA32{LerpChannel(sr, er, t), LerpChannel(sg, eg, t), LerpChannel(sb, eb, t),
                                LerpChannel(sa, ea, t)};
#endif
        }
        const float hx = half * sx, hy = half * sy;
        out[0].position.x = cx + hx;
        out[0].position.y = cy + hy;
        out[0].position.z = cz;
        out[0].color = color;
        out[0].u = t;
        out[0].v = 1.0f;
        out[1].position.x = cx - hx;
        out[1].position.y = cy - hy;
        out[1].position.z = cz;
        out[1].color = color;
        out[1].u = t;
        out[1].v = 0.0f;
        out += 2;

        minX = px < minX ? px : minX;
        minY = py < minY ? py : minY;
        minZ = pz < minZ ? pz : minZ;
        maxX = px > maxX ? px : maxX;
        maxY = py > maxY ? py : maxY;
        maxZ = pz > maxZ ? pz : maxZ;
        if (i + 1 < count)
        {
            px = points[i + 1].x;
            py = points[i + 1].y;
            pz = points[i + 1].z;
        }
        cx = nx;
        cy = ny;
        cz = nz;
    }
    boundsOut[0] = minX;
    boundsOut[1] = minY;
    boundsOut[2] = minZ;
    boundsOut[3] = maxX;
    boundsOut[4] = maxY;
    boundsOut[5] = maxZ;
}
