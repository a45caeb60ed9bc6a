#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// TagManager data in the stored layout: the layer names and sorting layers as rows of their own.
class TagBytes : public StoredBytesOf<TagBytes>
{
public:
    TagBytes& Layers(const std::vector<std::string>& names)
    {
        for (int i = 0; i < kLayerCount; ++i)
            Str(i < int(names.size()) ? names[i] : std::string());
        return *this;
    }
    TagBytes& Sorting(const std::vector<SortingLayerEntry>& entries)
    {
        U32(uint32_t(entries.size()));
        for (const SortingLayerEntry& entry : entries)
            Str(entry.name).U32(entry.userID).U32(entry.uniqueID);
        return *this;
    }
};

const std::vector<std::string> kBuiltinLayerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};

std::vector<std::string> LayerNamesWith(std::vector<std::pair<int, std::string>> user)
{
    std::vector<std::string> names = kBuiltinLayerNames;
    names.resize(kLayerCount);
    for (auto& entry : user)
        names[entry.first] = entry.second;
    return names;
}

SortingLayerEntry Entry(const char* name, uint32_t userID, uint32_t uniqueID)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.userID = userID;
    entry.uniqueID = uniqueID;
    return entry;
}

// A TagManager in slot 2 for each test; the tables are emptied afterwards.
class TagManagerData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TagManager, m_Manager);
    }
    void TearDown() override
    {
        DeleteObjectLocked(m_Manager);
        EXPECT_EQ(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
        ClearTagAndLayerTables();
    }
    TagManager* m_Manager = nullptr;
};
}

TEST_F(TagManagerData, ByteFixtureReadsAndWritesBackTheSameBytes)
{
    const TagBytes fixture = TagBytes()
                              .U32(3)
                              .Str("Enemy")
                              .Str("Pickup")
                              .Str("")
                              .Layers(LayerNamesWith({{8, "Terrain"}, {9, "Glass"}, {31, "Last"}}))
                              .Sorting({Entry("Background", 7, 11), Entry("Default", 0, 0), Entry("Front", 9, 13)});
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, fixture.data));
    EXPECT_EQ(WriteObjectBytes(*m_Manager), fixture.data);

    EXPECT_EQ(StringToTag("Enemy"), 20000);
    EXPECT_EQ(TagToString(20001), "Pickup");
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("Glass"), 9);
    EXPECT_EQ(TagManager::LayerToName(31), "Last");
    EXPECT_EQ(m_Manager->GetDefaultSortingLayer(), 1);
    EXPECT_EQ(GetSortingLayerNameByIndex(-1), "Background");
    EXPECT_EQ(GetSortingLayerNameByIndex(1), "Front");
    EXPECT_EQ(GetSortingLayerNameByIndex(2), "");
    EXPECT_EQ(GetSortingLayerUserIDFromIndex(1), 9u);
    EXPECT_EQ(GetSortingLayerUserIDFromIndex(-2), 0u);
    EXPECT_EQ(GetSortingLayerIndexFromUniqueID(13), 1);
    EXPECT_EQ(GetSortingLayerIndexFromUniqueID(0), 0);
    EXPECT_EQ(GetSortingLayerIndexFromUniqueID(99), 0);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(7), 11u);
    EXPECT_EQ(FindSortingLayerByName("Background"), -1);
    EXPECT_EQ(FindSortingLayerByName("Backgroun"), 0);
    EXPECT_EQ(FindSortingLayerByName(""), 0);
}

TEST_F(TagManagerData, NoStoredTagsWriteBackOneEmptyNameAndBuiltinsResolve)
{
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, TagBytes().U32(0).Layers(kBuiltinLayerNames).Sorting({}).data));
    const std::vector<uint8_t> written = WriteObjectBytes(*m_Manager);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 8), TagBytes().U32(1).U32(0).data);
    for (auto& tag : std::vector<std::pair<const char*, int>>{{"Untagged", 0}, {"Respawn", 1}, {"Finish", 2},
                                                              {"EditorOnly", 3}, {"MainCamera", 5}, {"Player", 6},
                                                              {"GameController", 7}})
        EXPECT_EQ(StringToTag(tag.first), tag.second) << tag.first;
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    // A list without a default layer gets "Default" in front.
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].name, "Default");
}

TEST_F(TagManagerData, StoredNamesOfBuiltinLayersAndDuplicateTagsDoNotReplaceBuiltins)
{
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, TagBytes()
                                                .U32(2)
                                                .Str("Player")
                                                .Str("")
                                                .Layers(LayerNamesWith({{3, "Ignored"}, {9, "Applied"}}))
                                                .Sorting({Entry("Far", 3, 5)})
                                                .data));
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    EXPECT_EQ(LayerMask::NameToLayer("Ignored"), -1);
    EXPECT_EQ(TagManager::LayerToName(3), "");
    EXPECT_EQ(LayerMask::NameToLayer("Applied"), 9);
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(GetSortingLayerNameByIndex(1), "Far");
}

