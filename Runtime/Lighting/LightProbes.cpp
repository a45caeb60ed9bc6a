#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LightProbesDetail
{
// The two coordinates that remain when axis k is dropped, in cyclic order (so that their 2D
// cross product equals component k of the 3D one).
inline void Project(const Vector3f& v, int k, double& u, double& w)
{
    if (k == 0)
    {
        u = v.y;
        w = v.z;
    }
    else if (k == 1)
    {
        u = v.z;
        w = v.x;
    }
    else
    {
        u = v.x;
        w = v.y;
    }
}

inline double Cross2(const Vector3f& a, const Vector3f& b, int k)
{
    double au, av, bu, bv;
    Project(a, k, au, av);
    Project(b, k, bu, bv);
    return au * bv - av * bu;
}
} // namespace LightProbesDetail

using namespace LightProbesDetail;

void MarkLightProbeArrayData(TypeTree& parent, const char* field)
{
    for (TypeTree& child : parent.children)
        if (child.name == field)
            for (TypeTree& array : child.children)
                for (TypeTree& data : array.children)
                    if (data.name == "data")
                        data.metaFlags |= 0x200000u;
}

LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightProbes() : nullptr;
}

int ActiveLightProbeImage(const CachedReader& reader)
{
    const ResourceImage* active = reader.GetActiveResourceImage();
    for (int i = 0; active && i < kResourceImageCount; ++i)
        if (reader.GetResourceImageGroup().images[i] == active)
            return i;
    return -1;
}

bool ReadLightProbeArrayFromImage(BinaryReadTransfer& transfer, const void*& elements, uint32_t& count,
                                  size_t elementBytes, size_t alignment)
{
    CachedReader& reader = transfer.GetCachedReader();
    const ResourceImage* image = reader.GetActiveResourceImage();
    uint32_t stored = 0, offset = 0;
    transfer.ReadValue(stored);
    transfer.ReadValue(offset);
    elements = nullptr;
    count = 0;
    bool ok = stored == 0;
    if (stored && image && image->ContainsRange(offset, uint64_t(stored) * elementBytes))
        if (const uint8_t* data = reader.GetResourceImageData(offset))
            if (reinterpret_cast<uintptr_t>(data) % alignment == 0)
            {
                elements = data;
                count = stored;
                ok = true;
            }
    reader.SetActiveResourceImage(-1);
    return ok;
}

bool LightProbes::ValidateData(bool truncated, bool imageFailed)
{
    const size_t probes = m_BakedPositions.size();
    const size_t cells = m_Tetrahedra.size();
    const char* problem = nullptr;
    if (truncated)
    {
        // The reader has reported the damaged stream; the partial tables are dropped silently.
        m_Tetrahedra.clear();
        return false;
    }
    if (imageFailed)
        problem = "an array lies outside its resource image";
    else if (m_BakedCoefficients.size() != probes)
        problem = "the coefficient sets do not match the positions";
    else if (cells && m_HullRays.size() != probes)
        problem = "the hull rays do not match the positions";
    else
        for (const LightProbeTetrahedron& cell : m_Tetrahedra)
        {
            const int probeCount = cell.indices[3] < 0 ? 3 : 4;
            for (int i = 0; i < probeCount && !problem; ++i)
                if (cell.indices[i] < 0 || size_t(cell.indices[i]) >= probes)
                    problem = "a cell names a probe that does not exist";
            for (int i = 0; i < 4 && !problem; ++i)
                if (cell.neighbors[i] < 0 || size_t(cell.neighbors[i]) >= cells)
                    problem = "a cell names a neighbour that does not exist";
            if (problem)
                break;
        }
    if (!problem)
        return true;
    VOREL_ERROR_OBJECT(FormatString("Light probes \"%s\" are damaged (%s); they give no light.", GetName(), problem),
                       GetInstanceID());
    m_Tetrahedra.clear();
    return false;
}

bool LightProbes::SetData(const std::vector<Vector3f>& positions, const std::vector<LightProbeCoefficients>& coefficients,
                          const std::vector<LightProbeTetrahedron>& tetrahedra, const std::vector<Vector3f>& hullRays)
{
    m_BakedPositions.Owned() = positions;
    m_BakedCoefficients.Owned() = coefficients;
    m_Tetrahedra.Owned() = tetrahedra;
    m_HullRays.Owned() = hullRays;
    return ValidateData();
}

