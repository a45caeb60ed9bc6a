// Descriptions to Data folders: the sections, objects and assignments of a description, the files
// written and read back with the engine's reader, and refused descriptions that name their line
// and leave the previous folder whole.

#include "Tools/DataBuilder/DataDescription.h"

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/DataBuilder/TypeTreeHash.h"
#include "Tools/NavTileWriter/NavTileWriter.h"
#if VOREL_DATA_BUILDER_ANIMATION
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/HumanValueNames.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#endif
#if VOREL_DATA_BUILDER_PROCEDURAL
#include "Platform/ProceduralKit/ProcKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#endif

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorel-databuilder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Data = AppendPathName(m_Root, "Data");
    }
    void TearDown() override { DeleteFileOrDirectory(m_Root); }

    bool Build(const std::string& text, std::string& error)
    {
        DataDescription description;
        return ParseDataDescription(text, "test.description", description, error) && BuildDataFolder(description, m_Data, error);
    }

    std::string m_Root;
    std::string m_Data;
};

const char kDescription[] = R"(# Managers of a first scene.
file mainData
object 4 TimeManager
  Fixed Timestep = 0.01   # a field name with a space
  m_TimeScale = 1.5
object 6 BuildSettings
  levels = ["Scenes/First.scene", "Scenes/Second.scene"]   # '#' in "a string" stays: "#"
file level0
object 1 QualitySettings
  m_CurrentQuality = 1
)";
}

TEST(DataDescriptionParse, SectionsObjectsAndAssignments)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(kDescription, "d", description, error)) << error;
    ASSERT_EQ(description.files.size(), 2u);
    EXPECT_EQ(description.files[0].name, "mainData");
    ASSERT_EQ(description.files[0].objects.size(), 2u);
    const DataObjectDescription& time = description.files[0].objects[0];
    EXPECT_EQ(time.pathID, 4);
    EXPECT_EQ(time.className, "TimeManager");
    EXPECT_EQ(time.line, 3);
    ASSERT_EQ(time.assignments.size(), 2u);
    EXPECT_EQ(time.assignments[0].path, "Fixed Timestep");
    EXPECT_EQ(time.assignments[0].value, "0.01");
    EXPECT_EQ(time.assignments[0].line, 4);
    EXPECT_EQ(description.files[0].objects[1].assignments[0].value, "[\"Scenes/First.scene\", \"Scenes/Second.scene\"]");
}

TEST_F(DataFolderTest, WritesEveryFileAndTheEngineReadsTheValuesBack)
{
    std::string error;
    ASSERT_TRUE(Build(kDescription, error)) << error;
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(AppendPathName(m_Data, "mainData"), ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0));
    std::vector<int32_t> pathIDs;
    file.GetAllPathIDs(pathIDs);
    EXPECT_EQ(pathIDs, (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(file.GetClassID(4), ClassID::TimeManager);
    EXPECT_EQ(file.GetClassID(6), ClassID::BuildSettings);
    EXPECT_TRUE(IsFileCreated(AppendPathName(m_Data, "level0")));
    // Building the same description again gives the same bytes.
    std::ifstream first(AppendPathName(m_Data, "mainData"), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Build(kDescription, error)) << error;
    std::ifstream second(AppendPathName(m_Data, "mainData"), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    EXPECT_EQ(before, after);
    EXPECT_FALSE(IsDirectoryCreated(m_Data + ".building"));
}

namespace
{
struct BadDescription
{
    const char* label;
    const char* text;
    const char* message;
};

const BadDescription kBadDescriptions[] = {
    {"ObjectBeforeAnyFile", "object 1 TimeManager\n", "test.description:1: 'object 1 TimeManager' before the first file section"},
    {"FileTwice", "file a\nfile a\n", "test.description:2: the file 'a' is described twice"},
    {"DuplicatePathID", "file a\nobject 1 TimeManager\nobject 1 InputManager\n", "test.description:3: the path ID 1 is used twice"},
    {"PathIDNotPositive", "file a\nobject 0 TimeManager\n", "test.description:2: an object line needs a positive path ID"},
    {"AssignmentBeforeObject", "file a\nm_TimeScale = 2\n", "test.description:2: an assignment before the first object"},
    {"NotAnAssignment", "file a\nobject 1 TimeManager\nm_TimeScale 2\n", "test.description:3: 'm_TimeScale 2' is no assignment"},
    {"UnknownClass", "file a\nobject 1 NoSuchClass\n", "test.description:2: the class 'NoSuchClass' is unknown"},
    {"UnknownField", "file a\nobject 1 TimeManager\n  m_TimeScal = 2\n", "test.description:3: no field 'm_TimeScal'"},
    {"WrongType", "file a\nobject 1 TimeManager\n  m_TimeScale = \"fast\"\n", "test.description:3: m_TimeScale: a string for the float field"},
    {"InfoTwice", "info\nA = 1\ninfo\n", "test.description:3: a second info section"},
    {"InfoKeyTwice", "info\nA = 1\nA = 2\n", "test.description:3: the info key 'A' is given twice"},
    {"InfoLineWithoutKey", "info\n= 1\n", "test.description:2: an info line needs 'key = value'"},
    {"ObjectInInfo", "info\nobject 1 TimeManager\n", "test.description:2: an info line needs 'key = value'"},
    // Scenes, references and payloads.
    {"ComponentOutsideAGameObject", "file a\nobject 1 TimeManager\ncomponent 2 Transform\n",
     "test.description:3: a component outside a game object"},
    {"ParentOutsideAComponent", "file a\nobject 1 GameObject\nparent 2\n", "test.description:3: a parent line needs"},
    {"ParentTwice", "file a\nobject 1 GameObject\ncomponent 2 Transform\nparent 4\nparent 4\n",
     "test.description:5: a parent line needs"},
    {"ParentOfNoTransform", "file a\nobject 1 GameObject\ncomponent 2 Transform\nparent 1\n",
     "test.description:4: a parent line joins a Transform to another Transform"},
    {"ComponentAsAnObject", "file a\nobject 1 Transform\n", "test.description:2: the component class 'Transform' goes on a game object"},
    {"ComponentOfNoComponentClass", "file a\nobject 1 GameObject\ncomponent 2 TimeManager\n",
     "test.description:3: the class 'TimeManager' is no component"},
    {"ComponentTwice", "file a\nobject 1 GameObject\n  m_Name = \"Twice\"\ncomponent 2 Transform\ncomponent 3 Transform\n",
     "test.description:5: Can't add component 'Transform' to Twice because such a component is already added"},
    {"ScriptReferenceOnAnEngineComponent", "file a\nobject 1 GameObject\ncomponent 2 Transform (3)\n",
     "test.description:3: only a script component takes a script reference"},
    {"ScriptComponentWithoutItsScript", "file a\nobject 1 GameObject\ncomponent 2 Transform\ncomponent 3 MonoBehaviour\n",
     "test.description:4: a script component needs its script reference"},
    {"ScriptsWithoutTheManagedRuntime", "file a\nobject 1 GameObject\ncomponent 2 Transform\ncomponent 3 MonoBehaviour (4)\nobject 4 MonoScript\n",
     "test.description:4: script assets and components need the managed runtime"},
    {"DanglingReference", "file a\nobject 1 PreloadData\n  m_Assets = [(9)]\n",
     "test.description:3: m_Assets: the reference (a, 9) names no described object"},
    {"ReferenceIntoAFileNotDescribed", "file a\nobject 1 PreloadData\n  m_Assets = [(b, 1)]\n",
     "test.description:3: m_Assets: the reference (b, 1) names no described object"},
    {"ReferenceOfAnotherClass", "file a\nobject 1 GameObject\ncomponent 2 Transform\n  m_Father = (1)\n",
     "test.description:4: m_Father: the reference (a, 1) is a GameObject, not a Transform"},
    {"ReferenceForANumber", "file a\nobject 1 TimeManager\n  m_TimeScale = (1)\n",
     "test.description:3: m_TimeScale: a reference for the float field"},
    {"NumberForAReference", "file a\nobject 1 PreloadData\n  m_Assets = [1]\n",
     "test.description:3: m_Assets: the PPtr<Object> field takes null, (path ID) or (file, path ID)"},
    {"MalformedReference", "file a\nobject 1 PreloadData\n  m_Assets = [(a, )]\n", "test.description:3: m_Assets: the PPtr<Object> field takes"},
    {"PayloadOutsideTheFolder", "file a\nobject 1 TextAsset\n  m_Script = file \"../secret\"\n",
     "test.description:3: m_Script: the payload path '../secret' must stay inside the description's folder"},
    {"PayloadFromAnAbsolutePath", "file a\nobject 1 TextAsset\n  m_Script = file \"/etc/passwd\"\n",
     "test.description:3: m_Script: the payload path '/etc/passwd' must stay inside"},
    {"MissingPayload", "file a\nobject 1 TextAsset\n  m_Script = file \"no-such-payload.bin\"\n",
     "test.description:3: m_Script: the payload 'no-such-payload.bin' cannot be read"},
    {"PayloadForANumber", "file a\nobject 1 TimeManager\n  m_TimeScale = file \"x\"\n",
     "test.description:3: m_TimeScale: a payload for the float field"},
};

class BadDescriptionTest : public DataFolderTest, public ::testing::WithParamInterface<BadDescription>
{
};
}

TEST_P(BadDescriptionTest, IsRefusedWithItsLineAndTheFolderStaysWhole)
{
    std::string error;
    ASSERT_TRUE(Build(kDescription, error)) << error;
    std::ifstream in(AppendPathName(m_Data, "mainData"), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(Build(GetParam().text, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    std::ifstream again(AppendPathName(m_Data, "mainData"), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(IsFileCreated(AppendPathName(m_Data, "level0")));
    EXPECT_FALSE(IsDirectoryCreated(m_Data + ".building"));
    EXPECT_FALSE(IsFileCreated(AppendPathName(m_Root, "Info")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDescriptionTest, ::testing::ValuesIn(kBadDescriptions),
                         [](const ::testing::TestParamInfo<BadDescription>& info) { return std::string(info.param.label); });

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
}

TEST_F(DataFolderTest, InfoBesideTheFolderAndManagedFilesInside)
{
    const std::string assembly = AppendPathName(m_Root, "Game.dll");
    const std::string config = AppendPathName(m_Root, "config.xml");
    WriteText(assembly, std::string("MZ\0assembly", 11));
    WriteText(config, "<configuration/>");
    DataDescription description;
    std::string error;
    const std::string text = std::string(kDescription) + "info\n  UIStatusBarHidden =  true  # hidden\n  UIStatusBarStyle = A, B\n"
                                                         "file sharedassets0.assets\n";
    ASSERT_TRUE(ParseDataDescription(text, "test.description", description, error)) << error;
    DataBuildInputs inputs;
    inputs.managedFiles = {assembly};
    inputs.monoConfig = config;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error, inputs)) << error;
    EXPECT_EQ(ReadText(AppendPathName(m_Root, "Info")), "UIStatusBarHidden = true\nUIStatusBarStyle = A, B\n");
    EXPECT_EQ(ReadText(AppendPathName(m_Data, "Managed/Game.dll")), std::string("MZ\0assembly", 11));
    EXPECT_EQ(ReadText(AppendPathName(m_Data, "Managed/mono/config")), "<configuration/>");
    EXPECT_FALSE(IsFileCreated(AppendPathName(m_Root, "Info.building")));

    // A missing input refuses the build: the folder and the Info file stay as they were.
    inputs.managedFiles.push_back(AppendPathName(m_Root, "Missing.dll"));
    EXPECT_FALSE(BuildDataFolder(description, m_Data, error, inputs));
    EXPECT_NE(error.find("Missing.dll' cannot be read"), std::string::npos) << error;
    EXPECT_TRUE(IsFileCreated(AppendPathName(m_Data, "Managed/Game.dll")));
    EXPECT_TRUE(IsFileCreated(AppendPathName(m_Root, "Info")));
    // Two inputs of one name would overwrite each other.
    inputs.managedFiles = {assembly, assembly};
    EXPECT_FALSE(BuildDataFolder(description, m_Data, error, inputs));
    EXPECT_NE(error.find("one that another input has"), std::string::npos) << error;
}

TEST_F(DataFolderTest, BuildSettingsCarryTheTypeTreeHashOfEveryClassWritten)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(kDescription, "test.description", description, error)) << error;
    DataBuildInputs inputs;
    inputs.typeTreeDump = AppendPathName(m_Root, "TypeTrees.txt");
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error, inputs)) << error;

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(AppendPathName(m_Data, "mainData"), ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0));
    Object* object = Object::Produce(ClassID::BuildSettings, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    file.ReadObject(6, object->GetInstanceID(), kCreateObjectDefault, false, nullptr, object);
    const std::map<int32_t, uint32_t> hashes = static_cast<BuildSettings*>(object)->runtimeClassHashes;
    DeleteObjectLocked(object);

    // The classes of both files, each with the hash of its tree as the dump shows it.
    const std::string dump = ReadText(inputs.typeTreeDump);
    ASSERT_EQ(hashes.size(), 3u);
    for (const int32_t classID : {int32_t(ClassID::TimeManager), int32_t(ClassID::QualitySettings), int32_t(ClassID::BuildSettings)})
    {
        ASSERT_EQ(hashes.count(classID), 1u) << classID;
        Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        TypeTree tree;
        GenerateTypeTree(*produced, tree, 0);
        DeleteObjectLocked(produced);
        EXPECT_EQ(hashes.at(classID), TypeTreeHash(tree));
        char heading[64];
        snprintf(heading, sizeof(heading), "(%d) 0x%08x\n", int(classID), unsigned(TypeTreeHash(tree)));
        EXPECT_NE(dump.find(heading + TypeTreeCanonicalText(tree)), std::string::npos) << heading;
    }
}

TEST(TypeTreeHash, EveryPartOfANodeCounts)
{
    TypeTree root;
    root.type = "Thing";
    root.name = "Base";
    TypeTree field;
    field.type = "int";
    field.name = "m_Value";
    field.byteSize = 4;
    root.children.push_back(field);
    EXPECT_EQ(TypeTreeCanonicalText(root), "Thing Base size=-1 flags=0x0 version=1\n  int m_Value size=4 flags=0x0 version=1\n");
    const uint32_t original = TypeTreeHash(root);
    // zlib's CRC-32 of the canonical text.
    EXPECT_EQ(original, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(TypeTreeCanonicalText(root).data()),
                                       uInt(TypeTreeCanonicalText(root).size()))));
    const std::vector<void (*)(TypeTree&)> changes = {
        [](TypeTree& t) { t.children.front().name = "m_Other"; },
        [](TypeTree& t) { t.children.front().type = "float"; },
        [](TypeTree& t) { t.children.front().byteSize = 8; },
        [](TypeTree& t) { t.children.front().metaFlags = 0x4000; },
        [](TypeTree& t) { t.children.front().version = 2; },
        [](TypeTree& t) { t.children.front().isArray = 1; },
        [](TypeTree& t) { t.children.push_back(TypeTree()); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        TypeTree changed = root;
        changes[i](changed);
        EXPECT_NE(TypeTreeHash(changed), original) << "change " << i;
    }
}

