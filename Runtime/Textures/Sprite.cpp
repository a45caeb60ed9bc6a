#include "Runtime/Textures/Sprite.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Textures/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SpriteDetail
{
// Outline settings of sprite creation: automatic detail, every non-transparent pixel solid, holes
// kept.
constexpr float kCreateDetail = -1.0f;
constexpr uint8_t kCreateAlphaTolerance = 0;
constexpr bool kCreateHoleDetection = true;
constexpr size_t kMaxMeshVertices = 65535; // indices are 16-bit

// A stored array served from the active resource image: (count, offset) in the stream, the
// elements (elementBytes each) in the image. Clears the request.
template<class Fill>
bool ReadArrayFromImage(BinaryReadTransfer& transfer, size_t elementBytes, Fill fill)
{
    CachedReader& reader = transfer.GetCachedReader();
    const ResourceImage* image = reader.GetActiveResourceImage();
    uint32_t count = 0, offset = 0;
    transfer.ReadValue(count);
    transfer.ReadValue(offset);
    const uint64_t bytes = uint64_t(count) * elementBytes;
    bool ok = count == 0;
    if (count && image->ContainsRange(offset, bytes))
        if (const uint8_t* data = reader.GetResourceImageData(offset))
        {
            fill(data, count);
            ok = true;
        }
    reader.SetActiveResourceImage(-1);
    return ok;
}

int ActiveResourceImageIndex(const CachedReader& reader)
{
    const ResourceImage* active = reader.GetActiveResourceImage();
    for (int i = 0; i < kResourceImageCount; ++i)
        if (active && reader.GetResourceImageGroup().images[i] == active)
            return i;
    return -1;
}
} // namespace SpriteDetail

using namespace SpriteDetail;

void SpriteRenderData::UpdateUVs()
{
    if (!uvDirty)
        return;
    if (settingsRaw & kUVsFromPositions)
    {
        Texture2D* tex = texture;
        if (!tex)
            return;
        float width = float(tex->GetDataWidth()), height = float(tex->GetDataHeight());
        if (tex->GetDimension() == kTexDim2D && !tex->IsPowerOfTwoSize() && !tex->IsNPOTSizeSupported())
        {
            width = float(tex->GetGLWidth());
            height = float(tex->GetGLHeight());
        }
        if (width <= 0.0f || height <= 0.0f)
            return;
        for (SpriteVertex& v : vertices)
        {
            v.uv.x = (uvTransform.x * v.pos.x + uvTransform.y) / width;
            v.uv.y = (uvTransform.z * v.pos.y + uvTransform.w) / height;
        }
    }
    uvDirty = false;
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect(0, 0, 0, 0), m_Offset(0, 0), m_Border(0, 0, 0, 0), m_PixelsToUnits(100.0f),
      m_Extrude(0), m_BatchHandle(0), m_BatchHandleValid(false)
{
}

Sprite::~Sprite()
{
    if (m_BatchHandleValid && IsGfxDeviceCreated())
        GetGfxDevice().ReleaseCachedDrawHandle(m_BatchHandle);
    m_BatchHandleValid = false;
    ObjectUsers::SendNotification(m_Users, kObjectUserAssetDeleted);
    while (!m_Users.IsEmpty())
        m_Users.First()->Unlink();
}

void Sprite::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    m_RD.UpdateUVs();
}

void Sprite::GenerateQuadMesh()
{
    const float w = m_Rect.width, h = m_Rect.height, ox = m_Offset.x, oy = m_Offset.y, p = m_PixelsToUnits;
    m_RD.uvTransform = Vector4f(p, m_Rect.x + w / 2 + ox, p, m_Rect.y + h / 2 + oy);
    const float left = (-w / 2 - ox) / p, right = (w / 2 - ox) / p;
    const float top = (h / 2 - oy) / p, bottom = (-h / 2 - oy) / p;
    m_RD.vertices.assign(4, SpriteVertex{});
    m_RD.vertices[0].pos = Vector3f(left, top, 0);
    m_RD.vertices[1].pos = Vector3f(right, top, 0);
    m_RD.vertices[2].pos = Vector3f(left, bottom, 0);
    m_RD.vertices[3].pos = Vector3f(right, bottom, 0);
    m_RD.indices = {0, 1, 2, 2, 1, 3};
}

