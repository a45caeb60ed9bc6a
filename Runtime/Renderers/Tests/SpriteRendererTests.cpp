// The sprite renderer on the recording device: runs merged into batches of at most 2048 indices
// (through the draw batcher's type-4 dispatch), the tint bytes in both colour spaces, the property
// block's texture values (the padded copy on a restricted-NPOT device), bounds, dirtying, the
// default material row, the sprite curve binding and the stored form.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdio>

namespace
{
ChannelAssigns MakeSpriteChannels(bool normals)
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    if (normals)
        channels.Bind(kShaderChannelNormal, 2);
    channels.Bind(kShaderChannelColor, 5);
    channels.Bind(kShaderChannelTexCoord0, 3);
    return channels;
}

// The index counts of the device's dynamic draws, in order.
std::vector<uint32_t> DrawnIndexCounts()
{
    std::vector<uint32_t> out;
    for (const std::string& line : MaterialsTestDevice().Log())
    {
        unsigned vertices = 0, indices = 0;
        if (std::sscanf(line.c_str(), "DynamicVBO::DrawChunk(%u, %u)", &vertices, &indices) == 2)
            out.push_back(indices);
    }
    return out;
}

struct SpriteBatchCase
{
    const char* name;
    std::vector<int> indexCounts; // 0: a renderer without a sprite
    std::vector<uint32_t> draws;
};
} // namespace

class SpriteRendererTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npot = 2;
        MaterialsTestDevice().ClearLog();
    }
    void TearDown() override
    {
        RenderersTest::TearDown();
        for (int id : m_Assets)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
        m_Assets.clear();
        GetGraphicsCaps() = m_SavedCaps;
    }

    template<class T>
    T* ProduceAsset()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
        m_Assets.push_back(object->GetInstanceID());
        return object;
    }

    Texture2D* MakeTexture(int width, int height, int flags = 0)
    {
        Texture2D* texture = ProduceAsset<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, flags));
        texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        texture->UploadTexture(true);
        return texture;
    }

    // A sprite of the texture's whole rectangle; with indexCount its mesh is replaced by that many
    // indices over the quad's four vertices.
    Sprite* MakeSprite(Texture2D* texture, int indexCount = 0)
    {
        Sprite* sprite = ProduceAsset<Sprite>();
        sprite->Create(texture, Rectf(0, 0, float(texture->GetDataWidth()), float(texture->GetDataHeight())),
                       Vector2f(0.5f, 0.5f), 100.0f, 0, false, Vector4f(0, 0, 0, 0));
        sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        if (indexCount > 0)
        {
            std::vector<uint16_t>& indices = sprite->GetRenderData().indices;
            indices.resize(size_t(indexCount));
            for (int i = 0; i < indexCount; ++i)
                indices[i] = uint16_t(i % 4);
        }
        return sprite;
    }

    SpriteRenderer* MakeSpriteRenderer(Sprite* sprite, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeGameObject("Sprite");
        go->QueryComponent<Transform>()->SetPosition(position);
        SpriteRenderer* r = static_cast<SpriteRenderer*>(AddComponentOfClass(*go, ClassID::SpriteRenderer));
        r->SetSprite(PPtr<Sprite>(sprite));
        return r;
    }

    GraphicsCaps m_SavedCaps;
    std::vector<int> m_Assets;
};

TEST_F(SpriteRendererTest, RunsAreMergedIntoBatchesOfAtMost2048Indices)
{
    const SpriteBatchCase cases[] = {
        {"two of 1500", {1500, 1500}, {1500, 1500}},
        {"three of 600", {600, 600, 600}, {1800}},
        {"a 3000 in the middle", {600, 3000, 600, 600}, {600, 3000, 1200}},
        {"a 3000 first", {3000, 600, 600}, {3000, 1200}},
        {"a 3000 last", {600, 600, 3000}, {1200, 3000}},
        {"exactly 2048", {1024, 1024, 6}, {2048, 6}},
        {"one without a sprite is skipped", {600, 0, 600}, {1200}},
    };
    Texture2D* texture = MakeTexture(32, 32);
    const ChannelAssigns channels = MakeSpriteChannels(false);
    for (const SpriteBatchCase& c : cases)
    {
        std::vector<SpriteRenderer*> renderers;
        for (int count : c.indexCounts)
            renderers.push_back(MakeSpriteRenderer(count ? MakeSprite(texture, count) : nullptr));
        MaterialsTestDevice().ClearLog();
        DrawBatcher batcher;
        for (SpriteRenderer* r : renderers)
        {
            AABB unused;
            r->GetWorldAABB(unused);
            batcher.Add(*r, 0, channels, r->GetWorldMatrix(), r->GetTransformType());
        }
        batcher.Flush();
        EXPECT_EQ(DrawnIndexCounts(), c.draws) << c.name;
    }
}

