// The content builder's field assignments: decoding the engine's stored forms with their type
// trees and encoding them back byte-equal, assignments by type-tree path through the whole round
// trip on the engine's own managers, refused assignments, and damaged stored bytes.

#include "Tools/DataBuilder/TypeTreeValues.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#if VOREL_DATA_BUILDER_SCRIPTS
#include "Runtime/Camera/Camera.h"
#include "Runtime/GUI/GUIRegistration.h"
#include "Runtime/Text/Font.h"
#endif
#if VOREL_DATA_BUILDER_PROCEDURAL
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#endif
#if VOREL_DATA_BUILDER_ANIMATION
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
#endif
#include "Tools/DataBuilder/DataBuilderScripts.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment([] {
        RegisterPlayerManagerClasses();
        RegisterTextureClasses();
        RegisterMeshClass();
#if VOREL_DATA_BUILDER_SCRIPTS
        // The renderers and the lighting classes exist in builds with the managed runtime.
        RegisterRendererClasses();
        RegisterLightingClasses();
        RegisterCameraClasses();
        RegisterFontClass();
        RegisterGUIClasses();
        RegisterParticleSystemClasses();
#endif
#if VOREL_DATA_BUILDER_PROCEDURAL
        RegisterProceduralMaterialClasses();
#endif
#if VOREL_DATA_BUILDER_ANIMATION
        RegisterAnimationClipClasses();
        RegisterAnimatorClasses();
#endif
        RegisterDataBuilderScriptClasses();
    }));

struct ObjectDeleter
{
    void operator()(Object* object) const { DeleteObjectLocked(object); }
};
typedef std::unique_ptr<Object, ObjectDeleter> OwnedObject;

OwnedObject Make(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return OwnedObject(object);
}

class StoredFormTest : public ::testing::TestWithParam<int>
{
};
}

TEST_P(StoredFormTest, DecodesWithItsTypeTreeAndEncodesBackByteEqual)
{
    OwnedObject object = Make(GetParam());
    ASSERT_TRUE(object);
    const std::vector<uint8_t> stored = WriteObjectBytes(*object);
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    TypeTreeValue value;
    std::string error;
    ASSERT_TRUE(DecodeTypeTreeValue(tree, stored.data(), stored.size(), value, error)) << error;
    std::vector<uint8_t> encoded;
    EncodeTypeTreeValue(value, encoded);
    EXPECT_EQ(encoded, stored);
    EXPECT_TRUE(ApplyFieldAssignments(*object, {}, error)) << error;
    EXPECT_EQ(WriteObjectBytes(*object), stored);
}

INSTANTIATE_TEST_SUITE_P(Managers, StoredFormTest,
                         ::testing::Values(ClassID::TimeManager, ClassID::InputManager, ClassID::BuildSettings,
                                           ClassID::QualitySettings, ClassID::PlayerSettings));