TEST_F(DataFolderTest, TwoBuildsInDifferentFoldersGiveTheSameBytes)
{
    const std::string assembly = AppendPathName(m_Root, "Game.dll");
    WriteText(assembly, "assembly bytes");
    const std::string text = std::string(kDescription) + "info\n  UIStatusBarHidden = true\nfile vorel default resources\n";
    std::string error;
    std::vector<std::string> roots;
    for (const char* name : {"first", "second/deeper"})
    {
        const std::string root = AppendPathName(m_Root, name);
        ASSERT_TRUE(CreateDirectoryRecursive(root));
        DataDescription description;
        ASSERT_TRUE(ParseDataDescription(text, "test.description", description, error)) << error;
        DataBuildInputs inputs;
        inputs.managedFiles = {assembly};
        inputs.typeTreeDump = AppendPathName(root, "TypeTrees.txt");
        inputs.account = AppendPathName(root, "Account.txt");
        ASSERT_TRUE(BuildDataFolder(description, AppendPathName(root, "Data"), error, inputs)) << error;
        roots.push_back(root);
    }
    for (const char* file : {"Data/mainData", "Data/level0", "Data/vorel default resources", "Data/Managed/Game.dll", "Info",
                             "TypeTrees.txt", "Account.txt"})
    {
        const std::string first = ReadText(AppendPathName(roots[0], file));
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_EQ(first, ReadText(AppendPathName(roots[1], file))) << file;
    }
}

namespace
{
// The stored words of a reference at an offset of an object's bytes.
std::pair<int32_t, int32_t> ReferenceAt(const std::string& bytes, size_t offset)
{
    int32_t words[2] = {-1, -1};
    if (offset + 8 <= bytes.size())
        std::memcpy(words, bytes.data() + offset, 8);
    return {words[0], words[1]};
}

std::string StoredObjectBytes(const std::string& file, const SerializedFile& serialized, int32_t pathID)
{
    const ObjectEntry* entry = serialized.FindEntry(pathID);
    return entry ? file.substr(entry->byteStart, entry->byteSize) : std::string();
}
}

// A scene of two game objects, the child's Transform under the parent's, a preload list naming an
// asset of another file and one of its own, and a text asset filled from a payload: the stored
// references are (0, path ID) in the file, (1, path ID) for the first external, null as (0, 0).
TEST_F(DataFolderTest, ScenesReferencesAndPayloadsAreStoredAsFileReferences)
{
    WriteText(AppendPathName(m_Root, "note.txt"), std::string("payload\0bytes", 13));
    const char text[] = R"(file a
object 1 GameObject
  m_Name = "Parent"
component 2 Transform
object 3 GameObject
  m_Name = "Child"
  m_IsActive = false
component 4 Transform
  parent 2
object 5 PreloadData
  m_Assets = [(b, 1), (4), null, ("b", 1)]
file b
object 1 TextAsset
  m_Script = file "note.txt"
)";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    const std::string path = AppendPathName(m_Data, "a");
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0));
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "b");
    const std::string bytes = ReadText(path);
    // Game object: m_Component (count, then class ID and reference), ...
    const std::string parent = StoredObjectBytes(bytes, file, 1);
    ASSERT_GE(parent.size(), 16u);
    int32_t count = 0, classID = 0;
    std::memcpy(&count, parent.data(), 4);
    std::memcpy(&classID, parent.data() + 4, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(classID, ClassID::Transform);
    EXPECT_EQ(ReferenceAt(parent, 8), std::make_pair(0, 2));
    // ... and the stored activity flag last: the parent active, the child as described.
    EXPECT_EQ(parent.back() == 1 || parent[parent.size() - 4] == 1, true);
    // Transforms: m_GameObject first; the parent lists the child, the child names its father.
    const std::string parentTransform = StoredObjectBytes(bytes, file, 2);
    EXPECT_EQ(ReferenceAt(parentTransform, 0), std::make_pair(0, 1));
    const size_t children = 8 + 16 + 12 + 12;
    std::memcpy(&count, parentTransform.data() + children, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ReferenceAt(parentTransform, children + 4), std::make_pair(0, 4));
    EXPECT_EQ(ReferenceAt(parentTransform, children + 12), std::make_pair(0, 0));
    const std::string childTransform = StoredObjectBytes(bytes, file, 4);
    EXPECT_EQ(ReferenceAt(childTransform, 0), std::make_pair(0, 3));
    EXPECT_EQ(ReferenceAt(childTransform, children + 4), std::make_pair(0, 2));
    // The preload list: the external asset, a local object, null, and the external again.
    const std::string preload = StoredObjectBytes(bytes, file, 5);
    const size_t list = preload.size() - 4 - 4 * 8;
    std::memcpy(&count, preload.data() + list, 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ReferenceAt(preload, list + 4), std::make_pair(1, 1));
    EXPECT_EQ(ReferenceAt(preload, list + 12), std::make_pair(0, 4));
    EXPECT_EQ(ReferenceAt(preload, list + 20), std::make_pair(0, 0));
    EXPECT_EQ(ReferenceAt(preload, list + 28), std::make_pair(1, 1));
    // The text asset holds the payload's bytes, the zero byte included.
    const std::string assetBytes = ReadText(AppendPathName(m_Data, "b"));
    EXPECT_NE(assetBytes.find(std::string("payload\0bytes", 13)), std::string::npos);
}

namespace
{
// A PNG of one colour.
void WritePNG(const std::string& path, int width, int height, ColorRGBA32 color)
{
    Image image(width, height, kTexFormatRGBA32);
    image.ClearImage(color);
    ASSERT_TRUE(ConvertImageToPNGFile(image, path)) << path;
}

const ColorRGBA32 kFaces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                               {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

template<class T>
std::unique_ptr<T, void (*)(T*)> ReadStored(const std::string& data, int32_t pathID, const char* fileName = "a")
{
    const std::string path = AppendPathName(data, fileName);
    SerializedFile file;
    T* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
    std::unique_ptr<T, void (*)(T*)> owned(texture, [](T* t) { DeleteObjectLocked(t); });
    EXPECT_TRUE(file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0));
    const std::string bytes = StoredObjectBytes(ReadText(path), file, pathID);
    BinaryReadTransfer reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    texture->TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    return owned;
}
} // namespace

