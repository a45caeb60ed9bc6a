// Cooking and the meshes made from cooked streams: the layer's own stream format (NxCooking.h),
// Bullet's hull computer for convex meshes, and one bounding-volume tree per triangle mesh that
// every shape on it shares.

#include "Platform/PhysicsKit/KitBullet.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
bool PointsFinite(const void* points, NxU32 stride, NxU32 count)
{
    for (NxU32 i = 0; i < count; ++i)
    {
        const NxReal* p = KitPointAt(points, stride, i);
        if (!KitFinite(p[0]) || !KitFinite(p[1]) || !KitFinite(p[2]))
            return false;
    }
    return true;
}

// Volume, centroid and inertia diagonal (density 1, about the centroid) of a closed hull, from a
// fan of tetrahedra over each face.
struct HullMass
{
    btScalar volume = 0;
    btVector3 centroid{0, 0, 0};
    btVector3 inertia{0, 0, 0};
};

HullMass MassOfHull(const btConvexHullComputer& hull)
{
    HullMass r;
    double vol = 0, cx = 0, cy = 0, cz = 0;
    double c[3][3] = {};
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3& a = hull.vertices[first->getSourceVertex()];
        const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
        while (e->getNextEdgeOfFace() != first)
        {
            const btVector3& b = hull.vertices[e->getSourceVertex()];
            const btVector3& d = hull.vertices[e->getTargetVertex()];
            double det = a.dot(b.cross(d));
            vol += det / 6;
            btVector3 s = a + b + d;
            cx += det * s.x() / 24;
            cy += det * s.y() / 24;
            cz += det * s.z() / 24;
            const btVector3* v[4] = {&a, &b, &d, &s};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    double sum = 0;
                    for (const btVector3* p : v)
                        sum += double((*p)[i]) * double((*p)[j]);
                    c[i][j] += det / 120 * sum;
                }
            e = e->getNextEdgeOfFace();
        }
    }
    if (vol < 0) // faces wound the other way: every term changes sign together
    {
        vol = -vol, cx = -cx, cy = -cy, cz = -cz;
        for (auto& row : c)
            for (double& x : row)
                x = -x;
    }
    if (vol <= 0)
        return r;
    double g[3] = {cx / vol, cy / vol, cz / vol};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] -= vol * g[i] * g[j];
    r.volume = btScalar(vol);
    r.centroid = btVector3(btScalar(g[0]), btScalar(g[1]), btScalar(g[2]));
    r.inertia = btVector3(btScalar(c[1][1] + c[2][2]), btScalar(c[0][0] + c[2][2]), btScalar(c[0][0] + c[1][1]));
    return r;
}

// A hull has volume when its extent across its flattest direction is more than a rounding error.
bool HullHasVolume(const btConvexHullComputer& hull)
{
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return false;
    btVector3 lo = hull.vertices[0], hi = hull.vertices[0];
    for (int i = 1; i < hull.vertices.size(); ++i)
    {
        lo.setMin(hull.vertices[i]);
        hi.setMax(hull.vertices[i]);
    }
    btScalar size = (hi - lo).length();
    return MassOfHull(hull).volume > size * size * size * 1e-6f;
}

// The most vertices a cooked hull keeps.
const NxU32 kMaxHullVertices = 256;

