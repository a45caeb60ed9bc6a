// Script field serialization against the test script assembly's serialization classes: stream
// layouts as hand-written bytes, type trees, round trips, list and null rules, field selection,
// callbacks, references, the behaviour header, concurrent cache builds and damaged input.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptSerialization.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/ScriptBindings/ResourcesBindings.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ScriptSerializationTestsDetail
{
MonoClass* SerialClass(const char* name)
{
    return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Serialization", name);
}

MonoClassField* FieldOf(MonoObject* object, const char* name)
{
    MonoClass* klass = mono_object_get_class(object);
    while (klass)
    {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
        klass = mono_class_get_parent(klass);
    }
    return nullptr;
}

template<class V>
V& Field(MonoObject* object, const char* name)
{
    MonoClassField* field = FieldOf(object, name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + mono_field_get_offset(field));
}

void SetObjectField(MonoObject* object, const char* name, MonoObject* value)
{
    mono_field_set_value(object, FieldOf(object, name), value);
}

void CallMethod(MonoObject* object, const char* name)
{
    MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(object), name, 0);
    ASSERT_NE(method, nullptr) << name;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, object, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
}

// A behaviour whose instance is of a test serialization class.
struct ScriptBehaviour
{
    MonoBehaviour* behaviour;
    explicit ScriptBehaviour(const char* className)
    {
        behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        behaviour->CreateScriptInstance(SerialClass(className), nullptr);
    }
    ~ScriptBehaviour() { DeleteObjectLocked(behaviour); }
    MonoObject* Instance() const { return behaviour->GetInstance(); }
};

// Reads the bytes; the position reached.
size_t Read(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0, bool* corrupted = nullptr)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size(), flags);
    object.TransferRead(reader);
    if (corrupted)
        *corrupted = reader.IsCorrupted();
    return reader.GetPosition();
}

// The header of a behaviour named name: m_GameObject, m_Enabled (aligned), m_Script, m_Name.
size_t HeaderSize(const std::string& name) { return 8 + 4 + 8 + 4 + ((name.size() + 3) & ~size_t(3)); }

std::vector<uint8_t> FieldBytes(Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    return std::vector<uint8_t>(bytes.begin() + HeaderSize(""), bytes.end());
}

template<class V>
void AppendValue(std::vector<uint8_t>& out, V value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(V));
}

// Walks the bytes as the type tree describes them (the persistence tests' walker); false when the
// description and the bytes disagree. Records where each array count lies.
bool ConsumeByTypeTree(const TypeTree& node, const std::vector<uint8_t>& bytes, size_t& position,
                       std::vector<size_t>* countPositions = nullptr)
{
    if (node.isArray)
    {
        auto child = node.children.begin();
        if (node.children.size() != 2 || child->name != "size" || position + 4 > bytes.size())
            return false;
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + position, 4);
        if (countPositions)
            countPositions->push_back(position);
        position += 4;
        const TypeTree& element = *std::next(child);
        for (uint32_t i = 0; i < count; ++i)
            if (!ConsumeByTypeTree(element, bytes, position, countPositions))
                return false;
    }
    else if (node.children.empty())
    {
        if (node.byteSize < 0)
            return false;
        position += size_t(node.byteSize);
    }
    else
        for (const TypeTree& child : node.children)
            if (!ConsumeByTypeTree(child, bytes, position, countPositions))
                return false;
    if (node.metaFlags & kMetaAlignBytes)
        position = (position + 3) & ~size_t(3);
    return position <= bytes.size();
}

const TypeTree* LastChildAfterName(const TypeTree& tree, std::vector<std::string>& names)
{
    bool afterName = false;
    const TypeTree* last = nullptr;
    for (const TypeTree& child : tree.children)
    {
        if (afterName)
        {
            names.push_back(std::string(child.name.c_str()));
            last = &child;
        }
        if (child.name == "m_Name")
            afterName = true;
    }
    return last;
}

std::vector<std::string> ScriptFieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> names;
    LastChildAfterName(tree, names);
    return names;
}

// A ScriptableObject-kind behaviour of class PlainAsset, the target of references.
struct Asset : ScriptBehaviour
{
    Asset() : ScriptBehaviour("PlainAsset") {}
};

class MapFunctor : public GenerateIDFunctor
{
public:
    int32_t from = 0, to = 0;
    int calls = 0;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        ++calls;
        return id == from ? to : id;
    }
};
}

using namespace ScriptSerializationTestsDetail;

// ---- stream layouts ----

struct LayoutCase
{
    const char* name;
    const char* className;
    std::function<void(MonoObject*)> fill;
    std::vector<uint8_t> expected;
};

std::vector<LayoutCase> LayoutCases()
{
    std::vector<LayoutCase> cases;
    cases.push_back({"OneBool", "OneBool", [](MonoObject* o) { Field<uint8_t>(o, "a") = 1; }, {1, 0, 0, 0}});
    cases.push_back({"TwoBools", "TwoBools",
                     [](MonoObject* o) {
                         Field<uint8_t>(o, "a") = 1;
                         Field<uint8_t>(o, "b") = 1;
                     },
                     {1, 0, 0, 0, 1, 0, 0, 0}});
    std::vector<uint8_t> boolDouble = {1, 0, 0, 0};
    AppendValue(boolDouble, 1.5);
    cases.push_back({"BoolThenDouble", "BoolThenDouble",
                     [](MonoObject* o) {
                         Field<uint8_t>(o, "a") = 1;
                         Field<double>(o, "d") = 1.5;
                     },
                     boolDouble});
    cases.push_back({"FiveCharacters", "OneString",
                     [](MonoObject* o) { SetObjectField(o, "s", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "abcde"))); },
                     {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}});
    std::vector<uint8_t> matrix;
    for (int i = 0; i < 16; ++i)
        AppendValue(matrix, i == 1 ? 7.0f : 0.0f);
    // Element (0, 1) is number 4 of the column-major storage.
    cases.push_back({"MatrixRowByRow", "OneMatrix", [](MonoObject* o) { (&Field<float>(o, "m"))[4] = 7.0f; }, matrix});
    std::vector<uint8_t> nullArray;
    AppendU32(nullArray, 0);
    cases.push_back({"NullIntArray", "IntArray", [](MonoObject*) {}, nullArray});
    return cases;
}

class ScriptLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(ScriptLayoutTest, WritesTheGoldenBytesAndReadsThemBack)
{
    const LayoutCase& layout = GetParam();
    ScriptBehaviour source(layout.className);
    ASSERT_NE(source.Instance(), nullptr);
    layout.fill(source.Instance());
    EXPECT_EQ(FieldBytes(*source.behaviour), layout.expected);

    ScriptBehaviour copy(layout.className);
    const std::vector<uint8_t> whole = WriteObjectBytes(*source.behaviour);
    bool corrupted = true;
    EXPECT_EQ(Read(*copy.behaviour, whole, 0, &corrupted), whole.size());
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(WriteObjectBytes(*copy.behaviour), whole);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScriptLayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Strings of every length class of the direct path (eight units at a time, the tail, the block
// end of the writer's 256-byte blocks, the 256-unit limit) and non-ASCII units at the places the
// ASCII check looks last: the bytes are the UTF-8 text after its length, and they read back.
TEST(ScriptSerialization, StringsOfEveryLengthWriteTheirUtf8AndReadBack)
{
    std::vector<std::string> texts;
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 200, 220, 225, 226, 227, 228, 229, 230, 231, 232, 250,
                          255, 256, 257, 300})
    {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(char('!' + (i * 7) % 90));
        texts.push_back(text);
    }
    texts.push_back("abcdefgh\xC3\xA9");                  // the ninth unit, seen by the tail's check
    texts.push_back("\xC3\xA9" "bcdefghijklmnop");        // the first unit of a full group of eight
    texts.push_back("abcdefgh\xE4\xB8\xAD" "bcdefg");     // a unit above 0xFF in the second group
    texts.push_back(std::string(228, 'x') + "\xC3\xA9"); // across the block end
    texts.push_back("\xC3\xA9");                          // shorter than a word: byte by byte
    texts.push_back("a\xC3\xA9" "d");                      // four bytes: one word
    texts.push_back("abcde\xC3\xA9");                      // seven bytes: two words overlapping

    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text.size());
        ScriptBehaviour source("OneString");
        ASSERT_NE(source.Instance(), nullptr);
        SetObjectField(source.Instance(), "s", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str())));
        EXPECT_EQ(FieldBytes(*source.behaviour), StoredBytes().Str(text).data);

        ScriptBehaviour copy("OneString");
        const std::vector<uint8_t> whole = WriteObjectBytes(*source.behaviour);
        bool corrupted = true;
        EXPECT_EQ(Read(*copy.behaviour, whole, 0, &corrupted), whole.size());
        EXPECT_FALSE(corrupted);
        MonoString* read = Field<MonoString*>(copy.Instance(), "s");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(MonoStringToUTF8String(read), text);
        EXPECT_EQ(WriteObjectBytes(*copy.behaviour), whole);
    }
}

