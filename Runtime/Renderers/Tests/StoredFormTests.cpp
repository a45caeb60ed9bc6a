// The stored forms of the mesh renderer (the renderer layout), the mesh filter and Pipeline:
// hand-written byte fixtures read to their values and written back byte-equal, the type trees'
// meta flags, the renames, and damaged bytes refused without allocating beyond what is left.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
// A mesh renderer with two materials and subset indices.
StoredBytes MeshRendererFixture(uint32_t materialCount = 2, uint32_t subsetCount = 2)
{
    StoredBytes b;
    b.Ref(0, 0);                                   // m_GameObject
    b.U8(1).U8(0).U8(1).U8(7);                     // enabled, cast, receive, lightmap index
    b.F32(0.5f).F32(0.25f).F32(0.125f).F32(0.75f); // lightmap tiling and offset
    b.U32(materialCount).Ref(1234, 0).Ref(5678, 0);
    b.U32(subsetCount).U32(3).U32(4);
    b.Ref(91, 0);                                  // m_StaticBatchRoot
    b.U8(1).Align();                               // m_UseLightProbes
    b.Ref(92, 0);                                  // m_LightProbeAnchor
    b.U32(0);                                      // m_SortingLayerID
    b.U16(uint16_t(-3)).Align();                   // m_SortingOrder
    return b;
}

const TypeTree* FindChild(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

template<class T>
T* Produce(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

class StoredFormTest : public RenderersTest
{
};

TEST_F(StoredFormTest, MeshRendererFixtureReadsAndWritesBack)
{
    const StoredBytes fixture = MeshRendererFixture();
    ScopedObjectForTest holder(Produce<MeshRenderer>(ClassID::MeshRenderer));
    MeshRenderer& r = *static_cast<MeshRenderer*>(holder.Get());
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    r.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);

    EXPECT_TRUE(r.GetEnabled());
    EXPECT_FALSE(r.GetCastShadows());
    EXPECT_TRUE(r.GetReceiveShadows());
    EXPECT_EQ(r.GetLightmapIndex(), 7);
    EXPECT_EQ(r.GetLightmapST(), Vector4f(0.5f, 0.25f, 0.125f, 0.75f));
    ASSERT_EQ(r.GetMaterialCount(), 2);
    EXPECT_EQ(r.GetMaterial(0).GetInstanceID(), 1234);
    EXPECT_EQ(r.GetMaterial(1).GetInstanceID(), 5678);
    EXPECT_EQ(r.GetSubsetIndex(0), 3);
    EXPECT_EQ(r.GetSubsetIndex(1), 4);
    EXPECT_EQ(r.GetStaticBatchRoot().GetInstanceID(), 91);
    EXPECT_TRUE(r.GetUseLightProbes());
    EXPECT_EQ(r.GetLightProbeAnchor().GetInstanceID(), 92);
    EXPECT_EQ(r.GetSortingOrder(), -3);

    // The layering value is recomputed after load.
    EXPECT_EQ(r.GetLayeringValue(), 0u);
    r.AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(r.GetLayeringValue(), 0xFFFD0000u);

    EXPECT_EQ(WriteObjectBytes(r), fixture.data);
}

TEST_F(StoredFormTest, MeshFilterFixtureAndRenames)
{
    StoredBytes fixture;
    fixture.Ref(0, 0).Ref(4321, 0);
    ScopedObjectForTest holder(Produce<MeshFilter>(ClassID::MeshFilter));
    MeshFilter& filter = *static_cast<MeshFilter*>(holder.Get());
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    filter.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), 4321);
    EXPECT_EQ(WriteObjectBytes(filter), fixture.data);

    ASSERT_NE(GetSerializedFieldRename("MeshFilter", "m_LodMesh"), nullptr);
    EXPECT_STREQ(GetSerializedFieldRename("MeshFilter", "m_LodMesh"), "m_Mesh");
    ASSERT_NE(GetSerializedTypeRename("PPtr<LodMesh>"), nullptr);
    EXPECT_STREQ(GetSerializedTypeRename("PPtr<LodMesh>"), "PPtr<Mesh>");
}