void Sprite::Create(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                    unsigned extrude, bool tightMesh, const Vector4f& border)
{
    m_Rect = rect;
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = PPtr<Texture2D>(texture);

    bool tight = false;
    if (tightMesh && texture && rect.width >= kMinTightMeshSide && rect.height >= kMinTightMeshSide &&
        texture->GetRawImageData() != nullptr)
    {
        SpriteOutlineMesh mesh;
        // An empty pixel rectangle, or more vertices than 16-bit indices reach, keep the quad.
        if (GenerateSpriteOutlineMesh(texture, pixelsToUnits, rect, m_Offset, kCreateDetail, kCreateAlphaTolerance,
                                      kCreateHoleDetection, extrude, mesh) &&
            mesh.vertices.size() <= kMaxMeshVertices)
        {
            m_RD.vertices.swap(mesh.vertices);
            m_RD.indices.swap(mesh.indices);
            m_RD.uvTransform = mesh.uvTransform;
            m_RD.textureRect = Rectf(mesh.textureRect.x + rect.x, mesh.textureRect.y + rect.y, mesh.textureRect.width,
                                     mesh.textureRect.height);
            m_RD.settingsRaw |= SpriteRenderData::kTightMesh;
            tight = true;
        }
    }
    if (!tight)
    {
        GenerateQuadMesh();
        m_RD.textureRect = rect;
        m_RD.settingsRaw &= ~uint32_t(SpriteRenderData::kTightMesh);
    }
    m_RD.settingsRaw |= SpriteRenderData::kUVsFromPositions;
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    m_RD.uvDirty = true;
}

AABB Sprite::GetBounds(float x, float y) const
{
    const float p = m_PixelsToUnits;
    return AABB(Vector3f(x - m_Offset.x / p, y - m_Offset.y / p, 0.0f),
                Vector3f(m_Rect.width / (2 * p), m_Rect.height / (2 * p), 0.1f));
}

bool Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection,
                             std::vector<std::vector<Vector2f>>& paths, int extrude) const
{
    SpriteOutlineMesh mesh;
    const unsigned used = extrude < 0 ? m_Extrude : unsigned(extrude);
    if (!GenerateSpriteOutlineMesh(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance,
                                   holeDetection, used, mesh))
        return false;
    paths.swap(mesh.paths);
    return true;
}

bool Sprite::GetPackingMode(int& mode) const
{
    if (!GetPacked())
    {
        VOREL_ERROR_OBJECT("Sprite is not packed.", GetInstanceID());
        return false;
    }
    mode = (m_RD.settingsRaw & SpriteRenderData::kPackingModeRectangle) ? 1 : 0;
    return true;
}

bool Sprite::GetPackingRotation(int& rotation) const
{
    if (!GetPacked())
    {
        VOREL_ERROR_OBJECT("Sprite is not packed.", GetInstanceID());
        return false;
    }
    rotation = int((m_RD.settingsRaw & SpriteRenderData::kPackingRotationMask) >> SpriteRenderData::kPackingRotationShift);
    return true;
}

namespace
{
bool IsTightlyPacked(uint32_t settings)
{
    return (settings & 3u) == 1u; // packed, tight packing mode
}
} // namespace

bool Sprite::GetTextureRect(Rectf& rect) const
{
    if (IsTightlyPacked(m_RD.settingsRaw))
    {
        VOREL_ERROR_OBJECT("Sprite is not rectangle-packed. TextureRect is invalid.", GetInstanceID());
        return false;
    }
    rect = m_RD.textureRect;
    return true;
}