// Reading into a field that already holds the text keeps its string; any other text (one unit
// off, one unit longer, not ASCII) gets a new string of the read text.
TEST(ScriptSerialization, AStringFieldHoldingTheReadTextKeepsItsString)
{
    ScriptBehaviour source("OneString");
    ASSERT_NE(source.Instance(), nullptr);
    SetObjectField(source.Instance(), "s", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "same text here")));
    const std::vector<uint8_t> whole = WriteObjectBytes(*source.behaviour);

    ScriptBehaviour copy("OneString");
    for (const char* held : {"same text here", "same text herf", "same text here!", "same text h\xC3\xA9re", ""})
    {
        SCOPED_TRACE(held);
        MonoString* before = mono_string_new(mono_domain_get(), held);
        SetObjectField(copy.Instance(), "s", reinterpret_cast<MonoObject*>(before));
        EXPECT_EQ(Read(*copy.behaviour, whole), whole.size());
        MonoString* after = Field<MonoString*>(copy.Instance(), "s");
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(MonoStringToUTF8String(after), "same text here");
        EXPECT_EQ(after == before, std::string(held) == "same text here");
    }
}

TEST(ScriptSerialization, MatrixElementComesBackAtItsPlace)
{
    ScriptBehaviour source("OneMatrix");
    (&Field<float>(source.Instance(), "m"))[4] = 7.0f;
    ScriptBehaviour copy("OneMatrix");
    Read(*copy.behaviour, WriteObjectBytes(*source.behaviour));
    const float* m = &Field<float>(copy.Instance(), "m");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i == 4 ? 7.0f : 0.0f) << i;
}

// Plain arrays of every copy size class (one word, two overlapping words, 16-byte moves with an
// overlapping last one, past the short-copy limit into memcpy): the stream holds the count and
// the values, and reading them back gives the same values.
TEST(ScriptSerialization, PlainArraysOfEveryLengthWriteTheirValuesAndReadBack)
{
    for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 31u, 63u, 64u, 65u, 66u, 100u})
    {
        SCOPED_TRACE(count);
        ScriptBehaviour source("IntArray");
        ASSERT_NE(source.Instance(), nullptr);
        MonoArray* values = mono_array_new(mono_domain_get(), mono_get_int32_class(), count);
        std::vector<uint8_t> expected;
        AppendU32(expected, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t value = int32_t(i * 2654435761u);
            mono_array_set(values, int32_t, i, value);
            AppendValue(expected, value);
        }
        SetObjectField(source.Instance(), "values", reinterpret_cast<MonoObject*>(values));
        EXPECT_EQ(FieldBytes(*source.behaviour), expected);

        ScriptBehaviour copy("IntArray");
        const std::vector<uint8_t> whole = WriteObjectBytes(*source.behaviour);
        bool corrupted = true;
        EXPECT_EQ(Read(*copy.behaviour, whole, 0, &corrupted), whole.size());
        EXPECT_FALSE(corrupted);
        MonoArray* read = Field<MonoArray*>(copy.Instance(), "values");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(mono_array_length(read), uintptr_t(count));
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(mono_array_get(read, int32_t, i), mono_array_get(values, int32_t, i)) << i;
        EXPECT_EQ(WriteObjectBytes(*copy.behaviour), whole);
    }
}

TEST(ScriptSerialization, NullArrayStaysNullOnWriteAndReadsAsAnEmptyArray)
{
    ScriptBehaviour source("IntArray");
    WriteObjectBytes(*source.behaviour);
    EXPECT_EQ(Field<MonoArray*>(source.Instance(), "values"), nullptr);
    ScriptBehaviour copy("IntArray");
    Read(*copy.behaviour, WriteObjectBytes(*source.behaviour));
    MonoArray* values = Field<MonoArray*>(copy.Instance(), "values");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(mono_array_length(values), 0u);
}

// ---- type trees ----

struct TreeRow
{
    const char* path;
    const char* type;
    uint32_t meta;  // without the alignment bits
    bool alignAfter;
};

TEST(ScriptSerialization, TypeTreeNodesOfEveryKind)
{
    ScriptBehaviour behaviour("EveryKind");
    TypeTree tree;
    GenerateTypeTree(*behaviour.behaviour, tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "MonoBehaviour");
    const TreeRow rows[] = {
        {"m_Script", "PPtr<MonoScript>", 0, false},
        {"m_Script.m_FileID", "int", 1, false},
        {"m_Script.m_PathID", "int", 1, false},
        {"m_Name", "string", 1, false},
        {"m_Name.Array", "Array", 1, true},
        {"flag", "UInt8", 0x900, true},
        {"small", "UInt8", 0x800, true},
        {"number", "int", 0x800, false},
        {"ratio", "float", 0x800, false},
        {"precise", "double", 0x800, false},
        {"text", "string", 0x800, false},
        {"text.Array", "Array", 0x801, true},
        {"text.Array.data", "char", 0x801, false},
        {"v2", "Vector2f", 0x200800, false},
        {"v3", "Vector3f", 0x200800, false},
        {"v3.z", "float", 0x200800, false},
        {"v4", "Vector4f", 0x200800, false},
        {"turn", "Quaternionf", 0x200800, false},
        {"area", "Rectf", 0x800, false},
        {"area.height", "float", 0x800, false},
        {"matrix", "Matrix4x4f", 0x800, false},
        {"matrix.e01", "float", 0x800, false},
        {"box", "AABB", 0x800, false},
        {"box.m_Extent", "Vector3f", 0x800, false},
        {"colour", "ColorRGBA", 0x800, false},
        {"colour.a", "float", 0x800, false},
        {"colour32", "ColorRGBA", 0x800, false},
        {"colour32.rgba", "unsigned int", 0x800, false},
        {"mask", "BitField", 0x800, false},
        {"mask.m_Bits", "unsigned int", 0x400801, false},
        {"choice", "int", 0x800, false},
        {"level", "UInt8", 0x800, true},
        {"target", "PPtr<$ScriptableObject>", 0x800, false},
        {"target.m_FileID", "int", 0x801, false},
        {"target.m_PathID", "int", 0x801, false},
        {"inner", "Inner", 0x800, false},
        {"inner.label", "string", 0x800, false},
        {"innerValue", "InnerValue", 0x800, false},
        {"innerValue.tint", "ColorRGBA", 0x800, false},
        {"flags", "vector", 0x900, false},
        {"flags.Array", "Array", 0x900, true},
        {"flags.Array.data", "UInt8", 0x900, false},
        {"numbers.Array.data", "int", 0x800, false},
        {"texts.Array.data", "string", 0x800, false},
        {"texts.Array.data.Array", "Array", 0x801, true},
        {"targets.Array.data", "PPtr<$ScriptableObject>", 0x800, false},
        {"inners", "Inner", 0x800, false},
        {"inners.Array", "Array", 0x800, false},
        {"inners.Array.data", "Generic Mono", 0x800, false},
        {"inners.Array.data.points", "vector", 0x800, false},
        {"innerValues.Array.data", "Generic Mono", 0x800, false},
        {"numberList", "vector", 0x800, false},
        {"numberList.Array.data", "int", 0x800, false},
        {"innerList.Array.data", "Generic Mono", 0x800, false},
        {"curve", "AnimationCurve", 0x800, false},
        {"curve.m_Curve.Array.data", "Keyframe", 0x800, false},
        {"gradient", "GradientNEW", 0x800, false},
        {"gradient.key0", "ColorRGBA", 0x800, false},
        {"offset", "RectOffset", 0x800, false},
        {"offset.m_Bottom", "int", 0x800, false},
        {"style", "GUIStyle", 0x800, false},
        {"style.m_Normal.m_Background", "PPtr<Texture2D>", 0x800, false},
        {"style.m_Normal.m_Background.m_PathID", "int", 0x801, false},
        {"style.m_ContentOffset", "Vector2f", 0x200800, false},
        {"style.m_RichText", "bool", 0x800, true},
        {"curves.Array.data", "AnimationCurve", 0x800, false},
        {"styles.Array.data", "GUIStyle", 0x800, false},
        {"curveList.Array.data", "AnimationCurve", 0x800, false},
    };
    for (const TreeRow& row : rows)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, row.path);
        ASSERT_NE(node, nullptr) << row.path;
        EXPECT_EQ(node->type, row.type) << row.path;
        EXPECT_EQ(node->metaFlags & ~uint32_t(kMetaAlignBytes | kMetaAnyChildUsesAlignBytes), row.meta) << row.path;
        EXPECT_EQ((node->metaFlags & kMetaAlignBytes) != 0, row.alignAfter) << row.path;
    }
    EXPECT_EQ(FindTypeTreeByPath(tree, "area")->version, 2);
    EXPECT_EQ(FindTypeTreeByPath(tree, "mask")->version, 2);
    // Element (r, c) children in row order.
    const TypeTree* matrix = FindTypeTreeByPath(tree, "matrix");
    ASSERT_EQ(matrix->children.size(), 16u);
    EXPECT_EQ(std::next(matrix->children.begin(), 4)->name, "e10");
}

