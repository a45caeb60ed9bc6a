#include "Platform/Tess2/Tesselator.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#ifndef CALLBACK
#define CALLBACK
#endif

struct TESStesselator
{
    // Input vertices and those made at intersections; a deque keeps their addresses stable.
    struct Vertex
    {
        GLdouble xyz[3];
        int index; // output index, -1 until a triangle uses it
    };
    std::deque<Vertex> vertices;
    std::vector<std::vector<Vertex*>> contours;
    std::vector<TESSreal> outVertices;
    std::vector<TESSindex> outElements;
    std::vector<TESSindex> pending; // corners of the triangle being emitted
    int polySize = 3;
    bool failed = false;
};

namespace tess2_glu
{
void CALLBACK Begin(GLenum, void*) {}
void CALLBACK EdgeFlag(GLboolean, void*) {}
void CALLBACK End(void*) {}
void CALLBACK Error(GLenum, void* data) { static_cast<TESStesselator*>(data)->failed = true; }

void CALLBACK VertexCallback(void* vertexData, void* data)
{
    TESStesselator* t = static_cast<TESStesselator*>(data);
    TESStesselator::Vertex* v = static_cast<TESStesselator::Vertex*>(vertexData);
    if (v->index < 0)
    {
        v->index = int(t->outVertices.size() / 2);
        t->outVertices.push_back(TESSreal(v->xyz[0]));
        t->outVertices.push_back(TESSreal(v->xyz[1]));
    }
    t->pending.push_back(v->index);
    if (t->pending.size() == 3)
    {
        t->outElements.insert(t->outElements.end(), t->pending.begin(), t->pending.end());
        t->pending.clear();
    }
}

void CALLBACK Combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out, void* data)
{
    TESStesselator* t = static_cast<TESStesselator*>(data);
    t->vertices.push_back({{coords[0], coords[1], coords[2]}, -1});
    *out = &t->vertices.back();
}

// A convex polygon of at most 8 corners, counter-clockwise.
struct Polygon
{
    TESSindex v[8];
    int n;
};

double Cross(const TESSreal* v, TESSindex o, TESSindex a, TESSindex b)
{
    const double ax = double(v[2 * a]) - v[2 * o], ay = double(v[2 * a + 1]) - v[2 * o + 1];
    const double bx = double(v[2 * b]) - v[2 * o], by = double(v[2 * b + 1]) - v[2 * o + 1];
    return ax * by - ay * bx;
}

bool StrictlyConvex(const TESSreal* v, const Polygon& p)
{
    for (int i = 0; i < p.n; ++i)
        if (!(Cross(v, p.v[i], p.v[(i + 1) % p.n], p.v[(i + 2) % p.n]) > 0))
            return false;
    return true;
}

// p holds the edge (a, b) at i, i + 1 and q the edge (b, a) at j, j + 1: the union walks p from b
// round to a, then q from after a to before b.
Polygon Union(const Polygon& p, int i, const Polygon& q, int j)
{
    Polygon out;
    out.n = 0;
    for (int k = 0; k < p.n; ++k)
        out.v[out.n++] = p.v[(i + 1 + k) % p.n];
    for (int k = 2; k < q.n; ++k)
        out.v[out.n++] = q.v[(j + k) % q.n];
    return out;
}