// A cubemap from six PNG faces and a volume from four PNG slices: stored with their pixels, the
// cube with its chain, the volume slice by slice.
TEST_F(DataFolderTest, CubemapsAndVolumesAreMadeFromPNGImages)
{
    const char* const names[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    std::string faces = "[";
    for (int f = 0; f < 6; ++f)
    {
        WritePNG(AppendPathName(m_Root, std::string(names[f]) + ".png"), 8, 8, kFaces[f]);
        faces += std::string(f ? ", " : "") + "\"" + names[f] + ".png\"";
    }
    faces += "]";
    for (int z = 0; z < 4; ++z)
        WritePNG(AppendPathName(m_Root, "slice" + std::to_string(z) + ".png"), 4, 2,
                 ColorRGBA32{uint8_t(z * 60), 10, 20, 255});
    const std::string text = "file a\nobject 1 Cubemap\n  faces = " + faces +
                             "\n  m_Name = \"Sky\"\nobject 2 Texture3D\n  slices = [\"slice0.png\", \"slice1.png\", "
                             "\"slice2.png\", \"slice3.png\"]\n  m_TextureSettings.m_FilterMode = 0\n"
                             "object 3 SparseTexture\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    auto cube = ReadStored<Cubemap>(m_Data, 1);
    EXPECT_STREQ(cube->GetName(), "Sky");
    EXPECT_EQ(cube->GetDataWidth(), 8);
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->CountMipmaps(), 4);
    for (int f = 0; f < 6; ++f)
        for (int level : {0, 3})
        {
            ImageReference image;
            ASSERT_TRUE(cube->GetImageReference(&image, f, level));
            ColorRGBA32 c;
            GetImagePixelColor(c, image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetFormat(), 1, 0, 0);
            EXPECT_EQ(c.r, kFaces[f].r) << f << " " << level;
            EXPECT_EQ(c.g, kFaces[f].g) << f << " " << level;
            EXPECT_EQ(c.b, kFaces[f].b) << f << " " << level;
        }

    auto volume = ReadStored<Texture3D>(m_Data, 2);
    EXPECT_EQ(volume->GetDepth(), 4);
    EXPECT_EQ(volume->GetDataWidth(), 4);
    EXPECT_EQ(volume->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(volume->GetFilterMode(), 0);
    ASSERT_EQ(volume->GetDataSize(), 4u * 2 * 4 * 4);
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(volume->GetImageData()[z * 32 + 1], z * 60) << z; // ARGB: red second

    auto sparse = ReadStored<SparseTexture>(m_Data, 3);
    EXPECT_EQ(sparse->GetDataWidth(), 0);
}

// A Texture2D from a PNG (stored as RGB24 with a chain) and one from a JPEG (the decoder's
// format), their settings as assignments, and a tight sprite on the first through Sprite::Create.
TEST_F(DataFolderTest, Texture2DsAndSpritesAreMadeFromImages)
{
    Image disc(64, 64, kTexFormatRGBA32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 400;
            uint8_t* p = disc.GetRowPtr(y) + x * 4;
            p[0] = 250, p[1] = 20, p[2] = 30, p[3] = inside ? 255 : 0;
        }
    ASSERT_TRUE(ConvertImageToPNGFile(disc, AppendPathName(m_Root, "disc.png")));
    Image grey(16, 8, kTexFormatRGB24);
    grey.ClearImage(ColorRGBA32{128, 128, 128, 255});
    DynamicArray<uint8_t> jpg;
    ASSERT_TRUE(ConvertImageToJPGBuffer(grey, jpg));
    WriteText(AppendPathName(m_Root, "grey.jpg"), std::string(reinterpret_cast<const char*>(jpg.data()), jpg.size()));
    const std::string text = "file a\nobject 1 Texture2D\n  image = [\"disc.png\", \"RGB24\", \"mipmaps\"]\n"
                             "  m_TextureSettings.m_FilterMode = 0\n  m_TextureSettings.m_WrapMode = 1\n"
                             "  m_TextureSettings.m_Aniso = 3\n  m_TextureSettings.m_MipBias = -0.5\n"
                             "  m_IsReadable = false\n  m_ColorSpace = 1\n"
                             "object 2 Texture2D\n  image = [\"grey.jpg\"]\n"
                             "object 3 Texture2D\n  image = [\"disc.png\"]\n"
                             "object 4 Sprite\n  m_RD.texture = (3)\n"
                             "  create = [0, 0, 64, 64, 0.5, 0.5, 100, 0, 1, 1, 2, 3, 4]\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    auto png = ReadStored<Texture2D>(m_Data, 1);
    EXPECT_EQ(png->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(png->CountMipmaps(), 7);
    EXPECT_EQ(png->GetFilterMode(), 0);
    EXPECT_EQ(png->GetWrapMode(), 1);
    EXPECT_EQ(png->GetAnisoLevel(), 3);
    EXPECT_EQ(png->GetMipMapBias(), -0.5f);
    EXPECT_FALSE(png->GetIsReadable());
    EXPECT_EQ(png->GetStoredColorSpace(), 1);
    ImageReference last;
    ASSERT_TRUE(png->GetImageReference(&last, 0, 6));
    EXPECT_EQ(last.GetImageData()[0], 250); // the chain was built from level 0

    auto jpeg = ReadStored<Texture2D>(m_Data, 2);
    EXPECT_EQ(jpeg->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(jpeg->GetDataWidth(), 16);
    EXPECT_NEAR(jpeg->GetRawImageData()[0], 128, 3);

    auto sprite = ReadStored<Sprite>(m_Data, 4);
    EXPECT_TRUE(sprite->IsTightMesh());
    EXPECT_GT(sprite->GetRenderDataConst().vertices.size(), 4u);
    EXPECT_EQ(sprite->GetBorder(), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 64, 64));

    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {
        {"file a\nobject 1 Texture2D\n  image = [\"disc.png\", \"DXT5\"]\n", "'DXT5' is neither a stored format"},
        {"file a\nobject 1 Texture2D\n  image = [\"grey.txt\"]\n", "the payload"},
        {"file a\nobject 1 Sprite\n  create = [0, 0, 8, 8]\n", "a sprite is created from"},
        {"file a\nobject 1 Sprite\n  create = [0, 0, 8, 8, 0.5, 0.5, 100, 0, 0, 0, 0, 0, 0]\n",
         "assign m_RD.texture"},
    };
    for (const auto& c : refused)
    {
        DataDescription bad;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), bad, error));
        EXPECT_FALSE(BuildDataFolder(bad, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

// The generated radial falloff: 255 at the centre, 0 on and outside the inscribed circle, the same
// under the square's eight symmetries, never rising away from the centre along a row.
TEST_F(DataFolderTest, AFalloffTextureFallsSmoothlyFromTheCentreToTheCircle)
{
    const std::string text = "file a\nobject 1 Texture2D\n  falloff = \"Alpha8 64\"\n"
                             "  m_TextureSettings.m_FilterMode = 1\n  m_TextureSettings.m_WrapMode = 1\n";
    std::string error;
    ASSERT_TRUE(Build(text, error)) << error;
    auto soft = ReadStored<Texture2D>(m_Data, 1);
    ASSERT_EQ(soft->GetTextureFormat(), kTexFormatAlpha8);
    ASSERT_EQ(soft->GetDataWidth(), 64);
    ASSERT_EQ(soft->GetDataHeight(), 64);
    EXPECT_EQ(soft->CountMipmaps(), 1);
    EXPECT_EQ(soft->GetFilterMode(), 1);
    EXPECT_EQ(soft->GetWrapMode(), 1);
    const uint8_t* t = soft->GetRawImageData();
    auto at = [t](int x, int y) { return int(t[y * 64 + x]); };
    // Texel (32, 32)'s centre lies half a texel from the image centre on both axes: 254.6 rounds up.
    EXPECT_EQ(at(32, 32), 255);
    EXPECT_EQ(at(31, 31), 255);
    // Texel (48, 32): r = |(16.5, 0.5)| / 32 = 0.5159, t = 0.4841, 255 t^2 (3 - 2 t) = 121.4.
    EXPECT_EQ(at(48, 32), 121);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            EXPECT_EQ(at(x, y), at(63 - x, y));
            EXPECT_EQ(at(x, y), at(x, 63 - y));
            EXPECT_EQ(at(x, y), at(y, x));
            const double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
            if (dx * dx + dy * dy >= 32.0 * 32.0)
            {
                EXPECT_EQ(at(x, y), 0) << x << ", " << y;
            }
            if (x >= 32 && x < 63)
            {
                EXPECT_GE(at(x, y), at(x + 1, y)) << x << ", " << y;
            }
        }
    // Texel (0, 32) sits 0.98 of the radius out (0.2 rounds to 0), texel (1, 32) 0.95 (1.6).
    EXPECT_EQ(at(0, 32), 0);
    EXPECT_EQ(at(1, 32), 2);

    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {
        {"file a\nobject 1 Texture2D\n  falloff = \"Alpha8 1\"\n", "a falloff texture is"},
        {"file a\nobject 1 Texture2D\n  falloff = \"RGB24 64\"\n", "a falloff texture is"},
        {"file a\nobject 1 Texture2D\n  falloff = \"Alpha8 64x64\"\n", "a falloff texture is"},
        {"file a\nobject 1 Cubemap\n  falloff = \"Alpha8 64\"\n", "falloff"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(Build(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

// The generated panel: the fill inside a one-texel edge, clear corners; the warning sign: amber
// inside the triangle, a dark mark on the centre line, clear outside; bad values are refused.
TEST_F(DataFolderTest, PanelAndWarningTexturesAreDrawnByTheBuilder)
{
    const std::string text = "file a\nobject 1 Texture2D\n  panel = \"RGBA32 5 11223344 AABBCCDD\"\n"
                             "object 2 Texture2D\n  warning = \"RGBA32 32\"\n";
    std::string error;
    ASSERT_TRUE(Build(text, error)) << error;
    auto panel = ReadStored<Texture2D>(m_Data, 1);
    ASSERT_EQ(panel->GetTextureFormat(), kTexFormatRGBA32);
    ASSERT_EQ(panel->GetDataWidth(), 5);
    EXPECT_EQ(panel->CountMipmaps(), 1);
    const uint8_t* p = panel->GetRawImageData();
    auto texel = [p](int x, int y) {
        const uint8_t* t = p + 4 * (y * 5 + x);
        return (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | t[3];
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == 4 || y == 4, corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            EXPECT_EQ(texel(x, y), corner ? 0u : edge ? 0xAABBCCDDu : 0x11223344u) << x << ", " << y;
        }

    auto sign = ReadStored<Texture2D>(m_Data, 2);
    ASSERT_EQ(sign->GetDataWidth(), 32);
    const uint8_t* w = sign->GetRawImageData();
    auto alpha = [w](int x, int y) { return int(w[4 * (y * 32 + x) + 3]); };
    auto red = [w](int x, int y) { return int(w[4 * (y * 32 + x)]); };
    EXPECT_EQ(alpha(0, 31), 0) << "outside the triangle";
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(2, 0), 255) << "the base spans the bottom row";
    EXPECT_EQ(red(8, 5), 0xF2) << "amber";
    EXPECT_EQ(red(16, 16), 0x26) << "the mark's bar";
    EXPECT_EQ(red(16, 5), 0x26) << "the mark's dot";
    EXPECT_EQ(red(16, 9), 0xF2) << "between bar and dot";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(alpha(x, y), alpha(31 - x, y)) << "symmetric: " << x << ", " << y;

    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {
        {"file a\nobject 1 Texture2D\n  panel = \"RGBA32 2 11223344 AABBCCDD\"\n", "a panel texture is"},
        {"file a\nobject 1 Texture2D\n  panel = \"RGBA32 16 112233\"\n", "a panel texture is"},
        {"file a\nobject 1 Texture2D\n  panel = \"RGBA32 16 11223344 AABBCCDD x\"\n", "a panel texture is"},
        {"file a\nobject 1 Texture2D\n  warning = \"RGBA32 4\"\n", "a warning sign is"},
        {"file a\nobject 1 Texture2D\n  warning = \"Alpha8 32\"\n", "a warning sign is"},
        {"file a\nobject 1 Cubemap\n  panel = \"RGBA32 16 11223344 AABBCCDD\"\n", "panel"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(Build(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

TEST_F(DataFolderTest, TextureImagesAreRefusedWithTheirLine)
{
    WritePNG(AppendPathName(m_Root, "square.png"), 4, 4, kFaces[0]);
    WritePNG(AppendPathName(m_Root, "wide.png"), 8, 4, kFaces[1]);
    WritePNG(AppendPathName(m_Root, "three.png"), 3, 3, kFaces[1]);
    WriteText(AppendPathName(m_Root, "text.png"), "not an image");
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"file a\nobject 1 Cubemap\n  faces = \"square.png\"\n",
         "test.description:3: faces: the images are a list of quoted PNG paths"},
        {"file a\nobject 1 Cubemap\n  faces = [\"square.png\", \"square.png\"]\n",
         "test.description:3: faces: a cubemap takes 6 faces (+X, -X, +Y, -Y, +Z, -Z), not 2"},
        {"file a\nobject 1 Cubemap\n  faces = [\"square.png\", \"square.png\", \"square.png\", \"square.png\", "
         "\"square.png\", \"missing.png\"]\n",
         "test.description:3: faces: the payload"},
        {"file a\nobject 1 Cubemap\n  faces = [\"square.png\", \"square.png\", \"square.png\", \"square.png\", "
         "\"square.png\", \"wide.png\"]\n",
         "test.description:3: faces: 'wide.png' is 8 x 4, the first image 4 x 4"},
        {"file a\nobject 1 Cubemap\n  faces = [\"wide.png\", \"wide.png\", \"wide.png\", \"wide.png\", "
         "\"wide.png\", \"wide.png\"]\n",
         "test.description:3: faces: cubemap faces must be square with a power-of-two side, not 8 x 4"},
        {"file a\nobject 1 Texture3D\n  slices = [\"three.png\", \"three.png\"]\n",
         "test.description:3: slices: volume slices need power-of-two sides"},
        {"file a\nobject 1 Texture3D\n  slices = [\"square.png\", \"square.png\", \"square.png\"]\n",
         "test.description:3: slices: volume slices need power-of-two sides and a power-of-two count"},
        {"file a\nobject 1 Texture3D\n  slices = [\"text.png\"]\n", "test.description:3: slices: 'text.png' is not a PNG"},
        {"file a\nobject 1 Texture3D\n  slices = [\"../square.png\"]\n",
         "test.description:3: slices: the payload path '../square.png' must stay inside"},
    };
    for (const Case& c : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
        EXPECT_FALSE(IsDirectoryCreated(m_Data + ".building"));
    }
}

// Meshes from channel arrays (inline and from files beside the description) and from the generated
// shapes, stored through the mesh's transfer and read back with their channels, submeshes and bounds.
TEST_F(DataFolderTest, MeshesAreMadeFromArraysAndShapes)
{
    WriteText(AppendPathName(m_Root, "uv.txt"), "[(0, 0), (0, 1),\n (1, 1), (1, 0)]\n");
    WriteText(AppendPathName(m_Root, "edges.txt"), "[0, 1, 1, 2, 2, 3, 3, 0]");
    const char text[] = "file a\n"
                        "object 1 Mesh\n"
                        "  m_Name = \"Panel\"\n"
                        "  vertices = [(0, 0, 0), (0, 2, 0), (1, 2, 0), (1, 0, 0)]\n"
                        "  uv = file \"uv.txt\"\n"
                        "  colors = [(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1), (1, 1, 1, 1)]\n"
                        "  submesh[0] = triangles [0, 1, 2, 0, 2, 3]\n"
                        "  submesh[1] = lines file \"edges.txt\"\n"
                        "  m_IsReadable = false\n"
                        "object 2 Mesh\n"
                        "  primitive = \"cube\"\n"
                        "  bounds = ((0, 1, 0), (2, 2, 2))\n"
                        "object 3 Mesh\n"
                        "  primitive = \"sphere\"\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    auto panel = ReadStored<Mesh>(m_Data, 1);
    EXPECT_STREQ(panel->GetName(), "Panel");
    EXPECT_EQ(panel->GetVertexCount(), 4u);
    EXPECT_FALSE(panel->GetIsReadable());
    ASSERT_EQ(panel->GetSubMeshCount(), 2u);
    EXPECT_EQ(panel->GetSubMesh(0).topology, kPrimitiveTriangles);
    EXPECT_EQ(panel->GetSubMesh(1).topology, kPrimitiveLines);
    std::vector<uint32_t> indices;
    panel->GetIndices(indices, 1);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    Vector2f uv[4];
    panel->GetUv(0, uv);
    EXPECT_EQ(uv[2].x, 1.0f);
    EXPECT_EQ(uv[2].y, 1.0f);
    ColorRGBA32 colors[4];
    panel->GetColors32(colors);
    EXPECT_EQ(colors[1].g, 255);
    EXPECT_EQ(colors[1].r, 0);
    // Recalculated bounds when none are given.
    EXPECT_EQ(panel->GetBounds().GetCenter().y, 1.0f);
    EXPECT_EQ(panel->GetBounds().GetExtent().x, 0.5f);

    auto cube = ReadStored<Mesh>(m_Data, 2);
    EXPECT_EQ(cube->GetVertexCount(), 24u);
    EXPECT_EQ(cube->GetBounds().GetCenter().y, 1.0f);
    EXPECT_EQ(cube->GetBounds().GetExtent().z, 2.0f);
    auto sphere = ReadStored<Mesh>(m_Data, 3);
    EXPECT_NEAR(sphere->GetBounds().GetExtent().x, 0.5f, 1e-4f);
}

#if VOREL_DATA_BUILDER_ANIMATION
// A legacy clip from curves of keys, events and settings, stored compressed and read back: smooth
// slopes where none are given and the given ones kept, the float curve on its binding, the
// object-reference keys on their objects, events in time order, and a muscle clip size that
// reserves the blob as one block.
TEST_F(DataFolderTest, ClipsAreMadeFromCurvesEventsAndSettings)
{
    const char text[] = "file a\n"
                        "object 1 AnimationClip\n"
                        "  m_Name = \"Wave\"\n"
                        "  localPosition \"Arm/Hand\" = [(0, (0, 0, 0)), (1, (1, 0, 0)), (2, (1, 2, 0))]\n"
                        "  localRotation \"Arm\" = [(0, (0, 0, 0, 1)), (1, (0, 1, 0, 0), (0, 0.5, 0, 0), (0, 0, 0, 0))]\n"
                        "  localScale \"\" = [(0, (1, 1, 1)), (2, (2, 2, 2))]\n"
                        "  float \"Arm\" Light \"m_Intensity\" = [(0, 1), (0.5, 3, 7, -7), (1, 1)]\n"
                        "  float \"Arm\" Light \"m_Range\" = [(0, 1, 0, inf), (1, 5)]\n"
                        "  pptr \"\" SpriteRenderer \"m_Sprite\" = [(0, (b, 2)), (0.5, null)]\n"
                        "  event = (1.5, \"Late\")\n"
                        "  event = (0.25, \"Step\", \"left\", 1.5, 2, (b, 2))\n"
                        "  m_WrapMode = 2\n"
                        "  m_SampleRate = 30\n"
                        "  m_Compressed = true\n"
                        "file b\n"
                        "object 2 Mesh\n"
                        "  primitive = \"quad\"\n";
    std::string error;
    ASSERT_TRUE(Build(text, error)) << error;
    auto clip = ReadStored<AnimationClip>(m_Data, 1);
    EXPECT_STREQ(clip->GetName(), "Wave");
    EXPECT_EQ(clip->GetWrapMode(), 2);
    EXPECT_EQ(clip->GetSampleRate(), 30.0f);
    EXPECT_TRUE(clip->GetCompressed());

    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    EXPECT_EQ(clip->GetPositionCurves()[0].path, "Arm/Hand");
    ASSERT_EQ(position.GetKeyCount(), 3);
    // The inner key blends its segments (1, 0, 0) and (0, 2, 0); the ends take their segment's.
    EXPECT_FLOAT_EQ(position.GetKey(1).outSlope.x, 0.5f);
    EXPECT_FLOAT_EQ(position.GetKey(1).inSlope.y, 1.0f);
    EXPECT_FLOAT_EQ(position.GetKey(0).outSlope.x, 1.0f);
    EXPECT_FLOAT_EQ(position.GetKey(2).inSlope.y, 2.0f);

    // Compressed: the rotation curve comes back quantised, its given in slope within the slope step.
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "Arm");
    const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 2);
    EXPECT_NEAR(rotation.GetKey(1).value.y, 1.0f, 1e-3f);
    EXPECT_NEAR(rotation.GetKey(1).inSlope.y, 0.5f, 1.0f / 63.0f);
    EXPECT_NEAR(rotation.GetKey(1).outSlope.y, 0.0f, 1.0f / 63.0f);

    ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
    EXPECT_EQ(clip->GetScaleCurves()[0].path, "");

    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    // A stepped key holds its value up to the next key.
    EXPECT_EQ(clip->GetFloatCurves()[1].attribute, "m_Range");
    EXPECT_EQ(clip->GetFloatCurves()[1].curve.EvaluateClamp(0.75f), 1.0f);
    const FloatCurve& intensity = clip->GetFloatCurves()[0];
    EXPECT_EQ(intensity.classID, ClassID::Light);
    EXPECT_EQ(intensity.path, "Arm");
    EXPECT_EQ(intensity.attribute, "m_Intensity");
    ASSERT_EQ(intensity.curve.GetKeyCount(), 3);
    EXPECT_EQ(intensity.curve.GetKey(1).inSlope, 7.0f);
    EXPECT_EQ(intensity.curve.GetKey(1).outSlope, -7.0f);
    EXPECT_FLOAT_EQ(intensity.curve.GetKey(0).outSlope, 4.0f);

    ASSERT_EQ(clip->GetPPtrCurves().size(), 1u);
    const PPtrCurve& sprites = clip->GetPPtrCurves()[0];
    EXPECT_EQ(sprites.classID, ClassID::SpriteRenderer);
    ASSERT_EQ(sprites.curve.size(), 2u);
    // Read outside a file, a reference gives its stored file index: 1, the first external file.
    EXPECT_EQ(sprites.curve[0].value.GetInstanceID(), 1);
    EXPECT_EQ(sprites.curve[1].value.GetInstanceID(), 0);

    ASSERT_EQ(clip->GetEvents().size(), 2u);
    const AnimationEvent& step = clip->GetEvents()[0];
    EXPECT_EQ(step.functionName, "Step");
    EXPECT_EQ(step.data, "left");
    EXPECT_EQ(step.floatParameter, 1.5f);
    EXPECT_EQ(step.intParameter, 2);
    EXPECT_EQ(step.objectReferenceParameter.GetInstanceID(), sprites.curve[0].value.GetInstanceID());
    EXPECT_EQ(clip->GetEvents()[1].functionName, "Late");
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));

    // The measured size reserves the muscle clip's blob as one block of exactly that size.
    EXPECT_GE(clip->GetMuscleClipSize(), uint32_t(sizeof(Kinemor::ClipMuscleConstant)));
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetClipAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(clip->GetClipAllocator().GetHead()->capacity, clip->GetMuscleClipSize());
}

// Clip lines the builder refuses, with the line and the reason (the clip's own message where its
// setter refuses).
TEST_F(DataFolderTest, ClipLinesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"localPosition \"A\" = [(0, (0, 0))]", "test.description:3: localPosition: key 0: a key is (time, value)"},
        {"localRotation \"A\" = [(0, (0, 0, 0, 1)), (0, (0, 1, 0, 0))]",
         "test.description:3: localRotation: key 1: a key at time 0 is given twice"},
        {"localScale \"A\" = [(0, (1, 1, 1))", "test.description:3: localScale: ']' or ',' expected"},
        {"localScale A = [(0, (1, 1, 1))]", "test.description:3: localScale: a transform curve is localScale \"<path>\""},
        {"float \"A\" NoSuchClass \"x\" = [(0, 1)]", "test.description:3: float: 'NoSuchClass' is no class"},
        {"float \"A\" -1 \"x\" = [(0, 1)]",
         "test.description:3: float: Can't assign curve because the type does not inherit from Component."},
        {"float \"\" Transform \"localPosition.q\" = [(0, 1)]",
         "test.description:3: float: Can't assign curve because localPosition.q is not a valid Transform property."},
        {"float \"A\" Light \"m_Intensity\" = [(nan, 1)]", "test.description:3: float: key 0: a key is"},
        {"pptr \"A\" SpriteRenderer \"m_Sprite\" = [(0, (99))]", "test.description:3: pptr: key 0: the reference"},
        {"pptr \"A\" SpriteRenderer \"m_Sprite\" = [(1, null), (0, null)]",
         "test.description:3: pptr: key 1: the key times of an object-reference curve increase"},
        {"pptr \"A\" SpriteRenderer \"m_Sprite\" = [(0, 12)]", "test.description:3: pptr: key 0: '12' is no object reference"},
        {"event = (0.5)", "test.description:3: event: an event is (time, \"function\""},
        {"event = (0.5, \"F\", \"d\", 1, 2.5)", "test.description:3: event: an event is"},
        {"m_SampleRate = 0", "test.description:3: m_SampleRate: the sample rate is a finite number above 0"},
        {"m_Compressed = 1", "test.description:3: m_Compressed: m_Compressed is true or false"},
        {"m_WrapMode = 1.5", "test.description:3: m_WrapMode: the wrap mode is a whole number"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(std::string("file a\nobject 1 AnimationClip\n  ") + c.line + "\n", error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}
#endif

// A skinned mesh: bind poses, bone weights and a blend-shape channel of two frames, stored and read
// back; a skinned mesh renderer with its bones, root bone and weights.
TEST_F(DataFolderTest, SkinnedMeshesAndRenderers)
{
    const char text[] = "file a\n"
                        "object 1 Mesh\n"
                        "  vertices = [(0, 0, 0), (0, 1, 0), (1, 1, 0)]\n"
                        "  submesh[0] = triangles [0, 1, 2]\n"
                        "  bindposes = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "
                        "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)]\n"
                        "  boneWeights = [(1, 0, 0, 0, 0, 0, 0, 0), (0.5, 0.5, 0, 0, 0, 1, 0, 0), (1, 0, 0, 0, 1, 0, 0, 0)]\n"
                        "  blendShape[0] = \"smile\" 50 [(2, 0, 0, 1, 0, 0, 0, 0, 0, 0)]\n"
                        "  blendShape[0] = \"smile\" 100 [(1, 0, 0, 2, 0, 1, 0, 0, 0, 0), (2, 0, 0, 3, 0, 0, 0, 0, 0, 0)]\n"
#if VOREL_DATA_BUILDER_SCRIPTS
                        "object 2 GameObject\n"
                        "  m_Name = \"Skinned\"\n"
                        "component 3 Transform\n"
                        "component 4 SkinnedMeshRenderer\n"
                        "  m_Mesh = (1)\n"
                        "  m_Bones = [(3), (3)]\n"
                        "  m_RootBone = (3)\n"
                        "  m_BlendShapeWeights = [75]\n"
                        "  m_Quality = 2\n"
#endif
                        ;
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    auto mesh = ReadStored<Mesh>(m_Data, 1);
    ASSERT_EQ(2u, mesh->GetBindposes().size());
    EXPECT_EQ(-1.0f, mesh->GetBindposes()[1].m_Data[13]);
    ASSERT_TRUE(mesh->HasBoneWeights());
    EXPECT_EQ(1, mesh->GetMaxBoneIndex());
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(1u, shapes.channels.size());
    EXPECT_EQ("smile", shapes.channels[0].name);
    EXPECT_EQ(2, shapes.channels[0].frameCount);
    ASSERT_EQ(2u, shapes.fullWeights.size());
    EXPECT_EQ(100.0f, shapes.fullWeights[1]);
    ASSERT_EQ(3u, shapes.vertices.size());
    EXPECT_EQ(2u, shapes.vertices[2].index);
    EXPECT_TRUE(shapes.shapes[1].hasNormals);
    EXPECT_FALSE(shapes.shapes[0].hasNormals);
    EXPECT_EQ(2u, mesh->GetBoneNameHashes().size());

#if VOREL_DATA_BUILDER_SCRIPTS
    auto renderer = ReadStored<SkinnedMeshRenderer>(m_Data, 4);
    ASSERT_EQ(2u, renderer->GetBones().size());
    EXPECT_EQ(75.0f, renderer->GetBlendShapeWeights()[0]);
    EXPECT_EQ(2, renderer->GetQuality());
#endif
}

// boneNames gives bone i the CRC-32 of its skeleton path (an avatar's node identifier) instead of
// that of "bone<i>"; a count other than the bind poses' stops the build with the line.
TEST_F(DataFolderTest, BoneNamesNameTheBonesBySkeletonPath)
{
    struct Case
    {
        const char* lines;
        std::vector<std::string> names; // the expected hashes' paths; empty: the build fails
        const char* message;
    };
    const std::string bind = "  bindposes = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "
                             "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)]\n";
    const std::vector<Case> cases = {
        {"  boneNames = [\"Hips\", \"Hips/Knee\"]\n", {"Hips", "Hips/Knee"}, ""},
        {"", {"bone0", "bone1"}, ""},
        {"  boneNames = [\"Hips\"]\n", {}, "test.description:6: boneNames: 1 bone names for 2 bind poses"},
        {"  boneNames = [\"Hips\", \"A\", \"B\"]\n", {}, "test.description:6: boneNames: 3 bone names for 2 bind poses"},
        {"  boneNames = [Hips, \"Knee\"]\n", {}, "test.description:6: boneNames: bone names are"},
        {"  boneNames = [\"Hips\", \"Knee\"\n", {}, "test.description:6: boneNames: bone names are"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("file a\nobject 1 Mesh\n  vertices = [(0, 0, 0), (0, 1, 0), (1, 1, 0)]\n"
                                             "  submesh[0] = triangles [0, 1, 2]\n") + bind + c.lines;
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
        if (c.names.empty())
        {
            EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.lines;
            EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
            continue;
        }
        ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
        auto mesh = ReadStored<Mesh>(m_Data, 1);
        std::vector<uint32_t> expected;
        for (const std::string& name : c.names)
            expected.push_back(ComputeBindingHash(name));
        EXPECT_EQ(std::vector<uint32_t>(mesh->GetBoneNameHashes().begin(), mesh->GetBoneNameHashes().end()), expected)
            << c.lines;
    }
}

#if VOREL_DATA_BUILDER_SCRIPTS
TEST_F(DataFolderTest, SpriteRenderersAndScreenOverlays)
{
    const char text[] = "file a\n"
                        "object 1 GameObject\n"
                        "  m_Name = \"Sprite\"\n"
                        "component 2 Transform\n"
                        "component 3 SpriteRenderer\n"
                        "  m_Sprite = (7)\n"
                        "  m_Color.b = 0.25\n"
                        "object 4 GameObject\n"
                        "component 5 Transform\n"
                        "component 6 GUITexture\n"
                        "  m_PixelInset.width = 64\n"
                        "  m_TopBorder = 7\n"
                        "  m_Color.a = 1\n"
                        "component 8 GUIText\n"
                        "  m_Text = \"Hi there\"\n"
                        "  m_Anchor = 4\n"
                        "  m_PixelOffset.y = -3\n"
                        "  m_Color.rgba = 4278190335\n"
                        "object 9 GameObject\n"
                        "component 10 Transform\n"
                        "component 11 Camera\n"
                        "component 12 GUILayer\n"
                        "object 7 Sprite\n"
                        "  m_Name = \"Tile\"\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    auto sprite = ReadStored<SpriteRenderer>(m_Data, 3);
    EXPECT_EQ(0.25f, sprite->GetColor().b);
    EXPECT_EQ(1.0f, sprite->GetColor().r);
    EXPECT_FALSE(sprite->GetCastShadows());
    auto texture = ReadStored<GUITexture>(m_Data, 6);
    EXPECT_EQ(64.0f, texture->GetPixelInset().width);
    EXPECT_EQ(7, texture->GetTopBorder());
    EXPECT_EQ(1.0f, texture->GetColor().a);
    EXPECT_EQ(0.5f, texture->GetColor().r);
    auto guiText = ReadStored<GUIText>(m_Data, 8);
    EXPECT_EQ("Hi there", guiText->GetText());
    EXPECT_EQ(4, guiText->GetAnchor());
    EXPECT_EQ(-3.0f, guiText->GetPixelOffset().y);
    EXPECT_EQ(255, guiText->GetColor().r);
    EXPECT_EQ(0, guiText->GetColor().g);
    EXPECT_EQ(4.0f, guiText->GetTabSize());
    EXPECT_TRUE(guiText->GetPixelCorrect());
}
#endif

TEST_F(DataFolderTest, MeshArraysAreRefusedWithTheirLine)
{
    const std::string tri = "file a\nobject 1 Mesh\n  vertices = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n";
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {tri + "  normals = [(0, 0, 1)]\n",
         "test.description:4: normals: Mesh.normals is out of bounds. The supplied array needs to be the same size as "
         "the Mesh.vertices array."},
        {tri + "  uv = [(0, 0), (1, 0), (0, 1, 2)]\n", "test.description:4: uv: each element is a tuple of 2 numbers"},
        {tri + "  tangents = (1, 0, 0, 1)\n", "test.description:4: tangents: an array in [ ] is expected"},
        {tri + "  submesh[0] = fans [0, 1, 2]\n", "test.description:4: submesh[0]: a submesh is '<topology> [indices]'"},
        {tri + "  submesh[0] = triangles [0, 1]\n",
         "test.description:4: submesh[0]: Failed setting triangles. The number of supplied triangle indices must be a "
         "multiple of 3."},
        {tri + "  submesh[0] = triangles [0, -1, 2]\n", "test.description:4: submesh[0]: the indices are non-negative"},
        {tri + "  submesh[70000] = points [0]\n", "test.description:4: submesh[70000]: the submesh index is a number"},
        {tri + "  bounds = ((0, 0, 0))\n", "test.description:4: bounds: bounds are ((centre), (extent))"},
        {tri + "  normals = file \"../n.txt\"\n", "test.description:4: normals: the payload path '../n.txt' must stay"},
        {tri + "  m_MeshCompression = 7\n", "test.description:4: m_MeshCompression: the compression level is 0"},
        {tri + "  boneWeights = [(1, 0, 0, 0, 0.5, 0, 0, 0), (1, 0, 0, 0, 0, 0, 0, 0), (1, 0, 0, 0, 0, 0, 0, 0)]\n",
         "test.description:4: boneWeights: bone weight 0: the bone indices are whole numbers"},
        {tri + "  boneWeights = [(1, 0, 0, 0, 0, 0, 0, 0)]\n",
         "test.description:4: boneWeights: Mesh.boneWeights is out of bounds."},
        {tri + "  boneWeights = [(1, 0, 0, 0, 3, 0, 0, 0), (1, 0, 0, 0, 0, 0, 0, 0), (1, 0, 0, 0, 0, 0, 0, 0)]\n",
         "boneWeights: a bone index names no bind pose (there are 0)"},
        {tri + "  blendShape[0] = \"a\" 100 [(3, 0, 0, 1, 0, 0, 0, 0, 0, 0)]\n",
         "test.description:4: blendShape[0]: the vertex index 3"},
        {tri + "  blendShape[1] = \"a\" 100 [(0, 0, 0, 1, 0, 0, 0, 0, 0, 0)]\n",
         "test.description:4: blendShape[1]: blend-shape channels are numbered from 0"},
        {tri + "  blendShape[0] = \"a\" 100 [(0, 0, 0, 1, 0, 0, 0, 0, 0, 0)]\n  blendShape[0] = \"a\" 50 []\n",
         "test.description:5: blendShape[0]: the full weights of a channel's frames increase"},
        {tri + "  blendShape[0] = \"a\" 100 []\n  blendShape[0] = \"b\" 150 []\n",
         "test.description:5: blendShape[0]: the frames of one blend-shape channel carry its one name"},
        {tri + "  blendShape[0] = smile 100 []\n", "test.description:4: blendShape[0]: a blend-shape frame is"},
        {tri + "  blendShape[0] = \"a\" 0 []\n", "test.description:4: blendShape[0]: the full weight"},
        {"file a\nobject 1 Mesh\n  primitive = \"torus\"\n",
         "test.description:3: primitive: the primitive 'torus' is none of cube, sphere"},
    };
    for (const Case& c : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
        EXPECT_FALSE(IsDirectoryCreated(m_Data + ".building"));
    }
}

// A nav-mesh asset from polygons: two tiles of a room with an off-mesh connection, stored as the
// tile writer's set, read back into the same run-time mesh; refused lines name themselves.
TEST_F(DataFolderTest, NavMeshesAreWrittenFromPolygons)
{
    const char text[] = "file a\n"
                        "object 1 NavMesh\n"
                        "  m_Name = \"Room\"\n"
                        "  navmesh grid = (0, 0, 0, 4, 4)\n"
                        "  navmesh tile[0] = (0, 0, 0)\n"
                        "  navmesh tile[0] polygons = [(0, 0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0)]\n"
                        "  navmesh tile[0] connections = [(1, 0, 1, 6, 0, 1, 0.5, 1, 2)]\n"
                        "  navmesh tile[1] = (1, 0, 0, 2, 0.4, 0.3)\n"
                        "  navmesh tile[1] polygons = [(3, 4, 0, 0, 4, 0, 4, 8, 0, 4, 8, 0, 0)]\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    auto stored = ReadStored<NavMesh>(m_Data, 1);
    EXPECT_STREQ(stored->GetName(), "Room");
    NavTileWriterInput input;
    input.tileWidth = input.tileHeight = 4.0f;
    NavTileWriterTile first, second;
    NavTileWriterPolygon a, b;
    a.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)};
    b.vertices = {Vector3f(4, 0, 0), Vector3f(4, 0, 4), Vector3f(8, 0, 4), Vector3f(8, 0, 0)};
    b.area = 3;
    first.polygons.push_back(a);
    NavTileWriterConnection link;
    link.start = Vector3f(1, 0, 1);
    link.end = Vector3f(6, 0, 1);
    link.bidirectional = true;
    link.area = 2;
    first.connections.push_back(link);
    second.x = 1;
    second.walkableHeight = 2.0f;
    second.walkableRadius = 0.4f;
    second.walkableClimb = 0.3f;
    second.polygons.push_back(b);
    input.tiles = {first, second};
    std::vector<uint8_t> expected;
    ASSERT_TRUE(WriteNavTileSet(input, expected, error)) << error;
    const DynamicArray<uint8_t>& bytes = stored->GetMeshData();
    EXPECT_EQ(expected, std::vector<uint8_t>(bytes.begin(), bytes.end()));

    stored->Create();
    const TiledNavMesh* mesh = stored->GetTiledNavMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTileCount(), 2);
    const NavMeshTile* tile = mesh->FindTile(1, 0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->header->polyCount, 1);
    EXPECT_EQ(tile->polys[0].areaAndType & 0x3F, 3);
    EXPECT_EQ(mesh->FindTile(0, 0, 0)->header->offMeshConCount, 1);
    NavMeshPath path;
    NavMeshQueryFilter filter;
    InitNavMeshQueryFilter(filter);
    EXPECT_EQ(stored->CalculatePolygonPath(path, Vector3f(0.5f, 0, 0.5f), Vector3f(7.5f, 0, 3.5f), filter), 2);
    EXPECT_EQ(path.status, NavMeshPath::kComplete);

    const std::string head = "file a\nobject 1 NavMesh\n  navmesh grid = (0, 0, 0, 4, 4)\n  navmesh tile[0] = (0, 0, 0)\n";
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        // A polygon that is not convex: the writer's refusal with the polygons' line.
        {head + "  navmesh tile[0] polygons = [(0, 0, 0, 0, 2, 0, 1, 4, 0, 0, 0, 0, 4, 4, 0, 4)]\n",
         "test.description:5: navmesh tile[0]: "},
        {head + "  navmesh tile[0] polygons = [(40, 0, 0, 0, 0, 0, 4, 4, 0, 4)]\n",
         "test.description:5: navmesh polygons: a list"},
        {head + "  navmesh tile[0] polygons = [(0, 0, 0, 0, 0, 0, 4)]\n", "test.description:5: navmesh polygons: a list"},
        {head + "  navmesh tile[0] connections = [(1, 0, 1, 2, 0, 2, 0.5, 3, 0)]\n",
         "test.description:5: navmesh connections: a list"},
        {head + "  navmesh tile[2] = (1, 0, 0)\n", "test.description:5: nav-mesh tiles are numbered from 0 without gaps"},
        {head + "  navmesh tiles = 3\n", "test.description:5: unknown nav-mesh line 'navmesh tiles'"},
        {"file a\nobject 1 NavMesh\n  navmesh tile[0] = (0, 0, 0)\n",
         "needs its 'navmesh grid' line"},
        {"file a\nobject 1 NavMesh\n  navmesh grid = (0, 0, 4, 4)\n", "test.description:3: navmesh grid: (origin"},
    };
    for (const Case& c : cases)
    {
        DataDescription refused;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), refused, error));
        EXPECT_FALSE(BuildDataFolder(refused, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

#if VOREL_DATA_BUILDER_SCRIPTS
// Light probes from their four tables as lists of structures: one inner cell over four probes
// (whose matrix maps p - P3 to the first three weights) with neighbours naming itself, stored and
// read back, interpolating at its centroid; tables that disagree or malformed elements are refused
// with the line of the blamed table.
TEST_F(DataFolderTest, LightProbesAreMadeFromTheirTablesAndCheckedTogether)
{
    const std::string head = "file a\nobject 1 LightProbes\n  m_Name = \"Probes\"\n";
    const std::string positions = "  bakedPositions = [{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}]\n";
    std::string coefficients = "  bakedCoefficients = [";
    for (int i = 0; i < 4; ++i)
    {
        coefficients += i ? ", {" : "{";
        for (int k = 0; k < 27; ++k)
            coefficients += (k ? ", " : "") + std::to_string(i * 100 + k);
        coefficients += "}";
    }
    coefficients += "]\n";
    const std::string rays = "  hullRays = [{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}]\n";
    const std::string cell = "{0, 1, 2, 3, 0, 0, 0, 0, -0.25, -0.25, -0.25, 0, 0.25, 0, 0, 0, 0, 0.25, 0, 0}";
    const std::string cells = "  tetrahedra = [" + cell + "]\n";
    {
        // The tables in any order: they are applied together.
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(head + cells + rays + coefficients + positions,
                                         AppendPathName(m_Root, "test.description"), description, error))
            << error;
        ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
        auto probes = ReadStored<LightProbes>(m_Data, 1);
        ASSERT_EQ(4, probes->GetProbeCount());
        ASSERT_EQ(1, probes->GetCellCount());
        EXPECT_EQ(nullptr, probes->GetDataProblem());
        EXPECT_EQ(4.0f, probes->GetPositions()[3].z);
        EXPECT_EQ(326.0f, probes->GetCoefficients()[3].sh[26]);
        EXPECT_EQ(-1.0f, probes->GetHullRays()[0].y);
        const LightProbeTetrahedron& stored = probes->GetTetrahedra()[0];
        EXPECT_EQ(3, stored.indices[3]);
        EXPECT_EQ(-0.25f, stored.matrix.Get(0, 1)); // e01, the second value of the matrix's row 0
        EXPECT_EQ(0.25f, stored.matrix.Get(2, 1)); // e21
        float sh[27], weights[4], t = 0;
        int found = -1;
        probes->GetInterpolatedLightProbe(Vector3f(1, 1, 1), nullptr, sh, found, weights, t);
        EXPECT_EQ(0, found);
        EXPECT_NEAR(150.0f + 5.0f, sh[5], 1e-3f);
    }

    struct Case
    {
        std::string text;
        const char* message;
    };
    const std::string threeRays = "  hullRays = [{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}]\n";
    const Case cases[] = {
        {head + positions + coefficients + threeRays + cells,
         "test.description:6: the light probe data is refused: the hull rays do not match the positions"},
        {head + positions + "  bakedCoefficients = []\n" + rays + cells,
         "test.description:5: the light probe data is refused: the coefficient sets do not match the positions"},
        {head + positions + coefficients + rays + "  tetrahedra = [{0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}]\n",
         "test.description:7: the light probe data is refused: a cell names a probe that does not exist"},
        {head + positions + coefficients + rays + "  tetrahedra = [{0, 1, 2, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}]\n",
         "test.description:7: the light probe data is refused: a cell names a neighbour that does not exist"},
        {head + positions + coefficients + rays + "  tetrahedra = [" + cell + ", {0, 1, 2, 3}]\n",
         "test.description:7: tetrahedra: element 1: a Tetrahedron takes 20 values in {...}, 4 given"},
        {head + "  bakedPositions = [{0, 0, 0}, {4, 0, zero}]\n",
         "test.description:4: bakedPositions: element 1: value 3 (z) of the Vector3f: 'zero' is not a number"},
        {head + "  bakedPositions = [(1), {4, 0, 0}]\n", "test.description:4: bakedPositions: element 0:"},
    };
    for (const Case& c : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
        EXPECT_FALSE(IsDirectoryCreated(m_Data + ".building"));
    }
    // The refused builds left the first folder whole.
    EXPECT_EQ(4, ReadStored<LightProbes>(m_Data, 1)->GetProbeCount());
}
#endif

// A 16-bit PCM WAV file of samples (mono or stereo) at the rate given.
std::string MakeWav(const std::vector<int16_t>& samples, int channels, int rate, int bits = 16)
{
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    for (int16_t s : samples)
        data += u16(uint16_t(s));
    const int frameBytes = channels * bits / 8;
    return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(uint16_t(channels)) +
           u32(uint32_t(rate)) + u32(uint32_t(rate * frameBytes)) + u16(uint16_t(frameBytes)) + u16(uint16_t(bits)) +
           "data" + u32(uint32_t(data.size())) + data;
}

// 'vorbis "tone.wav"' stores the sound as an Ogg Vorbis stream: Ogg pages whose identification
// header holds the WAV's channels and rate and whose last page ends at its frame count; files that
// are no 16-bit PCM WAV are refused with the line.
TEST_F(DataFolderTest, SoundPayloadsAreEncodedAsOggVorbis)
{
    std::vector<int16_t> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(16000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 22050.0));
    WriteText(AppendPathName(m_Root, "tone.wav"), MakeWav(tone, 1, 22050));
    const char text[] = "file a\nobject 1 TextAsset\n  m_Script = vorbis \"tone.wav\"\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    const std::string stored = ReadText(AppendPathName(m_Data, "a"));
    const size_t at = stored.find("OggS");
    ASSERT_NE(at, std::string::npos);
    uint32_t length = 0;  // the stored string's length precedes its bytes
    std::memcpy(&length, stored.data() + at - 4, 4);
    ASSERT_LE(at + length, stored.size());
    const std::string ogg = stored.substr(at, length);
    EXPECT_LT(ogg.size(), tone.size() * 2) << "compressed";
    // The identification packet: "\x01vorbis", version 0, channels, rate.
    const size_t id = ogg.find("\x01vorbis");
    ASSERT_NE(id, std::string::npos);
    EXPECT_EQ(1, uint8_t(ogg[id + 11]));
    uint32_t rate = 0;
    std::memcpy(&rate, ogg.data() + id + 12, 4);
    EXPECT_EQ(22050u, rate);
    // Walking the pages: the last one is flagged end of stream, its granule the frame count.
    uint64_t granule = 0;
    uint8_t flags = 0;
    for (size_t page = 0; page + 27 <= ogg.size();)
    {
        ASSERT_EQ(0, ogg.compare(page, 4, "OggS")) << "a page at " << page;
        flags = uint8_t(ogg[page + 5]);
        std::memcpy(&granule, ogg.data() + page + 6, 8);
        const size_t segments = uint8_t(ogg[page + 26]);
        size_t body = 0;
        for (size_t k = 0; k < segments; ++k)
            body += uint8_t(ogg[page + 27 + k]);
        page += 27 + segments + body;
    }
    EXPECT_EQ(4, flags & 4) << "end of stream";
    EXPECT_EQ(tone.size(), granule);

    const struct
    {
        const char* file;
        std::string bytes;
        const char* message;
    } refused[] = {
        {"note.wav", "not a sound", "test.description:3: m_Script: the sound 'note.wav': not a RIFF WAVE file"},
        {"eight.wav", MakeWav({1, 2, 3, 4}, 1, 22050, 8), "the sound 'eight.wav': a WAV file of 16-bit PCM samples"},
        {"empty.wav", MakeWav({}, 2, 44100), "the sound 'empty.wav': the WAV file holds no samples"},
    };
    for (const auto& row : refused)
    {
        WriteText(AppendPathName(m_Root, row.file), row.bytes);
        DataDescription bad;
        const std::string line = std::string("file a\nobject 1 TextAsset\n  m_Script = vorbis \"") + row.file + "\"\n";
        ASSERT_TRUE(ParseDataDescription(line, AppendPathName(m_Root, "test.description"), bad, error)) << error;
        EXPECT_FALSE(BuildDataFolder(bad, m_Data, error)) << row.file;
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

// A payload named "*.prockit" is a procedural package description: the field holds the compiled
// package, which the kit's reader reads back.
TEST_F(DataFolderTest, PackageDescriptionPayloadsAreCompiled)
{
    WriteText(AppendPathName(m_Root, "tiles.prockit"), "prototype Tiles\noutput 7 0 checker 1,0,0,1 0,0,1,1 4\n");
    const char text[] = "file a\nobject 1 TextAsset\n  m_Script = file \"tiles.prockit\"\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ProcKitCompileDescriptionToBytes(ReadText(AppendPathName(m_Root, "tiles.prockit")), expected, error)) << error;
    const std::string stored = ReadText(AppendPathName(m_Data, "a"));
    const size_t at = stored.find(std::string(expected.begin(), expected.end()));
    ASSERT_NE(at, std::string::npos);
    ProcKitPackage package;
    ASSERT_EQ(0, ProcKitReadPackage(reinterpret_cast<const uint8_t*>(stored.data() + at), expected.size(), package));
    ASSERT_EQ(1u, package.prototypes.size());
    EXPECT_EQ("Tiles", package.prototypes[0].name);
    ASSERT_EQ(1u, package.prototypes[0].outputs.size());
    EXPECT_EQ(7u, package.prototypes[0].outputs[0].uid);
}

TEST_F(DataFolderTest, ABadPackageDescriptionIsRefusedWithBothLines)
{
    WriteText(AppendPathName(m_Root, "bad.prockit"), "prototype Tiles\nsparkle 1\n");
    const char text[] = "file a\nobject 1 TextAsset\n  m_Script = file \"bad.prockit\"\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    EXPECT_FALSE(BuildDataFolder(description, m_Data, error));
    EXPECT_NE(error.find("test.description:3: m_Script: the package description 'bad.prockit', line 2: unknown statement"), std::string::npos) << error;
    EXPECT_FALSE(IsDirectoryCreated(m_Data));
}

#if VOREL_DATA_BUILDER_PROCEDURAL
namespace
{
const char kStonePackage[] = "prototype Stone\n"
                             "input 7 tint float4 1 0.5 0.25 1 0 1\n"
                             "input 8 tiles int 4 0 0 0 1 16\n"
                             "output 200 1 checker @7 0,0,0,1 @8\n"
                             "output 201 2 noise 0,0,0,1 1,1,1,1 8\n";

// An archive of the package, a material of its prototype and a texture of one output; the
// texture's lines come last.
std::string ProceduralDescription(const std::string& materialLines, const std::string& textureLines)
{
    return "file a\nobject 1 SubstanceArchive\n  m_PackageData = file \"stone.prockit\"\n"
           "object 2 ProceduralMaterial\n" + materialLines + "object 3 ProceduralTexture\n" + textureLines;
}

const SubstanceInput* FindStoredInput(ProceduralMaterial& material, const std::string& name)
{
    for (const SubstanceInput& input : material.GetInputs())
        if (input.name == name)
            return &input;
    return nullptr;
}
} // namespace

// A prototype fills the material's inputs from the package (with the outputs each affects), an
// output gives the texture its identifier and usage, and a bake stores the pixels the kit computes
// with the material's values: the checker of the tint and black, four tiles across, its alpha the
// grey of the red channel (a texture's default alpha source).
TEST_F(DataFolderTest, ProceduralMaterialsTakeTheirPrototypeAndBakeTheirOutputs)
{
    WriteText(AppendPathName(m_Root, "stone.prockit"), kStonePackage);
    const std::string text = ProceduralDescription(
        "  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n  m_Textures = [(3)]\n",
        "  m_SubstanceMaterial = (2)\n  output = 200\n  Format = 1\n  bake = true\n");
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, AppendPathName(m_Root, "test.description"), description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, m_Data, error)) << error;

    auto material = ReadStored<ProceduralMaterial>(m_Data, 2);
    EXPECT_EQ(material->GetPrototypeName(), "Stone");
    ASSERT_EQ(material->GetInputs().size(), 5u); // tint, tiles and the three built-ins
    EXPECT_EQ(material->GetInputs()[0].name, "tint");
    EXPECT_EQ(material->GetInputs()[1].name, "tiles");
    const SubstanceInput* tint = FindStoredInput(*material, "tint");
    const SubstanceInput* tiles = FindStoredInput(*material, "tiles");
    const SubstanceInput* seed = FindStoredInput(*material, "$randomseed");
    ASSERT_TRUE(tint && tiles && seed);
    EXPECT_EQ(tint->internalIdentifier, 7u);
    EXPECT_EQ(tint->internalIndex, 0u);
    EXPECT_EQ(tint->internalType, int32_t(kProcKitFloat4));
    EXPECT_EQ(tint->type, 4);
    EXPECT_FLOAT_EQ(tint->value.scalar[1], 0.5f);
    EXPECT_FLOAT_EQ(tint->value.scalar[2], 0.25f);
    EXPECT_EQ(tiles->internalIndex, 1u);
    EXPECT_EQ(tiles->internalType, int32_t(kProcKitInt1));
    EXPECT_FLOAT_EQ(tiles->value.scalar[0], 4.0f);
    EXPECT_FLOAT_EQ(tiles->minimum, 1.0f);
    EXPECT_FLOAT_EQ(tiles->maximum, 16.0f);
    EXPECT_EQ(tint->alteredTexturesUID, (std::set<uint32_t>{200}));  // the noise reads no input
    EXPECT_EQ(seed->alteredTexturesUID, (std::set<uint32_t>{200, 201}));

    auto texture = ReadStored<ProceduralTexture>(m_Data, 3);
    EXPECT_EQ(texture->GetPackageUID(), 200u);
    EXPECT_EQ(texture->GetType(), 1);
    const TextureParameters& baked = texture->GetBakedParameters();
    ASSERT_EQ(baked.width, 256);
    ASSERT_EQ(baked.height, 256);
    EXPECT_EQ(baked.textureFormat, kTexFormatRGBA32);
    const std::vector<uint8_t>& pixels = texture->GetBakedData();
    ASSERT_GE(pixels.size(), 256u * 256 * 4);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * 256 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 128, 64, 255}));
    EXPECT_EQ(pixel(63, 0), (std::vector<int>{255, 128, 64, 255}));
    EXPECT_EQ(pixel(64, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(64, 64), (std::vector<int>{255, 128, 64, 255}));
}