TEST(ScriptSerialization, OneIntFieldEndsTheTreeAfterTheName)
{
    ScriptBehaviour behaviour("OneInt");
    TypeTree tree;
    GenerateTypeTree(*behaviour.behaviour, tree, 0);
    std::vector<std::string> names;
    const TypeTree* last = LastChildAfterName(tree, names);
    ASSERT_EQ(names, std::vector<std::string>{"value"});
    EXPECT_EQ(last->type, "int");
}

// ---- round trip ----

TEST(ScriptSerialization, EveryKindRoundTripsAndTheTreeWalksTheBytes)
{
    ScriptBehaviour source("EveryKind");
    CallMethod(source.Instance(), "Fill");
    const std::vector<uint8_t> first = WriteObjectBytes(*source.behaviour);
    // Writing made the null element of "inners" (constructor run) and left the null string alone.
    MonoArray* inners = Field<MonoArray*>(source.Instance(), "inners");
    EXPECT_NE(mono_array_get(inners, MonoObject*, 1), nullptr);

    ScriptBehaviour copy("EveryKind");
    bool corrupted = true;
    EXPECT_EQ(Read(*copy.behaviour, first, 0, &corrupted), first.size());
    EXPECT_FALSE(corrupted);
    const std::vector<uint8_t> second = WriteObjectBytes(*copy.behaviour);
    EXPECT_EQ(first, second);

    TypeTree tree;
    GenerateTypeTree(*copy.behaviour, tree, 0);
    size_t position = 0;
    EXPECT_TRUE(ConsumeByTypeTree(tree, first, position));
    EXPECT_EQ(position, first.size());

    MonoObject* read = copy.Instance();
    EXPECT_EQ(Field<int32_t>(read, "number"), -12);
    EXPECT_EQ(Field<uint8_t>(read, "level"), 200);
    MonoArray* texts = Field<MonoArray*>(read, "texts");
    ASSERT_EQ(mono_array_length(texts), 3u);
    MonoString* empty = mono_array_get(texts, MonoString*, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(mono_string_length(empty), 0);
    MonoObject* list = Field<MonoObject*>(read, "innerList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Field<int32_t>(list, "_size"), 1);
}

// ---- wrapped native values ----

TEST(ScriptSerialization, InitAgainOnAWrapperReleasesItsFirstRecord)
{
    if (!GlobalNewDeleteUsesMemoryManager())
        GTEST_SKIP() << "global new bypasses the memory manager here; the leak checker covers this build";
    const struct
    {
        const char* name;
        int initArguments;
    } wrappers[] = {{"AnimationCurve", 1}, {"Gradient", 0}, {"RectOffset", 0}, {"GUIStyle", 0}};
    const int kObjects = 40;
    GetMemoryManager().SetLiveAllocationCounting(true);
    for (const auto& wrapper : wrappers)
    {
        MonoClass* klass = mono_class_from_name(GetMonoManagerPtr()->GetEngineImage(), "VorelEngine", wrapper.name);
        ASSERT_NE(klass, nullptr) << wrapper.name;
        MonoMethod* init = mono_class_get_method_from_name(klass, "Init", wrapper.initArguments);
        MonoMethod* cleanup = mono_class_get_method_from_name(klass, "Cleanup", 0);
        ASSERT_TRUE(init && cleanup) << wrapper.name;
        DrainDeferredReleases();
        const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemNewDelete);
        for (int i = 0; i < kObjects; ++i)
        {
            MonoObject* handle = mono_object_new(mono_domain_get(), klass);
            const uint32_t pin = mono_gchandle_new(handle, 1);
            mono_runtime_object_init(handle); // the constructor's Init
            void* first = GetWrappedNativePointer(handle);
            ASSERT_NE(first, nullptr) << wrapper.name;
            void* noKeys[] = {nullptr};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(init, handle, wrapper.initArguments ? noKeys : nullptr, &exception);
            ASSERT_EQ(exception, nullptr) << wrapper.name;
            EXPECT_NE(GetWrappedNativePointer(handle), nullptr) << wrapper.name;
            mono_runtime_invoke(cleanup, handle, nullptr, &exception);
            EXPECT_EQ(GetWrappedNativePointer(handle), nullptr) << wrapper.name;
            mono_gchandle_free(pin);
        }
        DrainDeferredReleases();
        // A lost first record leaves at least one block per object; the rest is the queue's own noise.
        EXPECT_LT(GetMemoryManager().GetLiveAllocationCount(kMemNewDelete) - before, kObjects / 2) << wrapper.name;
    }
    GetMemoryManager().SetLiveAllocationCounting(false);
}

TEST(ScriptSerialization, NullRectOffsetWritesTheDefaultAndReadingMakesOne)
{
    ScriptBehaviour source("OneRectOffset");
    EXPECT_EQ(FieldBytes(*source.behaviour), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(Field<MonoObject*>(source.Instance(), "offset"), nullptr);

    std::vector<uint8_t> bytes = WriteObjectBytes(*source.behaviour);
    bytes[bytes.size() - 4] = 9;  // m_Bottom
    ScriptBehaviour copy("OneRectOffset");
    Read(*copy.behaviour, bytes);
    MonoObject* offset = Field<MonoObject*>(copy.Instance(), "offset");
    ASSERT_NE(offset, nullptr);
    RectOffset* native = GetWrappedNative<RectOffset>(offset);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_Bottom, 9);
    EXPECT_EQ(native->m_Left, 0);
}

TEST(ScriptSerialization, StyleStartsWithItsNameAndAlignsAfterTheFlags)
{
    ScriptBehaviour source("OneStyle");
    MonoObject* style = mono_object_new(mono_domain_get(), GetCommonScriptingClass(63));
    mono_runtime_object_init(style);
    SetObjectField(source.Instance(), "style", style);
    GUIStyle* native = GetWrappedNative<GUIStyle>(style);
    ASSERT_NE(native, nullptr);
    native->m_Name = "abcde";
    native->m_WordWrap = 1;
    native->m_States[2].m_Background = 77;
    native->m_StretchHeight = 1;
    const std::vector<uint8_t> bytes = FieldBytes(*source.behaviour);
    // name (4 + 5 + 3), 8 states of 24, 4 offsets of 16, font 8, 3 ints, 2 flags + 2, 2 ints,
    // 2 floats, 2 floats, 2 flags + 2, then the empty styles array.
    ASSERT_EQ(bytes.size(), 12u + 192 + 64 + 8 + 12 + 4 + 8 + 8 + 8 + 4 + 4);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 9), "abcde");
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[12 + 2 * 24], 77);                       // state 2's background ID (memory mode)
    const size_t flags = 12 + 192 + 64 + 8 + 12;
    EXPECT_EQ(bytes[flags], 1);                                 // m_WordWrap
    EXPECT_EQ(bytes[flags + 1], 1);                             // m_RichText, on by default
    EXPECT_EQ(bytes[flags + 2], 0);                             // alignment
    const size_t stretch = flags + 4 + 8 + 8 + 8;
    EXPECT_EQ(bytes[stretch], 1);
    EXPECT_EQ(bytes[stretch + 1], 1);
    EXPECT_EQ(bytes[stretch + 2], 0);

    TypeTree tree;
    GenerateTypeTree(*source.behaviour, tree, 0);
    for (const char* path : {"style.m_Name", "style.m_RichText", "style.m_StretchHeight"})
    {
        const TypeTree* node = FindTypeTreeByPath(tree, path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_NE(node->metaFlags & kMetaAlignBytes, 0u) << path;
    }
    const std::vector<uint8_t> whole = WriteObjectBytes(*source.behaviour);
    size_t position = 0;
    EXPECT_TRUE(ConsumeByTypeTree(tree, whole, position));
    EXPECT_EQ(position, whole.size());

    ScriptBehaviour copy("OneStyle");
    Read(*copy.behaviour, whole);
    GUIStyle* read = GetWrappedNative<GUIStyle>(Field<MonoObject*>(copy.Instance(), "style"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Name, "abcde");
    EXPECT_EQ(read->m_States[2].m_Background, 77);
    EXPECT_EQ(WriteObjectBytes(*copy.behaviour), whole);
}

TEST(ScriptSerialization, StyleReferencesRemapOnlyWhenWritingBack)
{
    ScriptBehaviour holder("OneStyle");
    MonoObject* style = mono_object_new(mono_domain_get(), GetCommonScriptingClass(63));
    mono_runtime_object_init(style);
    SetObjectField(holder.Instance(), "style", style);
    MonoArray* styles = mono_array_new(mono_domain_get(), GetCommonScriptingClass(63), 1);
    mono_array_setref(styles, 0, style);
    SetObjectField(holder.Instance(), "styles", reinterpret_cast<MonoObject*>(styles));
    GUIStyle* native = GetWrappedNative<GUIStyle>(style);
    native->m_States[0].m_Background = 5;
    native->m_Font = 5;
    MapFunctor functor;
    functor.from = 5;
    functor.to = 6;
    {
        PPtrRemapTransfer remap(0, false);
        remap.SetFunctor(&functor);
        holder.behaviour->TransferRemap(remap);
    }
    // The header's game object and script, then nine per style (field and array element).
    EXPECT_EQ(functor.calls, 2 + 18);
    EXPECT_EQ(native->m_Font, 5);
    {
        PPtrRemapTransfer remap(0, true);
        remap.SetFunctor(&functor);
        holder.behaviour->TransferRemap(remap);
    }
    EXPECT_EQ(native->m_Font, 6);
    EXPECT_EQ(native->m_States[0].m_Background, 6);
}

TEST(ScriptSerialization, CurveKeysSurviveTheRoundTripSorted)
{
    ScriptBehaviour source("EveryKind");
    CallMethod(source.Instance(), "Fill");
    AnimationCurve* curve = GetWrappedNative<AnimationCurve>(Field<MonoObject*>(source.Instance(), "curve"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 2);
    EXPECT_EQ(curve->GetKey(0).time, 0.0f);
    ScriptBehaviour copy("EveryKind");
    Read(*copy.behaviour, WriteObjectBytes(*source.behaviour));
    AnimationCurve* read = GetWrappedNative<AnimationCurve>(Field<MonoObject*>(copy.Instance(), "curve"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetKeyCount(), 2);
    EXPECT_EQ(read->GetKey(0).inSlope, 0.5f);
    EXPECT_EQ(read->Evaluate(0.5f), curve->Evaluate(0.5f));
    // The script's Evaluate on the read curve answers the stored keys' Hermite value:
    // keys (0, 1, slopes 0.5 / 0.25) and (1, 2, 0 / 0) give 0.5 + 0.25 / 8 + 1 at 0.5.
    MonoObject* readHandle = Field<MonoObject*>(copy.Instance(), "curve");
    MonoMethod* evaluate = mono_class_get_method_from_name(mono_object_get_class(readHandle), "Evaluate", 1);
    ASSERT_NE(evaluate, nullptr);
    float time = 0.5f;
    void* arguments[] = {&time};
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(evaluate, readHandle, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_NEAR(*static_cast<float*>(mono_object_unbox(value)), 1.53125f, 1e-6f);
    // The null element of the curve array was read as a new default curve.
    MonoArray* curves = Field<MonoArray*>(copy.Instance(), "curves");
    ASSERT_EQ(mono_array_length(curves), 2u);
    AnimationCurve* second = GetWrappedNative<AnimationCurve>(mono_array_get(curves, MonoObject*, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetKeyCount(), 0);
}

// ---- lists ----

TEST(ScriptSerialization, ListCountsAndBackingArrays)
{
    ScriptBehaviour holder("IntList");
    MonoObject* instance = holder.Instance();
    // A list of capacity 8 holding 3 elements writes 3.
    MonoClass* listClass = mono_class_from_mono_type(mono_field_get_type(FieldOf(instance, "values")));
    MonoObject* list = mono_object_new(mono_domain_get(), listClass);
    MonoMethod* withCapacity = nullptr;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(listClass, &iterator))
        if (strcmp(mono_method_get_name(method), ".ctor") == 0 &&
            mono_signature_get_param_count(mono_method_signature(method)) == 1)
        {
            MonoType* parameter = nullptr;
            void* params = nullptr;
            parameter = mono_signature_get_params(mono_method_signature(method), &params);
            if (mono_type_get_type(parameter) == MONO_TYPE_I4)
                withCapacity = method;
        }
    ASSERT_NE(withCapacity, nullptr);
    int32_t capacity = 8;
    void* arguments[1] = {&capacity};
    mono_runtime_invoke(withCapacity, list, arguments, nullptr);
    MonoArray* items = Field<MonoArray*>(list, "_items");
    ASSERT_EQ(mono_array_length(items), 8u);
    for (int i = 0; i < 3; ++i)
        mono_array_set(items, int32_t, i, 10 + i);
    Field<int32_t>(list, "_size") = 3;
    SetObjectField(instance, "values", list);
    std::vector<uint8_t> expected;
    AppendU32(expected, 3);
    for (int i = 0; i < 3; ++i)
        AppendU32(expected, 10 + i);
    EXPECT_EQ(FieldBytes(*holder.behaviour), expected);

    // Reading 3 elements into a list counting 3 reuses its backing array.
    std::vector<uint8_t> three = WriteObjectBytes(*holder.behaviour);
    three[three.size() - 4] = 99;
    Read(*holder.behaviour, three);
    EXPECT_EQ(Field<MonoArray*>(list, "_items"), items);
    EXPECT_EQ(mono_array_get(items, int32_t, 2), 99);

    // Five elements into the same list: a new backing array of 5, count 5.
    std::vector<uint8_t> five(three.begin(), three.begin() + HeaderSize(""));
    AppendU32(five, 5);
    for (int i = 0; i < 5; ++i)
        AppendU32(five, 20 + i);
    Read(*holder.behaviour, five);
    MonoObject* after = Field<MonoObject*>(instance, "values");
    EXPECT_EQ(after, list);
    MonoArray* grown = Field<MonoArray*>(list, "_items");
    EXPECT_NE(grown, items);
    EXPECT_EQ(mono_array_length(grown), 5u);
    EXPECT_EQ(Field<int32_t>(list, "_size"), 5);
    EXPECT_EQ(mono_array_get(grown, int32_t, 4), 24);

    // A field holding no list gets a new one.
    ScriptBehaviour empty("IntList");
    EXPECT_EQ(Field<MonoObject*>(empty.Instance(), "values"), nullptr);
    Read(*empty.behaviour, five);
    MonoObject* made = Field<MonoObject*>(empty.Instance(), "values");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Field<int32_t>(made, "_size"), 5);
}

// ---- selection ----

struct SelectionCase
{
    const char* className;
    std::vector<std::string> fields;
};

class ScriptSelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(ScriptSelectionTest, SerializedFieldsInOrder)
{
    ScriptBehaviour behaviour(GetParam().className);
    ASSERT_NE(behaviour.Instance(), nullptr);
    EXPECT_EQ(ScriptFieldNames(*behaviour.behaviour), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Selection, ScriptSelectionTest,
    ::testing::Values(SelectionCase{"Selection", {"privateMarked", "self", "selfValue", "last"}},
                      SelectionCase{"PrivateVariables", {"hidden", "shown"}},
                      SelectionCase{"DerivedScript", {"baseField", "derivedField", "recording", "recordings"}},
                      SelectionCase{"Gate", {"kept"}},
                      SelectionCase{"UnsupportedEnum", {"after"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.className); });

TEST(ScriptSerialization, OwnClassFieldsAreReferencesOrLeftOut)
{
    ScriptBehaviour behaviour("Selection");
    TypeTree tree;
    GenerateTypeTree(*behaviour.behaviour, tree, 0);
    EXPECT_EQ(FindTypeTreeByPath(tree, "self")->type, "PPtr<$Selection>");
    const TypeTree* value = FindTypeTreeByPath(tree, "selfValue");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->children.size(), 1u);
    EXPECT_EQ(value->children.front().name, "kept");
}

TEST(ScriptSerialization, CallbacksComeFirstAndLastOnce)
{
    SerializationCommandList list;
    BuildSerializationCommands(SerialClass("DerivedScript"), 0, kSerializationKeyRead, list, false);
    ASSERT_GE(list.commands.size(), 4u);
    EXPECT_EQ(list.commands[0].before, 1);
    EXPECT_NE(list.commands[0].method, nullptr);
    EXPECT_EQ(list.commands[list.commands.size() - 1].after, 1);
    int callbacks = 0;
    for (const SerializationCommand& command : list.commands)
        callbacks += command.method != nullptr;
    // The two of the script and the two of each nested Recording (field and array element).
    EXPECT_EQ(callbacks, 6);
}

namespace ScriptSerializationTestsDetail
{
struct CallbackCounts
{
    int before, after, nestedBefore, nestedAfter, elementBefore, elementAfter;
    bool operator==(const CallbackCounts& o) const
    {
        return before == o.before && after == o.after && nestedBefore == o.nestedBefore && nestedAfter == o.nestedAfter &&
               elementBefore == o.elementBefore && elementAfter == o.elementAfter;
    }
};

CallbackCounts CountsOf(MonoObject* instance)
{
    MonoObject* recording = Field<MonoObject*>(instance, "recording");
    MonoArray* recordings = Field<MonoArray*>(instance, "recordings");
    MonoObject* element = recordings && mono_array_length(recordings) ? mono_array_get(recordings, MonoObject*, 0) : nullptr;
    return {Field<int32_t>(instance, "before"),
            Field<int32_t>(instance, "after"),
            recording ? Field<int32_t>(recording, "before") : -1,
            recording ? Field<int32_t>(recording, "after") : -1,
            element ? Field<int32_t>(element, "before") : -1,
            element ? Field<int32_t>(element, "after") : -1};
}

void ResetCounts(MonoObject* instance)
{
    Field<int32_t>(instance, "before") = 0;
    Field<int32_t>(instance, "after") = 0;
    MonoObject* recording = Field<MonoObject*>(instance, "recording");
    Field<int32_t>(recording, "before") = 0;
    Field<int32_t>(recording, "after") = 0;
    MonoObject* element = mono_array_get(Field<MonoArray*>(instance, "recordings"), MonoObject*, 0);
    Field<int32_t>(element, "before") = 0;
    Field<int32_t>(element, "after") = 0;
}
}

TEST(ScriptSerialization, CallbacksRunPerVisitor)
{
    ScriptBehaviour behaviour("DerivedScript");
    MonoObject* instance = behaviour.Instance();
    // One element in the array; the nested field is made by the first transfer.
    MonoArray* recordings = mono_array_new(mono_domain_get(), SerialClass("Recording"), 1);
    SetObjectField(instance, "recordings", reinterpret_cast<MonoObject*>(recordings));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*behaviour.behaviour);
    ResetCounts(instance);

    struct Row
    {
        const char* visitor;
        std::function<void()> run;
        CallbackCounts expected;
    };
    const Row rows[] = {
        {"write", [&] { WriteObjectBytes(*behaviour.behaviour); }, {1, 0, 1, 0, 1, 0}},
        {"read", [&] { Read(*behaviour.behaviour, bytes); }, {0, 1, 0, 1, 0, 1}},
        {"type tree", [&] { TypeTree tree; GenerateTypeTree(*behaviour.behaviour, tree, 0); }, {0, 0, 0, 0, 0, 0}},
        {"remap writing back", [&] { PPtrRemapTransfer remap(0, true); behaviour.behaviour->TransferRemap(remap); }, {1, 1, 1, 1, 1, 1}},
        {"remap not writing back", [&] { PPtrRemapTransfer remap(0, false); behaviour.behaviour->TransferRemap(remap); }, {1, 0, 1, 0, 1, 0}},
    };
    for (const Row& row : rows)
    {
        ResetCounts(instance);
        row.run();
        EXPECT_TRUE(CountsOf(instance) == row.expected) << row.visitor;
    }
}

// ---- depth, enums ----

TEST(ScriptSerialization, DepthLimitDropsTheDeepFieldsWithOneMessagePerList)
{
    LogRecorder messages(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    SerializationCommandList list;
    BuildSerializationCommands(SerialClass("Deep"), 0, kSerializationKeyWrite, list, false);
    EXPECT_EQ(messages.Count("Serialization depth limit exceeded at 'VorelTests.Serialization::ChainB'. There may be an "
                             "object composition cycle in one or more of your serialized classes."),
              1);
    EXPECT_EQ(messages.Count("Serialization depth limit exceeded"), 1);
    EXPECT_EQ(list.depthWarningLogged, 1);
    // Each class walked down to depth 8 keeps its int (two branches per ChainA: 15 of them at
    // depths 1, 3, 5, 7 and 30 ChainB at 2, 4, 6, 8); the class fields at depth 8 are gone.
    int ints = 0;
    for (const SerializationCommand& command : list.commands)
        ints += command.typeCode == 0x08;
    EXPECT_EQ(ints, 45);

    SerializationCommandList second;
    BuildSerializationCommands(SerialClass("Deep"), 0, kSerializationKeyRead, second, false);
    EXPECT_EQ(messages.Count("Serialization depth limit exceeded"), 2);
}

TEST(ScriptSerialization, SixtyFourBitEnumIsReportedWithItsNames)
{
    LogRecorder messages(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    SerializationCommandList list;
    BuildSerializationCommands(SerialClass("UnsupportedEnum"), 0, kSerializationKeyWrite, list, false);
    EXPECT_EQ(messages.Count("Unsupported enum type 'VorelTests.Serialization.LongEnum' used for field 'wide' in class "
                             "'UnsupportedEnum'"),
              1);
}

TEST(ScriptSerialization, RemapListOfNumbersAndTextIsEmpty)
{
    SerializationCommandList list;
    BuildSerializationCommands(SerialClass("NumbersAndText"), 0, kSerializationKeyRemap, list, false);
    EXPECT_TRUE(list.commands.empty());
    SerializationCommandList references;
    BuildSerializationCommands(SerialClass("EveryKind"), 0, kSerializationKeyRemap, references, false);
    for (const SerializationCommand& command : references.commands)
        EXPECT_TRUE(command.typeCode == 0x12 || command.typeCode == 0x1D || command.typeCode == 0x15) << command.name;
    EXPECT_FALSE(references.commands.empty());
}

// ---- the cache ----

TEST(ScriptSerialization, TwoThreadsBuildingOneCacheInstallOne)
{
    for (int round = 0; round < 8; ++round)
    {
        MonoScriptCache* cache = new MonoScriptCache(SerialClass("EveryKind"), 0);
        std::atomic<int> ready{0};
        const SerializationCommandList* results[2] = {nullptr, nullptr};
        auto run = [&](int i) {
            MonoThread* thread = mono_thread_attach(mono_get_root_domain());
            ++ready;
            while (ready < 2)
            {
            }
            results[i] = GetSerializationCommands(cache, kSerializationKeyWrite);
            mono_thread_detach(thread);
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        ASSERT_NE(results[0], nullptr);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(GetSerializationCommands(cache, kSerializationKeyWrite), results[0]);
        EXPECT_NE(cache->serializationCommands.load(), nullptr);
        cache->RemoveReference();
    }
}

// ---- references ----

TEST(ScriptSerialization, ReferencesInMemoryMode)
{
    Asset asset;
    ScriptBehaviour holder("ReferenceHolder");
    MonoObject* wrapper = asset.Instance();
    ASSERT_NE(wrapper, nullptr);
    SetObjectField(holder.Instance(), "target", wrapper);
    std::vector<uint8_t> expected;
    AppendU32(expected, uint32_t(asset.behaviour->GetInstanceID()));
    AppendU32(expected, 0);
    AppendU32(expected, 0);   // the null array
    EXPECT_EQ(FieldBytes(*holder.behaviour), expected);

    ScriptBehaviour copy("ReferenceHolder");
    Read(*copy.behaviour, WriteObjectBytes(*holder.behaviour));
    EXPECT_EQ(Field<MonoObject*>(copy.Instance(), "target"), wrapper);

    // Null writes two zeros; an ID that names nothing reads as null.
    SetObjectField(holder.Instance(), "target", nullptr);
    std::vector<uint8_t> bytes = WriteObjectBytes(*holder.behaviour);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end() - 4), std::vector<uint8_t>(8, 0));
    const uint32_t nothing = 0x7ffffff0;
    std::memcpy(&bytes[bytes.size() - 12], &nothing, 4);
    Read(*copy.behaviour, bytes);
    EXPECT_EQ(Field<MonoObject*>(copy.Instance(), "target"), nullptr);
}

TEST(ScriptSerialization, RemapChangesOnlyReferencesAndOnlyWhenWritingBack)
{
    Asset first, second;
    ScriptBehaviour holder("ReferenceHolder");
    MonoObject* instance = holder.Instance();
    SetObjectField(instance, "target", first.Instance());
    MonoArray* many = mono_array_new(mono_domain_get(), GetCommonScriptingClass(2), 2);
    mono_array_setref(many, 0, first.Instance());
    SetObjectField(instance, "many", reinterpret_cast<MonoObject*>(many));
    const std::vector<uint8_t> before = WriteObjectBytes(*holder.behaviour);

    MapFunctor functor;
    functor.from = first.behaviour->GetInstanceID();
    functor.to = second.behaviour->GetInstanceID();
    {
        PPtrRemapTransfer remap(0, false);
        remap.SetFunctor(&functor);
        holder.behaviour->TransferRemap(remap);
    }
    EXPECT_GE(functor.calls, 3);
    EXPECT_EQ(WriteObjectBytes(*holder.behaviour), before);
    {
        PPtrRemapTransfer remap(0, true);
        remap.SetFunctor(&functor);
        holder.behaviour->TransferRemap(remap);
    }
    EXPECT_EQ(Field<MonoObject*>(instance, "target"), second.Instance());
    EXPECT_EQ(mono_array_get(Field<MonoArray*>(instance, "many"), MonoObject*, 0), second.Instance());
    EXPECT_EQ(mono_array_get(Field<MonoArray*>(instance, "many"), MonoObject*, 1), nullptr);
    EXPECT_EQ(Field<MonoArray*>(instance, "many"), many);
}

// ---- the behaviour header ----

TEST(ScriptSerialization, MissingScriptWritesTheHeaderOnly)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetName("abc");
    const std::vector<uint8_t> bytes = WriteObjectBytes(*behaviour);
    std::vector<uint8_t> expected(8, 0);
    expected.push_back(bytes.size() > 8 ? bytes[8] : 0);  // m_Enabled as Behaviour writes it
    expected.insert(expected.end(), {0, 0, 0});
    expected.insert(expected.end(), 8, 0);
    AppendU32(expected, 3);
    expected.insert(expected.end(), {'a', 'b', 'c', 0});
    EXPECT_EQ(bytes, expected);
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree, 0);
    EXPECT_EQ(tree.children.back().name, "m_Name");
    size_t position = 0;
    EXPECT_TRUE(ConsumeByTypeTree(tree, bytes, position));
    EXPECT_EQ(position, bytes.size());
    DeleteObjectLocked(behaviour);
}

TEST(ScriptSerialization, ReadingAnotherScriptSwitchesBeforeTheFields)
{
    MonoScript* bools = CreateMonoScriptForClass(SerialClass("TwoBools"));
    MonoScript* ints = CreateMonoScriptForClass(SerialClass("OneInt"));
    ASSERT_NE(bools, nullptr);
    ASSERT_NE(ints, nullptr);
    ScriptBehaviour source("TwoBools");
    ScriptBehaviour target("OneInt");
    EXPECT_EQ(source.behaviour->GetScript(), bools);
    EXPECT_EQ(target.behaviour->GetScript(), ints);
    Field<uint8_t>(source.Instance(), "b") = 1;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source.behaviour);
    EXPECT_EQ(Read(*target.behaviour, bytes), bytes.size());
    EXPECT_EQ(target.behaviour->GetScript(), bools);
    ASSERT_NE(target.Instance(), nullptr);
    EXPECT_EQ(mono_object_get_class(target.Instance()), SerialClass("TwoBools"));
    EXPECT_EQ(Field<uint8_t>(target.Instance(), "b"), 1);
    EXPECT_EQ(WriteObjectBytes(*target.behaviour), bytes);
    DeleteObjectLocked(bools);
    DeleteObjectLocked(ints);
}

// ---- damaged input ----

namespace ScriptSerializationTestsDetail
{
// Reads damaged bytes into a fresh behaviour: no crash, at most one corrupted message, and a
// behaviour afterwards still reads the good bytes exactly.
void ExpectSurvives(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& good, const char* what, size_t at)
{
    LogRecorder messages(LogRecorder::kPreprocess, LogRecorder::kPassOn);
    {
        ScriptBehaviour victim("EveryKind");
        bool corrupted = false;
        Read(*victim.behaviour, bytes, 0, &corrupted);
        EXPECT_LE(messages.Count("corrupted"), 1) << what << " at " << at;
    }
    ScriptBehaviour next("EveryKind");
    bool corrupted = true;
    EXPECT_EQ(Read(*next.behaviour, good, 0, &corrupted), good.size()) << what << " at " << at;
    EXPECT_FALSE(corrupted) << what << " at " << at;
}
}

TEST(ScriptSerialization, DamagedDataIsRefusedWithoutHarm)
{
    ScriptBehaviour source("EveryKind");
    CallMethod(source.Instance(), "Fill");
    const std::vector<uint8_t> good = WriteObjectBytes(*source.behaviour);
    TypeTree tree;
    GenerateTypeTree(*source.behaviour, tree, 0);
    std::vector<size_t> counts;
    size_t position = 0;
    ASSERT_TRUE(ConsumeByTypeTree(tree, good, position, &counts));
    ASSERT_GT(counts.size(), 40u);

    const uint32_t badCounts[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
    for (size_t at : counts)
        for (uint32_t value : badCounts)
        {
            std::vector<uint8_t> bytes = good;
            std::memcpy(&bytes[at], &value, 4);
            LogRecorder messages(LogRecorder::kPreprocess, LogRecorder::kPassOn);
            ScriptBehaviour victim("EveryKind");
            bool corrupted = false;
            Read(*victim.behaviour, bytes, 0, &corrupted);
            EXPECT_TRUE(corrupted) << at;
            EXPECT_EQ(messages.Count("corrupted"), 1) << at;
        }
    for (size_t length = 0; length < good.size(); ++length)
        ExpectSurvives(std::vector<uint8_t>(good.begin(), good.begin() + length), good, "truncated", length);
    for (size_t at = 0; at < good.size(); ++at)
    {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0xA5;
        ExpectSurvives(bytes, good, "flipped", at);
    }
}

// ---- write barriers ----

TEST(ScriptSerialization, ReferenceArraysSurviveCollectionsDuringTheRead)
{
    Asset a, b;
    ScriptBehaviour source("ManyReferences");
    const int count = 10000;
    MonoArray* items = mono_array_new(mono_domain_get(), GetCommonScriptingClass(2), count);
    for (int i = 0; i < count; ++i)
        mono_array_setref(items, i, (i % 3 == 0) ? nullptr : (i % 3 == 1 ? a.Instance() : b.Instance()));
    SetObjectField(source.Instance(), "items", reinterpret_cast<MonoObject*>(items));
    // The list (written last, empty) takes the same elements: its stream form is the array's.
    std::vector<uint8_t> bytes = WriteObjectBytes(*source.behaviour);
    bytes.resize(bytes.size() - 4);
    bytes.insert(bytes.end(), bytes.begin() + HeaderSize(""), bytes.end());

    std::atomic<bool> stop{false};
    std::thread collector([&] {
        MonoThread* thread = mono_thread_attach(mono_get_root_domain());
        while (!stop)
            mono_gc_collect(0);
        mono_thread_detach(thread);
    });
    ScriptBehaviour copy("ManyReferences");
    for (int round = 0; round < 5; ++round)
        Read(*copy.behaviour, bytes);
    stop = true;
    collector.join();
    mono_gc_collect(mono_gc_max_generation());
    MonoObject* list = Field<MonoObject*>(copy.Instance(), "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Field<int32_t>(list, "_size"), count);
    const int ids[3] = {0, a.behaviour->GetInstanceID(), b.behaviour->GetInstanceID()};
    for (MonoArray* read : {Field<MonoArray*>(copy.Instance(), "items"), Field<MonoArray*>(list, "_items")})
    {
        ASSERT_EQ(mono_array_length(read), uintptr_t(count));
        int wrong = 0;
        for (int i = 0; i < count; ++i)
        {
            MonoObject* element = mono_array_get(read, MonoObject*, i);
            wrong += (element ? GetScriptingObjectInstanceID(element) : 0) != ids[i % 3];
        }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- serialized files ----

namespace ScriptSerializationTestsDetail
{
std::string DataPath(const char* name) { return GetScriptingTestDataFolder() + "/" + name; }

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    fclose(file);
    return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    return written;
}

void DeleteLoaded(std::vector<int> ids)
{
    for (int id : ids)
        if (Object* object = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(object);
}
}

TEST(ScriptSerializationFiles, ReferencesAcrossTwoFilesResolveThroughThePersistentManager)
{
    MonoScript* assetScript = CreateMonoScriptForClass(SerialClass("PlainAsset"));
    MonoScript* holderScript = CreateMonoScriptForClass(SerialClass("ReferenceHolder"));
    {
        Asset asset;
        Field<int32_t>(asset.Instance(), "number") = 31;
        ScriptBehaviour holder("ReferenceHolder");
        SetObjectField(holder.Instance(), "target", asset.Instance());
        // An element naming an object that no file holds.
        MonoObject* missing = mono_object_new(mono_domain_get(), GetCommonScriptingClass(2));
        SetScriptingObjectInstanceID(missing, 0x3fffff01);
        MonoArray* many = mono_array_new(mono_domain_get(), GetCommonScriptingClass(2), 3);
        mono_array_setref(many, 0, asset.Instance());
        mono_array_setref(many, 2, missing);
        SetObjectField(holder.Instance(), "many", reinterpret_cast<MonoObject*>(many));

        SerializedFileWriter first;
        first.AddObject(1, *asset.behaviour);
        first.AddObject(2, *assetScript);
        ASSERT_TRUE(first.WriteToFile(DataPath("script-refs-a.assets")));
        SerializedFileWriter second;
        second.AddObject(1, *holder.behaviour);
        second.AddObject(2, *holderScript);
        second.AddExternalObject(asset.behaviour->GetInstanceID(), "script-refs-a.assets", 1);
        second.AddExternalObject(0x3fffff01, "script-refs-a.assets", 99);
        ASSERT_TRUE(second.WriteToFile(DataPath("script-refs-b.assets")));
        EXPECT_EQ(second.GetUnresolvedReferenceCount(), 0u);
    }
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    const int holderID = persistent->InstanceIDFromPathAndLocalID("script-refs-b.assets", 1);
    const int assetID = persistent->InstanceIDFromPathAndLocalID("script-refs-a.assets", 1);
    std::vector<int> loaded = {holderID, assetID, persistent->InstanceIDFromPathAndLocalID("script-refs-a.assets", 2),
                               persistent->InstanceIDFromPathAndLocalID("script-refs-b.assets", 2)};
    MonoBehaviour* holder = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectOrLoad(holderID));
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->GetInstance(), nullptr);
    EXPECT_EQ(mono_object_get_class(holder->GetInstance()), SerialClass("ReferenceHolder"));
    MonoObject* target = Field<MonoObject*>(holder->GetInstance(), "target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(GetScriptingObjectInstanceID(target), assetID);
    EXPECT_EQ(Field<int32_t>(target, "number"), 31);
    MonoArray* many = Field<MonoArray*>(holder->GetInstance(), "many");
    ASSERT_EQ(mono_array_length(many), 3u);
    EXPECT_EQ(mono_array_get(many, MonoObject*, 0), target);
    EXPECT_EQ(mono_array_get(many, MonoObject*, 1), nullptr);
    EXPECT_EQ(mono_array_get(many, MonoObject*, 2), nullptr);

    // In the second file: the asset as (file 1, path 1), then the array of three, null as two zeros.
    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadFileBytes(DataPath("script-refs-b.assets"), image));
    std::vector<uint8_t> fields;
    for (uint32_t word : {1u, 1u, 3u, 1u, 1u, 0u, 0u, 1u, 99u})
        AppendU32(fields, word);
    EXPECT_NE(std::search(image.begin(), image.end(), fields.begin(), fields.end()), image.end());

    DeleteLoaded(loaded);
    persistent.reset();
    DeleteObjectLocked(assetScript);
    DeleteObjectLocked(holderScript);
    DeleteFileOrDirectory(DataPath("script-refs-a.assets"));
    DeleteFileOrDirectory(DataPath("script-refs-b.assets"));
}

TEST(ScriptSerializationFiles, DamagedObjectIsRefusedAndTheNextOneStillLoads)
{
    MonoScript* everyScript = CreateMonoScriptForClass(SerialClass("EveryKind"));
    MonoScript* intScript = CreateMonoScriptForClass(SerialClass("OneInt"));
    std::vector<uint8_t> objectBytes;
    std::vector<size_t> counts;
    {
        ScriptBehaviour every("EveryKind");
        CallMethod(every.Instance(), "Fill");
        ScriptBehaviour number("OneInt");
        Field<int32_t>(number.Instance(), "value") = 1234;
        SerializedFileWriter writer;
        writer.AddObject(1, *every.behaviour);
        writer.AddObject(2, *number.behaviour);
        writer.AddObject(3, *everyScript);
        writer.AddObject(4, *intScript);
        ASSERT_TRUE(writer.WriteToFile(DataPath("script-damaged.assets")));
        objectBytes = WriteObjectBytes(*every.behaviour, kTransferReadWriteFromSerializedFile);
        TypeTree tree;
        GenerateTypeTree(*every.behaviour, tree, 0);
        size_t position = 0;
        ASSERT_TRUE(ConsumeByTypeTree(tree, objectBytes, position, &counts));
    }
    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadFileBytes(DataPath("script-damaged.assets"), image));
    // The object's data lies in the file as one block; its first array count becomes 0xFFFFFFFF.
    auto at = std::search(image.begin(), image.end(), objectBytes.begin() + HeaderSize(""), objectBytes.end());
    ASSERT_NE(at, image.end());
    const size_t start = size_t(at - image.begin()) - HeaderSize("");
    ASSERT_GT(counts.size(), 2u);
    const uint32_t bad = 0xFFFFFFFFu;
    std::memcpy(&image[start + counts[1]], &bad, 4);
    ASSERT_TRUE(WriteFileBytes(DataPath("script-damaged.assets"), image));

    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    std::vector<int> ids;
    for (int local = 1; local <= 4; ++local)
        ids.push_back(persistent->InstanceIDFromPathAndLocalID("script-damaged.assets", local));
    {
        LogRecorder log(LogRecorder::kPreprocess, LogRecorder::kPassOn);
        InstanceIDToObjectOrLoad(ids[0]);
        EXPECT_EQ(log.Count("corrupted"), 1);
    }
    MonoBehaviour* next = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectOrLoad(ids[1]));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->GetInstance(), nullptr);
    EXPECT_EQ(Field<int32_t>(next->GetInstance(), "value"), 1234);

    DeleteLoaded(ids);
    persistent.reset();
    DeleteObjectLocked(everyScript);
    DeleteObjectLocked(intScript);
    DeleteFileOrDirectory(DataPath("script-damaged.assets"));
}

