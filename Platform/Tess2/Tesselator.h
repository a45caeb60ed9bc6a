#pragma once

// A libtess2-shaped tessellator over GLU's: add 2D contours, tessellate into triangles with a
// winding rule, read the vertices and the triangles' vertex indices. Output is triangles only
// (an edge-flag callback keeps GLU from making fans and strips), intersections become new
// vertices, and every distinct vertex has one index. Its output order is GLU's, not libtess2's.

typedef float TESSreal;
typedef int TESSindex;
// Pads a polygon shorter than the polygon size in the element array.
#define TESS_UNDEF (~(TESSindex)0)
struct TESStesselator;
struct TESSalloc; // accepted for the interface's shape; allocation is the standard library's

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
};

TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// count vertices of size coordinates (2 or 3), stride bytes apart.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// polySize 3 to 8 and vertexSize 2 are made; the contours are consumed. False when GLU reports an
// error (the output is then empty). polySize 3 answers GLU's triangles as they come. A larger
// polySize merges them: each polygon (counter-clockwise) absorbs a neighbour across a shared edge
// whenever the union stays strictly convex and within polySize vertices, in passes until no merge
// is left; each element holds polySize indices, the unused ones TESS_UNDEF.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
