// Shaders, materials and the shader name map as the builder writes them: their stored forms read
// back from the written files by type tree, references across files, determinism, and refused
// descriptions that name the shader text's or the description's line.

#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Textures/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace
{
class AssetClassEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RegisterTextureClasses();
        RegisterMeshClass();
        RunStaticInitCallbacks();
        InitPathNamePersistentManager();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupObjectModel();
        CleanupPersistentManager();
        RunStaticCleanupCallbacks();
    }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new AssetClassEnvironment());

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A shader with one program pass and what the text adds after its subshader.
std::string ShaderText(const std::string& name, const std::string& properties, const std::string& tail)
{
    return "Shader \"" + name + "\" {\nProperties {\n" + properties +
           "}\nSubShader { Pass {\n"
           "  Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
           "void main ()\n{\n    gl_Position = _glesVertex;\n}\n#endif\n#ifdef FRAGMENT\nvoid main ()\n{\n"
           "    gl_FragColor = vec4(1.0);\n}\n#endif\n\" } }\n"
           "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n} }\n" +
           tail + "}\n";
}

const char kContent[] = R"(file mainData
object 1 ScriptMapper
file vorel default resources
object 17 Shader
  source = "error.shader"
object 10753 Shader
  source = "sprite.shader"
object 10754 Material
  m_Name = "Sprites-Default"
  m_Shader = "Test/Sprite"
  m_SavedProperties.m_Colors._Color = (0.5, 0.25, 1, 1)
  m_SavedProperties.m_TexEnvs._MainTex.m_Scale = (2, 3)
  m_ShaderKeywords = ["PIXELSNAP_ON"]
file Resources/vorel_builtin_extra
object 1 Shader
  source = "base.shader"
)";

// An object of a written file, decoded by its class's type tree.
struct StoredObject
{
    TypeTree tree;
    TypeTreeValue value;
    std::vector<std::string> externals;
};

bool ReadStored(const std::string& path, int32_t pathID, int classID, StoredObject& out)
{
    SerializedFile file;
    if (!file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0))
        return false;
    const ObjectEntry* entry = file.FindEntry(pathID);
    if (!entry || entry->classID != classID)
        return false;
    for (const ExternalReference& external : file.GetExternalRefs())
        out.externals.push_back(external.pathName);
    const std::string bytes = ReadFile(path).substr(entry->byteStart, entry->byteSize);
    Object* fresh = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    GenerateTypeTree(*fresh, out.tree, 0);
    DeleteObjectLocked(fresh);
    std::string error;
    return DecodeTypeTreeValue(out.tree, (const uint8_t*)bytes.data(), bytes.size(), out.value, error);
}

const TypeTreeValue& Field(const TypeTreeValue& value, const char* name)
{
    for (const TypeTreeValue& child : value.children)
        if (child.node->name == name)
            return child;
    ADD_FAILURE() << "no field " << name;
    return value;
}

int32_t Int(const TypeTreeValue& value)
{
    int32_t v = 0;
    if (value.bytes.size() >= 4)
        memcpy(&v, value.bytes.data(), 4);
    return v;
}

float Float(const TypeTreeValue& value)
{
    float v = 0;
    if (value.bytes.size() >= 4)
        memcpy(&v, value.bytes.data(), 4);
    return v;
}

std::string String(const TypeTreeValue& value)
{
    std::string text;
    for (const TypeTreeValue& c : value.children.at(0).children)
        text += (char)c.bytes.at(0);
    return text;
}

std::pair<int32_t, int32_t> Reference(const TypeTreeValue& value)
{
    return {Int(Field(value, "m_FileID")), Int(Field(value, "m_PathID"))};
}

// The pairs of a stored map, by the text of each key's name (or the key itself).
const TypeTreeValue& Elements(const TypeTreeValue& map) { return map.children.at(0); }

class ShaderContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorel-shader-content-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        WriteFile(AppendPathName(m_Root, "error.shader"), ShaderText("Hidden/InternalErrorShader", "", "Fallback Off\n"));
        WriteFile(AppendPathName(m_Root, "sprite.shader"),
                  ShaderText("Test/Sprite",
                             "_MainTex (\"Texture\", 2D) = \"white\" {}\n_Color (\"Tint\", Color) = (1,1,1,1)\n"
                             "_Cutoff (\"Cut-off\", Range(0, 1)) = 0.25\n",
                             "Fallback \"Test/Base\"\n"));
        WriteFile(AppendPathName(m_Root, "base.shader"), ShaderText("Test/Base", "", ""));
    }
    void TearDown() override { DeleteFileOrDirectory(m_Root); }

    bool Build(const std::string& text, const std::string& root, std::string& error)
    {
        DataDescription description;
        return ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error) &&
               BuildDataFolder(description, AppendPathName(root, "Data"), error);
    }

    std::string m_Root;
};
} // namespace

TEST_F(ShaderContentTest, ShadersMaterialsAndTheNameMapAreStoredWithTheirReferences)
{
    std::string error;
    ASSERT_TRUE(Build(kContent, m_Root, error)) << error;
    const std::string data = AppendPathName(m_Root, "Data");
    const std::string builtin = AppendPathName(data, "vorel default resources");

    // The shader: its text unchanged, its fallback as a dependency in the extra file, baked.
    StoredObject sprite;
    ASSERT_TRUE(ReadStored(builtin, 10753, ClassID::Shader, sprite));
    EXPECT_EQ(ReadFile(AppendPathName(m_Root, "sprite.shader")), String(Field(sprite.value, "m_Script")));
    EXPECT_EQ("Test/Sprite", String(Field(sprite.value, "m_Name")));
    const TypeTreeValue& dependencies = Elements(Field(sprite.value, "m_Dependencies"));
    ASSERT_EQ(1u, dependencies.children.size());
    EXPECT_EQ(std::make_pair(1, 1), Reference(dependencies.children[0]));
    EXPECT_EQ((std::vector<std::string>{"Resources/vorel_builtin_extra"}), sprite.externals);
    EXPECT_EQ(1, Field(sprite.value, "m_ShaderIsBaked").bytes.at(0));
    StoredObject error17;
    ASSERT_TRUE(ReadStored(builtin, 17, ClassID::Shader, error17));
    EXPECT_TRUE(Elements(Field(error17.value, "m_Dependencies")).children.empty());

    // The material: its shader in the same file, the shader's defaults with the description's
    // values, keywords; the texture reference stays empty.
    StoredObject material;
    ASSERT_TRUE(ReadStored(builtin, 10754, ClassID::Material, material));
    EXPECT_EQ("Sprites-Default", String(Field(material.value, "m_Name")));
    EXPECT_EQ(std::make_pair(0, 10753), Reference(Field(material.value, "m_Shader")));
    const TypeTreeValue& keywords = Elements(Field(material.value, "m_ShaderKeywords"));
    ASSERT_EQ(1u, keywords.children.size());
    EXPECT_EQ("PIXELSNAP_ON", String(keywords.children[0]));
    const TypeTreeValue& saved = Field(material.value, "m_SavedProperties");
    std::map<std::string, const TypeTreeValue*> texEnvs, floats, colors;
    for (auto& [map, out] : {std::make_pair("m_TexEnvs", &texEnvs), std::make_pair("m_Floats", &floats),
                             std::make_pair("m_Colors", &colors)})
        for (const TypeTreeValue& pair : Elements(Field(saved, map)).children)
            (*out)[String(Field(Field(pair, "first"), "name"))] = &Field(pair, "second");
    ASSERT_EQ(1u, texEnvs.size());
    ASSERT_EQ(1u, texEnvs.count("_MainTex"));
    const TypeTreeValue& mainTex = *texEnvs["_MainTex"];
    EXPECT_EQ(std::make_pair(0, 0), Reference(Field(mainTex, "m_Texture")));
    EXPECT_EQ(2.0f, Float(Field(Field(mainTex, "m_Scale"), "x")));
    EXPECT_EQ(3.0f, Float(Field(Field(mainTex, "m_Scale"), "y")));
    EXPECT_EQ(0.0f, Float(Field(Field(mainTex, "m_Offset"), "x")));
    ASSERT_EQ(1u, floats.count("_Cutoff"));
    EXPECT_EQ(0.25f, Float(*floats["_Cutoff"]));
    ASSERT_EQ(1u, colors.count("_Color"));
    EXPECT_EQ(0.5f, Float(Field(*colors["_Color"], "r")));
    EXPECT_EQ(0.25f, Float(Field(*colors["_Color"], "g")));
    EXPECT_EQ(1.0f, Float(Field(*colors["_Color"], "b")));

    // The name map: every shader of the build by its header's name, in both other files.
    StoredObject mapper;
    ASSERT_TRUE(ReadStored(AppendPathName(data, "mainData"), 1, ClassID::ScriptMapper, mapper));
    std::map<std::string, std::pair<std::string, int32_t>> named;
    for (const TypeTreeValue& pair : Elements(Field(Field(mapper.value, "m_Shaders"), "m_ObjectToName")).children)
    {
        const std::pair<int32_t, int32_t> reference = Reference(Field(pair, "first"));
        ASSERT_GE(reference.first, 1);
        ASSERT_LE((size_t)reference.first, mapper.externals.size());
        named[String(Field(pair, "second"))] = {mapper.externals[(size_t)reference.first - 1], reference.second};
    }
    const std::map<std::string, std::pair<std::string, int32_t>> expected = {
        {"Hidden/InternalErrorShader", {"Library/vorel default resources", 17}},
        {"Test/Sprite", {"Library/vorel default resources", 10753}},
        {"Test/Base", {"Resources/vorel_builtin_extra", 1}},
    };
    EXPECT_EQ(expected, named);
}

