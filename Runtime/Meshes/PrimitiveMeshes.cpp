#include "Runtime/Meshes/PrimitiveMeshes.h"

#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
const float kPi = 3.14159265358979f;

struct ShapeBuilder
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> indices;

    uint32_t Add(const Vector3f& p, const Vector3f& n, const Vector3f& t, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        tangents.push_back(Vector4f(t.x, t.y, t.z, -1.0f));
        uvs.push_back(uv);
        return uint32_t(positions.size() - 1);
    }
    // A quad of four vertices a b c d in order around it; Apply winds it.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    // Every triangle clockwise as seen from the side its vertex normals face. In the engine's
    // left-handed frame a triangle a b c looks clockwise from the side that Cross(b - a, c - a)
    // points to, so that product must point along the normals.
    void WindFrontFacesClockwise()
    {
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const Vector3f& p0 = positions[indices[t]];
            const Vector3f& p1 = positions[indices[t + 1]];
            const Vector3f& p2 = positions[indices[t + 2]];
            const Vector3f facing = normals[indices[t]] + normals[indices[t + 1]] + normals[indices[t + 2]];
            if (Dot(Cross(p1 - p0, p2 - p0), facing) < 0)
                std::swap(indices[t + 1], indices[t + 2]);
        }
    }
    // A grid of (columns + 1) x (rows + 1) vertices from place(u, v) with u, v in 0..1.
    template<class Place>
    void Grid(int columns, int rows, Place place)
    {
        const uint32_t first = uint32_t(positions.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c)
                place(float(c) / float(columns), float(r) / float(rows));
        const uint32_t stride = uint32_t(columns + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                const uint32_t a = first + uint32_t(r) * stride + uint32_t(c);
                Quad(a, a + 1, a + 1 + stride, a + stride);
            }
    }
    void Apply(Mesh& mesh) const
    {
        mesh.Clear(false);
        const size_t n = positions.size();
        mesh.SetVertices(positions.data(), n);
        mesh.SetNormals(normals.data(), n);
        mesh.SetTangents(tangents.data(), n);
        mesh.SetUv(0, uvs.data(), n);
        mesh.SetIndices(indices.data(), indices.size(), 0, 0);
        mesh.RecalculateBounds();
    }
};

void Cube(ShapeBuilder& b)
{
    // Each face: its normal, and the directions of u and v on it.
    const Vector3f faces[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},  {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},   {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},   {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)}};
    for (const auto& face : faces)
        b.Grid(1, 1, [&](float u, float v) {
            b.Add(face[0] * 0.5f + face[1] * (u - 0.5f) + face[2] * (v - 0.5f), face[0], face[1], Vector2f(u, v));
        });
}

// Rings of a surface of revolution about y: at height v, radius and y from profile(v), the
// normal's y part from slope(v). 24 segments around.
template<class Profile>
void Revolve(ShapeBuilder& b, int rings, Profile profile)
{
    const int segments = 24;
    b.Grid(segments, rings, [&](float u, float v) {
        float radius, y, normalY, normalRadial;
        profile(v, radius, y, normalY, normalRadial);
        const float angle = u * 2 * kPi;
        const Vector3f around(-std::sin(angle), 0, -std::cos(angle));
        const Vector3f tangent(-std::cos(angle), 0, std::sin(angle));
        const Vector3f position(around.x * radius, y, around.z * radius);
        b.Add(position, Normalize(Vector3f(around.x * normalRadial, normalY, around.z * normalRadial)), tangent,
              Vector2f(u, v));
    });
}

void Sphere(ShapeBuilder& b)
{
    Revolve(b, 16, [](float v, float& radius, float& y, float& ny, float& nr) {
        const float latitude = (v - 0.5f) * kPi;
        radius = 0.5f * std::cos(latitude);
        y = 0.5f * std::sin(latitude);
        ny = std::sin(latitude);
        nr = std::cos(latitude);
    });
}

