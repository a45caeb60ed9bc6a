#include "Platform/Tess2/Tesselator.h"

#include <GL/glu.h>

#include <deque>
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
    if (elementType != TESS_POLYGONS || polySize != 3 || vertexSize != 2)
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
    return 1;
}

int tessGetVertexCount(TESStesselator* tess) { return tess ? int(tess->outVertices.size() / 2) : 0; }
const TESSreal* tessGetVertices(TESStesselator* tess) { return tess ? tess->outVertices.data() : nullptr; }
int tessGetElementCount(TESStesselator* tess) { return tess ? int(tess->outElements.size() / 3) : 0; }
const TESSindex* tessGetElements(TESStesselator* tess) { return tess ? tess->outElements.data() : nullptr; }
