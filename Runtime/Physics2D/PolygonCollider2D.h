#pragma once

// Polygon colliders: class 69 PolygonColliderBase2D (abstract) turns a Polygon2D, closed paths of
// points in the collider's space (concave, overlapping or nested), into convex Box2D pieces: the
// paths are mapped into the body frame, tessellated together under the odd rule (nested paths cut
// holes) into polygons of at most 8 vertices, and each piece Box2D accepts becomes one fixture.
// Class 60 PolygonCollider2D owns the paths ("m_Poly"), a pentagon by default, the sprite outline
// or the bounds pentagon when first added.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics2D/Collider2D.h"

#include <vector>

struct Matrix4x4f;
class b2PolygonShape;
class Sprite;

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;
    // Path counts beyond this are refused before anything is allocated.
    static constexpr int kMaxPathCount = 100000;

    // One path, the square (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    // Exactly one path holding a copy of the points.
    void SetPoints(const Vector2f* points, int count);
    // New paths are empty; false (with an error, nothing changed) for a negative count or one
    // above kMaxPathCount.
    bool SetPathCount(int count);
    // Replaces the points of path index; index 0 on an empty list makes the first path. Any
    // other index outside the list logs "Failed setting path. Index is out of bounds." and
    // changes nothing.
    bool SetPath(int index, const Vector2f* points, int count);
    int GetPathCount() const { return int(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[size_t(index)]; }
    size_t GetTotalPointCount() const;
    // The sprite's outline paths (offset added when it is not zero); false, with the paths
    // cleared, when the outline could not be made.
    bool GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                            bool holeDetection);
    void Clear() { m_Paths.clear(); }

    static const char* GetTypeString() { return "Polygon2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    std::vector<Path> m_Paths;
};

// The polygon becomes one path of n points: point i at (cx + sx sin a, cy + sy cos a), a growing by
// 2 pi / n from 0, so the first point is straight above the centre and the points run clockwise.
void MakeRegularPolygon(int sides, const Vector2f& scale, const Vector2f& center, Polygon2D& polygon);
// Maps a path by m into out: an empty path (0) when a mapped point is not finite or lies beyond
// 1e6; points within Box2D's linear slop of the last kept one are dropped. Answers the kept count.
int TransformPath(const Polygon2D::Path& path, const Matrix4x4f& m, std::vector<Vector2f>& out);

class PolygonColliderBase2D : public Collider2D
{
    VOREL_OBJECT_CLASS(PolygonColliderBase2D, Collider2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Pieces beyond this count are refused (no fixtures): the storage is sized from them.
    static constexpr int kMaxPieces = 65536;

    PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode);
    ~PolygonColliderBase2D() override;

    void Create(const Rigidbody2D* ignoreRigidbody) override;
    virtual const Polygon2D& GetPolygon() const = 0;
    // The convex pieces of the polygon mapped by m (paths of 3 points or more, tessellated
    // together under the odd rule into polygons of at most 8 vertices), each a valid Box2D polygon
    // with the skin radius, in tessellation order; empty when none is valid or there would be
    // more than kMaxPieces.
    void CreateShapes(const Matrix4x4f& m, std::vector<b2PolygonShape>& pieces) const;
};

class PolygonCollider2D : public PolygonColliderBase2D
{
    VOREL_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // The outline settings a new collider on a sprite takes.
    static constexpr float kOutlineDetail = 0.25f;
    static constexpr uint8_t kOutlineAlphaTolerance = 200;
    static constexpr bool kOutlineHoleDetection = true;

    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    void Reset() override;
    void ResetAfterCreate() override;
    const Polygon2D& GetPolygon() const override { return m_Poly; }
    // For edits, each followed by RefreshShapes.
    Polygon2D& GetPoly() { return m_Poly; }
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& center);
    void RefreshShapes();

private:
    Polygon2D m_Poly;
};

template<class TransferFunction>
void PolygonColliderBase2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Poly");
}
