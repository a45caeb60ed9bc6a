// The batch builder and the UI renderer's element records: layering, sorting and batching, the
// colour and alpha arithmetic, the batched mesh's layout, the stencil variants of a material, the
// vertex limit of 16-bit indices and an alpha that is not a number.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
// Elements over vertex storage kept by the test.
struct ElementSet
{
    std::vector<std::vector<UIVertex>> vertices;
    std::vector<CanvasElement> elements;

    // A quad element (identity matrix); w < 0 makes an element without vertices.
    CanvasElement& Add(int material, int texture, float x, float y, float w, float h,
                       ColorRGBA32 color = ColorRGBA32{255, 255, 255, 255})
    {
        CanvasElement e = CanvasElement::MakeEmpty();
        e.material = material;
        e.texture = texture;
        e.color = color;
        vertices.emplace_back(w < 0 ? std::vector<UIVertex>() : MakeQuad(x, y, w, h));
        if (w >= 0)
        {
            e.boundsMin[0] = x, e.boundsMin[1] = y, e.boundsMin[2] = 0;
            e.boundsMax[0] = x + w, e.boundsMax[1] = y + h, e.boundsMax[2] = 0;
            e.vertexCount = 4;
        }
        ComputeElementCanvasRect(e.matrix, e.boundsMin, e.boundsMax, e.rect);
        elements.push_back(e);
        return elements.back();
    }
    void Bind()
    {
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i].vertices = vertices[i].empty() ? nullptr : vertices[i].data();
    }
};

// The first x of each quad of the mesh, in vertex order.
std::vector<float> QuadXs(const Mesh& mesh)
{
    std::vector<Vector3f> p(mesh.GetVertexCount());
    mesh.CopyVertexPositions(p.data());
    std::vector<float> xs;
    for (size_t i = 0; i < p.size(); i += 4)
        xs.push_back(p[i].x);
    return xs;
}

std::vector<uint32_t> SubmeshVertexCounts(const Mesh& mesh)
{
    std::vector<uint32_t> counts;
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        counts.push_back(mesh.GetSubMesh(i).indexCount / 6 * 4);
    return counts;
}
} // namespace

class CanvasBatchTest : public UITest
{
protected:
    void TearDown() override
    {
        ReleaseBatchedMesh(out);
        UITest::TearDown();
    }
    void Build(ElementSet& set, float alpha = 1.0f, bool normals = false, bool positionUVs = false)
    {
        set.Bind();
        BuildBatchedMesh(set.elements.data(), int(set.elements.size()), alpha, normals, positionUVs, out, "Test Canvas");
    }
    CanvasBatchedMesh out;
};