uint64_t EdgeKey(TESSindex a, TESSindex b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

// The polygon a triangle has become part of (union-find with path halving).
size_t Owner(std::vector<size_t>& parent, size_t t)
{
    while (parent[t] != t)
    {
        parent[t] = parent[parent[t]];
        t = parent[t];
    }
    return t;
}

// The triangles of outElements merged into convex polygons of at most polySize vertices: in
// passes until none is left, each live polygon takes a neighbour across a shared edge when the
// union stays strictly convex and within polySize vertices. Every directed triangle edge is
// looked up once in a sorted table; a taken polygon points to its taker.
void MergeTriangles(TESStesselator& t, int polySize)
{
    const TESSreal* v = t.outVertices.data();
    const size_t count = t.outElements.size() / 3;
    std::vector<Polygon> polygons(count);
    std::vector<std::pair<uint64_t, size_t>> edges;
    edges.reserve(3 * count);
    for (size_t k = 0; k < count; ++k)
    {
        Polygon& tri = polygons[k];
        tri.n = 3;
        for (int c = 0; c < 3; ++c)
            tri.v[c] = t.outElements[3 * k + size_t(c)];
        if (Cross(v, tri.v[0], tri.v[1], tri.v[2]) < 0)
            std::swap(tri.v[1], tri.v[2]);
        for (int c = 0; c < 3; ++c)
            edges.emplace_back(EdgeKey(tri.v[c], tri.v[(c + 1) % 3]), k);
    }
    std::sort(edges.begin(), edges.end());
    auto triangleOf = [&](TESSindex a, TESSindex b) -> size_t {
        const uint64_t key = EdgeKey(a, b);
        const auto found = std::lower_bound(edges.begin(), edges.end(), std::make_pair(key, size_t(0)));
        return found != edges.end() && found->first == key ? found->second : count;
    };
    std::vector<size_t> parent(count);
    for (size_t k = 0; k < count; ++k)
        parent[k] = k;
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t p = 0; p < count; ++p)
        {
            if (parent[p] != p)
                continue;
            for (int i = 0; i < polygons[p].n && polygons[p].n < polySize; ++i)
            {
                const Polygon& a = polygons[p];
                const TESSindex from = a.v[i], to = a.v[(i + 1) % a.n];
                const size_t other = triangleOf(to, from);
                if (other == count)
                    continue;
                const size_t q = Owner(parent, other);
                if (q == p)
                    continue;
                const Polygon& b = polygons[q];
                if (a.n + b.n - 2 > polySize)
                    continue;
                int j = 0;
                while (j < b.n && !(b.v[j] == to && b.v[(j + 1) % b.n] == from))
                    ++j;
                if (j == b.n)
                    continue;
                const Polygon joined = Union(a, i, b, j);
                if (!StrictlyConvex(v, joined))
                    continue;
                parent[q] = p;
                polygons[p] = joined;
                merged = true;
                i = -1; // walk the new polygon's edges from the start
            }
        }
    }
    t.outElements.clear();
    for (size_t p = 0; p < count; ++p)
    {
        if (parent[p] != p)
            continue;
        t.outElements.insert(t.outElements.end(), polygons[p].v, polygons[p].v + polygons[p].n);
        t.outElements.insert(t.outElements.end(), size_t(polySize - polygons[p].n), TESS_UNDEF);
    }
}
} // namespace tess2_glu

TESStesselator* tessNewTess(TESSalloc*) { return new TESStesselator; }

void tessDeleteTess(TESStesselator* tess) { delete tess; }

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (!tess || !pointer || count <= 0 || size < 2)
        return;
    std::vector<TESStesselator::Vertex*> contour;
    const unsigned char* p = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i, p += stride)
    {
        const TESSreal* c = reinterpret_cast<const TESSreal*>(p);
        tess->vertices.push_back({{GLdouble(c[0]), GLdouble(c[1]), size > 2 ? GLdouble(c[2]) : 0.0}, -1});
        contour.push_back(&tess->vertices.back());
    }
    tess->contours.push_back(std::move(contour));
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* /*normal*/)
{
    using namespace tess2_glu;
    if (!tess)
        return 0;
    tess->outVertices.clear();
    tess->outElements.clear();
    tess->pending.clear();
    tess->failed = false;
    tess->polySize = 3;
    if (elementType != TESS_POLYGONS || polySize < 3 || polySize > 8 || vertexSize != 2)
        return 0;
    static const GLdouble kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                      GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    if (windingRule < 0 || windingRule > TESS_WINDING_ABS_GEQ_TWO)
        return 0;
    GLUtesselator* glu = gluNewTess();
    if (!glu)
        return 0;
    typedef void(CALLBACK * Callback)();
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Begin));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&EdgeFlag));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&VertexCallback));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&End));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Combine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Error));
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, kRules[windingRule]);
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(glu, tess);
    for (const auto& contour : tess->contours)
    {
        gluTessBeginContour(glu);
        for (TESStesselator::Vertex* v : contour)
            gluTessVertex(glu, v->xyz, v);
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    tess->contours.clear();
    tess->vertices.clear();
    if (tess->failed)
    {
        tess->outVertices.clear();
        tess->outElements.clear();
        return 0;
    }
    if (polySize > 3)
        MergeTriangles(*tess, polySize);
    tess->polySize = polySize;
    return 1;
}

int tessGetVertexCount(TESStesselator* tess) { return tess ? int(tess->outVertices.size() / 2) : 0; }
const TESSreal* tessGetVertices(TESStesselator* tess) { return tess ? tess->outVertices.data() : nullptr; }
int tessGetElementCount(TESStesselator* tess) { return tess ? int(tess->outElements.size() / size_t(tess->polySize)) : 0; }
const TESSindex* tessGetElements(TESStesselator* tess) { return tess ? tess->outElements.data() : nullptr; }