void Capsule(ShapeBuilder& b)
{
    // Two hemispheres of radius 0.5 whose centres lie at y = -0.5 and 0.5, joined by the side.
    Revolve(b, 17, [](float v, float& radius, float& y, float& ny, float& nr) {
        const int ring = int(std::lround(v * 17));
        const bool upper = ring > 8;
        const float latitude = (float(upper ? ring - 1 : ring) / 16.0f - 0.5f) * kPi;
        radius = 0.5f * std::cos(latitude);
        y = 0.5f * std::sin(latitude) + (upper ? 0.5f : -0.5f);
        ny = std::sin(latitude);
        nr = std::cos(latitude);
    });
}

void Cylinder(ShapeBuilder& b)
{
    Revolve(b, 1, [](float v, float& radius, float& y, float& ny, float& nr) {
        radius = 0.5f;
        y = v * 2 - 1;
        ny = 0;
        nr = 1;
    });
    // The caps: a centre and a ring each.
    for (float side : {1.0f, -1.0f})
    {
        const Vector3f normal(0, side, 0);
        const uint32_t centre = b.Add(Vector3f(0, side, 0), normal, Vector3f(1, 0, 0), Vector2f(0.5f, 0.5f));
        for (int s = 0; s <= 24; ++s)
        {
            const float angle = float(s) / 24 * 2 * kPi;
            const float x = std::sin(angle) * 0.5f, z = std::cos(angle) * 0.5f;
            b.Add(Vector3f(x, side, z), normal, Vector3f(1, 0, 0), Vector2f(0.5f + x, 0.5f + z * side));
            if (s > 0)
            {
                const uint32_t current = centre + uint32_t(s) + 1, previous = current - 1;
                b.indices.insert(b.indices.end(), {centre, previous, current});
            }
        }
    }
}

void Plane(ShapeBuilder& b)
{
    b.Grid(10, 10, [&](float u, float v) {
        b.Add(Vector3f(u * 10 - 5, 0, v * 10 - 5), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector2f(u, v));
    });
}

void Quad(ShapeBuilder& b)
{
    b.Grid(1, 1, [&](float u, float v) {
        b.Add(Vector3f(u - 0.5f, v - 0.5f, 0), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector2f(u, v));
    });
}
// Flat triangles, each with its own three vertices and its outward face normal: the one pointing
// from inside (a point within the shape) towards the face's centre.
void FlatTriangles(ShapeBuilder& b, const std::vector<Vector3f>& corners, const std::vector<uint32_t>& triangles,
                   const Vector3f& inside = Vector3f(0, 0, 0))
{
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& p0 = corners[triangles[t]];
        const Vector3f& p1 = corners[triangles[t + 1]];
        const Vector3f& p2 = corners[triangles[t + 2]];
        Vector3f normal = Normalize(Cross(p1 - p0, p2 - p0));
        if (Dot(normal, (p0 + p1 + p2) * (1.0f / 3.0f) - inside) < 0)
            normal = normal * -1.0f;
        const Vector3f tangent = Normalize(p1 - p0);
        const uint32_t first = b.Add(p0, normal, tangent, Vector2f(0, 0));
        b.Add(p1, normal, tangent, Vector2f(1, 0));
        b.Add(p2, normal, tangent, Vector2f(0, 1));
        b.indices.insert(b.indices.end(), {first, first + 1, first + 2});
    }
}

