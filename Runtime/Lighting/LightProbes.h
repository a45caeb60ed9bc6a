#pragma once

// Class 197, a scene's baked light probes: positions with second-order spherical harmonics (27
// floats each, coefficient k of channel c at 3k + c), a tetrahedral decomposition closed by outer
// cells on the hull faces, and one hull ray per probe. A renderer's baked light is the SH of the
// cell containing its probe position, blended with barycentric weights; the search walks from the
// cell found last time for the same renderer. Loaded data is checked once: counts that disagree or
// indices outside their tables leave the asset without cells (it then gives no light).
// Main thread only.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"

#include <type_traits>
#include <vector>

class Renderer;

// The SH of one probe.
struct LightProbeCoefficients
{
    float sh[27];

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {
            "sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",  "sh[7]",  "sh[8]",
            "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

// A 3 x 4 matrix kept column by column (element (r, c) at r + 3c), stored row by row.
struct LightProbeMatrix3x4
{
    float m[12];

    float Get(int row, int column) const { return m[row + 3 * column]; }
    float& Get(int row, int column) { return m[row + 3 * column]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                               "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(m[r + 3 * c], kNames[r * 4 + c]);
    }
};

// One cell: four probes (three for an outer cell, whose fourth index is negative), the cell across
// each face (opposite vertex i), and the weight matrix (inner) or the offset polynomial (outer).
struct LightProbeTetrahedron
{
    int indices[4];
    int neighbors[4];
    LightProbeMatrix3x4 matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

// Adds the meta flag 0x200000 to the "data" node of the named array field under the node.
void MarkLightProbeArrayData(TypeTree& parent, const char* field);

// An array of the asset: its own elements, or a view of elements lying in a resource image,
// which the asset then uses in place (the image stays loaded while its file is open).
template<class T>
class LightProbeArray
{
public:
    size_t size() const { return m_View ? m_ViewCount : m_Owned.size(); }
    bool empty() const { return size() == 0; }
    const T* data() const { return m_View ? m_View : m_Owned.data(); }
    const T& operator[](size_t i) const { return data()[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    bool IsView() const { return m_View != nullptr; }

    // The owned elements for changing; a view is dropped first (the array is then empty).
    std::vector<T>& Owned()
    {
        m_View = nullptr;
        m_ViewCount = 0;
        return m_Owned;
    }
    void SetView(const T* elements, size_t count)
    {
        std::vector<T>().swap(m_Owned);
        m_View = count ? elements : nullptr;
        m_ViewCount = count;
    }
    void clear() { Owned().clear(); }

private:
    std::vector<T> m_Owned;
    const T* m_View = nullptr;
    size_t m_ViewCount = 0;
};

// Of a stream that supplies a resource image: the index of the active image, or -1.
int ActiveLightProbeImage(const CachedReader& reader);
// Reads (count, offset) and makes the array a view of the image's elements there; a range
// outside the image, or an offset not aligned for the elements, empties the array and answers
// false. Clears the request.
bool ReadLightProbeArrayFromImage(BinaryReadTransfer& transfer, const void*& elements, uint32_t& count,
                                  size_t elementBytes, size_t alignment);

template<class TransferFunction, class T>
void TransferLightProbeArray(TransferFunction& transfer, LightProbeArray<T>& array, const char* name, uint32_t meta,
                             int image, bool& imageFailed)
{
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        if (image >= 0)
        {
            transfer.GetCachedReader().SetActiveResourceImage(image);
            const void* elements = nullptr;
            uint32_t count = 0;
            if (!ReadLightProbeArrayFromImage(transfer, elements, count, sizeof(T), alignof(T)))
                imageFailed = true;
            array.SetView(static_cast<const T*>(elements), count);
            return;
        }
    }
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsTypeTree)
        transfer.Transfer(array.Owned(), name, meta);
    else if (array.IsView())
    {
        std::vector<T> copy(array.begin(), array.end());
        transfer.Transfer(copy, name, meta);
    }
    else
        transfer.Transfer(array.Owned(), name, meta);
}

class LightProbes : public NamedObject
{
    VOREL_OBJECT_CLASS(LightProbes, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Clears the SH; cellIndex in/out (the search start, then the cell found, -1 when none);
    // weights and t of the final cell. With a renderer, an out-of-range start index is replaced by
    // the renderer's remembered cell and the final cell is remembered.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float sh[27], int& cellIndex,
                                   float weights[4], float& t) const;
    // Replaces the coefficients when count is probe count x 27 and data is not null; else logs
    // the coefficient-count error and keeps them.
    void SetCoefficients(const float* data, int count);
    // Replaces everything and checks it as a loaded asset is checked; false (no cells) when bad.
    bool SetData(const std::vector<Vector3f>& positions, const std::vector<LightProbeCoefficients>& coefficients,
                 const std::vector<LightProbeTetrahedron>& tetrahedra, const std::vector<Vector3f>& hullRays);

    int GetProbeCount() const { return int(m_BakedPositions.size()); }
    int GetCellCount() const { return int(m_Tetrahedra.size()); }
    const LightProbeArray<Vector3f>& GetPositions() const { return m_BakedPositions; }
    const LightProbeArray<LightProbeCoefficients>& GetCoefficients() const { return m_BakedCoefficients; }
    const LightProbeArray<LightProbeTetrahedron>& GetTetrahedra() const { return m_Tetrahedra; }
    const LightProbeArray<Vector3f>& GetHullRays() const { return m_HullRays; }

    // The barycentric weights of p in one cell; t receives the outer cell's face offset (or the
    // side test's value).
    void GetBarycentricWeights(const Vector3f& p, int cell, float weights[4], float& t) const;
    // The largest real root of t³ + a t² + b t + c, in double precision.
    static double SolveCubic(double a, double b, double c);
    // The same from the substitution t = x - a/3: p', q', the discriminant D and a/3.
    static double SolveDepressedCubic(double p, double q, double d, double a3);

private:
    // The mend for unchecked data: counts must agree and every index must name an entry of its
    // table; otherwise one error and no cells.
    bool ValidateData(bool truncated = false, bool imageFailed = false);

    LightProbeArray<Vector3f> m_BakedPositions;
    LightProbeArray<LightProbeCoefficients> m_BakedCoefficients;
    LightProbeArray<LightProbeTetrahedron> m_Tetrahedra;
    LightProbeArray<Vector3f> m_HullRays;
};

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A stream with a resource image gives every array as (count, offset) into that image.
    int image = -1;
    bool imageFailed = false;
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        image = ActiveLightProbeImage(transfer.GetCachedReader());
    TransferLightProbeArray(transfer, m_BakedPositions, "bakedPositions", 1u, image, imageFailed);
    if constexpr (TransferFunction::kIsTypeTree)
        MarkLightProbeArrayData(*transfer.GetCurrent(), "bakedPositions");
    TransferLightProbeArray(transfer, m_BakedCoefficients, "bakedCoefficients", 0u, image, imageFailed);
    TransferLightProbeArray(transfer, m_Tetrahedra, "tetrahedra", 1u, image, imageFailed);
    TransferLightProbeArray(transfer, m_HullRays, "hullRays", 1u, image, imageFailed);
    if constexpr (TransferFunction::kIsTypeTree)
        MarkLightProbeArrayData(*transfer.GetCurrent(), "hullRays");
    if constexpr (TransferFunction::kIsReading)
        ValidateData(transfer.IsCorrupted(), imageFailed);
}

// The scene's light probes (through its lightmap settings), or null.
LightProbes* GetCurrentLightProbes();