TEST(FieldAssignments, SetFieldsByTheirTypeTreePaths)
{
    std::string error;
    OwnedObject time = Make(ClassID::TimeManager);
    ASSERT_TRUE(ApplyFieldAssignments(*time, {{"Fixed Timestep", "0.01"}, {"m_TimeScale", "2"}}, error)) << error;
    EXPECT_EQ(static_cast<TimeManager&>(*time).GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(static_cast<TimeManager&>(*time).GetTimeScale(), 2.0f);

    OwnedObject input = Make(ClassID::InputManager);
    ASSERT_TRUE(ApplyFieldAssignments(*input, {{"m_Axes[3].sensitivity", "2.5"}, {"m_Axes[0].invert", "true"}}, error))
        << error;
    EXPECT_EQ(static_cast<InputManager&>(*input).GetAxes()[3].sensitivity, 2.5f);
    EXPECT_TRUE(static_cast<InputManager&>(*input).GetAxes()[0].invert);

    OwnedObject build = Make(ClassID::BuildSettings);
    ASSERT_TRUE(ApplyFieldAssignments(
        *build, {{"levels", "[\"Scenes/First.scene\", \"Scenes/Second \\\"b\\\".scene\"]"}, {"isDebugBuild", "false"}}, error))
        << error;
    const std::vector<std::string> levels = {"Scenes/First.scene", "Scenes/Second \"b\".scene"};
    EXPECT_EQ(static_cast<BuildSettings&>(*build).levels, levels);
    EXPECT_FALSE(static_cast<BuildSettings&>(*build).isDebugBuild);
    ASSERT_TRUE(ApplyFieldAssignments(*build, {{"levels", "[]"}}, error)) << error;
    EXPECT_TRUE(static_cast<BuildSettings&>(*build).levels.empty());

    OwnedObject quality = Make(ClassID::QualitySettings);
    ASSERT_TRUE(ApplyFieldAssignments(
        *quality, {{"m_QualitySettings[4].name", "\"Superb\""}, {"m_CurrentQuality", "5"}, {"m_QualitySettings[0].softVegetation", "true"}},
        error))
        << error;
    QualitySettings& settings = static_cast<QualitySettings&>(*quality);
    EXPECT_EQ(settings.GetLevels()[4].name, "Superb");
    EXPECT_EQ(settings.GetCurrentIndex(), 5);
    EXPECT_TRUE(settings.GetLevels()[0].softVegetation);
    EXPECT_FALSE(settings.GetLevels()[0].softParticles);  // the neighbouring byte is untouched
}

// A field whose own name holds an index ("colorAnimation[2]", one field of five) is named whole;
// indexing an array still works beside it.
#if VOREL_DATA_BUILDER_SCRIPTS
TEST(FieldAssignments, AFieldNamedWithAnIndexIsTakenWhole)
{
    std::string error;
    OwnedObject animator = Make(ClassID::ParticleAnimator);
    ASSERT_TRUE(ApplyFieldAssignments(*animator, {{"colorAnimation[2]", "{4278190335}"}}, error)) << error;
    const ColorRGBA32 key = static_cast<ParticleAnimator&>(*animator).GetColorKeys()[2];
    EXPECT_EQ(key.r, 255);
    EXPECT_EQ(key.g, 0);
    EXPECT_EQ(key.b, 0);
    EXPECT_EQ(key.a, 255);
    EXPECT_FALSE(ApplyFieldAssignments(*animator, {{"colorAnimation[7]", "{1}"}}, error));
    EXPECT_NE(error.find("no field 'colorAnimation'"), std::string::npos) << error;
}
#endif

namespace
{
struct RefusalCase
{
    const char* label;
    const char* path;
    const char* value;
    const char* message;  // a part of the error
};

const RefusalCase kRefusals[] = {
    {"UnknownField", "m_NoSuchField", "1", "no field 'm_NoSuchField'"},
    {"UnknownNestedField", "m_QualitySettings[0].colour", "1", "no field 'colour'"},
    {"IndexOutOfRange", "m_QualitySettings[6].name", "\"x\"", "out of range (6 elements)"},
    {"IndexOnAScalar", "m_CurrentQuality[0]", "1", "no array"},
    {"StringForAnInteger", "m_CurrentQuality", "\"three\"", "a string for the int field"},
    {"IntegerOutOfRange", "m_CurrentQuality", "3000000000", "is not a int"},
    {"NotANumber", "m_QualitySettings[0].lodBias", "fast", "is not a number"},
    {"BoolNotAWord", "m_QualitySettings[0].softParticles", "2", "is not true or false"},
    {"BareWordForAString", "m_QualitySettings[0].name", "Fast", "is not a quoted string"},
    {"UnterminatedString", "m_QualitySettings[0].name", "\"Fast", "unterminated string"},
    {"ListForAScalar", "m_CurrentQuality", "[1, 2]", "a list for the int field"},
    {"ValueForAStructure", "m_QualitySettings[0]", "1", "takes no single value"},
    {"TextAfterTheValue", "m_CurrentQuality", "1 2", "text after the value"},
    {"ListOfStructures", "m_QualitySettings", "[1]", "takes no single value"},
    {"StructureForAScalar", "m_CurrentQuality", "{1}", "the int field takes no {...} structure"},
    {"StructureTooShort", "m_QualitySettings", "[{\"Fast\", 1}]", "element 0: a QualitySetting takes"},
    {"StructureValueOfTheWrongType", "m_QualitySettings[0]", "{1}", "value 1 (name) of the QualitySetting: '1' is not a quoted"},
    {"StructureUnclosed", "m_QualitySettings[0]", "{\"Fast\", 1", "a structure without its closing }"},
    {"SizeNotACount", "m_QualitySettings.size", "many", "a count of 0 to 65536"},
    {"SizeOfAScalar", "m_CurrentQuality.size", "2", "no field 'size'"},
};

class RefusedAssignmentTest : public ::testing::TestWithParam<RefusalCase>
{
};
}

TEST_P(RefusedAssignmentTest, NamesTheReasonAndLeavesTheObjectAlone)
{
    OwnedObject quality = Make(ClassID::QualitySettings);
    const std::vector<uint8_t> before = WriteObjectBytes(*quality);
    std::string error;
    EXPECT_FALSE(ApplyFieldAssignments(*quality, {{GetParam().path, GetParam().value}}, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(WriteObjectBytes(*quality), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAssignmentTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

TEST(DamagedStoredBytes, TruncatedOrOversizedDataIsRefused)
{
    OwnedObject quality = Make(ClassID::QualitySettings);
    const std::vector<uint8_t> stored = WriteObjectBytes(*quality);
    TypeTree tree;
    GenerateTypeTree(*quality, tree, 0);
    std::string error;
    TypeTreeValue value;
    for (size_t length = 0; length < stored.size(); ++length)
        EXPECT_FALSE(DecodeTypeTreeValue(tree, stored.data(), length, value, error)) << length;
    // The level count word claims far more levels than the bytes hold.
    std::vector<uint8_t> oversized = stored;
    oversized[4] = 0xFF;
    oversized[5] = 0xFF;
    oversized[6] = 0xFF;
    oversized[7] = 0x7F;
    EXPECT_FALSE(DecodeTypeTreeValue(tree, oversized.data(), oversized.size(), value, error));
    EXPECT_NE(error.find("more than the data holds"), std::string::npos) << error;
    // Extra bytes after the last field.
    std::vector<uint8_t> longer = stored;
    longer.push_back(0);
    EXPECT_FALSE(DecodeTypeTreeValue(tree, longer.data(), longer.size(), value, error));
}

namespace
{
struct ReferenceText
{
    const char* text;
    bool valid;
    const char* file;
    int32_t pathID;
};

const ReferenceText kReferenceTexts[] = {
    {"(12)", true, "", 12},
    {"( 12 )", true, "", 12},
    {"(mainData, 3)", true, "mainData", 3},
    {"(\"vorel default resources\", 7)", true, "vorel default resources", 7},
    {"(\"a, b\", 2)", true, "a, b", 2},
    {"(2147483647)", true, "", 2147483647},
    {"()", false, "", 0},
    {"(0)", false, "", 0},
    {"(-1)", false, "", 0},
    {"(2147483648)", false, "", 0},
    {"(a, )", false, "", 0},
    {"(, 3)", false, "", 0},
    {"(a, b)", false, "", 0},
    {"(12", false, "", 0},
    {"12", false, "", 0},
    {"(1 2)", false, "", 0},
};
}

// The reference forms of descriptions: (path ID) and (file, path ID) with bare or quoted names.
TEST(ObjectReferenceText, ParsesTheTwoFormsAndRefusesTheRest)
{
    for (const ReferenceText& row : kReferenceTexts)
    {
        std::string file = "unchanged";
        int32_t pathID = -5;
        EXPECT_EQ(ParseObjectReference(row.text, file, pathID), row.valid) << row.text;
        if (row.valid)
        {
            EXPECT_EQ(file, row.file) << row.text;
            EXPECT_EQ(pathID, row.pathID) << row.text;
        }
    }
}