TEST(ScriptSerializationFiles, BuiltinResourceOfAScriptableObjectClass)
{
    ASSERT_NE(GetBuiltinResourceManagerPtr(), nullptr);
    ASSERT_FALSE(GetBuiltinResourceManagerPtr()->IsInitialized());
    // The table's instance IDs come from this case's persistent manager: the case leaves the table
    // empty again, as the start-up made it.
    struct EmptyTableAfterwards
    {
        ~EmptyTableAfterwards() { GetBuiltinResourceManager() = BuiltinResourceManager(); }
    } emptyTableAfterwards;
    const std::string relative = "Library/vorel default resources";
    CreateDirectoryRecursive(DataPath("Library"));
    MonoScript* script = CreateMonoScriptForClass(SerialClass("PlainAsset"));
    {
        Asset asset;
        Field<int32_t>(asset.Instance(), "number") = 11;
        SerializedFileWriter writer;
        writer.AddObject(11000, *asset.behaviour);
        writer.AddObject(11001, *script);
        ASSERT_TRUE(writer.WriteToFile(DataPath(relative.c_str())));
    }
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    InitializeBuiltinResources();
    const int id = persistent->InstanceIDFromPathAndLocalID(relative, 11000);
    auto typeOf = [](MonoClass* klass) {
        return reinterpret_cast<ScriptingSystemTypeObjectPtr>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    };
    MonoObject* found = GetBuiltinResourceOfType(typeOf(SerialClass("PlainAsset")), "GameSkin/GameSkin.guiskin");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(mono_object_get_class(found), SerialClass("PlainAsset"));
    EXPECT_EQ(GetScriptingObjectInstanceID(found), id);
    EXPECT_EQ(Field<int32_t>(found, "number"), 11);
    EXPECT_EQ(GetBuiltinResourceOfType(typeOf(SerialClass("OtherAsset")), "GameSkin/GameSkin.guiskin"), nullptr);

    DeleteLoaded({id, persistent->InstanceIDFromPathAndLocalID(relative, 11001)});
    persistent.reset();
    DeleteObjectLocked(script);
    DeleteFileOrDirectory(DataPath("Library"));
}