TEST_F(ShaderContentTest, TwoBuildsInDifferentFoldersGiveTheSameBytes)
{
    std::string error;
    const std::string first = AppendPathName(m_Root, "first");
    const std::string second = AppendPathName(m_Root, "second/deeper");
    ASSERT_TRUE(Build(kContent, first, error)) << error;
    ASSERT_TRUE(Build(kContent, second, error)) << error;
    for (const char* file : {"Data/mainData", "Data/vorel default resources", "Data/Resources/vorel_builtin_extra"})
    {
        const std::string bytes = ReadFile(AppendPathName(first, file));
        EXPECT_FALSE(bytes.empty()) << file;
        EXPECT_EQ(bytes, ReadFile(AppendPathName(second, file))) << file;
    }
}

namespace
{
struct BadContent
{
    const char* label;
    const char* description;  // appended to a file section of the built-in file
    const char* message;
};

const BadContent kBadContent[] = {
    {"BrokenShaderText", "object 17 Shader\n  source = \"broken.shader\"\n", "broken.shader:3: Parse error: syntax error (the shader of "},
    {"NoSource", "object 17 Shader\n", "test.description:2: a shader needs its text as 'source = \"<file>\"'"},
    {"UnreadableSource", "object 17 Shader\n  source = \"missing.shader\"\n",
     "test.description:3: the shader text 'missing.shader' cannot be read"},
    {"TwoShadersOfOneName", "object 17 Shader\n  source = \"base.shader\"\nobject 66 Shader\n  source = \"base.shader\"\n",
     "test.description:4: a second shader named 'Test/Base'"},
    {"FallbackOutsideTheBuild", "object 17 Shader\n  source = \"sprite.shader\"\n",
     "test.description:2: the shader 'Test/Sprite' names the shader 'Test/Base', which the build does not hold"},
    {"MaterialWithoutShader", "object 10754 Material\n",
     "test.description:2: a material needs 'm_Shader = \"<name>\"' naming a shader of the build"},
    {"MaterialOfAnUnknownShader", "object 10754 Material\n  m_Shader = \"Test/None\"\n",
     "test.description:3: a material needs 'm_Shader = \"<name>\"'"},
    {"UndeclaredProperty",
     "object 17 Shader\n  source = \"base.shader\"\nobject 10754 Material\n  m_Shader = \"Test/Base\"\n"
     "  m_SavedProperties.m_Floats._Glow = 1\n",
     "test.description:6: 'm_SavedProperties.m_Floats._Glow = 1' sets no property that the shader 'Test/Base' declares"},
    {"ColourOfTheWrongForm",
     "object 10753 Shader\n  source = \"sprite.shader\"\nobject 10754 Material\n  m_Shader = \"Test/Sprite\"\n"
     "  m_SavedProperties.m_Colors._Color = (1, 1)\nfile Resources/vorel_builtin_extra\nobject 1 Shader\n"
     "  source = \"base.shader\"\n",
     "test.description:6: 'm_SavedProperties.m_Colors._Color = (1, 1)' sets no property"},
    {"LocalIDOutsideTheTable", "object 5 Shader\n  source = \"base.shader\"\n",
     "test.description:2: the built-in table has no entry at local ID 5"},
    {"LocalIDOfAnotherClass", "object 10754 Shader\n  source = \"base.shader\"\n",
     "test.description:2: local ID 10754 holds \"Sprites-Default.mat\" of class Material in the built-in table, not Shader"},
};

class BadContentTest : public ShaderContentTest, public ::testing::WithParamInterface<BadContent>
{
};
} // namespace

