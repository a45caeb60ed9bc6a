// Stored layout of MonoManager and the shared-record catalogue against the runtime's layouts.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/TestSharedRecords.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Mono/SharedRecords.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
class MonoManagerLayout : public ::testing::TestWithParam<uint32_t>
{
protected:
    // A manager outside slot 5 (the loaded one stays there).
    void SetUp() override
    {
        m_Loaded = GetMonoManagerPtr();
        m_Manager = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        DeleteObjectLocked(m_Manager);
        SetManagerPtrInContext(5, m_Loaded);
    }
    MonoManager* m_Loaded = nullptr;
    MonoManager* m_Manager = nullptr;
};
}

TEST_P(MonoManagerLayout, GoldenBytesReadAndWriteBack)
{
    const uint32_t flags = GetParam();
    const bool file = flags != 0;
    // Two script references, unsorted, and three assembly names (one empty).
    StoredBytes fixture;
    fixture.U32(2);
    if (file)
        fixture.U32(0).U32(9).U32(0).U32(4);
    else
        fixture.U32(9).U32(0).U32(4).U32(0);
    fixture.U32(3).Str("VorelEngine.dll").Str("").Str("Game.dll");
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size(), flags);
    m_Manager->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(m_Manager->GetAssemblyNames(), (std::vector<std::string>{"VorelEngine.dll", "", "Game.dll"}));
    ASSERT_EQ(m_Manager->GetScripts().size(), 2u);
    EXPECT_LT(m_Manager->GetScripts()[0], m_Manager->GetScripts()[1]);

    BinaryWriteTransfer writer(flags);
    m_Manager->TransferWrite(writer);
    // Written in set order (ascending instance ID).
    StoredBytes expected;
    expected.U32(2);
    if (file)
        expected.U32(0).U32(4).U32(0).U32(9);
    else
        expected.U32(4).U32(0).U32(9).U32(0);
    expected.U32(3).Str("VorelEngine.dll").Str("").Str("Game.dll");
    EXPECT_EQ(writer.GetBuffer(), expected.data);
}

// File mode needs the persistent manager's file table to map (file, local ID) pairs; these tests
// run without one, so only memory mode is checked here.
INSTANTIATE_TEST_SUITE_P(Modes, MonoManagerLayout, ::testing::Values(0u));

namespace
{
struct RecordField
{
    const char* managed;
    const char* field;
    size_t offset;
    size_t size;
};

const RecordField kRecordFields[] = {
#define VOREL_SHARED_RECORD(native, managed) {managed, nullptr, 0, sizeof(native)},
#define VOREL_SHARED_RECORD_FIELD(native, managed, field) {managed, #field, offsetof(native, field), 0},
#include "ICalls/VorelScripting/ICallRecords.gen.inc"
#include "ICalls/VorelScriptingTestSupport/ICallRecords.gen.inc"
#undef VOREL_SHARED_RECORD
#undef VOREL_SHARED_RECORD_FIELD
};

MonoClass* FindManagedRecord(const std::string& fullName)
{
    size_t dot = fullName.rfind('.');
    std::string ns = dot == std::string::npos ? "" : fullName.substr(0, dot);
    std::string name = fullName.substr(dot == std::string::npos ? 0 : dot + 1);
    return GetMonoManagerPtr()->FindClassInAssemblies(ns.c_str(), name.c_str());
}
}

TEST(SharedRecordCatalogue, EveryRowMatchesTheRuntimeLayout)
{
    ASSERT_GT(sizeof(kRecordFields) / sizeof(kRecordFields[0]), 1u);
    for (const RecordField& row : kRecordFields)
    {
        MonoClass* klass = FindManagedRecord(row.managed);
        ASSERT_NE(klass, nullptr) << row.managed;
        if (!row.field)
        {
            uint32_t alignment = 0;
            EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), row.size) << row.managed;
            continue;
        }
        MonoClassField* field = mono_class_get_field_from_name(klass, row.field);
        ASSERT_NE(field, nullptr) << row.managed << "." << row.field;
        EXPECT_EQ(mono_field_get_offset(field) - sizeof(MonoObject), row.offset) << row.managed << "." << row.field;
    }
}