TEST_F(SpriteRendererTest, BatchedVerticesAreInWorldSpaceWithOffsetIndices)
{
    Texture2D* texture = MakeTexture(100, 100);
    SpriteRenderer* a = MakeSpriteRenderer(MakeSprite(texture), Vector3f(0, 0, 0));
    SpriteRenderer* b = MakeSpriteRenderer(MakeSprite(texture), Vector3f(10, 0, 0));
    const ChannelAssigns channels = MakeSpriteChannels(false);
    DrawBatcher batcher;
    for (SpriteRenderer* r : {a, b})
    {
        AABB unused;
        r->GetWorldAABB(unused);
        batcher.Add(*r, 0, channels, r->GetWorldMatrix(), r->GetTransformType());
    }
    batcher.Flush();
    ASSERT_EQ(DrawnIndexCounts(), std::vector<uint32_t>{12});
    const RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();
    ASSERT_EQ(vbo.vertexCount, 8u);
    const std::vector<uint16_t> indices = vbo.ReleasedIndices();
    for (int i = 6; i < 12; ++i)
        EXPECT_GE(indices[i], 4) << "the second sprite's indices follow the first's vertices";
    // The second sprite's first vertex is 10 units to the right of the first's.
    float first[3], second[3];
    std::memcpy(first, vbo.VertexData(), sizeof(first));
    std::memcpy(second, vbo.VertexData() + 4 * vbo.stride, sizeof(second));
    EXPECT_FLOAT_EQ(second[0] - first[0], 10.0f);
    EXPECT_FLOAT_EQ(second[1], first[1]);
}

TEST_F(SpriteRendererTest, TintBytesInBothColourSpaces)
{
    struct ColorCase
    {
        bool linear;
        ColorRGBA color;
        uint8_t bytes[4];
    };
    const ColorCase cases[] = {
        {true, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), {54, 54, 54, 127}},
        {false, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), {127, 127, 127, 127}},
        {false, ColorRGBA(1.5f, -1.0f, 0.0f, 1.0f), {255, 0, 0, 255}},
        {true, ColorRGBA(0.04f, 1.0f, 0.0f, 0.0f), {0, 255, 0, 0}},
    };
    Texture2D* texture = MakeTexture(16, 16);
    SpriteRenderer* r = MakeSpriteRenderer(MakeSprite(texture));
    const ChannelAssigns channels = MakeSpriteChannels(false);
    for (const ColorCase& c : cases)
    {
        SetLinear(c.linear);
        r->SetColor(c.color);
        const uint32_t packed = r->GetColor32();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(uint8_t(packed >> (8 * i)), c.bytes[i]) << c.linear << " component " << i;
        MaterialsTestDevice().ClearLog();
        r->Render(0, channels);
        const RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();
        ASSERT_EQ(vbo.stride, 24u) << "position, colour and one texture coordinate";
        uint8_t sent[4];
        std::memcpy(sent, vbo.VertexData() + 12, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sent[i], c.bytes[i]) << c.linear << " component " << i;
    }
}

TEST_F(SpriteRendererTest, NormalsAreWrittenOnlyWhenTheShaderReadsThem)
{
    SpriteRenderer* r = MakeSpriteRenderer(MakeSprite(MakeTexture(16, 16)));
    r->Render(0, MakeSpriteChannels(true));
    EXPECT_EQ(MaterialsTestDevice().GetRecordingDynamicVBO().stride, 36u);
    r->Render(0, MakeSpriteChannels(false));
    EXPECT_EQ(MaterialsTestDevice().GetRecordingDynamicVBO().stride, 24u);
}