// A hull of more than kMaxHullVertices vertices costs every contact query in proportion: it is
// reduced to the vertices extreme along kMaxHullVertices directions spread evenly over the sphere
// (the six axis directions among them), so the reduced hull keeps the points' extent along each
// axis and lies within the original. Hulls within the limit are kept whole.
KitVector<btVector3> ReduceHull(const btConvexHullComputer& hull)
{
    const int n = hull.vertices.size();
    KitVector<btVector3> kept;
    if (n <= int(kMaxHullVertices))
    {
        for (int i = 0; i < n; ++i)
            kept.push_back(hull.vertices[i]);
        return kept;
    }
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < n; ++i)
        centre += hull.vertices[i];
    centre /= btScalar(n);
    KitVector<btVector3> directions = {btVector3(1, 0, 0), btVector3(-1, 0, 0), btVector3(0, 1, 0),
                                       btVector3(0, -1, 0), btVector3(0, 0, 1), btVector3(0, 0, -1)};
    // A Fibonacci spiral: directions of nearly equal spacing.
    const int spiral = int(kMaxHullVertices) - 6;
    const double golden = 3.14159265358979 * (3 - std::sqrt(5.0));
    for (int k = 0; k < spiral; ++k)
    {
        const double z = 1 - (2 * k + 1) / double(spiral);
        const double r = std::sqrt(1 - z * z);
        directions.push_back(btVector3(btScalar(r * std::cos(golden * k)), btScalar(r * std::sin(golden * k)), btScalar(z)));
    }
    KitVector<char> taken(size_t(n), 0);
    for (const btVector3& d : directions)
    {
        int best = 0;
        btScalar most = -BT_LARGE_FLOAT;
        for (int i = 0; i < n; ++i)
        {
            const btScalar s = (hull.vertices[i] - centre).dot(d);
            if (s > most)
                most = s, best = i;
        }
        if (!taken[size_t(best)])
        {
            taken[size_t(best)] = 1;
            kept.push_back(hull.vertices[best]);
        }
    }
    return kept;
}

// A bounded reader over a stream: every take is checked against the bytes left.
struct StreamReader
{
    const NxStream& stream;
    size_t left;
    bool ok = true;

    explicit StreamReader(const NxStream& s) : stream(s), left(s.bytesLeft()) {}
    bool has(uint64_t bytes) const { return ok && bytes <= left; }
    NxU32 dword()
    {
        if (!has(4))
        {
            ok = false;
            return 0;
        }
        left -= 4;
        NxU32 v = stream.readDword();
        ok = ok && !stream.readFailed();
        return v;
    }
    void buffer(void* out, size_t bytes)
    {
        if (!has(bytes))
        {
            ok = false;
            return;
        }
        left -= bytes;
        stream.readBuffer(out, NxU32(bytes));
        ok = ok && !stream.readFailed();
    }
};

// The most vertices or triangles a cooked mesh may hold: Bullet counts and offsets them in int.
const NxU32 kMaxCookedElements = NxU32(1) << 26;

struct Header
{
    NxU32 flags = 0, vertices = 0, triangles = 0;
};

const char* ReadHeader(StreamReader& in, NxU32 magic, Header& h)
{
    NxU32 m = in.dword();
    NxU32 version = in.dword();
    h.flags = in.dword();
    h.vertices = in.dword();
    h.triangles = in.dword();
    if (!in.ok)
        return "the stream is truncated";
    if (m != magic)
        return "the stream is not a cooked mesh of this kind";
    if (version != NX_COOKED_VERSION)
        return "the stream's version is not supported";
    return nullptr;
}

template<typename T>
void CookHeader(NxStream& out, NxU32 magic, NxU32 flags, NxU32 vertices, NxU32 triangles)
{
    out.storeDword(magic).storeDword(NX_COOKED_VERSION).storeDword(flags).storeDword(vertices).storeDword(triangles);
}

void Refuse(const NxPhysicsSDK& sdk, const char* what, const char* why)
{
    char message[192];
    std::snprintf(message, sizeof message, "%s: %s", what, why);
    KitError(sdk, message);
}
} // namespace

// ---- Descriptions --------------------------------------------------------------------------

bool NxTriangleMeshDesc::isValid() const
{
    const bool sixteen = (flags & NX_MF_16_BIT_INDICES) != 0;
    if (numVertices == 0 || numTriangles == 0 || !points || !triangles || pointStrideBytes < 3 * sizeof(NxReal) ||
        triangleStrideBytes < 3 * (sixteen ? 2u : 4u) || (flags & ~NxU32(NX_MF_FLIPNORMALS | NX_MF_16_BIT_INDICES)))
        return false;
    if (!PointsFinite(points, pointStrideBytes, numVertices))
        return false;
    for (NxU32 t = 0; t < numTriangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (KitIndexAt(triangles, triangleStrideBytes, sixteen, t, k) >= numVertices)
                return false;
    return true;
}

bool NxConvexMeshDesc::isValid() const
{
    return numVertices >= 4 && points && pointStrideBytes >= 3 * sizeof(NxReal) && (flags & NX_CF_COMPUTE_CONVEX) &&
           PointsFinite(points, pointStrideBytes, numVertices);
}

bool NxTriangleMeshShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && meshData && (meshFlags & ~NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS)) == 0;
}

