#include "Runtime/Particles/ShapeModule.h"

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const float kTwoPi = 6.28318530717958647692f;

// θ = (1 - u) × 2π.
inline float Turn(float u) { return (1.0f - u) * kTwoPi; }

inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// (cos θ, sin θ) scaled to unit length; (0, 0) when it degenerates.
inline void RimPoint(float theta, float& x, float& y)
{
    x = std::cos(theta);
    y = std::sin(theta);
    const float length = std::sqrt(x * x + y * y);
    if (length > 1e-5f)
        x /= length, y /= length;
    else
        x = y = 0.0f;
}

// A point of the unit disc, uniform over its area: θ from the first draw, r = √(1 − u) from the
// second.
inline void DiscPoint(ParticleRandom& generator, float& x, float& y)
{
    const float theta = Turn(generator.GetFloat());
    const float r = std::sqrt(1.0f - generator.GetFloat());
    x = r * std::cos(theta);
    y = r * std::sin(theta);
}


inline uint8_t Tint(uint8_t channel, uint8_t tint) { return uint8_t((uint32_t(channel) * (uint32_t(tint) + 1u)) >> 8); }
} // namespace

ShapeModule::ShapeModule()
    : ParticleSystemModule(true), type(kShapeConeBase), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f),
      boxY(1.0f), boxZ(1.0f), placementMode(kPlacementVertex), randomDirection(false), cachedMesh(nullptr),
      totalArea(0.0f)
{
}

ShapeModule::~ShapeModule() { meshUser.Unlink(); }

void ShapeModule::AfterLoad(Object* system, const ParticleSystemReadOnlyState& readOnly)
{
    meshUser.Unlink();
    meshUser.SetOwner(system);
    cachedMesh = m_Mesh.Get();
    // The mesh sends its messages to the node's owner: no owner, no link.
    if (cachedMesh && system)
        cachedMesh->AddObjectUser(meshUser);
    BuildMeshCache();
    ResetSeed(readOnly);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& readOnly)
{
    random.SetSeed(readOnly.randomSeed ? readOnly.randomSeed : NextParticleSystemSeed());
}

void ShapeModule::MeshDestroyed()
{
    cachedMesh = nullptr;
    meshUser.Unlink();
}

void ShapeModule::ClearMeshCache()
{
    vertexCache.clear();
    triangleCache.clear();
    totalArea = 0.0f;
}

void ShapeModule::BuildMeshCache()
{
    ClearMeshCache();
    if (!cachedMesh || cachedMesh->GetSubMeshCount() == 0)
        return;
    Mesh& mesh = *cachedMesh;
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    if (subMesh.topology != 0 && subMesh.topology != 1)
    {
        cachedMesh = nullptr;
        return;
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    const VertexData& vertexData = mesh.GetVertexData();
    const StrideIterator<Vector3f> positions = vertexData.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    if (!positions || vertexCount == 0)
        return;

    // The submesh's indices, never beyond the mesh's index buffer.
    const size_t bufferIndices = mesh.GetIndexCount16();
    const size_t firstIndex = subMesh.firstByte / 2;
    const size_t indexCount = firstIndex < bufferIndices ? std::min<size_t>(subMesh.indexCount, bufferIndices - firstIndex) : 0;
    const uint16_t* indices = indexCount ? mesh.GetSubMeshBuffer16(0) : nullptr;
    std::vector<uint16_t> unrolled;
    size_t listCount = indexCount - indexCount % 3;  // whole triangles only
    if (indices && subMesh.topology == 1)
    {
        unrolled.resize(CountTrianglesInStrip(indices, indexCount) * 3);
        listCount = unrolled.empty() ? 0 : Destripify(indices, indexCount, unrolled.data());
        indices = unrolled.data();
    }

    triangleCache.Reserve(listCount / 3);
    for (size_t i = 0; indices && i + 3 <= listCount; i += 3)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // An index outside the vertices would be read out of the vertex arrays twice over.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        ShapeTriangle triangle;
        triangle.area = TriangleArea(positions[a], positions[b], positions[c]);
        triangle.index[0] = a;
        triangle.index[1] = b;
        triangle.index[2] = c;
        triangleCache.push_back(triangle);
        totalArea += triangle.area;
    }
    std::sort(triangleCache.begin(), triangleCache.end(),
              [](const ShapeTriangle& x, const ShapeTriangle& y) { return x.area > y.area; });

    const StrideIterator<Vector3f> normals = vertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const StrideIterator<ColorRGBA32> colors = vertexData.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    vertexCache.resize_uninitialized(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        ShapeVertex& v = vertexCache[i];
        v.position = positions[i];
        v.normal = normals ? normals[i] : Vector3f(0.0f, 0.0f, 0.0f);
        v.color = colors ? colors[i] : ColorRGBA32{255, 255, 255, 255};
    }
}

