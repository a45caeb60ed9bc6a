// The shader name map: lookups by name and legacy name, hidden duplicates, missing objects, the
// name order and the serialized form.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"

TEST(CompareNamesLexicographic, Table)
{
    struct Case
    {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "abc", 0}, {"abd", "abc", 1}, {"", "", 0}, {"", "a", -1},
        {"b", "abc", 1},    {"\x80", "a", 1},  {"A", "a", -1},   {std::string("a\0b", 3), "a", 1},
    };
    for (const Case& c : cases)
    {
        const int r = CompareNamesLexicographic(c.a, c.b);
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << "'" << c.a << "' vs '" << c.b << "'";
    }
}

TEST(LegacyShaderNames, TableLookupIsExact)
{
    EXPECT_STREQ("Transparent/Diffuse", GetLegacyShaderName("Alpha/Diffuse"));
    EXPECT_STREQ("Diffuse", GetLegacyShaderName(" Diffuse"));
    EXPECT_STREQ("Nature/Terrain/Diffuse", GetLegacyShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"));
    EXPECT_STREQ("Legacy Shaders/Diffuse Fast", GetLegacyShaderName(" Diffuse (fast)"));
    EXPECT_EQ(nullptr, GetLegacyShaderName("Diffuse"));
    EXPECT_EQ(nullptr, GetLegacyShaderName("alpha/diffuse"));
}

TEST_F(MaterialsTest, NameMapTriesTheLegacyNameOnlyWhenTheNameFindsNothing)
{
    Shader* transparent = MakeShader(ShaderText("Transparent/Diffuse", "SubShader { Pass { } }"));
    mapper->AddShader(transparent, "Transparent/Diffuse");
    EXPECT_EQ(transparent, mapper->FindShader("Alpha/Diffuse"));
    Shader* old = MakeShader(ShaderText("Alpha/Diffuse", "SubShader { Pass { } }"));
    mapper->AddShader(old, "Alpha/Diffuse");
    EXPECT_EQ(old, mapper->FindShader("Alpha/Diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShader("Nothing"));
    EXPECT_EQ(transparent, GetShaderLookupHooks()->findShader("Transparent/Diffuse")) << "the lookup hooks ask the map";
}

TEST_F(MaterialsTest, NameMapHigherInstanceIDWinsUnlessHidden13)
{
    struct Case
    {
        const char* label;
        int firstFlags, secondFlags;
        bool secondWins;
    } cases[] = {
        {"plain", 0, 0, true},
        {"later hidden 13", 0, 13, false},
        {"later hidden 1", 0, 1, true},
        {"earlier hidden 13", 13, 0, true},
        {"both hidden", 13, 13, false},
    };
    for (const Case& c : cases)
    {
        ScriptMapper* local = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        Shader* a = MakeShader(ShaderText("Same", "SubShader { Pass { } }"));
        Shader* b = MakeShader(ShaderText("Same", "SubShader { Pass { } }"));
        // Run-time IDs count down: order the two by ID.
        Shader* first = a->GetInstanceID() < b->GetInstanceID() ? a : b;
        Shader* second = first == a ? b : a;
        first->SetHideFlags(c.firstFlags);
        second->SetHideFlags(c.secondFlags);
        local->AddShader(second, "Same");
        local->AddShader(first, "Same");
        EXPECT_EQ(c.secondWins ? second : first, local->FindShader("Same")) << c.label;
        DeleteObjectLocked(local);
    }
}

TEST_F(MaterialsTest, NameMapEntriesOfMissingObjectsGiveNullThenTheLegacyName)
{
    Shader* gone = MakeShader(ShaderText("Alpha/Diffuse", "SubShader { Pass { } }"));
    mapper->AddShader(gone, "Alpha/Diffuse");
    Destroy(gone);
    EXPECT_EQ(nullptr, mapper->FindShader("Alpha/Diffuse"));
    Shader* current = MakeShader(ShaderText("Transparent/Diffuse", "SubShader { Pass { } }"));
    mapper->AddShader(current, "Transparent/Diffuse");
    EXPECT_EQ(current, mapper->FindShader("Alpha/Diffuse"));
}

TEST_F(MaterialsTest, ScriptMapperFixtureFirstEntryOfADuplicateWins)
{
    const StoredBytes fixture = ScriptMapperFixture();

    ScriptMapper* read = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectBytes(*read, fixture.data));
    const NameToObjectMap& map = read->GetShaders();
    ASSERT_EQ(2u, map.m_ObjectToName.size());
    EXPECT_EQ("Diffuse", map.m_ObjectToName.at(PPtr<Shader>(900)));
    EXPECT_EQ("Specular", map.m_ObjectToName.at(PPtr<Shader>(950)));
    ASSERT_EQ(2u, map.m_NameToObject.size());
    EXPECT_EQ(900, map.m_NameToObject.find("Diffuse")->second.GetInstanceID());

    StoredBytes expected;
    expected.I32(2).Ref(900).Str("Diffuse").Ref(950).Str("Specular");
    EXPECT_EQ(expected.data, WriteObjectBytes(*read));

    TypeTree tree;
    GenerateTypeTree(*read, tree, 0);
    EXPECT_EQ("ScriptMapper", std::string(tree.type.c_str()));
    ASSERT_NE(Node(tree, "m_Shaders"), nullptr);
    EXPECT_EQ("NameToObjectMap", std::string(Node(tree, "m_Shaders")->type.c_str()));
    const TypeTree* map_ = Node(tree, "m_Shaders.m_ObjectToName");
    ASSERT_NE(map_, nullptr);
    EXPECT_EQ("map", std::string(map_->type.c_str()));
    const TypeTree* first = Node(tree, "m_Shaders.m_ObjectToName.Array.data.first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ("PPtr<Shader>", std::string(first->type.c_str()));
    const TypeTree* second = Node(tree, "m_Shaders.m_ObjectToName.Array.data.second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ("string", std::string(second->type.c_str()));
    DeleteObjectLocked(read);
}
