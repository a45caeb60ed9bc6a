// A polygon collider added next to a sprite renderer: a readable sprite gives its outline paths, an
// unreadable or empty one falls back to a pentagon fitting the renderer's bounds (or the unit
// pentagon when the renderer has no bounds yet), with the outline message logged once for the
// unreadable texture only.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <box2d/box2d.h>

#include <cmath>

namespace PolygonCollider2DSpriteTestsFile
{
const char* const kOutlineMessage =
    "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?";
const int kSide = 512;
const float kPixelsToUnits = 240;
const float kDiscPixels = 240; // a disc of radius 1 unit

enum class Pixels
{
    kDisc,
    kTransparent
};

struct SpriteOutlineCase
{
    const char* name;
    Pixels pixels;
    bool readable;
    bool rendererSeen; // the renderer was seen by a camera, so its bounds are known
    bool expectOutline;
    int expectMessages;
};
std::ostream& operator<<(std::ostream& os, const SpriteOutlineCase& c) { return os << c.name; }

double SignedArea(const std::vector<Vector2f>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector2f& q = p[(i + 1) % p.size()];
        a += double(p[i].x) * q.y - double(q.x) * p[i].y;
    }
    return 0.5 * a;
}
} // namespace PolygonCollider2DSpriteTestsFile
using namespace PolygonCollider2DSpriteTestsFile;

class PolygonColliderOnSprite2D : public Physics2DTest, public ::testing::WithParamInterface<SpriteOutlineCase>
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npot = 2;
        SetGfxDevice(&m_Device);
        m_Texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemTexture, kCreateObjectDefault));
    }
    void TearDown() override
    {
        Physics2DTest::TearDown();
        DeleteObjectLocked(m_Sprite);
        DeleteObjectLocked(m_Texture);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The texture painted, made unreadable when asked, and the sprite over all of it with its pivot
    // at the lower left corner (so the bounds' centre is not the origin).
    void MakeSprite(Pixels pixels, bool readable)
    {
        ASSERT_TRUE(m_Texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0));
        ImageReference image;
        ASSERT_TRUE(m_Texture->GetImageReference(&image, 0, 0));
        const float c = 0.5f * kSide;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                const float dx = x + 0.5f - c, dy = y + 0.5f - c;
                p[0] = p[1] = p[2] = 255;
                p[3] = pixels == Pixels::kDisc && dx * dx + dy * dy <= kDiscPixels * kDiscPixels ? 255 : 0;
            }
        if (!readable)
        {
            m_Texture->SetIsReadable(false);
            m_Texture->UpdateImageData();
            ASSERT_EQ(m_Texture->GetRawImageData(), nullptr);
        }
        m_Sprite->Create(m_Texture, Rectf(0, 0, kSide, kSide), Vector2f(0, 0), kPixelsToUnits, 0, false, Vector4f(0, 0, 0, 0));
    }

    GraphicsCaps m_SavedCaps;
    GfxDeviceRecording m_Device;
    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
};

TEST_P(PolygonColliderOnSprite2D, TakesTheOutlineOrFallsBackToAPentagon)
{
    const SpriteOutlineCase& c = GetParam();
    MakeSprite(c.pixels, c.readable);
    GameObject* gameObject = Make(Vector3f(3, -2, 0), false, "Sprite");
    SpriteRenderer* renderer = Add<SpriteRenderer>(gameObject);
    renderer->SetSprite(PPtr<Sprite>(m_Sprite));
    if (c.rendererSeen)
        renderer->BecameVisible();

    LogRecorder log;
    PolygonCollider2D* collider = Add<PolygonCollider2D>(gameObject);
    EXPECT_EQ(log.Count(kOutlineMessage), size_t(c.expectMessages));
    const Polygon2D& poly = collider->GetPolygon();
    ASSERT_GE(poly.GetPathCount(), 1);
    ASSERT_GT(collider->GetShapeCount(), 0);
    if (c.expectOutline)
    {
        // The sprite's local units: the disc's centre is half the side from the lower left pivot.
        const float centre = 0.5f * kSide / kPixelsToUnits, radius = kDiscPixels / kPixelsToUnits;
        double pathArea = 0;
        for (int i = 0; i < poly.GetPathCount(); ++i)
        {
            pathArea += std::fabs(SignedArea(poly.GetPath(i)));
            for (const Vector2f& p : poly.GetPath(i))
                EXPECT_NEAR(std::hypot(p.x - centre, p.y - centre), radius, 0.1f);
        }
        const double disc = 3.14159265358979 * radius * radius;
        EXPECT_NEAR(pathArea, disc, 0.02 * disc);
        double fixtureArea = 0;
        for (b2Fixture* f : collider->GetFixtures())
        {
            const b2PolygonShape& s = *static_cast<const b2PolygonShape*>(f->GetShape());
            std::vector<Vector2f> points;
            for (int i = 0; i < s.m_count; ++i)
                points.push_back(Vector2f(s.m_vertices[i].x, s.m_vertices[i].y));
            fixtureArea += std::fabs(SignedArea(points));
        }
        EXPECT_NEAR(fixtureArea, pathArea, 1e-3 * disc) << "the pieces cover the outline";
        return;
    }
    // A pentagon: around the bounds' centre with their larger extent, or the unit one.
    ASSERT_EQ(poly.GetPathCount(), 1);
    ASSERT_EQ(poly.GetPath(0).size(), 5u);
    const float half = 0.5f * kSide / kPixelsToUnits;
    const Vector2f centre = c.rendererSeen ? Vector2f(half, half) : Vector2f(0, 0);
    const float radius = c.rendererSeen ? half : 1.0f;
    EXPECT_NEAR(poly.GetPath(0)[0].x, centre.x, 1e-5f);
    EXPECT_NEAR(poly.GetPath(0)[0].y, centre.y + radius, 1e-5f);
    for (const Vector2f& p : poly.GetPath(0))
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, PolygonColliderOnSprite2D,
    ::testing::Values(SpriteOutlineCase{"ReadableDisc", Pixels::kDisc, true, true, true, 0},
                      SpriteOutlineCase{"UnreadableDisc", Pixels::kDisc, false, true, false, 1},
                      SpriteOutlineCase{"UnreadableDiscUnseenRenderer", Pixels::kDisc, false, false, false, 1},
                      SpriteOutlineCase{"TransparentSpriteHasNoOutline", Pixels::kTransparent, true, true, false, 0}),
    [](const ::testing::TestParamInfo<SpriteOutlineCase>& info) { return std::string(info.param.name); });
