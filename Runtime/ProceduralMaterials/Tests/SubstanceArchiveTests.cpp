// The package asset's stored form: a hand-written fixture round-trips, the type tree names its
// fields, and damaged bytes are refused without a crash or an allocation beyond the bytes.

#include <gtest/gtest.h>

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace
{
SubstanceArchive* NewArchive()
{
    return static_cast<SubstanceArchive*>(Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// m_Name, then m_PackageData: count, bytes, alignment.
StoredBytes ArchiveFixture()
{
    StoredBytes b;
    b.Str("Rocks");
    b.I32(5).U8(1).U8(2).U8(3).U8(4).U8(5).Align();
    return b;
}

TEST(SubstanceArchiveTest, FixtureRoundTripsAndTypeTreeNamesTheFields)
{
    const StoredBytes fixture = ArchiveFixture();
    SubstanceArchive* archive = NewArchive();
    ASSERT_TRUE(ReadObjectBytes(*archive, fixture.data));
    EXPECT_EQ(archive->GetName(), std::string("Rocks"));
    ASSERT_EQ(archive->GetBufferSize(), 5u);
    EXPECT_EQ(archive->GetBufferData()[4], 5);
    EXPECT_EQ(WriteObjectBytes(*archive), fixture.data);

    TypeTree tree;
    GenerateTypeTree(*archive, tree, 0);
    EXPECT_EQ(std::string(tree.type.c_str()), "SubstanceArchive");
    const TypeTree* data = Node(tree, "m_PackageData");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->type.c_str()), "vector");
    const TypeTree* element = Node(tree, "m_PackageData.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(std::string(element->type.c_str()), "UInt8");
    DeleteObjectLocked(archive);
}

TEST(SubstanceArchiveTest, DamagedBytesAreRefused)
{
    const StoredBytes fixture = ArchiveFixture();
    for (size_t cut = 0; cut < fixture.data.size(); ++cut)
    {
        SubstanceArchive* archive = NewArchive();
        std::vector<uint8_t> truncated(fixture.data.begin(), fixture.data.begin() + (ptrdiff_t)cut);
        EXPECT_FALSE(ReadObjectBytes(*archive, truncated)) << cut;
        EXPECT_LE(archive->GetBufferSize(), cut);
        DeleteObjectLocked(archive);
    }
    const uint32_t counts[] = {0x80000000u, 0xFFFFFFFFu, 9};
    for (uint32_t count : counts)
    {
        StoredBytes b;
        b.Str("Rocks").U32(count).U8(1).U8(2).U8(3).U8(4).U8(5).Align();
        SubstanceArchive* archive = NewArchive();
        EXPECT_FALSE(ReadObjectBytes(*archive, b.data)) << count;
        EXPECT_EQ(archive->GetBufferSize(), 0u) << count;
        DeleteObjectLocked(archive);
    }
}
} // namespace
