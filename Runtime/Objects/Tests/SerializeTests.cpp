#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/ScriptingHooks.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <gtest/gtest.h>

namespace
{
struct Holder
{
    PPtr<TagManager> manager;
    std::vector<PPtr<Object>> others;
    std::string label;
    int32_t count = 0;

    static const char* GetTypeString() { return "Holder"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(manager, "manager", kMetaStrongReference);
        transfer.Transfer(others, "others");
        transfer.Transfer(count, "count");
    }
};

class AddOneHundred : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        seen.push_back(std::make_pair(id, metaFlags));
        return id + 100;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};
}

TEST(Transfer, ReferencesStringsAndAlignmentInTheBinaryLayout)
{
    Holder source;
    source.label = "abcde";
    source.manager.SetInstanceID(-12);
    source.others = {PPtr<Object>(4), PPtr<Object>(0)};
    source.count = 7;
    BinaryWriteTransfer writer;
    source.Transfer(writer);
    // 4 + 5 + 3 padding, reference as (ID, 0), count 2 then two references, then the int.
    ASSERT_EQ(writer.GetBuffer().size(), size_t(12 + 8 + 4 + 16 + 4));
    EXPECT_EQ(writer.GetBuffer()[12], 0xF4);  // -12
    EXPECT_EQ(writer.GetBuffer()[16], 0);

    Holder copy;
    BinaryReadTransfer reader(writer.GetBuffer().data(), writer.GetBuffer().size());
    copy.Transfer(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(copy.label, "abcde");
    EXPECT_EQ(copy.manager.GetInstanceID(), -12);
    ASSERT_EQ(copy.others.size(), 2u);
    EXPECT_EQ(copy.others[0].GetInstanceID(), 4);
    EXPECT_EQ(copy.count, 7);
}

TEST(Transfer, RemapVisitsEveryReferenceWithItsMetaFlags)
{
    Holder holder;
    holder.manager.SetInstanceID(2);
    holder.others = {PPtr<Object>(4), PPtr<Object>(6)};
    AddOneHundred functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    holder.Transfer(remap);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{2, kMetaStrongReference}, {4, 0}, {6, 0}};
    EXPECT_EQ(functor.seen, expected);
    EXPECT_EQ(holder.manager.GetInstanceID(), 102);
    EXPECT_EQ(holder.others[1].GetInstanceID(), 106);

    PPtrRemapTransfer readOnly(0, false);
    readOnly.SetFunctor(&functor);
    holder.Transfer(readOnly);
    EXPECT_EQ(holder.manager.GetInstanceID(), 102);

    readOnly.PushMetaFlag(0x40);
    readOnly.PushMetaFlag(0x10000);
    EXPECT_EQ(readOnly.GetMetaFlags(), 0x10040u);
    readOnly.PopMetaFlag();
    EXPECT_EQ(readOnly.GetMetaFlags(), 0x40u);
}

TEST(Transfer, TypeTreeShapesAndSizes)
{
    Holder holder;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(holder, "holder");
    EXPECT_EQ(tree.type, "Holder");
    EXPECT_EQ(tree.byteSize, -1);
    const TypeTree* reference = FindTypeTreeByPath(tree, "manager");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->type, "PPtr<TagManager>");
    EXPECT_EQ(reference->byteSize, 8);
    EXPECT_EQ(FindTypeTreeByPath(tree, "manager.m_PathID")->type, "int");
    EXPECT_EQ(FindTypeTreeByPath(tree, "others.Array.data")->type, "PPtr<Object>");
    EXPECT_EQ(FindTypeTreeByPath(tree, "others.Array.size")->byteSize, 4);
    EXPECT_NE(FindTypeTreeByPath(tree, "label")->metaFlags & kMetaAnyChildUsesAlignBytes, 0u);
    // Depth-first numbering: holder, label (3 nodes below), manager (2), others (5), count.
    EXPECT_EQ(FindTypeTreeByPath(tree, "count")->index, 14);
}

TEST(Transfer, ReadsPastTheEndGiveZerosAndOneMessage)
{
    const uint8_t bytes[6] = {1, 0, 0, 0, 9, 9};
    LogRecorder log;
    BinaryReadTransfer reader(bytes, sizeof(bytes));
    int32_t first = 0, second = 5, third = 5;
    reader.Transfer(first, "first");
    reader.Transfer(second, "second");
    reader.Transfer(third, "third");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_TRUE(reader.IsCorrupted());
    EXPECT_EQ(log.Count("corrupted"), 1u);
}

namespace
{
std::vector<std::string> s_HookCalls;
uint32_t NewPinned(void*) { s_HookCalls.push_back("pin"); return 77; }
void FreeHandle(uint32_t handle) { s_HookCalls.push_back("free " + std::to_string(handle)); }
void SetCachedPtr(void*, Object* native) { s_HookCalls.push_back(native ? "set" : "clear"); }
}

TEST(Object, ManagedWrapperIsUnlinkedWhenTheObjectGoes)
{
    s_HookCalls.clear();
    const ScriptingObjectHooks hooks = {&NewPinned, &FreeHandle, &SetCachedPtr, nullptr};
    SetScriptingObjectHooks(&hooks);
    int wrapper = 0;
    Object* object = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    Object::SetCachedScriptingObject(*object, &wrapper);
    EXPECT_EQ(object->GetScriptingHandle(), 77u);
    EXPECT_EQ(object->GetCachedScriptingObject(), &wrapper);
    DeleteObjectLocked(object);
    SetScriptingObjectHooks(nullptr);
    EXPECT_EQ(s_HookCalls, std::vector<std::string>({"pin", "clear", "free 77"}));
}

namespace
{
void NoOpClassCallback() {}
}

TEST(ClassRegistry, ASecondRegisterClassIDLogsAndReplaces)
{
    LogRecorder log;
    RegisterClassID(7, nullptr, &NoOpClassCallback, nullptr, nullptr);
    EXPECT_FALSE(log.Contains("ClassID: 7 is already registered"));
    RegisterClassID(7, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("ClassID: 7 is already registered. ClassID's have to be unique"));
    RegisterClassID(300, nullptr, &NoOpClassCallback, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("ClassID: 300 is outside the range"));
}

// A second initialization before the clean-up registers nothing again (each class once), with an
// error saying so.
TEST(ClassRegistry, ASecondInitializationRegistersNothingAgain)
{
    LogRecorder log;
    InitializeObjectModel();
    EXPECT_FALSE(log.Contains("is already registered"));
    EXPECT_TRUE(log.Contains("The object model is already initialized"));
    ScopedObject manager(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(manager.Get(), nullptr);
}

TEST(PPtr, ResolvesOnlyToTheReferencedClass)
{
    ScopedObject manager(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    TagManager* object = static_cast<TagManager*>(manager.Get());
    PPtr<TagManager> typed(object);
    EXPECT_EQ(typed.GetInstanceID(), object->GetInstanceID());
    EXPECT_EQ(typed.Get(), object);
    EXPECT_EQ(PPtr<GlobalGameManager>(object->GetInstanceID()).Get(), object);
    EXPECT_EQ(PPtr<NamedObject>(object->GetInstanceID()).Get(), nullptr);
    EXPECT_EQ(PPtr<TagManager>().Get(), nullptr);
    EXPECT_EQ(PPtr<TagManager>::GetTypeString(), "PPtr<TagManager>");
}