bool NxConvexShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && meshData && (meshFlags & ~NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS)) == 0;
}

bool NxHeightFieldShapeDesc::isValid() const
{
    auto scale = [](NxReal v) { return KitFinite(v) && v != 0; };
    return NxShapeDesc::isValid() && heightField && scale(heightScale) && scale(rowScale) && scale(columnScale);
}

// ---- Cooking -------------------------------------------------------------------------------

bool NxInitCooking() { return true; }
void NxCloseCooking() {}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& out)
{
    if (!desc.isValid())
        return false;
    const bool sixteenIn = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    const bool sixteenOut = desc.numVertices <= 65536;
    const bool flip = (desc.flags & NX_MF_FLIPNORMALS) != 0;
    CookHeader<void>(out, NX_COOKED_TRIANGLE_MAGIC, (flip ? NX_MF_FLIPNORMALS : 0) | (sixteenOut ? NX_MF_16_BIT_INDICES : 0),
                     desc.numVertices, desc.numTriangles);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
        out.storeBuffer(KitPointAt(desc.points, desc.pointStrideBytes, i), 12);
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
    {
        NxU32 tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = KitIndexAt(desc.triangles, desc.triangleStrideBytes, sixteenIn, t, k);
        if (flip)
            std::swap(tri[1], tri[2]);
        if (sixteenOut)
        {
            NxU16 small[3] = {NxU16(tri[0]), NxU16(tri[1]), NxU16(tri[2])};
            out.storeBuffer(small, sizeof small);
        }
        else
            out.storeBuffer(tri, sizeof tri);
    }
    return true;
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& out)
{
    if (!desc.isValid())
        return false;
    btConvexHullComputer hull;
    hull.compute(static_cast<const float*>(desc.points), int(desc.pointStrideBytes), int(desc.numVertices), 0, 0);
    if (!HullHasVolume(hull))
        return false;
    KitVector<btVector3> kept = ReduceHull(hull);
    const NxU32 n = NxU32(kept.size());
    CookHeader<void>(out, NX_COOKED_CONVEX_MAGIC, 0, n, 0);
    for (NxU32 i = 0; i < n; ++i)
    {
        float p[3] = {kept[i].x(), kept[i].y(), kept[i].z()};
        out.storeBuffer(p, sizeof p);
    }
    return true;
}

// ---- Meshes from streams -------------------------------------------------------------------