void LightProbes::SetCoefficients(const float* data, int count)
{
    const int probes = GetProbeCount();
    if (!data || count != probes * 27)
    {
        VOREL_ERROR(FormatString("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                                 count / 27, probes));
        return;
    }
    std::vector<LightProbeCoefficients>& coefficients = m_BakedCoefficients.Owned();
    coefficients.resize(size_t(probes));
    if (probes)
        std::memcpy(coefficients.data(), data, sizeof(float) * size_t(count));
}

double LightProbes::SolveCubic(double a, double b, double c)
{
    const double a3 = a / 3.0;
    const double p = b / 3.0 - a3 * a3;
    const double q = a3 * a3 * a3 - a * b / 6.0 + c / 2.0;
    return SolveDepressedCubic(p, q, p * p * p + q * q, a3);
}

double LightProbes::SolveDepressedCubic(double p, double q, double d, double a3)
{
    if (d >= 0.0)
    {
        const double w = std::sqrt(d) - q;
        const double u = std::cbrt(w);
        // u = 0 (p = 0, q >= 0): the root is the cube root of -2q alone.
        if (std::fabs(u) < 1e-12)
            return std::cbrt(-2.0 * q) - a3;
        return u - p / u - a3;
    }
    // Rounding can put the cosine just outside [-1, 1].
    const double s = std::sqrt(-p * p * p);
    const double cosine = std::min(1.0, std::max(-1.0, -q / s));
    const double theta = std::acos(cosine);
    const double r = std::cbrt(s);
    return (r - p / r) * std::cos(theta / 3.0) - a3;
}

void LightProbes::GetBarycentricWeights(const Vector3f& p, int cellIndex, float weights[4], float& t) const
{
    const LightProbeTetrahedron& cell = m_Tetrahedra[size_t(cellIndex)];
    const LightProbeMatrix3x4& m = cell.matrix;
    if (cell.indices[3] >= 0)
    {
        const Vector3f d = p - m_BakedPositions[size_t(cell.indices[3])];
        for (int r = 0; r < 3; ++r)
            weights[r] = m.Get(r, 0) * d.x + m.Get(r, 1) * d.y + m.Get(r, 2) * d.z;
        weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        return;
    }
    const Vector3f& A = m_BakedPositions[size_t(cell.indices[0])];
    const Vector3f& B = m_BakedPositions[size_t(cell.indices[1])];
    const Vector3f& C = m_BakedPositions[size_t(cell.indices[2])];
    const float side = Dot(p - A, Cross(C - A, B - A));
    if (side < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        t = side;
        return;
    }
    double coef[3];
    for (int r = 0; r < 3; ++r)
        coef[r] = double(m.Get(r, 0)) * p.x + double(m.Get(r, 1)) * p.y + double(m.Get(r, 2)) * p.z + m.Get(r, 3);
    double offset;
    if (cell.indices[3] == -1)
        offset = SolveCubic(coef[0], coef[1], coef[2]);
    else if (std::fabs(coef[0]) < 0.00001)
        offset = std::fabs(coef[1]) > 0.00001 ? -coef[2] / coef[1] : 0.0;
    else
    {
        const double disc = coef[1] * coef[1] - 4.0 * coef[0] * coef[2];
        offset = disc < 0.0 ? 0.0 : (-coef[1] + std::sqrt(disc)) / (2.0 * coef[0]);
    }
    const float tf = float(offset);
    const Vector3f A2 = A + m_HullRays[size_t(cell.indices[0])] * tf;
    const Vector3f B2 = B + m_HullRays[size_t(cell.indices[1])] * tf;
    const Vector3f C2 = C + m_HullRays[size_t(cell.indices[2])] * tf;
    const Vector3f n = Cross(B2 - A2, C2 - A2);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const int k = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const double nk = k == 0 ? n.x : (k == 1 ? n.y : n.z);
    if (nk == 0.0)
        weights[0] = weights[1] = 0.0f;
    else
    {
        weights[0] = float(Cross2(B2 - p, C2 - p, k) / nk);
        weights[1] = float(Cross2(C2 - p, A2 - p, k) / nk);
    }
    weights[2] = 1.0f - weights[0] - weights[1];
    weights[3] = 0.0f;
    t = tf;
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float sh[27], int& cellIndex,
                                            float weights[4], float& t) const
{
    std::fill(sh, sh + 27, 0.0f);
    const int cellCount = GetCellCount();
    if (cellCount == 0)
    {
        cellIndex = -1;
        std::fill(weights, weights + 4, 0.0f);
        return;
    }
    if ((cellIndex < 0 || cellIndex >= cellCount) && renderer)
        cellIndex = renderer->GetLastLightProbeTetIndex();
    int current = (cellIndex < 0 || cellIndex >= cellCount) ? 0 : cellIndex;
    int previous = -1, beforePrevious = -1;
    for (int step = 0; step < cellCount; ++step)
    {
        GetBarycentricWeights(position, current, weights, t);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        if (current == beforePrevious)
            break;
        int face;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            face = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            face = 1;
        else if (weights[2] < weights[3])
            face = 2;
        else
            face = 3;
        beforePrevious = previous;
        previous = current;
        current = m_Tetrahedra[size_t(current)].neighbors[face];
        if (current < 0 || current >= cellCount)
            break;
    }
    cellIndex = current;
    if (current < 0 || current >= cellCount)
        return;
    if (renderer)
        renderer->GetLastLightProbeTetIndex() = current;
    const LightProbeTetrahedron& cell = m_Tetrahedra[size_t(current)];
    const int probeCount = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < probeCount; ++i)
    {
        const float* source = m_BakedCoefficients[size_t(cell.indices[i])].sh;
        const float w = weights[i];
        for (int k = 0; k < 27; ++k)
            sh[k] += w * source[k];
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)
VOREL_IMPLEMENT_CLASS(LightProbes, nullptr, nullptr, nullptr)