TEST_F(SpriteRendererTest, PropertyBlockCarriesTheUnscaledTexture)
{
    const FastPropertyName mainTex("_MainTex"), texelSize("_MainTex_TexelSize");
    struct NPOTCase
    {
        int npot;
        int flags;
        bool padded;
    };
    const NPOTCase cases[] = {{2, Texture2D::kMipmapMask, false}, {1, Texture2D::kMipmapMask, true}, {1, 0, false}};
    for (const NPOTCase& c : cases)
    {
        GetGraphicsCaps().npot = c.npot;
        Texture2D* texture = MakeTexture(100, 100, c.flags);
        SpriteRenderer* r = MakeSpriteRenderer(MakeSprite(texture));
        const MaterialPropertyBlock* block = r->GetPropertyBlockPtr();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetTexture(mainTex.index), texture->GetUnscaledTextureID()) << c.npot << c.flags;
        EXPECT_EQ(block->GetTexture(mainTex.index) != texture->GetTextureID(), c.padded) << c.npot << c.flags;
        const float* texel = block->GetVector(texelSize.index);
        ASSERT_NE(texel, nullptr);
        const float gl = c.padded ? 128.0f : 100.0f;
        EXPECT_FLOAT_EQ(texel[0], 1.0f / gl);
        EXPECT_FLOAT_EQ(texel[1], 1.0f / gl);
        EXPECT_EQ(texel[2], 100.0f);
        EXPECT_EQ(texel[3], 100.0f);
        // The sprite's coordinates address the same copy.
        Sprite* sprite = r->GetSprite().Get();
        EXPECT_FLOAT_EQ(sprite->GetRenderData().vertices[1].uv.x, 100.0f / gl);
        EXPECT_EQ(r->GetPropertiesHash(), r->ComputePropertiesHash());
    }
    // Without a texture: ID 0 and zeros.
    MaterialPropertyBlock block;
    SpriteRenderer::SetPropertiesForTexture(block, nullptr);
    EXPECT_EQ(block.GetTexture(mainTex.index), 0u);
    ASSERT_NE(block.GetVector(texelSize.index), nullptr);
    EXPECT_EQ(block.GetVector(texelSize.index)[2], 0.0f);
}

TEST_F(SpriteRendererTest, BoundsDirtyingAndDefaults)
{
    SpriteRenderer* empty = MakeSpriteRenderer(nullptr, Vector3f(3, 4, 5));
    EXPECT_EQ(empty->GetRendererType(), kRendererSprite);
    EXPECT_FALSE(empty->GetCastShadows());
    EXPECT_FALSE(empty->GetReceiveShadows());
    EXPECT_EQ(empty->GetColor(), ColorRGBA(1, 1, 1, 1));
    AABB world;
    empty->GetWorldAABB(world);
    EXPECT_EQ(empty->GetLocalAABB().GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(empty->GetLocalAABB().GetExtent(), Vector3f(0, 0, 0));
    EXPECT_EQ(world.GetExtent(), Vector3f(0, 0, 0));
    EXPECT_EQ(empty->GetPropertyBlockPtr(), nullptr) << "no sprite: no block";
    EXPECT_EQ(empty->GetTransformType() & kNonUniformScaleTransform, kNonUniformScaleTransform);
    MaterialsTestDevice().ClearLog();
    empty->Render(0, MakeSpriteChannels(false));
    EXPECT_TRUE(DrawnIndexCounts().empty());

    Texture2D* texture = MakeTexture(200, 100);
    Sprite* sprite = MakeSprite(texture);
    empty->SetSprite(PPtr<Sprite>(sprite));
    EXPECT_TRUE(empty->IsBoundsDirty());
    empty->GetWorldAABB(world);
    empty->ClearDirtyFlags();
    EXPECT_FLOAT_EQ(empty->GetLocalAABB().GetExtent().x, 1.0f) << "200 pixels at 100 per unit";
    EXPECT_FLOAT_EQ(world.GetCenter().x, 3.0f);
    empty->SetSprite(PPtr<Sprite>(sprite));
    EXPECT_FALSE(empty->IsBoundsDirty()) << "the same sprite again does not dirty";
    empty->SetSprite(PPtr<Sprite>(MakeSprite(texture)));
    EXPECT_TRUE(empty->IsBoundsDirty());
}

TEST_F(SpriteRendererTest, DefaultMaterialComesFromTheEndOfGraphicsStartupRow)
{
    const CallbackSlotTable& table = GetCallbackSlotTable(kCallbacksEndOfGraphicsStartup);
    int found = 0;
    for (CallbackSlotFunction f : table.slots)
        found += f == &SpriteRenderer::LoadDefaultMaterial;
    EXPECT_EQ(found, 1);
    // The test's built-in resources have no sprite material: slot 0 stays empty.
    SpriteRenderer::LoadDefaultMaterial();
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), nullptr);
    SpriteRenderer* r = MakeSpriteRenderer(nullptr);
    ASSERT_EQ(r->GetMaterialCount(), 1);
    EXPECT_EQ(r->GetMaterial(0).GetInstanceID(), 0);
}