struct BadProceduralDescription
{
    const char* materialLines;
    const char* textureLines;
    const char* error;
};

// Each refused assignment names its line and leaves no folder.
TEST_F(DataFolderTest, ProceduralAssignmentsAreRefusedWithTheirLine)
{
    WriteText(AppendPathName(m_Root, "stone.prockit"), kStonePackage);
    const BadProceduralDescription cases[] = {
        {"  m_SubstancePackage = (1)\n  prototype = \"Marble\"\n", "",
         "test.description:6: prototype: the package has no prototype \"Marble\""},
        {"  prototype = \"Stone\"\n  m_SubstancePackage = (1)\n", "",
         "test.description:5: prototype: the material's m_SubstancePackage names no archive"},
        {"  m_SubstancePackage = (1)\n  prototype = Stone\n", "", "test.description:6: prototype: a prototype is a quoted name"},
        {"  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n", "  m_SubstanceMaterial = (2)\n  output = 999\n",
         "test.description:9: output: the material's prototype has no output 999"},
        {"  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n", "  m_SubstanceMaterial = (2)\n  output = 0\n",
         "test.description:9: output: an output identifier is a positive number"},
        {"  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n", "  output = 200\n",
         "test.description:8: output: the texture's m_SubstanceMaterial names no procedural material"},
        {"  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n", "  m_SubstanceMaterial = (2)\n  bake = true\n",
         "test.description:9: bake: a baked texture needs its material's archive and its output"},
        {"  m_SubstancePackage = (1)\n  prototype = \"Stone\"\n",
         "  m_SubstanceMaterial = (2)\n  output = 200\n  bake = yes\n", "test.description:10: bake: bake takes true"},
    };
    for (const BadProceduralDescription& bad : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(ProceduralDescription(bad.materialLines, bad.textureLines),
                                         AppendPathName(m_Root, "test.description"), description, error))
            << error;
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << bad.error;
        EXPECT_NE(error.find(bad.error), std::string::npos) << error;
        EXPECT_FALSE(IsDirectoryCreated(m_Data)) << bad.error;
    }
}
#endif