// An event field's records written to a file with their targets and loaded back: after the load
// the records' calls run in record order with their stored arguments, before the runtime
// listeners, and a record switched off is left out of the rebuilt calls.
TEST(ScriptSerializationFiles, EventRecordsCallTheirTargetsAfterLoading)
{
    MonoScript* holderScript = CreateMonoScriptForClass(SerialClass("EventHolder"));
    MonoScript* receiverScript = CreateMonoScriptForClass(SerialClass("EventReceiver"));
    MonoScript* payloadScript = CreateMonoScriptForClass(SerialClass("EventPayload"));
    {
        ScriptBehaviour holder("EventHolder");
        ScriptBehaviour receiver("EventReceiver");
        ScriptBehaviour payload("EventPayload");
        mono_field_set_value(payload.Instance(), FieldOf(payload.Instance(), "label"),
                             mono_string_new(mono_domain_get(), "crate"));
        SetObjectField(holder.Instance(), "receiver", receiver.Instance());
        SetObjectField(holder.Instance(), "payload", payload.Instance());
        CallMethod(holder.Instance(), "Build");
        SerializedFileWriter file;
        file.AddObject(1, *holder.behaviour);
        file.AddObject(2, *receiver.behaviour);
        file.AddObject(3, *payload.behaviour);
        file.AddObject(4, *holderScript);
        file.AddObject(5, *receiverScript);
        file.AddObject(6, *payloadScript);
        ASSERT_TRUE(file.WriteToFile(DataPath("script-event.assets")));
        EXPECT_EQ(file.GetUnresolvedReferenceCount(), 0u);
    }
    std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
    std::vector<int> loaded;
    for (int local = 1; local <= 6; ++local)
        loaded.push_back(persistent->InstanceIDFromPathAndLocalID("script-event.assets", local));
    MonoBehaviour* holder = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectOrLoad(loaded[0]));
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->GetInstance(), nullptr);
    MonoMethod* fire = mono_class_get_method_from_name(mono_object_get_class(holder->GetInstance()), "Fire", 0);
    ASSERT_NE(fire, nullptr);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(fire, holder->GetInstance(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    EXPECT_STREQ(text, "float 7.5|payload crate|float 2.5|runtime 2.5/float 7.5|float 1|runtime 1/3");
    mono_free(text);

    DeleteLoaded(loaded);
    persistent.reset();
    DeleteObjectLocked(holderScript);
    DeleteObjectLocked(receiverScript);
    DeleteObjectLocked(payloadScript);
    DeleteFileOrDirectory(DataPath("script-event.assets"));
}
