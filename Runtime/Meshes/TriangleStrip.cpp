#include "Runtime/Meshes/TriangleStrip.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace TriangleStripDetail
{
template<class Index, class Emit>
size_t ExpandStrip(const Index* strip, size_t count, Emit emit)
{
    size_t triangles = 0;
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i & 1)
            emit(b, a, c);
        else
            emit(a, b, c);
        ++triangles;
    }
    return triangles;
}

// A growable list of 32-bit values in a chain of blocks: 4,096 bytes first, each further block
// twice the previous; nothing written moves.
class BlockList
{
public:
    void PushBack(uint32_t value)
    {
        if (m_Blocks.empty() || m_UsedInLast == m_Blocks.back().capacity)
        {
            const size_t capacity = m_Blocks.empty() ? 4096 / sizeof(uint32_t) : m_Blocks.back().capacity * 2;
            m_Blocks.push_back(Block{std::unique_ptr<uint32_t[]>(new uint32_t[capacity]), capacity});
            m_UsedInLast = 0;
        }
        m_Blocks.back().data[m_UsedInLast++] = value;
        ++m_Size;
    }
    size_t Size() const { return m_Size; }
    void CopyTo(std::vector<uint32_t>& out) const
    {
        out.resize(m_Size);
        size_t written = 0;
        for (size_t b = 0; b < m_Blocks.size(); ++b)
        {
            const size_t n = b + 1 == m_Blocks.size() ? m_UsedInLast : m_Blocks[b].capacity;
            std::memcpy(out.data() + written, m_Blocks[b].data.get(), n * sizeof(uint32_t));
            written += n;
        }
    }

private:
    struct Block
    {
        std::unique_ptr<uint32_t[]> data;
        size_t capacity;
    };
    std::vector<Block> m_Blocks;
    size_t m_UsedInLast = 0;
    size_t m_Size = 0;
};