#if VOREL_DATA_BUILDER_ANIMATION && VOREL_DATA_BUILDER_SCRIPTS
namespace
{
uint32_t Crc(const char* text) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text)))); }

// A figure of three nodes, its avatar with a root-motion node, two animator clips and a controller
// of two layers (the second synced with the first) over one machine of three states.
const char kAnimatorDescription[] = "file a\n"
    "object 1 GameObject\n"
    "  m_Name = \"Figure\"\n"
    "component 2 Transform\n"
    "  m_LocalPosition.x = 5\n"
    "object 3 GameObject\n"
    "  m_Name = \"Hips\"\n"
    "component 4 Transform\n"
    "  parent 2\n"
    "  m_LocalPosition.y = 1\n"
    "object 5 GameObject\n"
    "  m_Name = \"Spine\"\n"
    "component 6 Transform\n"
    "  parent 4\n"
    "  m_LocalPosition.y = 0.5\n"
    "object 10 Avatar\n"
    "  m_Name = \"FigureAvatar\"\n"
    "  skeleton = (2)\n"
    "  rootMotion = \"Hips/Spine\"\n"
    "object 20 AnimationClip\n"
    "  m_Name = \"Walk\"\n"
    "  m_AnimationType = 2\n"
    "  m_SampleRate = 10\n"
    "  localPosition \"Hips\" = [(0, (0, 1, 0)), (1, (0, 2, 0))]\n"
    "  localScale \"Hips\" = [(0, (1, 1, 1)), (1, (1, 1, 1))]\n"
    "  float \"\" Animator \"MotionT.z\" = [(0, 0), (1, 3)]\n"
    "  float \"\" Animator \"Speed\" = [(0, 0.5)]\n"
    "  m_MuscleClip.m_LoopTime = true\n"
    "object 30 AnimatorController\n"
    "  m_Name = \"Walker\"\n"
    "  parameter \"Speed\" = (float, 0.25)\n"
    "  parameter \"Jump\" = (trigger)\n"
    "  parameter \"Count\" = (int, 3)\n"
    "  layer \"Base Layer\" = \"Move\"\n"
    "  layer \"Synced\" synced = \"Base Layer\"\n"
    "  layer \"Synced\" weight = 0.5\n"
    "  layer \"Synced\" blending = additive\n"
    "  layer \"Synced\" bodyMask = (65280, 0)\n"
    "  layer \"Synced\" skeletonMask = [(\"Hips/Spine\", 0.5)]\n"
    "  layer \"Synced\" timing = true\n"
    "  machine \"Move\" default = \"Walk\"\n"
    "  state \"Move\" \"Idle\" = (20)\n"
    "  state \"Move\" \"Walk\" = (\"Speed\", [(0, (20)), (1, (b, 1))])\n"
    "  state \"Move\" \"Walk\" \"Synced\" = (b, 1)\n"
    "  state \"Move\" \"Walk\" tag = \"Ground\"\n"
    "  state \"Move\" \"Walk\" speed = 1.5\n"
    "  state \"Move\" \"Walk\" loop = true\n"
    "  state \"Move\" \"Jump\" = null\n"
    "  transition \"Move\" \"Idle\" = (\"Walk\", 0.25, 0.1, [(greater, \"Speed\", 0.1), (equals, \"Count\", 3)])\n"
    "  transition \"Move\" \"Walk\" = (\"Idle\", 0.2, 0, [(exitTime, 0.9)], interruptible, toSelf)\n"
    "  transition \"Move\" any = (\"Jump\", 0.1, 0, [(if, \"Jump\")])\n"
    "file b\n"
    "object 1 AnimationClip\n"
    "  m_Name = \"Run\"\n"
    "  m_AnimationType = 2\n"
    "  localRotation \"Hips/Spine\" = [(0, (0, 0, 0, 1)), (0.5, (0, 0.7071068, 0, 0.7071068))]\n";