NxTriangleMesh::~NxTriangleMesh()
{
    delete m_Tree;
    delete m_Interface;
}

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    const char* what = "NxPhysicsSDK::createTriangleMesh";
    StreamReader in(stream);
    Header h;
    if (const char* why = ReadHeader(in, NX_COOKED_TRIANGLE_MAGIC, h))
        return Refuse(*this, what, why), nullptr;
    if (h.flags & ~NxU32(NX_MF_FLIPNORMALS | NX_MF_16_BIT_INDICES))
        return Refuse(*this, what, "unknown flags"), nullptr;
    const bool sixteen = (h.flags & NX_MF_16_BIT_INDICES) != 0;
    const uint64_t bytes = uint64_t(h.vertices) * 12 + uint64_t(h.triangles) * 3 * (sixteen ? 2 : 4);
    if (h.vertices == 0 || h.triangles == 0 || (sixteen && h.vertices > 65536) || !in.has(bytes))
        return Refuse(*this, what, "the counts do not match the stream's length"), nullptr;
    if (h.vertices > kMaxCookedElements || h.triangles > kMaxCookedElements)
        return Refuse(*this, what, "the counts exceed the largest mesh the kit takes"), nullptr;

    void* block = NxKitAlloc(sizeof(NxTriangleMesh));
    if (!block)
        return Refuse(*this, what, "out of memory"), nullptr;
    NxTriangleMesh* mesh = new (block) NxTriangleMesh();
    auto fail = [&](const char* why) {
        mesh->~NxTriangleMesh();
        NxKitFree(mesh);
        Refuse(*this, what, why);
        return nullptr;
    };
    mesh->m_Flags = h.flags;
    bool read = false;
    try
    {
        read = KitReadChunked(stream, mesh->m_Points, h.vertices);
        if (read && sixteen)
        {
            KitVector<NxU16> small;
            read = KitReadChunked(stream, small, uint64_t(h.triangles) * 3);
            if (read)
                mesh->m_Triangles.assign(small.begin(), small.end());
        }
        else if (read)
            read = KitReadChunked(stream, mesh->m_Triangles, uint64_t(h.triangles) * 3);
    }
    catch (const std::bad_alloc&)
    {
        return fail("out of memory");
    }
    if (!read)
        return fail("the stream is truncated");
    for (const NxVec3& p : mesh->m_Points)
        if (!p.isFinite())
            return fail("a vertex is not finite");
    for (NxU32 i : mesh->m_Triangles)
        if (i >= h.vertices)
            return fail("an index is beyond the vertex count");

    btIndexedMesh part;
    part.m_numTriangles = int(h.triangles);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Triangles.data());
    part.m_triangleIndexStride = 12;
    part.m_numVertices = int(h.vertices);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Points.data());
    part.m_vertexStride = 12;
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    mesh->m_Interface = new btTriangleIndexVertexArray();
    mesh->m_Interface->addIndexedMesh(part, PHY_INTEGER);
    mesh->m_Tree = new btBvhTriangleMeshShape(mesh->m_Interface, true, true);
    m_TriangleMeshCount.fetch_add(1);
    return mesh;
}

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    const char* what = "NxPhysicsSDK::createConvexMesh";
    StreamReader in(stream);
    Header h;
    if (const char* why = ReadHeader(in, NX_COOKED_CONVEX_MAGIC, h))
        return Refuse(*this, what, why), nullptr;
    if (h.flags != 0 || h.triangles != 0 || h.vertices < 4 || !in.has(uint64_t(h.vertices) * 12))
        return Refuse(*this, what, "the counts do not match the stream's length"), nullptr;
    if (h.vertices > kMaxCookedElements)
        return Refuse(*this, what, "the counts exceed the largest mesh the kit takes"), nullptr;
    KitVector<NxVec3> points;
    bool read = false;
    try
    {
        read = KitReadChunked(stream, points, h.vertices);
    }
    catch (const std::bad_alloc&)
    {
        return Refuse(*this, what, "out of memory"), nullptr;
    }
    if (!read)
        return Refuse(*this, what, "the stream is truncated"), nullptr;
    for (const NxVec3& p : points)
        if (!p.isFinite())
            return Refuse(*this, what, "a vertex is not finite"), nullptr;
    btConvexHullComputer hull;
    hull.compute(&points[0].x, 12, int(points.size()), 0, 0);
    if (!HullHasVolume(hull))
        return Refuse(*this, what, "the points have no volume"), nullptr;
    // A stream cooked elsewhere may hold more points than cooking keeps: they get the same
    // reduction, and the shape, its planes and its mass are those of the reduced hull.
    if (points.size() > kMaxHullVertices)
    {
        const KitVector<btVector3> kept = ReduceHull(hull);
        try
        {
            KitVector<NxVec3> reduced;
            reduced.reserve(kept.size());
            for (const btVector3& v : kept)
                reduced.push_back(ToNx(v));
            points.swap(reduced);
        }
        catch (const std::bad_alloc&)
        {
            return Refuse(*this, what, "out of memory"), nullptr;
        }
        hull.compute(&points[0].x, 12, int(points.size()), 0, 0);
        if (!HullHasVolume(hull))
            return Refuse(*this, what, "the points have no volume"), nullptr;
    }
    HullMass mass = MassOfHull(hull);
    NxConvexMesh* mesh = new (NxKitAlloc(sizeof(NxConvexMesh))) NxConvexMesh();
    mesh->m_Points.swap(points);
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Newell's normal of the face loop, oriented away from the centroid.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        btVector3 n(0, 0, 0), centre(0, 0, 0);
        int count = 0;
        do
        {
            const btVector3& a = hull.vertices[e->getSourceVertex()];
            const btVector3& b = hull.vertices[e->getTargetVertex()];
            n += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()), (a.x() - b.x()) * (a.y() + b.y()));
            centre += a;
            ++count;
            e = e->getNextEdgeOfFace();
        } while (e != first);
        if (n.length2() <= 0)
            continue;
        n.normalize();
        centre /= btScalar(count);
        if (n.dot(centre - mass.centroid) < 0)
            n = -n;
        mesh->m_Planes.insert(mesh->m_Planes.end(), {n.x(), n.y(), n.z(), n.dot(centre)});
    }
    mesh->m_Volume = mass.volume;
    mesh->m_Centroid = ToNx(mass.centroid);
    mesh->m_Inertia = ToNx(mass.inertia);
    m_ConvexMeshCount.fetch_add(1);
    return mesh;
}

