// The skinned mesh renderer's stored form: a hand-written fixture (version 2) read to its values
// and written back byte-equal, the type tree's meta flags, the renames, and oversized counts
// refused without allocating beyond the bytes that remain.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
StoredBytes SkinnedFixture(uint32_t boneCount = 2, uint32_t weightCount = 3)
{
    StoredBytes b;
    b.Ref(0, 0);                                   // m_GameObject
    b.U8(1).U8(1).U8(0).U8(255);                   // enabled, cast, receive, lightmap index
    b.F32(1).F32(1).F32(0).F32(0);                 // lightmap tiling and offset
    b.U32(1).Ref(1234, 0);                         // one material
    b.U32(0);                                      // no subset indices
    b.Ref(0, 0);                                   // m_StaticBatchRoot
    b.U8(0).Align();                               // m_UseLightProbes
    b.Ref(0, 0);                                   // m_LightProbeAnchor
    b.U32(0);                                      // m_SortingLayerID
    b.U16(0).Align();                              // m_SortingOrder
    b.I32(2);                                      // m_Quality
    b.U8(1).Align();                               // m_UpdateWhenOffscreen
    b.Ref(777, 0);                                 // m_Mesh
    b.U32(boneCount).Ref(501, 0).Ref(502, 0);      // m_Bones
    b.Align();
    b.U32(weightCount).F32(0).F32(25).F32(100);    // m_BlendShapeWeights
    b.Ref(501, 0);                                 // m_RootBone
    b.F32(1).F32(2).F32(3).F32(0.5f).F32(1.5f).F32(2.5f); // m_AABB
    b.U8(0).Align();                               // m_DirtyAABB
    return b;
}

const TypeTree* FindTreeChild(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

SkinnedMeshRenderer* ProduceSkinned()
{
    return static_cast<SkinnedMeshRenderer*>(
        Object::Produce(ClassID::SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
}

class SkinnedStoredFormTest : public RenderersTest
{
};

TEST_F(SkinnedStoredFormTest, FixtureReadsAndWritesBack)
{
    const StoredBytes fixture = SkinnedFixture();
    ScopedObjectForTest holder(ProduceSkinned());
    SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(holder.Get());
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    r.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(2, r.GetQuality());
    EXPECT_TRUE(r.GetUpdateWhenOffscreen());
    EXPECT_EQ(777, r.GetMeshReference().GetInstanceID());
    ASSERT_EQ(2u, r.GetBones().size());
    EXPECT_EQ(501, r.GetBones()[0].GetInstanceID());
    EXPECT_EQ(502, r.GetBones()[1].GetInstanceID());
    EXPECT_EQ(std::vector<float>({0, 25, 100}),
              std::vector<float>(r.GetBlendShapeWeights().begin(), r.GetBlendShapeWeights().end()));
    EXPECT_EQ(501, r.GetRootBone().GetInstanceID());
    EXPECT_EQ(Vector3f(1, 2, 3), r.GetStoredAABB().m_Center);
    EXPECT_EQ(Vector3f(0.5f, 1.5f, 2.5f), r.GetStoredAABB().m_Extent);
    EXPECT_FALSE(r.IsAABBDirty());

    BinaryWriteTransfer writer;
    r.TransferWrite(writer);
    EXPECT_EQ(fixture.data, writer.GetBuffer());
}

TEST_F(SkinnedStoredFormTest, TypeTreeVersionMetaFlagsAndRenames)
{
    ScopedObjectForTest holder(ProduceSkinned());
    TypeTree tree;
    GenerateTypeTree(*holder.Get(), tree, 0);
    EXPECT_EQ("SkinnedMeshRenderer", tree.type);
    EXPECT_EQ(2, tree.version);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t meta;
    };
    const Expected fields[] = {
        {"m_Quality", "int", 0x800},
        {"m_UpdateWhenOffscreen", "bool", 0x800 | kMetaAlignBytes},
        {"m_Mesh", "PPtr<Mesh>", 0},
        {"m_Bones", "vector", 0x1 | kMetaAlignBytes},
        {"m_BlendShapeWeights", "vector", 0},
        {"m_RootBone", "PPtr<Transform>", 0},
        {"m_AABB", "AABB", 0},
        {"m_DirtyAABB", "bool", 0x1 | kMetaAlignBytes},
    };
    // The renderer's fields come first, then these in this order and nothing after.
    auto it = tree.children.begin();
    while (it != tree.children.end() && it->name != "m_SortingOrder")
        ++it;
    ASSERT_NE(tree.children.end(), it);
    ++it;
    for (const Expected& e : fields)
    {
        ASSERT_NE(tree.children.end(), it) << e.name;
        const TypeTree& node = *it++;
        EXPECT_EQ(e.name, node.name);
        EXPECT_EQ(e.type, node.type) << e.name;
        EXPECT_EQ(e.meta, node.metaFlags & ~kMetaAnyChildUsesAlignBytes) << e.name;
    }
    EXPECT_EQ(tree.children.end(), it);
    const TypeTree* bones = FindTreeChild(tree, "m_Bones");
    ASSERT_FALSE(bones->children.empty());
    const TypeTree* data = FindTreeChild(bones->children.front(), "data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("PPtr<Transform>", data->type);

    ASSERT_NE(nullptr, GetSerializedFieldRename("SkinnedMeshRenderer", "m_LodMesh"));
    EXPECT_STREQ("m_Mesh", GetSerializedFieldRename("SkinnedMeshRenderer", "m_LodMesh"));
    ASSERT_NE(nullptr, GetSerializedFieldRename("SkinnedMeshRenderer", "m_Animation"));
    EXPECT_STREQ("m_DisableAnimationWhenOffscreen", GetSerializedFieldRename("SkinnedMeshRenderer", "m_Animation"));
}

TEST_F(SkinnedStoredFormTest, OversizedCountsAndTruncationAreRefused)
{
    const uint32_t counts[] = {0x80000000u, 0xFFFFFFFFu, 1u << 20};
    for (uint32_t count : counts)
        for (int which = 0; which < 2; ++which)
        {
            const StoredBytes bytes = which == 0 ? SkinnedFixture(count, 3) : SkinnedFixture(2, count);
            ScopedObjectForTest holder(ProduceSkinned());
            SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(holder.Get());
            BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
            r.TransferRead(reader);
            EXPECT_TRUE(reader.IsCorrupted() || reader.GetRemaining() != 0) << count;
            EXPECT_LE(r.GetBones().capacity() * sizeof(PPtr<Transform>), bytes.data.size()) << count;
            EXPECT_LE(r.GetBlendShapeWeights().capacity() * sizeof(float), bytes.data.size()) << count;
        }
    const StoredBytes whole = SkinnedFixture();
    for (size_t length = 0; length < whole.data.size(); ++length)
    {
        ScopedObjectForTest holder(ProduceSkinned());
        SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(holder.Get());
        BinaryReadTransfer reader(whole.data.data(), length);
        r.TransferRead(reader);
        EXPECT_TRUE(reader.IsCorrupted()) << length;
        EXPECT_LE(r.GetBones().size(), 2u);
    }
}
} // namespace
