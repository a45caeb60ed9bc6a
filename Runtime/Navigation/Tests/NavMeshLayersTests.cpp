// The layer table: its defaults, its stored form and type tree, the name lookup, the index checks,
// the costs handed to the crowd, and costs below the search minimum.

#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Player/PlayerLoop.h"

using namespace navmodule;
using namespace navtest;

namespace
{
struct LayerDefaultCase
{
    int index;
    const char* name;
    float cost;
    int editType;
};

class LayerDefaults : public ::testing::TestWithParam<LayerDefaultCase>
{
};

TEST_P(LayerDefaults, ResetSetsCostAndEditTypeAndKeepsUserNames)
{
    const LayerDefaultCase& c = GetParam();
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    layers->SetLayerName(c.index, "Kept");
    layers->Reset();
    EXPECT_EQ(std::string(c.name), layers->GetLayer(c.index).name);
    EXPECT_EQ(c.cost, layers->GetLayer(c.index).cost);
    EXPECT_EQ(c.editType, layers->GetLayer(c.index).editType);
}

INSTANTIATE_TEST_SUITE_P(Table, LayerDefaults,
                         ::testing::Values(LayerDefaultCase{0, "Default", 1.0f, 2}, LayerDefaultCase{1, "Not Walkable", 1.0f, 0},
                                           LayerDefaultCase{2, "Jump", 2.0f, 2}, LayerDefaultCase{3, "Kept", 1.0f, 3},
                                           LayerDefaultCase{31, "Kept", 1.0f, 3}));

// The 32 entries: length, bytes, padding, cost, editType; no count.
StoredBytes GoldenLayers()
{
    StoredBytes b;
    b.Str("Default").F32(1.0f).I32(2);
    b.Str("Not Walkable").F32(1.0f).I32(0);
    b.Str("Jump").F32(2.0f).I32(2);
    b.Str("Water").F32(-1.0f).I32(3);
    for (int i = 4; i < 32; ++i)
        b.Str("").F32(1.0f + float(i)).I32(3);
    return b;
}

TEST(NavMeshLayersForm, GoldenBytesReadAndWriteBackEqual)
{
    const StoredBytes golden = GoldenLayers();
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    ASSERT_TRUE(ReadObjectBytes(*layers, golden.data));
    EXPECT_EQ(std::string("Water"), layers->GetLayer(3).name);
    // Stored costs are kept as they are, the negative one included.
    EXPECT_EQ(-1.0f, layers->GetLayerCost(3));
    EXPECT_EQ(32.0f, layers->GetLayerCost(31));
    EXPECT_EQ(golden.data, WriteObjectBytes(*layers));
}

TEST(NavMeshLayersForm, DamagedBytesChangeNothing)
{
    const StoredBytes golden = GoldenLayers();
    for (size_t cut : {size_t(0), size_t(5), golden.data.size() / 2, golden.data.size() - 1})
    {
        Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
        layers->Reset();
        std::vector<uint8_t> truncated(golden.data.begin(), golden.data.begin() + ptrdiff_t(cut));
        EXPECT_FALSE(ReadObjectBytes(*layers, truncated)) << cut;
        EXPECT_EQ(std::string("Default"), layers->GetLayer(0).name) << cut;
        EXPECT_EQ(1.0f, layers->GetLayerCost(4)) << cut;
    }
    // A name length far beyond the bytes left.
    StoredBytes huge;
    huge.U32(1000000).Raw(std::vector<uint8_t>(16, 'a'));
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    layers->Reset();
    EXPECT_FALSE(ReadObjectBytes(*layers, huge.data));
    EXPECT_EQ(std::string("Default"), layers->GetLayer(0).name);
}

TEST(NavMeshLayersForm, TypeTreeNamesTheEntriesWithTheirMetaFlags)
{
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    layers->Reset();
    TypeTree tree;
    GenerateTypeTree(*layers, tree, 0);
    const TypeTree* builtin0 = FindTypeTreeByPath(tree, "Built-in Layer 0");
    ASSERT_NE(nullptr, builtin0);
    EXPECT_EQ(std::string("NavMeshLayerData"), builtin0->type.c_str());
    ASSERT_NE(nullptr, FindTypeTreeByPath(tree, "Built-in Layer 2"));
    ASSERT_NE(nullptr, FindTypeTreeByPath(tree, "User Layer 0"));
    ASSERT_NE(nullptr, FindTypeTreeByPath(tree, "User Layer 28"));
    EXPECT_EQ(nullptr, FindTypeTreeByPath(tree, "User Layer 29"));
    EXPECT_EQ(nullptr, FindTypeTreeByPath(tree, "Built-in Layer 3"));
    struct FlagCase
    {
        const char* path;
        uint32_t flags;
    };
    // "Default": the name is fixed, the cost editable; "Not Walkable": both fixed; user areas: both editable.
    const FlagCase cases[] = {{"Built-in Layer 0.name", 0x10}, {"Built-in Layer 0.cost", 0},
                              {"Built-in Layer 1.name", 0x10}, {"Built-in Layer 1.cost", 0x10},
                              {"User Layer 5.name", 0},        {"User Layer 5.cost", 0},
                              {"Built-in Layer 2.editType", 17}};
    for (const FlagCase& c : cases)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, c.path);
        ASSERT_NE(nullptr, node) << c.path;
        EXPECT_EQ(c.flags, node->metaFlags & 0x1F) << c.path;
    }
    EXPECT_EQ(std::string("string"), FindTypeTreeByPath(tree, "User Layer 5.name")->type.c_str());
    EXPECT_EQ(std::string("float"), FindTypeTreeByPath(tree, "User Layer 5.cost")->type.c_str());
    EXPECT_EQ(std::string("int"), FindTypeTreeByPath(tree, "User Layer 5.editType")->type.c_str());
}

TEST(NavMeshLayersLookup, NamesMatchByteForByte)
{
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    layers->Reset();
    EXPECT_EQ(2, layers->GetNavMeshLayerFromName("Jump"));
    EXPECT_EQ(-1, layers->GetNavMeshLayerFromName("jump"));
    EXPECT_EQ(-1, layers->GetNavMeshLayerFromName("Jump "));
    EXPECT_EQ(3, layers->GetNavMeshLayerFromName(""));
    layers->SetLayerName(7, "Jump");
    EXPECT_EQ(2, layers->GetNavMeshLayerFromName("Jump"));
}

TEST(NavMeshLayersLookup, IndicesOutOfRangeAreLoggedAndChangeNothing)
{
    Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
    layers->Reset();
    LogRecorder log;
    layers->SetLayerCost(32, 5.0f);
    EXPECT_EQ(0.0f, layers->GetLayerCost(unsigned(-1)));
    EXPECT_EQ(2u, log.CountExact("Index out of bounds"));
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(5.0f, layers->GetLayerCost(unsigned(i)));
    layers->SetLayerCost(31, 5.0f);
    EXPECT_EQ(5.0f, layers->GetLayerCost(31));
}

TEST(NavigationModule, ClassHookRegistersTheModuleClasses)
{
    for (int id : {126, 194, 196})
        EXPECT_TRUE(HasClassImplementation(id)) << id;
    EXPECT_STREQ("NavMeshLayers", GetClassName(126));
    EXPECT_STREQ("NavMesh", GetClassName(194));
    EXPECT_STREQ("NavMeshSettings", GetClassName(196));
    // The settings class's start-up hook made the manager and filled the navigation slot.
    EXPECT_NE(nullptr, GetNavMeshManager());
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks().NavigationUpdate);
}

} // namespace