bool Sprite::GetTextureRectOffset(Vector2f& offset) const
{
    if (IsTightlyPacked(m_RD.settingsRaw))
    {
        VOREL_ERROR_OBJECT("Sprite is not rectangle-packed. TextureRectOffset is invalid.", GetInstanceID());
        return false;
    }
    offset = m_RD.textureRectOffset;
    return true;
}

void Sprite::ReadStored(BinaryReadTransfer& transfer)
{
    Rectf rect;
    Vector2f offset;
    Vector4f border;
    float pixelsToUnits = 0;
    uint32_t extrude = 0;
    SpriteRenderData rd;
    transfer.Transfer(rect, "m_Rect");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(extrude, "m_Extrude");
    transfer.Transfer(rd.texture, "texture");

    const char* problem = nullptr;
    CachedReader& reader = transfer.GetCachedReader();
    const int image = ActiveResourceImageIndex(reader);
    if (image >= 0)
    {
        // Served from a resource image: both arrays arrive as (count, offset) into the same image.
        const bool verticesRead = ReadArrayFromImage(transfer, 12, [&](const uint8_t* data, uint32_t count) {
            rd.vertices.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(&rd.vertices[i].pos, data + size_t(i) * 12, 12);
        });
        reader.SetActiveResourceImage(image);
        const bool indicesRead = ReadArrayFromImage(transfer, 2, [&](const uint8_t* data, uint32_t count) {
            rd.indices.resize(count);
            std::memcpy(rd.indices.data(), data, size_t(count) * 2);
        });
        if (!verticesRead || !indicesRead)
            problem = "the mesh lies outside the resource image";
    }
    else
    {
        transfer.Transfer(rd.vertices, "vertices");
        transfer.Transfer(rd.indices, "indices");
    }
    transfer.Align();
    transfer.Transfer(rd.textureRect, "textureRect");
    transfer.Transfer(rd.textureRectOffset, "textureRectOffset");
    transfer.Transfer(rd.settingsRaw, "settingsRaw");
    transfer.Transfer(rd.uvTransform, "uvTransform");
    transfer.Align();

    if (transfer.IsCorrupted())
        problem = "the data ends early";
    else if (!problem && rd.indices.size() % 3 != 0)
        problem = "the index count is not a multiple of 3";
    else if (!problem)
        for (uint16_t index : rd.indices)
            if (index >= rd.vertices.size())
            {
                problem = "an index is not below the vertex count";
                break;
            }
    if (problem)
    {
        VOREL_ERROR_OBJECT(std::string("Sprite data is corrupted: ") + problem + "; the sprite is left unchanged",
                           GetInstanceID());
        return;
    }
    m_Rect = rect;
    m_Offset = offset;
    m_Border = border;
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    rd.uvDirty = true;
    m_RD = std::move(rd);
}

bool GetSpritePixelRect(const Rectf& rect, int textureWidth, int textureHeight, int& x0, int& y0, int& x1, int& y1)
{
    auto clampTo = [](double value, int limit) { return int(std::min(std::max(value, 0.0), double(limit))); };
    x0 = clampTo(std::floor(double(rect.x)), textureWidth);
    y0 = clampTo(std::floor(double(rect.y)), textureHeight);
    x1 = clampTo(std::ceil(double(rect.x) + rect.width), textureWidth);
    y1 = clampTo(std::ceil(double(rect.y) + rect.height), textureHeight);
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    return x1 > x0 && y1 > y0;
}

int ClampSpriteOutlineExtrude(unsigned extrude)
{
    return extrude == 0 ? 1 : int(std::min(extrude, 32u));
}