void ShapeModule::SampleMeshSurface(ParticleRandom& generator, Vector3f& position, Vector3f& normal, ColorRGBA32& tint) const
{
    const float target = (1.0f - generator.GetFloat()) * totalArea;
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t i = 0; i < triangleCache.size(); ++i)
    {
        sum += triangleCache[i].area;
        if (!(sum < target))
        {
            chosen = i;
            break;
        }
    }
    const ShapeTriangle& triangle = triangleCache[chosen];
    float a = generator.GetFloat(), b = generator.GetFloat();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float c = 1.0f - a - b;
    if (placementMode == kPlacementEdge)
    {
        // The vertex opposite the chosen edge gives its weight to the edge's two ends.
        const int edge = int(generator.GetFloat() * 3.0f) % 3;
        float* weights[3] = {&a, &b, &c};
        float& opposite = *weights[(edge + 2) % 3];
        *weights[edge] += opposite * 0.5f;
        *weights[(edge + 1) % 3] += opposite * 0.5f;
        opposite = 0.0f;
    }
    const ShapeVertex& v0 = vertexCache[triangle.index[0]];
    const ShapeVertex& v1 = vertexCache[triangle.index[1]];
    const ShapeVertex& v2 = vertexCache[triangle.index[2]];
    position = v0.position * a + v1.position * b + v2.position * c;
    normal = v0.normal * a + v1.normal * b + v2.normal * c;
    const auto mix = [a, b, c](uint8_t x, uint8_t y, uint8_t z) { return (x * a + y * b + z * c) * (1.0f / 255.0f); };
    tint = ColorRGBA32FromFloats(mix(v0.color.r, v1.color.r, v2.color.r), mix(v0.color.g, v1.color.g, v2.color.g),
                                 mix(v0.color.b, v1.color.b, v2.color.b), mix(v0.color.a, v1.color.a, v2.color.a));
}