TEST_F(StoredFormTest, TypeTreesCarryTheMetaFlags)
{
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t meta;
    };
    const Expected renderer[] = {
        {"m_Enabled", "bool", 0x1},           {"m_CastShadows", "bool", 0x0},
        {"m_ReceiveShadows", "bool", 0x0},    {"m_LightmapIndex", "UInt8", 0x800001},
        {"m_LightmapTilingOffset", "Vector4f", 0x800001},
        {"m_Materials", "vector", 0x0},       {"m_SubsetIndices", "vector", 0x1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 0x1},
        {"m_UseLightProbes", "bool", kMetaAlignBytes},
        {"m_LightProbeAnchor", "PPtr<Transform>", kMetaAlignBytes},
        {"m_SortingLayerID", "unsigned int", 0x1},
        {"m_SortingOrder", "SInt16", 0x1 | kMetaAlignBytes},
    };
    ScopedObjectForTest holder(Produce<MeshRenderer>(ClassID::MeshRenderer));
    TypeTree tree;
    GenerateTypeTree(*holder.Get(), tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "Renderer") << "mesh renderers are described under the renderer root";
    for (const Expected& e : renderer)
    {
        const TypeTree* node = FindChild(tree, e.name);
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->type, e.type) << e.name;
        EXPECT_EQ(node->metaFlags & ~kMetaAnyChildUsesAlignBytes, e.meta) << e.name;
    }
    const TypeTree* materials = FindChild(tree, "m_Materials");
    ASSERT_FALSE(materials->children.empty());
    const TypeTree* data = FindChild(materials->children.front(), "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, "PPtr<Material>");

    ScopedObjectForTest filter(Produce<MeshFilter>(ClassID::MeshFilter));
    TypeTree filterTree;
    GenerateTypeTree(*filter.Get(), filterTree, 0);
    EXPECT_EQ(filterTree.type, "MeshFilter");
    const TypeTree* mesh = FindChild(filterTree, "m_Mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, "PPtr<Mesh>");
    EXPECT_EQ(mesh->metaFlags, 0x800u);

    ScopedObjectForTest pipeline(Produce<Component>(ClassID::Pipeline));
    TypeTree pipelineTree;
    GenerateTypeTree(*pipeline.Get(), pipelineTree, 0);
    EXPECT_EQ(pipelineTree.type, "Pipeline");
    ASSERT_EQ(pipelineTree.children.size(), 1u);
    EXPECT_EQ(pipelineTree.children.front().name, "m_GameObject");
}

TEST_F(StoredFormTest, DamagedBytesAreRefused)
{
    // Oversized counts: refused by the bytes that remain, nothing allocated for them.
    const uint32_t counts[] = {0x80000000u, 0xFFFFFFFFu, 65536u * 16u};
    for (uint32_t count : counts)
        for (int which = 0; which < 2; ++which)
        {
            const StoredBytes bytes = which == 0 ? MeshRendererFixture(count, 2) : MeshRendererFixture(2, count);
            ScopedObjectForTest holder(Produce<MeshRenderer>(ClassID::MeshRenderer));
            MeshRenderer& r = *static_cast<MeshRenderer*>(holder.Get());
            BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
            r.TransferRead(reader);
            EXPECT_TRUE(reader.IsCorrupted() || reader.GetRemaining() != 0) << count;
            EXPECT_LE(r.GetMaterialArray().capacity() * sizeof(PPtr<Material>), bytes.data.size()) << count;
            EXPECT_LE(r.GetSubsetIndices().capacity() * sizeof(uint32_t), bytes.data.size()) << count;
        }
    // Truncation at every byte.
    const StoredBytes whole = MeshRendererFixture();
    for (size_t length = 0; length < whole.data.size(); ++length)
    {
        ScopedObjectForTest holder(Produce<MeshRenderer>(ClassID::MeshRenderer));
        MeshRenderer& r = *static_cast<MeshRenderer*>(holder.Get());
        BinaryReadTransfer reader(whole.data.data(), length);
        r.TransferRead(reader);
        EXPECT_TRUE(reader.IsCorrupted()) << length;
        EXPECT_LE(r.GetMaterialCount(), 2);
    }
}