// The read-back object of class T at the path ID of the file; references read as file indices.
template<class T>
std::unique_ptr<T, void (*)(T*)> ReadAnimatorAsset(const std::string& data, int32_t pathID, const char* file = "a")
{
    return ReadStored<T>(data, pathID, file);
}
} // namespace

// A human rig of 20 bones named after their human bones below "Rig", at the positions of the
// support humanoid, with a description line per bone.
std::string HumanRigDescription()
{
    using HumanoidTestSupport::kBodyPlaces;
    std::string text = "file a\nobject 1 GameObject\n  m_Name = \"Rig\"\ncomponent 2 Transform\n";
    std::string lines;
    for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
    {
        if (bone == Kinemor::kLeftToes || bone == Kinemor::kRightToes || bone == Kinemor::kLeftEye ||
            bone == Kinemor::kRightEye)
            continue;
        const int32_t parent = kBodyPlaces[bone].parentBone;
        const float base[3] = {parent < 0 ? 0.0f : kBodyPlaces[parent].x, parent < 0 ? 0.0f : kBodyPlaces[parent].y,
                               parent < 0 ? 0.0f : kBodyPlaces[parent].z};
        const std::string id = std::to_string(10 + 2 * bone);
        text += "object " + id + " GameObject\n  m_Name = \"" + Kinemor::BoneName(bone) + "\"\ncomponent " +
                std::to_string(11 + 2 * bone) + " Transform\n  parent " +
                std::to_string(parent < 0 ? 2 : 11 + 2 * parent) + "\n  m_LocalPosition.x = " +
                std::to_string(kBodyPlaces[bone].x - base[0]) + "\n  m_LocalPosition.y = " +
                std::to_string(kBodyPlaces[bone].y - base[1]) + "\n  m_LocalPosition.z = " +
                std::to_string(kBodyPlaces[bone].z - base[2]) + "\n";
        lines += std::string("  human \"") + Kinemor::BoneName(bone) + "\" = \"" + Kinemor::BoneName(bone) + "\"\n";
    }
    return text + "object 100 Avatar\n  m_Name = \"RigAvatar\"\n  skeleton = (2)\n" + lines +
           "  human \"LeftUpperLeg\" limit = ((-30, -20, -10), (40, 50, 60))\n  armTwist = 0.25\n";
}