TEST_F(TagManagerData, LayersOutsideTheRangeAreRefused)
{
    LogRecorder log;
    EXPECT_EQ(TagManager::LayerToName(32), "");
    EXPECT_EQ(TagManager::LayerToName(-1), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2u);
    RegisterLayer(32, "Beyond");
    RegisterLayer(-5, "Before");
    EXPECT_EQ(LayerMask::NameToLayer("Beyond"), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Before"), -1);
    EXPECT_EQ(log.Count("outside the layer range 0..31"), 2u);
}

TEST_F(TagManagerData, TypeTreeNamesEveryStoredField)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree, 0);
    EXPECT_EQ(tree.type, "TagManager");
    ASSERT_NE(FindTypeTreeByPath(tree, "tags"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(tree, "tags")->type, "vector");
    EXPECT_EQ(FindTypeTreeByPath(tree, "tags")->metaFlags & 0x800, 0x800u);
    EXPECT_NE(FindTypeTreeByPath(tree, "Builtin Layer 7"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "User Layer 8"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "User Layer 31"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(tree, "User Layer 7"), nullptr);
    const TypeTree* entry = FindTypeTreeByPath(tree, "m_SortingLayers.Array.data");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, "SortingLayerEntry");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_SortingLayers.Array.data.userID")->type, "unsigned int");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_SortingLayers.Array.data.uniqueID")->byteSize, 4);
}

// Truncations and oversized counts: every one is refused with one clear error, nothing beyond the
// input is read or allocated, and only the built-in names are registered.
struct BadTagData
{
    const char* label;
    std::vector<uint8_t> data;
};

class TagManagerBadData : public TagManagerData, public ::testing::WithParamInterface<BadTagData>
{
};

TEST_P(TagManagerBadData, IsRefusedWithOnlyBuiltinsRegistered)
{
    LogRecorder log;
    EXPECT_FALSE(ReadObjectBytes(*m_Manager, GetParam().data));
    EXPECT_EQ(log.Count("TagManager data is truncated or holds counts larger than the data"), 1u);
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(StringToTag("Enemy"), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Glass"), -1);
    EXPECT_EQ(TagManager::LayerToName(0), "Default");
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetDefaultSortingLayer(), 0);
}

namespace
{
std::vector<uint8_t> ValidFixture()
{
    return TagBytes()
        .U32(2)
        .Str("Enemy")
        .Str("")
        .Layers(LayerNamesWith({{9, "Glass"}}))
        .Sorting({Entry("Default", 0, 0), Entry("Front", 9, 13)})
        .data;
}

std::vector<BadTagData> BadTagCases()
{
    std::vector<BadTagData> cases;
    const std::vector<uint8_t> valid = ValidFixture();
    for (size_t length : {size_t(0), size_t(3), size_t(4), size_t(9), size_t(20), valid.size() / 2, valid.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + length)});
    for (uint32_t huge : {0x80000000u, 0xFFFFFFFFu})
    {
        cases.push_back({"tag count", TagBytes().U32(huge).Str("Enemy").data});
        std::vector<uint8_t> longString = valid;
        std::memcpy(&longString[4], &huge, 4);  // the first tag's length
        cases.push_back({"string length", longString});
        std::vector<uint8_t> sorting = TagBytes().U32(1).Str("").Layers(kBuiltinLayerNames).U32(huge).data;
        cases.push_back({"sorting count", sorting});
    }
    return cases;
}
}

INSTANTIATE_TEST_SUITE_P(Inputs, TagManagerBadData, ::testing::ValuesIn(BadTagCases()));

TEST_F(TagManagerData, EveryTruncationOfTheFixtureIsRefused)
{
    const std::vector<uint8_t> valid = ValidFixture();
    for (size_t length = 0; length < valid.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Manager, std::vector<uint8_t>(valid.begin(), valid.begin() + length)))
            << length;
        EXPECT_EQ(StringToTag("Enemy"), -1) << length;
    }
    EXPECT_TRUE(ReadObjectBytes(*m_Manager, valid));
    EXPECT_EQ(StringToTag("Enemy"), 20000);
}

TEST_F(TagManagerData, MoreTagsThanCanBeNumberedAreRefused)
{
    TagBytes bytes;
    bytes.U32(kMaxStoredTags + 1);
    for (int i = 0; i <= kMaxStoredTags; ++i)
        bytes.Str("");
    bytes.Layers(kBuiltinLayerNames).Sorting({});
    LogRecorder log;
    ReadObjectBytes(*m_Manager, bytes.data);
    EXPECT_TRUE(log.Contains("at most 10001 can be stored"));
    EXPECT_EQ(TagToString(kFirstUserTag), "");
    EXPECT_EQ(StringToTag(""), -1);
    EXPECT_EQ(StringToTag("Finish"), 2);
}