template<int kType>
void ShapeModule::StartShape(const ParticleSystemState& state, ParticleSystemParticles& particles,
                             const Matrix4x4f& emissionMatrix, size_t fromIndex)
{
    const size_t count = particles.GetCount();
    const float alpha = angle * kTwoPi / 360.0f;
    const float sinAlpha = std::sin(alpha), cosAlpha = std::cos(alpha);
    const bool discShape = kType == kShapeConeBase || kType == kShapeConeBaseRim;
    const bool randomizeDirection = randomDirection && !discShape;
    const bool axes = particles.HasRotationAxis();
    const Vector3f scale = state.emitterScale;
    // Locals rather than members: the colour tints are byte stores, which may alias anything.
    ParticleRandom generator = random;
    Vector3f* const position = particles.position.data();
    Vector3f* const velocity = particles.velocity.data();
    Vector3f* const rotationAxis = axes ? particles.rotationAxis.data() : nullptr;
    ColorRGBA32* const color = particles.color.data();

    for (size_t i = fromIndex; i < count; ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
        ColorRGBA32 tint{255, 255, 255, 255};
        switch (kType)
        {
            case kShapeSphereVolume:
            case kShapeSphereSurface:
            case kShapeHemisphereVolume:
            case kShapeHemisphereSurface:
            {
                const float z = 1.0f - 2.0f * generator.GetFloat();
                const float theta = Turn(generator.GetFloat());
                const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
                const bool volume = kType == kShapeSphereVolume || kType == kShapeHemisphereVolume;
                const float k = volume ? radius * std::pow(generator.GetFloat(), 1.0f / 3.0f) : radius;
                p = Vector3f(s * std::cos(theta), s * std::sin(theta), z) * k;
                if (kType == kShapeHemisphereVolume || kType == kShapeHemisphereSurface)
                    p.z = std::fabs(p.z);
                d = p;
                break;
            }
            case kShapeConeBase:
            {
                float cx, cy;
                DiscPoint(generator, cx, cy);
                p = Vector3f(radius * cx, radius * cy, 0.0f);
                if (randomDirection)
                    DiscPoint(generator, cx, cy);
                d = Vector3f(sinAlpha * cx, sinAlpha * cy, cosAlpha);
                break;
            }
            case kShapeBox:
                p = Vector3f(boxX * 0.5f * (1.0f - 2.0f * generator.GetFloat()), boxY * 0.5f * (1.0f - 2.0f * generator.GetFloat()),
                             boxZ * 0.5f * (1.0f - 2.0f * generator.GetFloat()));
                break;
            case kShapeConeBaseRim:
            {
                float cx, cy;
                RimPoint(Turn(generator.GetFloat()), cx, cy);
                p = Vector3f(radius * cx, radius * cy, 0.0f);
                if (randomDirection)
                    DiscPoint(generator, cx, cy);
                d = Vector3f(sinAlpha * cx, sinAlpha * cy, cosAlpha);
                break;
            }
            case kShapeConeVolume:
            {
                float cx, cy;
                DiscPoint(generator, cx, cy);
                d = Vector3f(sinAlpha * cx, sinAlpha * cy, cosAlpha);
                p = Vector3f(radius * cx, radius * cy, 0.0f) + NormalizeOrZero(d) * (length * generator.GetFloat());
                break;
            }
            case kShapeConeVolumeRim:
            {
                float cx, cy;
                RimPoint(Turn(generator.GetFloat()), cx, cy);
                d = Vector3f(sinAlpha * cx, sinAlpha * cy, cosAlpha);
                p = Vector3f(radius * cx, radius * cy, 0.0f) + NormalizeOrZero(d) * (length * generator.GetFloat());
                break;
            }
            case kShapeMesh:
                if (placementMode == kPlacementVertex)
                {
                    const ShapeVertex& v = vertexCache[generator.Get() % vertexCache.size()];
                    p = v.position;
                    d = v.normal;
                    tint = v.color;
                }
                else
                    SampleMeshSurface(generator, p, d, tint);
                break;
            default:
                break;
        }

        if (randomizeDirection)
        {
            const float z = 1.0f - 2.0f * generator.GetFloat();
            const float theta = Turn(generator.GetFloat());
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            d = Vector3f(s * std::cos(theta), s * std::sin(theta), z);
        }
        d = NormalizeOrZero(d);
        const Vector3f offset = emissionMatrix.MultiplyVector3(Scale(p, scale));
        position[i] += offset;
        const float speed = Magnitude(velocity[i]);
        velocity[i] = emissionMatrix.MultiplyVector3(d * speed);
        if (axes)
        {
            const Vector3f up(0.0f, 0.0f, 1.0f);
            Vector3f axis = Cross(up, d);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Cross(up, offset);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Vector3f(0.0f, 1.0f, 0.0f);
            rotationAxis[i] = axis / Magnitude(axis);
        }
        if (kType == kShapeMesh)
        {
            ColorRGBA32& c = color[i];
            c = ColorRGBA32{Tint(c.r, tint.r), Tint(c.g, tint.g), Tint(c.b, tint.b), Tint(c.a, tint.a)};
        }
    }
    random = generator;
}

// One loop per shape: the type is a constant inside it, so each loop keeps only its own case.
void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& particles,
                        const Matrix4x4f& emissionMatrix, size_t fromIndex)
{
    switch (type)
    {
        case kShapeSphereVolume: return StartShape<kShapeSphereVolume>(state, particles, emissionMatrix, fromIndex);
        case kShapeSphereSurface: return StartShape<kShapeSphereSurface>(state, particles, emissionMatrix, fromIndex);
        case kShapeHemisphereVolume: return StartShape<kShapeHemisphereVolume>(state, particles, emissionMatrix, fromIndex);
        case kShapeHemisphereSurface: return StartShape<kShapeHemisphereSurface>(state, particles, emissionMatrix, fromIndex);
        case kShapeConeBase: return StartShape<kShapeConeBase>(state, particles, emissionMatrix, fromIndex);
        case kShapeBox: return StartShape<kShapeBox>(state, particles, emissionMatrix, fromIndex);
        case kShapeMesh:
            if (cachedMesh && !vertexCache.empty() && !triangleCache.empty())
                StartShape<kShapeMesh>(state, particles, emissionMatrix, fromIndex);
            return;
        case kShapeConeBaseRim: return StartShape<kShapeConeBaseRim>(state, particles, emissionMatrix, fromIndex);
        case kShapeConeVolume: return StartShape<kShapeConeVolume>(state, particles, emissionMatrix, fromIndex);
        case kShapeConeVolumeRim: return StartShape<kShapeConeVolumeRim>(state, particles, emissionMatrix, fromIndex);
        default:
            // A type CheckConsistency has not clamped yet: the particles keep the emitter's +z.
            return StartShape<-1>(state, particles, emissionMatrix, fromIndex);
    }
}

void ShapeModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& emitterScale,
                                  float nearDistance, float farDistance) const
{
    const float alpha = angle * kTwoPi / 360.0f;
    const float sinAlpha = std::sin(alpha), cosAlpha = std::cos(alpha);
    Vector3f pMin(0.0f, 0.0f, 0.0f), pMax(0.0f, 0.0f, 0.0f);
    switch (type)
    {
        case kShapeSphereVolume:
        case kShapeSphereSurface:
            pMin = Vector3f(-radius, -radius, -radius);
            pMax = Vector3f(radius, radius, radius);
            break;
        case kShapeHemisphereVolume:
        case kShapeHemisphereSurface:
            pMin = Vector3f(-radius, -radius, 0.0f);
            pMax = Vector3f(radius, radius, radius);
            break;
        case kShapeConeBase:
        case kShapeConeBaseRim:
            pMin = Vector3f(-radius, -radius, 0.0f);
            pMax = Vector3f(radius, radius, 0.0f);
            break;
        case kShapeBox:
            pMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
            pMin = -pMax;
            break;
        case kShapeMesh:
            if (cachedMesh && cachedMesh->GetSubMeshCount())
            {
                const AABB& box = cachedMesh->GetSubMesh(0).localAABB;
                pMin = box.m_Center - box.m_Extent;
                pMax = box.m_Center + box.m_Extent;
            }
            break;
        case kShapeConeVolume:
        case kShapeConeVolumeRim:
        {
            const float side = radius + length * sinAlpha;
            pMin = Vector3f(-side, -side, 0.0f);
            // A volume cone's particle near the axis moves the whole length up (its direction is
            // steeper than the mantle); a rim particle moves along the mantle, length × cos α up.
            pMax = Vector3f(side, side, type == kShapeConeVolume ? length : length * cosAlpha);
            break;
        }
        default:
            break;
    }
    pMin = Scale(pMin, emitterScale);
    pMax = Scale(pMax, emitterScale);

    Vector3f dMin, dMax;
    if (randomDirection && type != kShapeConeBase && type != kShapeConeBaseRim)
    {
        dMin = Vector3f(-1.0f, -1.0f, -1.0f);
        dMax = Vector3f(1.0f, 1.0f, 1.0f);
        nearDistance = std::fabs(nearDistance);
        farDistance = std::fabs(farDistance);
    }
    else
        switch (type)
        {
            case kShapeHemisphereVolume:
            case kShapeHemisphereSurface:
                dMin = Vector3f(-1.0f, -1.0f, 0.0f);
                dMax = Vector3f(1.0f, 1.0f, 1.0f);
                break;
            case kShapeBox:
                dMin = Vector3f(0.0f, 0.0f, 0.0f);
                dMax = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kShapeConeBase:
            case kShapeConeBaseRim:
            case kShapeConeVolume:
            case kShapeConeVolumeRim:
                dMin = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
                dMax = Vector3f(sinAlpha, sinAlpha, 1.0f);
                break;
            default:
                dMin = Vector3f(-1.0f, -1.0f, -1.0f);
                dMax = Vector3f(1.0f, 1.0f, 1.0f);
                break;
        }

    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = pMin[axis], hi = pMax[axis], dlo = dMin[axis], dhi = dMax[axis];
        boundsMin[axis] = std::min({nearDistance * dhi, nearDistance * dlo, lo + farDistance * dlo, lo});
        boundsMax[axis] = std::max({hi + farDistance * dhi, hi, nearDistance * dhi, nearDistance * dlo});
    }
}

void ShapeModule::CheckConsistency()
{
    type = std::max(0, std::min(type, int32_t(kShapeConeVolumeRim)));
    placementMode = std::max(0, std::min(placementMode, int32_t(kPlacementTriangle)));
    angle = std::max(0.0f, std::min(angle, 90.0f));
    radius = radius > 0.01f ? radius : 0.01f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
}