TEST_F(DataFolderTest, AHumanAvatarIsBuiltByTheAvatarBuilder)
{
    std::string error;
    ASSERT_TRUE(Build(HumanRigDescription(), error)) << error;
    auto avatar = ReadAnimatorAsset<Avatar>(m_Data, 100);
    ASSERT_TRUE(avatar->IsHuman());
    for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
        EXPECT_EQ(avatar->GetHumanBoneIndex(bone) != -1,
                  bone != Kinemor::kLeftToes && bone != Kinemor::kRightToes && bone != Kinemor::kLeftEye &&
                      bone != Kinemor::kRightEye)
            << bone;
    const AvatarConstant& constant = *avatar->GetAvatarConstant();
    EXPECT_EQ(constant.m_AvatarSkeleton.Get()->m_Count, 21u);
    EXPECT_EQ(constant.m_AvatarSkeleton.Get()->m_ID[1], Crc("Hips"));
    const Kinemor::Human& human = *constant.m_Human.Get();
    EXPECT_EQ(human.m_Skeleton.Get()->m_Count, 21u);
    EXPECT_FLOAT_EQ(human.m_ArmTwist, 0.25f);
    const Kinemor::Skeleton& humans = *human.m_Skeleton.Get();
    const Kinemor::Limit& limit =
        humans.m_AxesArray[humans.m_Node[human.m_HumanBoneIndex[Kinemor::kLeftUpperLeg]].m_AxesId].m_Limit;
    EXPECT_NEAR(limit.m_Min.x, -0.5236f, 1e-4f);
    EXPECT_NEAR(limit.m_Max.z, 1.0472f, 1e-4f);
    EXPECT_TRUE(HumanTrait::HasCollider(*avatar, Kinemor::kHead));
    // The reference pose is the described one (the hips one metre up).
    EXPECT_FLOAT_EQ(constant.m_AvatarSkeletonPose.Get()->m_X[1].t.y, 1.0f);
}

// The avatar of a described hierarchy: nodes in pre-order with path IDs, name IDs and poses, the
// root-motion chain, and a stored size that reserves the constant as one block.
TEST_F(DataFolderTest, AnAvatarIsBuiltFromItsHierarchy)
{
    std::string error;
    ASSERT_TRUE(Build(kAnimatorDescription, error)) << error;
    auto avatar = ReadAnimatorAsset<Avatar>(m_Data, 10);
    const AvatarConstant* constant = avatar->GetAvatarConstant();
    ASSERT_NE(constant, nullptr);
    const Kinemor::Skeleton& skeleton = *constant->m_AvatarSkeleton.Get();
    ASSERT_EQ(skeleton.m_Count, 3u);
    const char* paths[] = {"", "Hips", "Hips/Spine"};
    const char* names[] = {"", "Hips", "Spine"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(skeleton.m_Node.Get()[i].m_ParentId, int32_t(i) - 1) << i;
        EXPECT_EQ(skeleton.m_ID.Get()[i], Crc(paths[i])) << i;
        EXPECT_EQ(constant->m_SkeletonNameIDArray.Get()[i], Crc(names[i])) << i;
        EXPECT_EQ(avatar->GetTOS().at(Crc(paths[i])), paths[i]);
    }
    EXPECT_FALSE(avatar->IsHuman());
    // Local poses: the root keeps its own offset; the scene pose is the same.
    EXPECT_EQ(constant->m_AvatarSkeletonPose.Get()->m_X.Get()[0].t.x, 5.0f);
    EXPECT_EQ(constant->m_AvatarSkeletonPose.Get()->m_X.Get()[2].t.y, 0.5f);
    EXPECT_EQ(constant->m_DefaultPose.Get()->m_X.Get()[1].t.y, 1.0f);
    // The root-motion node, its global reference transform and its chain from the root.
    EXPECT_EQ(constant->m_RootMotionBoneIndex, 2);
    EXPECT_FLOAT_EQ(constant->m_RootMotionBoneX.t.x, 5.0f);
    EXPECT_FLOAT_EQ(constant->m_RootMotionBoneX.t.y, 1.5f);
    ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 3u);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray.Get()[2], 2);
    EXPECT_EQ(constant->m_RootMotionSkeleton.Get()->m_ID.Get()[1], Crc("Hips"));
    EXPECT_EQ(avatar->GetAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(avatar->GetAllocator().GetHead()->capacity, avatar->GetAvatarSize());

    // An avatar described before its hierarchy still sees the described transforms.
    ASSERT_TRUE(Build("file a\nobject 1 Avatar\n  skeleton = (3)\nobject 2 GameObject\n  m_Name = \"Root\"\n"
                      "component 3 Transform\n  m_LocalPosition.x = 7\n",
                      error))
        << error;
    auto early = ReadAnimatorAsset<Avatar>(m_Data, 1);
    ASSERT_TRUE(early->IsValid());
    EXPECT_EQ(early->GetAvatarConstant()->m_AvatarSkeletonPose.Get()->m_X.Get()[0].t.x, 7.0f);
}

// The controller: parameters with defaults, layers with their motion sets, states with their
// hashes, leaf clip IDs counted per motion set, the clip list in leaf order, transitions and
// conditions in their codes, every name in m_TOS.
TEST_F(DataFolderTest, AControllerIsBuiltFromItsLayersStatesAndParameters)
{
    std::string error;
    ASSERT_TRUE(Build(kAnimatorDescription, error)) << error;
    auto controller = ReadAnimatorAsset<AnimatorController>(m_Data, 30);
    const ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(controller->GetAllocator().GetBlockCount(), 1u);

    const Kinemor::ValueArrayConstant& values = *constant->m_Values.Get();
    ASSERT_EQ(values.m_Count, 3u);
    EXPECT_EQ(values.m_ValueArray.Get()[0].m_ID, Crc("Speed"));
    EXPECT_EQ(values.m_ValueArray.Get()[1].m_Type, uint32_t(Kinemor::kTriggerType));
    EXPECT_EQ(constant->m_DefaultValues.Get()->m_FloatValues.Get()[0], 0.25f);
    EXPECT_EQ(constant->m_DefaultValues.Get()->m_IntValues.Get()[0], 3);

    ASSERT_EQ(constant->m_LayerCount, 2u);
    ASSERT_EQ(constant->m_StateMachineCount, 1u);
    const LayerConstant& base = *constant->m_LayerArray.Get()[0].Get();
    const LayerConstant& synced = *constant->m_LayerArray.Get()[1].Get();
    EXPECT_EQ(base.m_DefaultWeight, 1.0f);
    EXPECT_EQ(base.m_BodyMask.m_Word1, 0x07FFFFFFu);
    EXPECT_EQ(synced.m_StateMachineIndex, 0u);
    EXPECT_EQ(synced.m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(synced.m_DefaultWeight, 0.5f);
    EXPECT_EQ(synced.m_LayerBlendingMode, 1);
    EXPECT_EQ(synced.m_BodyMask.m_Word0, 65280u);
    EXPECT_TRUE(synced.m_SyncedLayerAffectsTiming);
    ASSERT_EQ(synced.m_SkeletonMask.Get()->m_Count, 1u);
    EXPECT_EQ(synced.m_SkeletonMask.Get()->m_Data.Get()[0].m_PathHash, Crc("Hips/Spine"));
    EXPECT_EQ(controller->StringFromID(synced.m_Binding), "Synced");

    const Kinemor::StateMachineConstant& machine = *constant->m_StateMachineArray.Get()[0].Get();
    ASSERT_EQ(machine.m_StateConstantCount, 3u);
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_DefaultState, 1u);
    const Kinemor::StateConstant& idle = *machine.m_StateConstantArray.Get()[0].Get();
    const Kinemor::StateConstant& walk = *machine.m_StateConstantArray.Get()[1].Get();
    const Kinemor::StateConstant& jump = *machine.m_StateConstantArray.Get()[2].Get();
    EXPECT_EQ(walk.m_NameID, Crc("Walk"));
    EXPECT_EQ(walk.m_PathID, Crc("Move.Walk"));
    EXPECT_EQ(walk.m_TagID, Crc("Ground"));
    EXPECT_EQ(controller->StringFromID(walk.m_PathID), "Move.Walk");
    EXPECT_EQ(walk.m_Speed, 1.5f);
    EXPECT_TRUE(walk.m_Loop);
    EXPECT_TRUE(idle.m_IKOnFeet);
    // Motion set 0: Idle's clip 0, Walk's 1 and 2; motion set 1: Walk's clip 0; Jump plays none.
    EXPECT_EQ(idle.m_LeafInfoArray.Get()[0].m_IDArray.Get()[0], 0u);
    ASSERT_EQ(walk.m_LeafInfoArray.Get()[0].m_IDCount, 2u);
    EXPECT_EQ(walk.m_LeafInfoArray.Get()[0].m_IDArray.Get()[1], 2u);
    EXPECT_EQ(walk.m_LeafInfoArray.Get()[0].m_IndexOffset, 1u);
    EXPECT_EQ(walk.m_LeafInfoArray.Get()[1].m_IDArray.Get()[0], 0u);
    EXPECT_EQ(idle.m_BlendTreeConstantIndexArray.Get()[1], -1);
    EXPECT_EQ(jump.m_BlendTreeConstantIndexArray.Get()[0], -1);
    const Kinemor::BlendTreeNodeConstant& root = *walk.m_BlendTreeConstantArray.Get()[0].Get()->m_NodeArray.Get()[0].Get();
    EXPECT_EQ(root.m_BlendEventID, Crc("Speed"));
    ASSERT_EQ(root.m_Blend1dData.Get()->m_ChildThresholdCount, 2u);
    EXPECT_EQ(root.m_Blend1dData.Get()->m_ChildThresholdArray.Get()[1], 1.0f);
    // The clip list: base layer Idle, Walk (two leaves), then the synced layer's Walk; read outside
    // a file, a reference gives its file index (0 this file, 1 "b").
    const AnimatorController::AnimationClipVector clips = controller->GetAnimationClips();
    ASSERT_EQ(clips.size(), 4u);
    const int files[] = {0, 0, 1, 1};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(clips[k].GetInstanceID(), files[k]) << k;

    const Kinemor::TransitionConstant& toWalk = *idle.m_TransitionConstantArray.Get()[0].Get();
    EXPECT_EQ(toWalk.m_DestinationState, 1u);
    EXPECT_EQ(toWalk.m_TransitionDuration, 0.25f);
    EXPECT_TRUE(toWalk.m_Atomic);
    ASSERT_EQ(toWalk.m_ConditionConstantCount, 2u);
    EXPECT_EQ(toWalk.m_ConditionConstantArray.Get()[0].Get()->m_ConditionMode, uint32_t(Kinemor::kConditionGreater));
    EXPECT_EQ(toWalk.m_ConditionConstantArray.Get()[1].Get()->m_EventID, Crc("Count"));
    EXPECT_EQ(controller->StringFromID(toWalk.m_ID), "Move.Idle -> Move.Walk");
    const Kinemor::TransitionConstant& back = *walk.m_TransitionConstantArray.Get()[0].Get();
    EXPECT_FALSE(back.m_Atomic);
    EXPECT_TRUE(back.m_CanTransitionToSelf);
    EXPECT_EQ(back.m_ConditionConstantArray.Get()[0].Get()->m_ExitTime, 0.9f);
    ASSERT_EQ(machine.m_AnyStateTransitionConstantCount, 1u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray.Get()[0].Get()->m_DestinationState, 2u);
}