TEST_F(CanvasBatchTest, BatchingEdgeCases)
{
    struct Case
    {
        const char* name;
        void (*fill)(ElementSet&);
        std::vector<int> materials;    // per batch
        std::vector<uint32_t> vertices;  // per batch
        std::vector<float> quadXs;     // quads in mesh order
    };
    const Case cases[] = {
        {"A and C share a batch, B above A comes after",
         [](ElementSet& s) {
             s.Add(1, 0, 0, 0, 10, 10);      // A
             s.Add(2, 0, 5, 5, 10, 10);      // B overlaps A
             s.Add(1, 0, 100, 100, 10, 10);  // C overlaps neither
         },
         {1, 2}, {8, 4}, {0, 100, 5}},
        {"overlapping elements keep their list order",
         [](ElementSet& s) {
             s.Add(3, 0, 0, 0, 10, 10);
             s.Add(1, 0, 10, 0, 10, 10);  // touching edges overlap
         },
         {3, 1}, {4, 4}, {0, 10}},
        {"an element without vertices overlaps every other",
         [](ElementSet& s) {
             s.Add(5, 0, 0, 0, -1, 0);       // empty box
             s.Add(1, 0, 0, 0, 10, 10);      // far apart from the next, both above the empty one
             s.Add(1, 0, 500, 500, 10, 10);
         },
         {5, 1}, {0, 8}, {0, 500}},
        {"same material, different textures split",
         [](ElementSet& s) {
             s.Add(1, 7, 0, 0, 10, 10);
             s.Add(1, 6, 100, 0, 10, 10);
         },
         {1, 1}, {4, 4}, {100, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ElementSet set;
        c.fill(set);
        Build(set);
        EXPECT_EQ(out.materials, c.materials);
        ASSERT_NE(out.mesh, nullptr);
        EXPECT_EQ(SubmeshVertexCounts(*out.mesh), c.vertices);
        EXPECT_EQ(QuadXs(*out.mesh), c.quadXs);
    }
}

TEST_F(CanvasBatchTest, ColourAndAlphaArithmetic)
{
    struct Case
    {
        float alpha;
        int factor;
        ColorRGBA32 element;
        ColorRGBA32 expected;  // of a white vertex
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 256, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {0.5f, 129, {255, 255, 255, 255}, {255, 255, 255, 128}},
        {0.5f, 129, {0, 127, 255, 100}, {0, 127, 255, 50}},
        {0.0f, 1, {255, 255, 255, 255}, {255, 255, 255, 0}},
        // Not a number counts as 0 (the conversion would be undefined).
        {nan, 1, {255, 255, 255, 255}, {255, 255, 255, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(CanvasAlphaFactor(c.alpha), c.factor);
        ElementSet set;
        set.Add(1, 0, 0, 0, 10, 10, c.element);
        Build(set, c.alpha);
        std::vector<ColorRGBA32> colors(4);
        out.mesh->GetColors32(colors.data());
        EXPECT_EQ(colors[0].r, c.expected.r);
        EXPECT_EQ(colors[0].g, c.expected.g);
        EXPECT_EQ(colors[0].b, c.expected.b);
        EXPECT_EQ(colors[0].a, c.expected.a);
    }
}

TEST_F(CanvasBatchTest, MeshLayoutForNormalsAndPositionUVs)
{
    struct Case
    {
        bool normals, positionUVs;
        uint32_t channels;
        uint32_t streams[3];
    };
    const Case cases[] = {
        {false, false, 13u, {13u, 0u, 0u}},
        {true, false, 47u, {13u, 34u, 0u}},
        {false, true, 29u, {13u, 16u, 0u}},
        {true, true, 63u, {13u, 34u, 16u}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channels);
        ElementSet set;
        // Two batches: a placeholder-free pair of materials, the second element scaled and moved.
        set.Add(1, 0, 0, 0, 10, 10);
        CanvasElement& moved = set.Add(2, 0, 2, 3, 4, 4);
        moved.matrix.SetTRS(Vector3f(50, 60, 1), Quaternionf::identity, Vector3f(2, 2, 1));
        ComputeElementCanvasRect(moved.matrix, moved.boundsMin, moved.boundsMax, moved.rect);
        Build(set, 1.0f, c.normals, c.positionUVs);
        const Mesh& mesh = *out.mesh;
        EXPECT_STREQ(mesh.GetName(), "BatchedMesh");
        EXPECT_EQ(mesh.GetHideFlags(), 13);
        EXPECT_EQ(mesh.GetAvailableChannels(), c.channels);
        const VertexData& data = mesh.GetVertexData();
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(data.GetStream(s).channelMask, c.streams[s]) << "stream " << s;
        EXPECT_EQ(data.GetStream(0).stride, 24u);
        ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
        EXPECT_EQ(mesh.GetIndexCount16(), 12u);
        std::vector<uint32_t> all;
        mesh.GetAllTriangles(all);
        EXPECT_EQ(all, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
        EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 4u);
        EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 4u);
        // Positions through the element matrix: (2..6, 3..7) * 2 + (50, 60).
        const AABB& bounds = mesh.GetBounds();
        EXPECT_FLOAT_EQ(bounds.GetMin().x, 0.0f);
        EXPECT_FLOAT_EQ(bounds.GetMax().x, 62.0f);
        EXPECT_FLOAT_EQ(bounds.GetMax().y, 74.0f);
        if (c.positionUVs)
        {
            std::vector<Vector2f> uv1(8);
            mesh.GetUv(1, uv1.data());
            EXPECT_EQ(uv1[4], Vector2f(2, 3)) << "untransformed element position";
        }
        if (c.normals)
        {
            StrideIterator<Vector3f> n = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
            StrideIterator<Vector4f> t = data.MakeTangentIterator<Vector4f>();
            EXPECT_EQ(n[0], Vector3f(0, 0, -1));
            EXPECT_EQ(n[5], Vector3f(0, 0, -1));
            EXPECT_EQ(t[5], Vector4f(2, 0, 0, -1)) << "through the 3x3 part, not normalised";
        }
    }
}

TEST_F(CanvasBatchTest, PropertyBlockCarriesAResolvingTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(texture->GetInstanceID());
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    ElementSet set;
    set.Add(1, texture->GetInstanceID(), 0, 0, 10, 10);
    set.Add(2, 987654, 100, 0, 10, 10);  // resolves to nothing
    set.Add(3, 0, 200, 0, 10, 10);
    Build(set);
    ASSERT_EQ(out.propertyBlocks.size(), 3u);
    ASSERT_NE(out.propertyBlocks[0], nullptr);
    const MaterialPropertyBlock& block = *out.propertyBlocks[0];
    ASSERT_EQ(block.properties.size(), 1u);
    EXPECT_EQ(block.properties[0].nameIndex, FastPropertyName("_MainTex").index);
    EXPECT_EQ(block.properties[0].texDim, uint8_t(texture->GetDimension()));
    EXPECT_EQ(block.GetTexture(FastPropertyName("_MainTex").index), texture->GetTextureID());
    EXPECT_EQ(out.propertyBlocks[1], nullptr);
    EXPECT_EQ(out.propertyBlocks[2], nullptr);
}

TEST_F(CanvasBatchTest, LayeringMatchesABruteForceReference)
{
    // The reference: an overlap is an intersection of the closed intervals, and any NaN overlaps.
    auto overlaps = [](const float* a, const float* b) {
        for (int i = 0; i < 4; ++i)
            if (std::isnan(a[i]) || std::isnan(b[i]))
                return true;
        return std::max(a[0], b[0]) <= std::min(a[0] + a[2], b[0] + b[2]) &&
               std::max(a[1], b[1]) <= std::min(a[1] + a[3], b[1] + b[3]);
    };
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 1000; ++trial)
    {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> countOf(0, 200), material(1, 3), texture(0, 2), coordinate(0, 60),
            size(0, 12), empty(0, 40);
        ElementSet set;
        const int count = countOf(rng);
        for (int i = 0; i < count; ++i)
            set.Add(material(rng), texture(rng), float(coordinate(rng)), float(coordinate(rng)),
                    empty(rng) == 0 ? -1.0f : float(size(rng)), float(size(rng)));
        std::vector<int> layers(static_cast<size_t>(count), 0);
        ComputeCanvasElementLayers(set.elements.data(), count, layers.data());
        // Highest overlapped earlier layer + 1, computed as a fixed point over all pairs.
        std::vector<int> reference(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < i; ++j)
                if (overlaps(set.elements[size_t(i)].rect, set.elements[size_t(j)].rect))
                    reference[size_t(i)] = std::max(reference[size_t(i)], reference[size_t(j)] + 1);
        ASSERT_EQ(layers, reference);
        if (trial % 50 != 0)
            continue;
        // Every tenth-of-a-hundred set is built: the batches follow the key order.
        Build(set);
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const CanvasElement &ea = set.elements[size_t(a)], &eb = set.elements[size_t(b)];
            if (reference[size_t(a)] != reference[size_t(b)])
                return reference[size_t(a)] < reference[size_t(b)];
            if (ea.material != eb.material)
                return ea.material < eb.material;
            return ea.texture < eb.texture;
        });
        std::vector<int> batchMaterials;
        for (size_t k = 0; k < order.size(); ++k)
        {
            const CanvasElement& e = set.elements[size_t(order[k])];
            const CanvasElement* previous = k ? &set.elements[size_t(order[k - 1])] : nullptr;
            if (!previous || previous->material != e.material || previous->texture != e.texture)
                batchMaterials.push_back(e.material);
        }
        EXPECT_EQ(out.materials, batchMaterials);
    }
}