TEST_P(BadContentTest, IsRefusedWithItsLineAndTheFolderStaysWhole)
{
    WriteFile(AppendPathName(m_Root, "broken.shader"), "Shader \"Test/Broken\" {\nSubShader {\n  Pass { ZTest Sideways }\n}\n}\n");
    std::string error;
    ASSERT_TRUE(Build(kContent, m_Root, error)) << error;
    const std::string builtin = AppendPathName(m_Root, "Data/vorel default resources");
    const std::string before = ReadFile(builtin);
    const std::string text = std::string("file vorel default resources\n") + GetParam().description;
    EXPECT_FALSE(Build(text, m_Root, error));
    EXPECT_NE(std::string::npos, error.find(GetParam().message)) << error;
    EXPECT_EQ(before, ReadFile(builtin));
    EXPECT_TRUE(IsFileCreated(AppendPathName(m_Root, "Data/mainData")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadContentTest, ::testing::ValuesIn(kBadContent),
                         [](const ::testing::TestParamInfo<BadContent>& info) { return std::string(info.param.label); });

// A described assignment the content plan applied (a material's m_Shader) must not stand for an
// assignment of an included description on the same line number of the same file.
TEST_F(ShaderContentTest, AnIncludedAssignmentOnTheLineOfAnAppliedOneIsStillMade)
{
    const char main[] = "file mainData\n"
                        "object 1 ScriptMapper\n"
                        "file vorel default resources\n"
                        "object 17 Shader\n"
                        "  source = \"error.shader\"\n"
                        "object 10753 Shader\n"
                        "  source = \"sprite.shader\"\n"
                        "file Resources/vorel_builtin_extra\n"
                        "object 1 Shader\n"
                        "  source = \"base.shader\"\n"
                        "file sharedassets0.assets\n"
                        "object 2 Material\n"
                        "  m_Shader = \"Test/Sprite\"\n"
                        "include \"part.description\"\n";
    WriteFile(AppendPathName(m_Root, "part.description"), "# lines 1 to 11 are comments\n#\n#\n#\n#\n#\n#\n#\n#\n#\n#\n"
                                                          "object 3 Material\n"
                                                          "  m_Name = \"Second\"\n"
                                                          "  m_Shader = \"Test/Sprite\"\n");
    std::string error;
    ASSERT_TRUE(Build(main, m_Root, error)) << error;
    StoredObject second;
    ASSERT_TRUE(ReadStored(AppendPathName(AppendPathName(m_Root, "Data"), "sharedassets0.assets"), 3, ClassID::Material, second));
    EXPECT_EQ("Second", String(Field(second.value, "m_Name")));
}