// Stable byte-wise radix sort of order by keys[order[i]]; input found sorted is left as is.
void RadixSortBy(const uint32_t* keys, std::vector<uint32_t>& order, std::vector<uint32_t>& scratch)
{
    const size_t n = order.size();
    bool sorted = true;
    for (size_t i = 1; i < n && sorted; ++i)
        sorted = keys[order[i - 1]] <= keys[order[i]];
    if (sorted)
        return;
    scratch.resize(n);
    for (int shift = 0; shift < 32; shift += 8)
    {
        size_t counts[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[((keys[order[i]] >> shift) & 0xFF) + 1];
        if (counts[((keys[order[0]] >> shift) & 0xFF) + 1] == n)
            continue; // every key has the same byte here
        for (int b = 0; b < 256; ++b)
            counts[b + 1] += counts[b];
        for (size_t i = 0; i < n; ++i)
            scratch[counts[(keys[order[i]] >> shift) & 0xFF]++] = order[i];
        order.swap(scratch);
    }
}

const int32_t kNoLink = -1;

struct Face
{
    uint32_t v[3];
    int32_t link[3]; // neighbour face in the low 30 bits, its edge number in the top 2; -1 none
};

// Edge numbers of (A, B, C): 0 = {A, B}, 1 = {A, C}, 2 = {B, C}.
int EdgeNumber(const Face& f, uint32_t a, uint32_t b)
{
    auto is = [a, b](uint32_t x, uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (is(f.v[0], f.v[1]))
        return 0;
    if (is(f.v[0], f.v[2]))
        return 1;
    if (is(f.v[1], f.v[2]))
        return 2;
    return -1;
}

// Whether (a, b, c) is a cyclic rotation of the face's vertices.
bool SameWinding(const Face& f, uint32_t a, uint32_t b, uint32_t c)
{
    for (int r = 0; r < 3; ++r)
        if (f.v[r] == a && f.v[(r + 1) % 3] == b && f.v[(r + 2) % 3] == c)
            return true;
    return false;
}

class StripBuilder
{
public:
    bool Setup(const uint32_t* indices, size_t triangleCount)
    {
        m_Faces.resize(triangleCount);
        const size_t edgeCount = triangleCount * 3;
        std::vector<uint32_t> smaller(edgeCount), larger(edgeCount), face(edgeCount);
        for (size_t f = 0; f < triangleCount; ++f)
        {
            Face& record = m_Faces[f];
            for (int k = 0; k < 3; ++k)
            {
                record.v[k] = indices[3 * f + k];
                record.link[k] = kNoLink;
            }
            const uint32_t pairs[3][2] = {{record.v[0], record.v[1]}, {record.v[0], record.v[2]}, {record.v[1], record.v[2]}};
            for (int e = 0; e < 3; ++e)
            {
                const size_t i = 3 * f + e;
                smaller[i] = std::min(pairs[e][0], pairs[e][1]);
                larger[i] = std::max(pairs[e][0], pairs[e][1]);
                face[i] = (uint32_t)i; // face * 3 + edge number
            }
        }
        std::vector<uint32_t> order(edgeCount), scratch;
        for (size_t i = 0; i < edgeCount; ++i)
            order[i] = (uint32_t)i;
        RadixSortBy(face.data(), order, scratch);
        RadixSortBy(smaller.data(), order, scratch);
        RadixSortBy(larger.data(), order, scratch);
        for (size_t i = 0; i < edgeCount;)
        {
            size_t j = i + 1;
            while (j < edgeCount && smaller[order[j]] == smaller[order[i]] && larger[order[j]] == larger[order[i]])
                ++j;
            if (j - i > 2)
                return false; // not a 2-manifold
            if (j - i == 2)
            {
                const uint32_t a = order[i], b = order[i + 1];
                if (a / 3 != b / 3)
                {
                    m_Faces[a / 3].link[a % 3] = (int32_t)((b / 3) | ((b % 3) << 30));
                    m_Faces[b / 3].link[b % 3] = (int32_t)((a / 3) | ((a % 3) << 30));
                }
            }
            i = j;
        }
        return true;
    }

    void Build(BlockList& lengths, BlockList& vertices)
    {
        const size_t faceCount = m_Faces.size();
        // Faces in order of increasing connectivity (stable), so strips start at borders.
        std::vector<uint32_t> order;
        order.reserve(faceCount);
        for (int connectivity = 0; connectivity <= 3; ++connectivity)
            for (size_t f = 0; f < faceCount; ++f)
            {
                int links = 0;
                for (int k = 0; k < 3; ++k)
                    links += m_Faces[f].link[k] != kNoLink;
                if (links == connectivity)
                    order.push_back((uint32_t)f);
            }
        m_Used.assign(faceCount, 0);
        std::vector<uint32_t> best, attempt;
        std::vector<uint8_t> used;
        for (uint32_t start : order)
        {
            if (m_Used[start])
                continue;
            const Face& f = m_Faces[start];
            const uint32_t tries[3][3] = {{f.v[0], f.v[1], f.v[2]}, {f.v[2], f.v[0], f.v[1]}, {f.v[1], f.v[2], f.v[0]}};
            best.clear();
            bool bestFlipped = false;
            std::vector<uint32_t> bestFaces, attemptFaces;
            for (const auto& t : tries)
            {
                used = m_Used;
                attemptFaces.clear();
                bool flipped = false;
                Search(start, t, used, attempt, attemptFaces, flipped);
                if (attempt.size() > best.size())
                {
                    best.swap(attempt);
                    bestFaces.swap(attemptFaces);
                    bestFlipped = flipped;
                }
            }
            for (uint32_t face : bestFaces)
                m_Used[face] = 1;
            if (bestFlipped)
            {
                // The strip reads every triangle turned over: put the winding right.
                if (best.size() <= 4)
                    std::swap(best[1], best[2]);
                else if (best.size() & 1)
                    std::reverse(best.begin(), best.end());
                else
                    best.insert(best.begin(), best[0]);
            }
            for (uint32_t v : best)
                vertices.PushBack(v);
            lengths.PushBack((uint32_t)best.size());
        }
    }

private:
    // Extends the strip at its end while the next face keeps the strip's winding (sign +1: the
    // faces' own, -1: turned over).
    void Track(std::vector<uint32_t>& strip, std::vector<uint8_t>& used, std::vector<uint32_t>& faces, uint32_t face,
               bool flipped)
    {
        for (;;)
        {
            const uint32_t a = strip[strip.size() - 2], b = strip[strip.size() - 1];
            const int edge = EdgeNumber(m_Faces[face], a, b);
            if (edge < 0 || m_Faces[face].link[edge] == kNoLink)
                return;
            const uint32_t next = (uint32_t)m_Faces[face].link[edge] & 0x3FFFFFFFu;
            if (used[next])
                return;
            const Face& g = m_Faces[next];
            uint32_t x = g.v[0];
            for (int k = 0; k < 3; ++k)
                if (g.v[k] != a && g.v[k] != b)
                    x = g.v[k];
            const size_t triangle = strip.size() - 2;
            const bool even = (triangle & 1) == 0;
            const bool winding = even ? SameWinding(g, a, b, x) : SameWinding(g, b, a, x);
            if (winding == flipped)
                return;
            strip.push_back(x);
            used[next] = 1;
            faces.push_back(next);
            face = next;
        }
    }

    void Search(uint32_t start, const uint32_t (&first)[3], std::vector<uint8_t>& used, std::vector<uint32_t>& strip,
                std::vector<uint32_t>& faces, bool& flipped)
    {
        strip.assign(first, first + 3);
        used[start] = 1;
        faces.push_back(start);
        Track(strip, used, faces, start, false);
        // Backwards through the start face's first edge: reversing a strip of odd length turns
        // the reading of every triangle over.
        const bool reversedFlipped = (strip.size() & 1) != 0;
        std::reverse(strip.begin(), strip.end());
        Track(strip, used, faces, start, reversedFlipped);
        flipped = reversedFlipped;
    }

    std::vector<Face> m_Faces;
    std::vector<uint8_t> m_Used;
};
} // namespace TriangleStripDetail

using namespace TriangleStripDetail;

int Stripify(const uint32_t* indices, size_t indexCount, std::vector<uint32_t>& out)
{
    out.clear();
    const size_t triangleCount = indexCount / 3;
    if (triangleCount == 0)
        return 0;
    StripBuilder builder;
    if (!builder.Setup(indices, triangleCount))
        return 0;
    BlockList lengths, vertices;
    builder.Build(lengths, vertices);
    std::vector<uint32_t> lengthArray, vertexArray;
    lengths.CopyTo(lengthArray);
    vertices.CopyTo(vertexArray);

    // Join: before each further strip the last vertex written and the strip's first vertex.
    BlockList joined;
    uint32_t last = 0;
    size_t position = 0;
    for (size_t s = 0; s < lengthArray.size(); ++s)
    {
        const uint32_t* strip = vertexArray.data() + position;
        size_t length = lengthArray[s];
        position += length;
        if (s > 0)
        {
            const bool odd = (joined.Size() & 1) != 0;
            joined.PushBack(last);
            joined.PushBack(strip[0]);
            if (odd)
            {
                if (length > 1 && strip[1] == strip[0])
                {
                    ++strip;
                    --length;
                }
                else
                    joined.PushBack(strip[0]);
            }
        }
        for (size_t i = 0; i < length; ++i)
            joined.PushBack(strip[i]);
        last = strip[length - 1];
    }
    joined.CopyTo(out);
    return 1;
}

size_t CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    return ExpandStrip(strip, count, [](uint16_t, uint16_t, uint16_t) {});
}

size_t CountTrianglesInStrip(const uint32_t* strip, size_t count)
{
    return ExpandStrip(strip, count, [](uint32_t, uint32_t, uint32_t) {});
}

void AppendStripTriangles16(const uint16_t* strip, size_t count, std::vector<uint32_t>& out)
{
    out.reserve(out.size() + 3 * CountTrianglesInStrip(strip, count));
    ExpandStrip(strip, count, [&out](uint32_t a, uint32_t b, uint32_t c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    });
}

void AppendStripTriangles32(const uint32_t* strip, size_t count, std::vector<uint32_t>& out)
{
    out.reserve(out.size() + 3 * CountTrianglesInStrip(strip, count));
    ExpandStrip(strip, count, [&out](uint32_t a, uint32_t b, uint32_t c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    });
}

size_t Destripify(const uint16_t* strip, size_t count, uint16_t* destination)
{
    uint16_t* out = destination;
    ExpandStrip(strip, count, [&out](uint16_t a, uint16_t b, uint16_t c) {
        *out++ = a;
        *out++ = b;
        *out++ = c;
    });
    return (size_t)(out - destination);
}