TEST_F(CanvasBatchTest, VerticesBeyondSixteenBitIndicesAreLeftOutWithOneWarning)
{
    ElementSet set;
    const int quads = kCanvasMaxBatchedVertices / 4 + 3;
    for (int i = 0; i < quads; ++i)
        set.Add(1 + (i & 1), 0, float(i % 100), float(i / 100), 0.5f, 0.5f);
    TakeErrors();
    Build(set);
    EXPECT_EQ(out.mesh->GetVertexCount(), uint32_t(kCanvasMaxBatchedVertices));
    EXPECT_EQ(out.droppedQuads, 3);
    const std::vector<std::string> warnings = TakeErrors();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Test Canvas"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("3 quads"), std::string::npos) << warnings[0];
    // Every index reaches a vertex of the mesh and every quad's indices stay within it.
    std::vector<uint32_t> all;
    out.mesh->GetAllTriangles(all);
    EXPECT_EQ(all.size(), size_t(kCanvasMaxBatchedVertices) / 4 * 6);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), uint32_t(kCanvasMaxBatchedVertices - 1));
}

TEST_F(CanvasBatchTest, StencilVariantsOfTheMaterial)
{
    GameObject* canvasObject = MakeUIObject("Canvas");
    UI::Canvas* canvas = AddCanvas(canvasObject);
    GameObject* go = MakeUIObject("R", canvasObject);
    UI::UIRenderer* r = AddQuadRenderer(go, 0, 0, 10, 10);
    Material* base = MakeUIMaterial(2.0f);
    r->SetMaterial(base, nullptr);
    canvas->Gather();
    ASSERT_EQ(canvas->GetElementList().elements.size(), 1u);
    const CanvasElement& element = canvas->GetElementList().elements[0];
    EXPECT_EQ(element.material, base->GetInstanceID());
    Material* begin = InstanceIDToObjectOfClass<Material>(r->GetStencilBeginMaterialID());
    Material* end = InstanceIDToObjectOfClass<Material>(r->GetStencilEndMaterialID());
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(begin->GetHideFlags(), 13);
    EXPECT_EQ(end->GetHideFlags(), 13);
    EXPECT_EQ(begin->GetFloat(FastPropertyName("_StencilOp")), 3.0f);
    EXPECT_EQ(end->GetFloat(FastPropertyName("_StencilOp")), 4.0f);
    EXPECT_EQ(end->GetFloat(FastPropertyName("_ColorMask")), 0.0f);
    EXPECT_EQ(end->GetFloat(FastPropertyName("_Stencil")), 3.0f);
    EXPECT_EQ(base->GetFloat(FastPropertyName("_StencilOp")), 0.0f) << "the base stays as it is";

    // Only the texture changes: no new variants.
    std::vector<Object*> before;
    FindObjectsOfClassID(ClassID::Material, &before, false);
    const int beginID = r->GetStencilBeginMaterialID();
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(texture->GetInstanceID());
    r->SetMaterial(base, texture);
    std::vector<Object*> after;
    FindObjectsOfClassID(ClassID::Material, &after, false);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(r->GetStencilBeginMaterialID(), beginID);
    EXPECT_EQ(r->GetTextureID(), texture->GetInstanceID());
    EXPECT_EQ(element.texture, texture->GetInstanceID()) << "pushed to the element";
    EXPECT_TRUE(canvas->GetElementList().rebuild);

    // A new base destroys the old variants at once; a base without "_Stencil" leaves it out.
    Material* other = MakeMaterial(MakeShader(ShaderText("Test/Plain", "SubShader { Pass { } }")));
    const int oldBegin = r->GetStencilBeginMaterialID(), oldEnd = r->GetStencilEndMaterialID();
    r->SetMaterial(other, texture);
    EXPECT_EQ(InstanceIDToObjectNoLock(oldBegin), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(oldEnd), nullptr);
    Material* plainEnd = InstanceIDToObjectOfClass<Material>(r->GetStencilEndMaterialID());
    ASSERT_NE(plainEnd, nullptr);
    EXPECT_FALSE(plainEnd->HasProperty(FastPropertyName("_Stencil")));
    r->SetMaterial(nullptr, nullptr);
    EXPECT_EQ(r->GetStencilBeginMaterialID(), 0);
    EXPECT_EQ(r->GetStencilEndMaterialID(), 0);
}