bool NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    return releaseUnreferenced(mesh, m_TriangleMeshCount, "NxPhysicsSDK::releaseTriangleMesh: a shape still uses the mesh");
}

bool NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    return releaseUnreferenced(mesh, m_ConvexMeshCount, "NxPhysicsSDK::releaseConvexMesh: a shape still uses the mesh");
}

// ---- Height fields -------------------------------------------------------------------------

bool NxHeightFieldDesc::isValid() const
{
    return nbRows >= 2 && nbColumns >= 2 && samples && sampleStride >= 4 && (format == NX_HF_S16 || format == NX_HF_S16_TM) &&
           uint64_t(nbRows) * nbColumns <= (uint64_t(1) << 28) && KitFinite(verticalExtent) && KitFinite(thickness) &&
           KitFinite(convexEdgeThreshold);
}

static void CopySamples(const NxHeightFieldDesc& desc, NxU32* out, NxU32 outColumns)
{
    const char* in = static_cast<const char*>(desc.samples);
    for (NxU32 r = 0; r < desc.nbRows; ++r)
        for (NxU32 c = 0; c < desc.nbColumns; ++c)
            std::memcpy(out + size_t(r) * outColumns + c, in + (size_t(r) * desc.nbColumns + c) * desc.sampleStride, 4);
}

NxHeightField* NxPhysicsSDK::createHeightField(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        KitError(*this, "NxPhysicsSDK::createHeightField: invalid description (fewer than 2 x 2 samples, no samples, a short stride or a value not finite)");
        return nullptr;
    }
    NxHeightField* field = new (NxKitAlloc(sizeof(NxHeightField))) NxHeightField();
    field->m_Rows = desc.nbRows;
    field->m_Columns = desc.nbColumns;
    field->m_Thickness = desc.thickness;
    field->m_Samples.resize(size_t(desc.nbRows) * desc.nbColumns);
    CopySamples(desc, field->m_Samples.data(), desc.nbColumns);
    m_HeightFieldCount.fetch_add(1);
    return field;
}

bool NxPhysicsSDK::releaseHeightField(NxHeightField& field)
{
    return releaseUnreferenced(field, m_HeightFieldCount, "NxPhysicsSDK::releaseHeightField: a shape still uses the height field");
}

bool NxHeightField::modifySamples(NxU32 startColumn, NxU32 startRow, const NxHeightFieldDesc& desc)
{
    if (!desc.samples || desc.sampleStride < 4 || desc.nbRows == 0 || desc.nbColumns == 0 ||
        uint64_t(startRow) + desc.nbRows > m_Rows || uint64_t(startColumn) + desc.nbColumns > m_Columns)
        return false;
    CopySamples(desc, m_Samples.data() + size_t(startRow) * m_Columns + startColumn, m_Columns);
    return true;
}

bool NxHeightField::loadFromDesc(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
        return false;
    m_Samples.resize(size_t(desc.nbRows) * desc.nbColumns);
    m_Rows = desc.nbRows;
    m_Columns = desc.nbColumns;
    m_Thickness = desc.thickness;
    CopySamples(desc, m_Samples.data(), desc.nbColumns);
    return true;
}