bool GenerateSpriteOutlineMesh(Texture2D* texture, float p, const Rectf& rect, const Vector2f& offset, float detail,
                               uint8_t alphaTolerance, bool holeDetection, unsigned extrude, SpriteOutlineMesh& out)
{
    if (!texture)
        return false;
    const int textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
    int x0, y0, x1, y1;
    if (!GetSpritePixelRect(rect, textureWidth, textureHeight, x0, y0, x1, y1))
        return false;
    std::vector<ColorRGBA32> whole(size_t(textureWidth) * size_t(textureHeight));
    if (!texture->GetPixels32(0, whole.data(), whole.size()))
    {
        VOREL_ERROR_OBJECT("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                           "make the texture readable?",
                           texture->GetInstanceID());
        return false;
    }
    const int W = x1 - x0, H = y1 - y0;
    std::vector<ColorRGBA32> pixels(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        std::memcpy(&pixels[size_t(y) * W], &whole[size_t(y0 + y) * textureWidth + x0], size_t(W) * 4);
    std::vector<ColorRGBA32>().swap(whole);

    const float usedDetail = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
    SpriteOutline outline;
    GenerateSpriteOutline(outline, reinterpret_cast<const uint8_t*>(pixels.data()), W, H, usedDetail, alphaTolerance,
                          holeDetection, ClampSpriteOutlineExtrude(extrude), 1.0f, 1);

    const float originX = offset.x + W / 2.0f - (rect.x - x0);
    const float originY = offset.y + H / 2.0f - (rect.y - y0);
    auto toWorld = [&](float px, float py) { return Vector2f((px - originX) / p, (py - originY) / p); };

    out.uvTransform = Vector4f(p, originX + rect.x, p, originY + rect.y);
    out.paths.clear();
    for (const OutlinePath& path : outline.paths)
    {
        std::vector<Vector2f> points;
        points.reserve(path.points.size());
        for (const OutlinePoint& point : path.points)
            points.push_back(toWorld(point.x, point.y));
        out.paths.push_back(std::move(points));
    }

    std::vector<OutlineVertex> vertices;
    std::vector<int32_t> indices;
    TriangulateOutline(outline.paths, vertices, indices);
    out.vertices.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector2f world = toWorld(vertices[i].x, vertices[i].y);
        out.vertices[i].pos = Vector3f(world.x, world.y, 0.0f);
        out.vertices[i].uv = Vector2f(0.0f, 0.0f);
    }
    // Reversed end to end: the generator's triangles turn the other way round than the quad's.
    out.indices.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        out.indices[i] = uint16_t(indices[indices.size() - 1 - i]);

    Rectf bounds;
    out.textureRect = OutlineBounds(outline.paths, bounds) ? bounds : Rectf(0.0f, 0.0f, float(W), float(H));
    return true;
}

namespace DataUtility
{
Vector4f GetOuterUV(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    if (!texture || texture->GetGLWidth() <= 0 || texture->GetGLHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const Rectf& r = sprite.GetRenderDataConst().textureRect;
    const float w = float(texture->GetGLWidth()), h = float(texture->GetGLHeight());
    return Vector4f(r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h);
}

Vector4f GetInnerUV(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    if (!texture || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const SpriteRenderData& rd = sprite.GetRenderDataConst();
    const Rectf& r = rd.textureRect;
    const Vector2f& t = rd.textureRectOffset;
    const Vector4f& b = sprite.GetBorder();
    const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
    return Vector4f((r.x + t.x + b.x) / w, (r.y + t.y + b.y) / h, (r.x + r.width - b.z) / w,
                    (r.y + r.height - b.w) / h);
}

Vector4f GetPadding(const Sprite& sprite)
{
    const SpriteRenderData& rd = sprite.GetRenderDataConst();
    const Vector2f& t = rd.textureRectOffset;
    return Vector4f(t.x, t.y, sprite.GetRect().width - (t.x + rd.textureRect.width),
                    sprite.GetRect().height - (t.y + rd.textureRect.height));
}

Vector2f GetMinSize(const Sprite& sprite)
{
    const Vector4f& b = sprite.GetBorder();
    return Vector2f(b.x + b.z, b.y + b.w);
}
} // namespace DataUtility

uint32_t GetSpriteVertexChannelMask(uint32_t shaderChannels)
{
    return (1u << 0) | (1u << 2) | (1u << 3) | (shaderChannels & ((1u << 1) | (1u << 5)));
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Sprite)
VOREL_IMPLEMENT_CLASS(Sprite, nullptr, nullptr, nullptr)