TEST_F(SpriteRendererTest, SpriteCurveBinding)
{
    IAnimationBinding* binding = GetAnimationBindingRegistry().FindBinding(ClassID::SpriteRenderer, 23);
    ASSERT_NE(binding, nullptr);
    GenericBinding generic;
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic)) << "a float curve does not bind";
    EXPECT_FALSE(binding->GenerateBinding("m_Sprites", true, generic));
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);

    Texture2D* texture = MakeTexture(16, 16);
    Sprite* first = MakeSprite(texture);
    Sprite* second = MakeSprite(texture);
    SpriteRenderer* r = MakeSpriteRenderer(first);
    AnimatorBoundCurve bound;
    EXPECT_EQ(binding->BindValue(*r, generic, bound), ClassID::Sprite);
    EXPECT_EQ(binding->GetPPtrValue(bound), first->GetInstanceID());
    AABB unused;
    r->GetWorldAABB(unused);
    r->ClearDirtyFlags();
    binding->SetPPtrValue(bound, second->GetInstanceID());
    EXPECT_EQ(r->GetSprite().GetInstanceID(), second->GetInstanceID());
    EXPECT_TRUE(r->IsBoundsDirty());
}

namespace
{
StoredBytes SpriteRendererFixture()
{
    StoredBytes b;
    b.Ref(0, 0);                                   // m_GameObject
    b.U8(1).U8(0).U8(0).U8(255);                   // enabled, cast, receive, lightmap index
    b.F32(1).F32(1).F32(0).F32(0);                 // lightmap tiling and offset
    b.U32(1).Ref(2222, 0);                         // one material
    b.U32(0);                                      // no subset indices
    b.Ref(0, 0);                                   // m_StaticBatchRoot
    b.U8(0).Align();                               // m_UseLightProbes
    b.Ref(0, 0);                                   // m_LightProbeAnchor
    b.U32(0);                                      // m_SortingLayerID
    b.U16(5).Align();                              // m_SortingOrder
    b.Ref(3333, 0);                                // m_Sprite
    b.F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);  // m_Color
    return b;
}
} // namespace

TEST_F(SpriteRendererTest, StoredFormReadsWritesBackAndDescribesItsFields)
{
    const StoredBytes fixture = SpriteRendererFixture();
    ScopedObjectForTest holder(Object::Produce(ClassID::SpriteRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    SpriteRenderer& r = *static_cast<SpriteRenderer*>(static_cast<Component*>(holder.Get()));
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    r.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(r.GetSprite().GetInstanceID(), 3333);
    EXPECT_EQ(r.GetColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(r.GetMaterial(0).GetInstanceID(), 2222);
    EXPECT_EQ(r.GetSortingOrder(), 5);
    BinaryWriteTransfer writer;
    r.TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), fixture.data);

    // Truncated: refused, nothing read past the end.
    for (size_t cut : {fixture.data.size() - 1, fixture.data.size() - 17})
    {
        BinaryReadTransfer shortReader(fixture.data.data(), cut);
        r.TransferRead(shortReader);
        EXPECT_TRUE(shortReader.IsCorrupted()) << cut;
    }

    TypeTree tree;
    GenerateTypeTree(r, tree, 0);
    EXPECT_EQ(tree.type, "SpriteRenderer");
    ASSERT_GE(tree.children.size(), 2u);
    const TypeTree& color = tree.children.back();
    const TypeTree& sprite = *std::prev(tree.children.end(), 2);
    EXPECT_EQ(sprite.name, "m_Sprite");
    EXPECT_EQ(sprite.type, "PPtr<Sprite>");
    EXPECT_EQ(color.name, "m_Color");
    EXPECT_EQ(color.type, "ColorRGBA");
}