// The twelve corners and twenty faces of a regular icosahedron of circumradius 1.
void IcosahedronCorners(std::vector<Vector3f>& corners, std::vector<uint32_t>& triangles)
{
    const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f raw[12] = {Vector3f(-1, g, 0), Vector3f(1, g, 0),   Vector3f(-1, -g, 0), Vector3f(1, -g, 0),
                              Vector3f(0, -1, g), Vector3f(0, 1, g),   Vector3f(0, -1, -g), Vector3f(0, 1, -g),
                              Vector3f(g, 0, -1), Vector3f(g, 0, 1),   Vector3f(-g, 0, -1), Vector3f(-g, 0, 1)};
    corners.clear();
    for (const Vector3f& v : raw)
        corners.push_back(Normalize(v));
    triangles = {0, 11, 5, 0, 5, 1,  0, 1, 7,   0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2, 10, 7, 6, 7, 1, 8,
                 3, 9, 4, 3, 4, 2,   3, 2, 6,   3, 6, 8,  3, 8, 9,   4, 9, 5, 2, 4, 11,  6, 2, 10,  8, 6, 7, 9, 8, 1};
}

// Scales the corners so that the nearest face plane lies at distance 1 from the origin: the
// shape then circumscribes the unit sphere.
void CircumscribeUnitSphere(std::vector<Vector3f>& corners, const std::vector<uint32_t>& triangles)
{
    float nearest = 1e30f;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& p0 = corners[triangles[t]];
        const Vector3f normal = Normalize(Cross(corners[triangles[t + 1]] - p0, corners[triangles[t + 2]] - p0));
        nearest = std::min(nearest, std::fabs(Dot(normal, p0)));
    }
    for (Vector3f& v : corners)
        v = v * (1.0f / nearest);
}

void Icosahedron(ShapeBuilder& b)
{
    std::vector<Vector3f> corners;
    std::vector<uint32_t> triangles;
    IcosahedronCorners(corners, triangles);
    CircumscribeUnitSphere(corners, triangles);
    FlatTriangles(b, corners, triangles);
}

// The icosahedron with every face split into four twice (320 faces), corners on a sphere.
void Icosphere(ShapeBuilder& b)
{
    std::vector<Vector3f> corners;
    std::vector<uint32_t> triangles;
    IcosahedronCorners(corners, triangles);
    for (int level = 0; level < 2; ++level)
    {
        std::vector<uint32_t> split;
        std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>> middles;
        auto middle = [&](uint32_t a, uint32_t c) {
            const std::pair<uint32_t, uint32_t> key(std::min(a, c), std::max(a, c));
            for (const auto& m : middles)
                if (m.first == key)
                    return m.second;
            corners.push_back(Normalize(corners[a] + corners[c]));
            middles.push_back({key, uint32_t(corners.size() - 1)});
            return uint32_t(corners.size() - 1);
        };
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], c = triangles[t + 1], d = triangles[t + 2];
            const uint32_t ac = middle(a, c), cd = middle(c, d), da = middle(d, a);
            split.insert(split.end(), {a, ac, da, ac, c, cd, da, cd, d, ac, cd, da});
        }
        triangles.swap(split);
    }
    CircumscribeUnitSphere(corners, triangles);
    FlatTriangles(b, corners, triangles);
}

// Apex at the origin, base at (+-1, +-1, 1): a spot light's cone scaled by its range.
void Pyramid(ShapeBuilder& b)
{
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1),
                                           Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    // The origin is the apex, so the sides' outside is told from the base centre instead.
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
    FlatTriangles(b, corners, triangles, Vector3f(0, 0, 0.5f));
}
} // namespace

bool BuildPrimitiveMesh(const std::string& shape, Mesh& mesh)
{
    ShapeBuilder builder;
    if (shape == "cube")
        Cube(builder);
    else if (shape == "sphere")
        Sphere(builder);
    else if (shape == "capsule")
        Capsule(builder);
    else if (shape == "cylinder")
        Cylinder(builder);
    else if (shape == "plane")
        Plane(builder);
    else if (shape == "quad")
        Quad(builder);
    else if (shape == "icosahedron")
        Icosahedron(builder);
    else if (shape == "icosphere")
        Icosphere(builder);
    else if (shape == "pyramid")
        Pyramid(builder);
    else
        return false;
    builder.WindFrontFacesClockwise();
    builder.Apply(mesh);
    return true;
}