// An animator clip: one generic binding per curve, animated curves sampled into the dense block
// at the sample rate, constant ones in the constant block, human value slots indexed, the motion
// transforms and the value deltas from the curves; the legacy curves are gone.
TEST_F(DataFolderTest, AnAnimatorClipHoldsItsCurvesInTheMuscleClip)
{
    std::string error;
    ASSERT_TRUE(Build(kAnimatorDescription, error)) << error;
    auto clip = ReadAnimatorAsset<AnimationClip>(m_Data, 20);
    EXPECT_EQ(clip->GetAnimationType(), int(AnimationClip::kGeneric));
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    const Kinemor::ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(clip->GetClipAllocator().GetBlockCount(), 1u);
    EXPECT_TRUE(muscle->m_LoopTime);
    EXPECT_EQ(muscle->m_StartTime, 0.0f);
    EXPECT_EQ(muscle->m_StopTime, 1.0f);
    // Dense: the position (3 values) and the motion curve (1), 11 frames at 10 per second.
    const Kinemor::Clip& packed = *muscle->m_Clip.Get();
    EXPECT_EQ(packed.m_DenseClip.m_CurveCount, 4u);
    EXPECT_EQ(packed.m_DenseClip.m_FrameCount, 11);
    EXPECT_EQ(packed.m_DenseClip.m_SampleRate, 10.0f);
    EXPECT_FLOAT_EQ(packed.m_DenseClip.m_SampleArray.Get()[10 * 4 + 1], 2.0f);
    EXPECT_FLOAT_EQ(packed.m_DenseClip.m_SampleArray.Get()[10 * 4 + 3], 3.0f);
    // Constant: the scale (3 values) and the parameter curve (1).
    ASSERT_EQ(packed.m_ConstantClip.dataCount, 4u);
    EXPECT_EQ(packed.m_ConstantClip.data.Get()[3], 0.5f);
    const std::vector<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings[0].classID, 4);
    EXPECT_EQ(bindings[0].attribute, 1u);
    EXPECT_EQ(bindings[0].path, Crc("Hips"));
    EXPECT_EQ(bindings[1].attribute, Crc("MotionT.z"));
    EXPECT_EQ(bindings[1].customType, 8);
    EXPECT_EQ(bindings[2].attribute, 3u);
    EXPECT_EQ(bindings[3].classID, 95);
    EXPECT_EQ(bindings[3].customType, 0);
    EXPECT_EQ(muscle->m_IndexArray[2], 3);
    EXPECT_EQ(muscle->m_IndexArray[0], -1);
    EXPECT_FLOAT_EQ(muscle->m_MotionStopX.t.z, 3.0f);
    EXPECT_FLOAT_EQ(muscle->m_MotionStartX.t.z, 0.0f);
    ASSERT_EQ(muscle->m_ValueArrayDeltaCount, 8u);
    EXPECT_FLOAT_EQ(muscle->m_ValueArrayDelta.Get()[1].m_Start, 1.0f);
    EXPECT_FLOAT_EQ(muscle->m_ValueArrayDelta.Get()[1].m_Stop, 2.0f);
    // The rotation clip: four dense values over its half second at the default rate.
    auto run = ReadAnimatorAsset<AnimationClip>(m_Data, 1, "b");
    ASSERT_NE(run->GetMuscleClip(), nullptr);
    EXPECT_EQ(run->GetMuscleClip()->m_Clip.Get()->m_DenseClip.m_CurveCount, 4u);
    EXPECT_EQ(run->GetBindingConstant().genericBindings[0].attribute, 2u);
}

// A humanoid clip: the human value curves fill their slots, the start transforms and the delta
// pose that closes the loop come from the curves, the import options from its muscle-clip lines.
TEST_F(DataFolderTest, AHumanoidClipKeepsItsStartAndItsLoopDelta)
{
    const char description[] = "file a\n"
                               "object 1 AnimationClip\n"
                               "  m_Name = \"Walk\"\n"
                               "  m_AnimationType = 3\n"
                               "  m_SampleRate = 10\n"
                               "  float \"\" Animator \"RootT.y\" = [(0, 0.9), (1, 1.0)]\n"
                               "  float \"\" Animator \"RootT.z\" = [(0, 0), (1, 2)]\n"
                               "  float \"\" Animator \"LeftFootT.y\" = [(0, -0.86), (1, -0.84)]\n"
                               "  float \"\" Animator \"RightFootT.x\" = [(0, 0.1)]\n"
                               "  m_MuscleClip.m_LoopTime = true\n"
                               "  m_MuscleClip.m_LoopBlend = true\n"
                               "  m_MuscleClip.m_HeightFromFeet = true\n";
    std::string error;
    ASSERT_TRUE(Build(description, error)) << error;
    auto clip = ReadAnimatorAsset<AnimationClip>(m_Data, 1);
    EXPECT_EQ(clip->GetAnimationType(), int(AnimationClip::kHumanoid));
    const Kinemor::ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_TRUE(muscle->m_LoopTime && muscle->m_LoopBlend && muscle->m_HeightFromFeet);
    EXPECT_NE(muscle->m_IndexArray[8], -1);
    EXPECT_NE(muscle->m_IndexArray[15], -1);
    EXPECT_EQ(muscle->m_IndexArray[0], -1);
    EXPECT_NEAR(muscle->m_StartX.t.y, 0.9f, 1e-6f);
    EXPECT_NEAR(muscle->m_LeftFootStartX.t.y, -0.86f, 1e-6f);
    EXPECT_NEAR(muscle->m_RightFootStartX.t.x, 0.1f, 1e-6f);
    // Root: inverse(root at the stop) · root at the start; the left foot likewise; no motion curves.
    EXPECT_NEAR(muscle->m_DeltaPose.m_RootX.t.y, -0.1f, 1e-5f);
    EXPECT_NEAR(muscle->m_DeltaPose.m_RootX.t.z, -2.0f, 1e-5f);
    EXPECT_NEAR(muscle->m_DeltaPose.m_GoalArray[0].m_X.t.y, -0.02f, 1e-5f);
    EXPECT_NEAR(muscle->m_DeltaPose.m_GoalArray[1].m_X.t.x, 0.0f, 1e-6f);
    EXPECT_EQ(muscle->m_MotionStopX.t.z, 0.0f);
}

// Animator lines the builder refuses, with the line and the reason.
TEST_F(DataFolderTest, AnimatorLinesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* object;
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"Avatar", "skeleton = (99)", "test.description:8: skeleton: the reference (a, 99) names no described object"},
        {"Avatar", "skeleton = (1)", "test.description:8: skeleton: the reference (a, 1) is a GameObject, not a Transform"},
        {"Avatar", "rootMotion = \"Hips\"", "test.description:8: rootMotion: a root-motion node needs the skeleton line"},
        {"Avatar", "skeleton = (2)\n  rootMotion = \"Arm\"",
         "test.description:9: rootMotion: no node of the skeleton has the path \"Arm\""},
        {"Avatar", "skeleton = (2)\nobject 5 GameObject\n  m_Name = \"Arm\"\ncomponent 6 Transform\n  parent 2\n"
                   "object 7 GameObject\n  m_Name = \"Arm\"\ncomponent 8 Transform\n  parent 2",
         "test.description:8: skeleton: two nodes have the path \"Arm\""},
        {"AnimationClip", "m_SampleRate = 1000\n  float \"\" Light \"m_Range\" = [(0, 0), (100000, 1)]\n  m_AnimationType = 2",
         "test.description:10: m_AnimationType: the clip's 1 animated values over 100000"},
        {"AnimationClip", "m_AnimationType = 4", "test.description:8: m_AnimationType: a described clip is legacy (1), an animator clip (2) or a humanoid clip (3)"},
        {"AnimationClip", "pptr \"\" SpriteRenderer \"m_Sprite\" = [(0, null)]\n  m_AnimationType = 2",
         "test.description:9: m_AnimationType: an animator clip has no object-reference curves"},
        {"AnimatorController", "parameter \"P\" = (vector)", "test.description:8: parameter: a parameter is (float|int|bool"},
        {"AnimatorController", "parameter \"P\" = (int, 1.5)", "parameter: an int parameter's default is a whole number"},
        {"AnimatorController", "parameter \"P\" = (bool)\n  parameter \"P\" = (bool)",
         "test.description:9: parameter: the parameter \"P\" is declared twice"},
        {"AnimatorController", "layer \"L\" weight = 1", "test.description:8: layer: the layer \"L\" is not declared"},
        {"AnimatorController", "layer \"L\" = \"M\"", "test.description:8: the layer \"L\" plays the machine \"M\", which has no state"},
        {"AnimatorController", "layer \"S\" synced = \"L\"", "layer: a synced layer names an earlier layer"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  layer \"L\" blending = sideways",
         "test.description:9: layer: a layer's blending is override, additive or a code"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = (\"P\", [(1, null), (0, null)])",
         "test.description:9: state: the thresholds of a blend tree ascend"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = (\"P\", [(0, null)])",
         "test.description:9: the blend tree's parameter \"P\" is no float parameter"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = (5)", "state: the reference (a, 5)"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  transition \"M\" \"A\" = (\"B\", 0, 0, [])",
         "test.description:10: the destination \"B\" is no state of \"M\""},
        {"AnimatorController",
         "parameter \"P\" = (float)\n  layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  transition \"M\" any = (\"A\", 0, 0, [(if, \"P\")])",
         "test.description:11: the condition does not apply to the parameter \"P\""},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  transition \"M\" \"A\" = (\"A\", 0, 0, [(above, \"P\", 1)])",
         "test.description:10: transition: '(above, \"P\", 1)' is no condition"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  state \"M\" \"A\" speed = fast",
         "test.description:10: state: a state's speed is a finite number"},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  machine \"M\" default = \"B\"",
         "test.description:10: the default state \"B\" is no state of \"M\""},
        {"AnimatorController", "layer \"L\" = \"M\"\n  state \"M\" \"A\" = null\n  state \"N\" \"B\" = null",
         "test.description:10: the machine \"N\" is played by no layer"},
        {"Avatar", "skeleton = (2)\n  human \"Hips\" = \"Figure\"",
         "test.description:8: AvatarBuilder 'Figure': Required human bone 'LeftUpperLeg' not found"},
        {"Avatar", "human \"Hips\" = \"Figure\"", "test.description:8: human: a human avatar needs the skeleton line"},
        {"Avatar", "skeleton = (2)\n  human \"Hips\" limit = ((0, 0, 0), (1, 1, 1))",
         "test.description:9: human: the limit of \"Hips\" needs its mapping line"},
        {"Avatar", "skeleton = (2)\n  human \"Hips\" = \"Figure\"\n  rootMotion = \"Hips\"",
         "test.description:10: rootMotion: a human avatar has no root-motion node"},
        {"Avatar", "skeleton = (2)\n  armTwist = wide", "test.description:9: armTwist: the setting is a finite number"},
        {"AnimatorOverrideController", "override = (null, (3))",
         "test.description:8: override: the original clip is a clip, not null"},
        {"AnimatorOverrideController", "override = ((3), (3))\n  override = ((3), null)",
         "test.description:9: override: the original clip is overridden twice"},
        {"AnimatorOverrideController", "controller = (3)", "test.description:8: controller: the reference (a, 3) is a"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        const std::string text = std::string("file a\nobject 1 GameObject\n  m_Name = \"Figure\"\ncomponent 2 Transform\n"
                                             "object 3 AnimationClip\nobject 4 ") +
                                 c.object + "\n  m_Name = \"Thing\"\n  " + c.line + "\n";
        EXPECT_FALSE(Build(text, error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}
#endif

#if VOREL_DATA_BUILDER_TERRAIN
// The terrain data's detail keys: a resolution, then a layer's raw counts after the prototypes; a
// payload of another size, a missing prototype, a bad index or value stop the build with the line.
TEST_F(DataFolderTest, TerrainDetailLinesAreAppliedOrRefusedWithTheirLine)
{
    WriteText(AppendPathName(m_Root, "flat-33.r16"), std::string(33 * 33 * 2, '\0'));
    WriteText(AppendPathName(m_Root, "grass-32.r8"), std::string(32 * 32, '\x03'));
    WriteText(AppendPathName(m_Root, "short.r8"), std::string(100, '\x03'));
    const std::string head = "file a\nobject 1 TerrainData\n  heights = file \"flat-33.r16\"\n  size = [32, 4, 32]\n"
                             "  detailResolution = [32, 16]\n";
    const std::string prototype =
        "  m_DetailDatabase.m_DetailPrototypes = [{null, null, 1, 2, 1, 2, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0}]\n";
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(head + prototype + "  detailLayer[0] = file \"grass-32.r8\"\n",
                                         AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    }
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {head + prototype + "  detailLayer[0] = file \"short.r8\"\n",
         "test.description:7: detailLayer[0]: 100 bytes are not the detail resolution (32) squared"},
        {head + "  detailLayer[0] = file \"grass-32.r8\"\n",
         "test.description:6: detailLayer[0]: the terrain data has 0 detail prototypes"},
        {head + prototype + "  detailLayer[x] = file \"grass-32.r8\"\n",
         "test.description:7: detailLayer[x]: the index of detailLayer[N] is a number 0 to 255"},
        {head + prototype + "  detailLayer[0] = [3, 3]\n",
         "test.description:7: detailLayer[0]: the value is file \"<path>\" of raw 8-bit counts"},
        {"file a\nobject 1 TerrainData\n  detailResolution = [32]\n",
         "test.description:3: detailResolution: the value is [resolution, resolution per patch]"},
        {"file a\nobject 1 TerrainData\n  detailResolution = [32, 4]\n",
         "test.description:3: detailResolution: the value is [resolution, resolution per patch]"},
    };
    for (const Case& c : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

// The trees key places instances of a prototype once the prototypes exist; a malformed value, a
// prototype the data lacks or an oversized count stop the build with the line.
TEST_F(DataFolderTest, TerrainTreeLinesAreAppliedOrRefusedWithTheirLine)
{
    WriteText(AppendPathName(m_Root, "flat-33.r16"), std::string(33 * 33 * 2, '\0'));
    const std::string head = "file a\nobject 2 GameObject\n  m_Name = \"Tree\"\ncomponent 3 Transform\n"
                             "object 1 TerrainData\n  heights = file \"flat-33.r16\"\n  size = [32, 4, 32]\n";
    const std::string prototypes = "  m_DetailDatabase.m_TreePrototypes = [{(2), 1}, {(2), 0.5}]\n";
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(head + prototypes + "  trees = [0, 30, 1]\n  trees = [1, 20, 2]\n",
                                         AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_TRUE(BuildDataFolder(description, m_Data, error)) << error;
    }
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {head + prototypes + "  trees = [2, 30, 1]\n",
         "test.description:9: trees: the terrain data has 2 tree prototypes, no prototype 2"},
        {head + "  trees = [0, 30, 1]\n", "test.description:8: trees: the terrain data has 0 tree prototypes"},
        {head + prototypes + "  trees = [0, 30]\n",
         "test.description:9: trees: the value is [prototype, count, seed], three whole numbers of 0 or more"},
        {head + prototypes + "  trees = [0, 2.5, 1]\n", "test.description:9: trees: the value is [prototype, count"},
        {head + prototypes + "  trees = [-1, 30, 1]\n", "test.description:9: trees: the value is [prototype, count"},
        {head + prototypes + "  trees = [0, 100001, 1]\n", "test.description:9: trees: the count is 0 to 100000"},
    };
    for (const Case& c : cases)
    {
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(c.text, AppendPathName(m_Root, "test.description"), description, error));
        EXPECT_FALSE(BuildDataFolder(description, m_Data, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}
#endif
