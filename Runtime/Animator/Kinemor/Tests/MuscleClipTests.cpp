// The muscle clip constant: its defaults, its stored form (hand-written golden bytes read and
// written back byte for byte, the default constant's stream, the type tree), its blob layout (a
// copy read in place writes the same stream) and damaged streams (every truncation, every word
// replaced by a boundary value, out-of-range index entries, refused allocations).

#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace MuscleClipTests
{
using namespace Kinemor;
using Kinemor::memory::ChainedAllocator;
using Kinemor::memory::InPlaceAllocator;

// The stream of a muscle clip written by hand, field by field in the stored order.
class ClipBytes : public StoredBytesOf<ClipBytes>
{
public:
    ClipBytes& F4(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
    ClipBytes& Identity() { return F4(0, 0, 0, 0).F4(0, 0, 0, 1).F4(1, 1, 1, 1); }
    // A transform whose twelve values count up from base.
    ClipBytes& Counting(float base)
    {
        for (int i = 0; i < 12; ++i)
            F32(base + float(i));
        return *this;
    }
    ClipBytes& Floats(uint32_t count, float base, float step)
    {
        for (uint32_t i = 0; i < count; ++i)
            F32(base + step * float(i));
        return *this;
    }
    ClipBytes& DefaultHand() { return Identity().U32(20).Floats(20, 0, 0).Floats(4, 0, 0); }
    ClipBytes& DefaultPose()
    {
        Identity().F4(0, 0, 0, 0).F4(0, 0, 0, 0).U32(4);
        for (int goal = 0; goal < 4; ++goal)
            Identity().F32(0).F32(0);
        return DefaultHand().DefaultHand().U32(52).Floats(52, 0, 0);
    }
    ClipBytes& EmptyClip()
    {
        return U32(0).U32(0)                            // streamed: no words, no curves
            .I32(0).U32(0).F32(0).F32(0).U32(0)         // dense: no frames, no samples
            .U32(0)                                     // constant: no values
            .U32(0);                                    // binding: no values
    }
    ClipBytes& IndexArray(const std::vector<std::pair<int, int32_t>>& set)
    {
        indexAt = data.size() + 4;
        U32(134);
        for (int i = 0; i < 134; ++i)
        {
            int32_t value = -1;
            for (const auto& entry : set)
                if (entry.first == i)
                    value = entry.second;
            I32(value);
        }
        return *this;
    }
    ClipBytes& Flags(const bool (&flags)[10])
    {
        for (bool flag : flags)
            U8(flag ? 1 : 0);
        return Align();
    }

    size_t indexAt = 0; // the first index entry
};

std::vector<uint8_t> DefaultConstantBytes()
{
    const bool flags[10] = {false, false, false, false, false, false, false, true, false, false};
    ClipBytes b;
    b.DefaultPose();
    for (int i = 0; i < 5; ++i)
        b.Identity();
    b.F4(0, 0, 0, 0).EmptyClip();
    b.F32(0).F32(1).F32(0).F32(0).F32(0).F32(0);
    return b.IndexArray({}).U32(0).Flags(flags).data;
}

// The golden constant: a posed delta, 2 streamed words, 3 frames of 2 dense curves, 1 constant
// value, 3 bindings, 2 value deltas, 4 index entries set, and flags other than the defaults.
ClipBytes GoldenBytes()
{
    ClipBytes b;
    // m_DeltaPose: root, look-at, four goals, two hands, 52 muscles.
    b.Counting(1).F4(0.5f, 1.5f, 2.5f, 0).F4(0.1f, 0.2f, 0.3f, 0.4f).U32(4);
    for (int goal = 0; goal < 4; ++goal)
        b.Counting(100 + 20.0f * goal).F32(0.25f * goal).F32(1 - 0.25f * goal);
    for (int hand = 0; hand < 2; ++hand)
        b.Counting(200 + 50.0f * hand).U32(20).Floats(20, 0.01f + hand, 0.01f).F32(1).F32(2).F32(3).F32(4 + hand);
    b.U32(52).Floats(52, -0.5f, 0.02f);
    // m_StartX .. m_MotionStopX, m_AverageSpeed.
    for (int i = 0; i < 5; ++i)
        b.Counting(300 + 12.0f * i);
    b.F4(1, 0, 2, 0);
    // m_Clip: streamed, dense, constant blocks and the binding.
    b.U32(2).U32(0xDEADBEEF).U32(0x01020304).U32(0);
    b.I32(3).U32(2).F32(30).F32(0.5f).U32(6).Floats(6, 10, 1);
    b.U32(1).F32(42);
    b.U32(3);
    for (uint32_t i = 0; i < 3; ++i)
        b.U32(0x1000 + i).U32(7 * i).U32(1).U32(i);
    // Times and root-motion values.
    b.F32(0.25f).F32(1.75f).F32(0.5f).F32(0.125f).F32(0.0625f).F32(3);
    b.IndexArray({{0, 0}, {7, 1}, {42, 2}, {133, 1}});
    b.U32(2).F32(0).F32(1).F32(-1).F32(2);
    const bool flags[10] = {true, true, false, true, false, true, false, false, true, true};
    return b.Flags(flags);
}

std::vector<uint8_t> Write(ClipMuscleConstant& constant, memory::Allocator* allocator)
{
    BinaryWriteTransfer writer;
    if (allocator)
        constant.TransferWrite(writer, *allocator);
    else
        writer.Transfer(constant, "m_MuscleClip");
    return writer.GetBuffer();
}

// Reads into the constant; whether the read took the bytes whole.
bool Read(ClipMuscleConstant& constant, const std::vector<uint8_t>& bytes, memory::Allocator& allocator)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    constant.TransferRead(reader, allocator);
    EXPECT_EQ(reader.GetAllocator(), nullptr) << "the allocator is the transfer's for the walk only";
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}

void ExpectIdentity(const xform& x)
{
    const xform identity;
    EXPECT_EQ(0, std::memcmp(&x, &identity, sizeof(xform)));
}

TEST(MuscleClip, ADefaultConstantIsTheResetPoseOverAnEmptyClip)
{
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    EXPECT_EQ(GetClipLength(*constant), 1.0f);
    for (int32_t index : constant->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_EQ(constant->m_ValueArrayDeltaCount, 0u);
    EXPECT_TRUE(constant->m_ValueArrayDelta.IsNull());
    EXPECT_TRUE(constant->m_Clip.IsNull());
    const bool flags[10] = {constant->m_Mirror, constant->m_LoopTime, constant->m_LoopBlend,
                            constant->m_LoopBlendOrientation, constant->m_LoopBlendPositionY,
                            constant->m_LoopBlendPositionXZ, constant->m_KeepOriginalOrientation,
                            constant->m_KeepOriginalPositionY, constant->m_KeepOriginalPositionXZ,
                            constant->m_HeightFromFeet};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(flags[i], i == 7) << i;
    const HumanPose& pose = constant->m_DeltaPose;
    ExpectIdentity(pose.m_RootX);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        ExpectIdentity(goal.m_X);
        EXPECT_EQ(goal.m_WeightT, 0.0f);
        EXPECT_EQ(goal.m_WeightR, 0.0f);
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(pose.m_LookAtPosition[lane], 0.0f);
        EXPECT_EQ(pose.m_LookAtWeight[lane], 0.0f);
    }
    for (float dof : pose.m_DoFArray)
        EXPECT_EQ(dof, 0.0f);
    for (const HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        ExpectIdentity(hand->m_GrabX);
        for (float dof : hand->m_DoFArray)
            EXPECT_EQ(dof, 0.0f);
        EXPECT_EQ(hand->m_Override + hand->m_CloseOpen + hand->m_InOut + hand->m_Grab, 0.0f);
    }
    ExpectIdentity(constant->m_StartX);
    ExpectIdentity(constant->m_MotionStopX);
    EXPECT_EQ(alignof(ClipMuscleConstant), 16u);
}

TEST(MuscleClip, WritingADefaultConstantStoresEmptyBlocksAndKeepsThemLinked)
{
    ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    EXPECT_EQ(Write(*constant, &allocator), DefaultConstantBytes());
    ASSERT_FALSE(constant->m_Clip.IsNull());
    const Clip& clip = *constant->m_Clip.Get();
    EXPECT_EQ(GetClipCurveCount(clip), 0u);
    EXPECT_EQ(clip.m_StreamedClip.dataCount, 0u);
    EXPECT_TRUE(clip.m_DenseClip.m_SampleArray.IsNull());
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 0);
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 0.0f);
    ASSERT_FALSE(clip.m_Binding.IsNull());
    EXPECT_EQ(clip.m_Binding->m_Count, 0u);
    EXPECT_TRUE(clip.m_Binding->m_ValueArray.IsNull());
    // Both came from the allocator, and a second write uses them.
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    const uint8_t* cursor = allocator.GetCursor();
    EXPECT_EQ(Write(*constant, &allocator), DefaultConstantBytes());
    EXPECT_EQ(allocator.GetCursor(), cursor);

    // Read back: the dense block's count of 0 leaves its sample array null.
    std::unique_ptr<ClipMuscleConstant> read(new ClipMuscleConstant());
    ASSERT_TRUE(Read(*read, DefaultConstantBytes(), allocator));
    ASSERT_FALSE(read->m_Clip.IsNull());
    EXPECT_TRUE(read->m_Clip->m_DenseClip.m_SampleArray.IsNull());
    EXPECT_TRUE(read->m_Clip->m_StreamedClip.data.IsNull());
    EXPECT_FALSE(read->m_Clip->m_Binding.IsNull());
}

TEST(MuscleClip, GoldenBytesReadIntoAFreshConstantAndWriteBackTheSame)
{
    const std::vector<uint8_t> golden = GoldenBytes().data;
    ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    LogRecorder log;
    ASSERT_TRUE(Read(*constant, golden, allocator));

    const HumanPose& pose = constant->m_DeltaPose;
    EXPECT_EQ(pose.m_RootX.s.w, 12.0f);
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.4f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.t.x, 160.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightR, 0.25f);
    EXPECT_EQ(pose.m_RightHandPose.m_GrabX.t.y, 251.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], (0.01f + 1) + 0.01f * float(19));
    EXPECT_EQ(pose.m_RightHandPose.m_Grab, 5.0f);
    EXPECT_EQ(pose.m_DoFArray[51], -0.5f + 0.02f * float(51));
    EXPECT_EQ(constant->m_MotionStopX.t.x, 348.0f);
    EXPECT_EQ(constant->m_AverageSpeed.z, 2.0f);
    EXPECT_EQ(GetClipLength(*constant), 1.5f);
    EXPECT_EQ(constant->m_AverageAngularSpeed, 3.0f);

    ASSERT_FALSE(constant->m_Clip.IsNull());
    const Clip& clip = *constant->m_Clip.Get();
    ASSERT_EQ(clip.m_StreamedClip.dataCount, 2u);
    EXPECT_EQ(clip.m_StreamedClip.data[1], 0x01020304u);
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 3);
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 30.0f);
    ASSERT_EQ(clip.m_DenseClip.m_SampleArrayCount, 6u);
    EXPECT_EQ(clip.m_DenseClip.m_SampleArray[5], 15.0f);
    ASSERT_EQ(clip.m_ConstantClip.dataCount, 1u);
    EXPECT_EQ(clip.m_ConstantClip.data[0], 42.0f);
    EXPECT_EQ(GetClipCurveCount(clip), 3u);
    ASSERT_FALSE(clip.m_Binding.IsNull());
    ASSERT_EQ(clip.m_Binding->m_Count, 3u) << "exactly the stored entries";
    EXPECT_EQ(clip.m_Binding->m_ValueArray[2].m_ID, 0x1002u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[2].m_TypeID, 14u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[2].m_Type, 1u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[2].m_Index, 2u);
    EXPECT_EQ(constant->m_IndexArray[42], 2);
    EXPECT_EQ(constant->m_IndexArray[133], 1);
    EXPECT_EQ(constant->m_IndexArray[132], -1);
    ASSERT_EQ(constant->m_ValueArrayDeltaCount, 2u);
    EXPECT_EQ(GetValueDelta(*constant, 1).m_Stop, 2.0f);
    EXPECT_EQ(GetValueDelta(*constant, 2).m_Start, 0.0f) << "past the stored deltas";
    EXPECT_TRUE(constant->m_Mirror);
    EXPECT_FALSE(constant->m_KeepOriginalPositionY);
    EXPECT_TRUE(constant->m_HeightFromFeet);
    // Two deltas for three curve values are reported once; no index entry is changed.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("2 value deltas for 3"), std::string::npos);

    EXPECT_EQ(Write(*constant, &allocator), golden);
    // Read again into the same constant: filled again, still the same bytes.
    ASSERT_TRUE(Read(*constant, golden, allocator));
    EXPECT_EQ(Write(*constant, nullptr), golden);
}

TEST(MuscleClip, EveryWrittenConstantRoundTrips)
{
    ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> built(new ClipMuscleConstant());
    // Built in memory, as a clip's builder would: arrays from the allocator.
    Clip* clip = memory::New<Clip>(allocator);
    float* samples = memory::NewArray<float>(allocator, 8);
    ValueArrayConstant* binding = memory::New<ValueArrayConstant>(allocator);
    ValueConstant* values = memory::NewArray<ValueConstant>(allocator, 4);
    ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, 4);
    ASSERT_TRUE(clip && samples && binding && values && deltas);
    for (int i = 0; i < 8; ++i)
        samples[i] = float(i) * 0.5f;
    for (uint32_t i = 0; i < 4; ++i)
    {
        values[i].m_ID = 77 + i;
        values[i].m_Index = i;
        deltas[i].m_Start = float(i);
    }
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 4;
    clip->m_DenseClip.m_SampleArrayCount = 8;
    clip->m_DenseClip.m_SampleArray.Set(samples);
    binding->m_Count = 4;
    binding->m_ValueArray.Set(values);
    clip->m_Binding.Set(binding);
    built->m_Clip.Set(clip);
    built->m_ValueArrayDeltaCount = 4;
    built->m_ValueArrayDelta.Set(deltas);
    built->m_IndexArray[50] = 3;
    built->m_DeltaPose.m_DoFArray[10] = 0.75f;
    built->m_LoopTime = true;

    std::unique_ptr<ClipMuscleConstant> empty(new ClipMuscleConstant());
    for (ClipMuscleConstant* constant : {built.get(), empty.get()})
    {
        const std::vector<uint8_t> first = Write(*constant, &allocator);
        ChainedAllocator other(4096);
        std::unique_ptr<ClipMuscleConstant> read(new ClipMuscleConstant());
        ASSERT_TRUE(Read(*read, first, other));
        EXPECT_EQ(Write(*read, &other), first);
    }
}

TEST(MuscleClip, ACopiedBlobReadsInPlaceAsTheConstant)
{
    const std::vector<uint8_t> golden = GoldenBytes().data;
    ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    LogRecorder log;
    ASSERT_TRUE(Read(*constant, golden, allocator));

    // Every field of the copy lies at its offset in memory: writing the copy read in place gives
    // the constant's stream, here and after a second byte copy elsewhere.
    ChainedAllocator destination(4096);
    size_t bytes = 0;
    ClipMuscleConstant* copy = CopyBlob(*constant, destination, bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_GE(bytes, sizeof(ClipMuscleConstant));
    EXPECT_EQ(Write(*copy, nullptr), golden);
    std::vector<uint8_t> moved(bytes + 64);
    uint8_t* at = reinterpret_cast<uint8_t*>((uintptr_t(moved.data()) + 15) & ~uintptr_t(15));
    std::memcpy(at, copy, bytes);
    std::memset(copy, 0, bytes);
    EXPECT_EQ(Write(*reinterpret_cast<ClipMuscleConstant*>(at), nullptr), golden);
}

TEST(MuscleClip, TheTypeTreeNamesEveryNode)
{
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, constant.get(), sizeof(ClipMuscleConstant));
    constant->TransferTypeTree(transfer);
    EXPECT_EQ(tree.name, "m_MuscleClip");
    EXPECT_EQ(tree.type, "ClipMuscleConstant");
    EXPECT_EQ(tree.version, 2);

    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_DeltaPose", "HumanPose"},
        {"m_DeltaPose.m_RootX", "xform"},
        {"m_DeltaPose.m_RootX.q", "float4"},
        {"m_DeltaPose.m_RootX.q.w", "float"},
        {"m_DeltaPose.m_LookAtWeight", "float4"},
        {"m_DeltaPose.m_GoalArray", "staticvector"},
        {"m_DeltaPose.m_GoalArray.Array", "Array"},
        {"m_DeltaPose.m_GoalArray.Array.data", "HumanGoal"},
        {"m_DeltaPose.m_GoalArray.Array.data.m_X", "xform"},
        {"m_DeltaPose.m_GoalArray.Array.data.m_WeightR", "float"},
        {"m_DeltaPose.m_LeftHandPose", "HandPose"},
        {"m_DeltaPose.m_LeftHandPose.m_GrabX", "xform"},
        {"m_DeltaPose.m_LeftHandPose.m_DoFArray", "staticvector"},
        {"m_DeltaPose.m_LeftHandPose.m_DoFArray.Array.data", "float"},
        {"m_DeltaPose.m_RightHandPose.m_Grab", "float"},
        {"m_DeltaPose.m_DoFArray", "staticvector"},
        {"m_StartX", "xform"},
        {"m_LeftFootStartX", "xform"},
        {"m_RightFootStartX", "xform"},
        {"m_MotionStartX", "xform"},
        {"m_MotionStopX", "xform"},
        {"m_AverageSpeed", "float4"},
        {"m_Clip", "OffsetPtr"},
        {"m_Clip.data", "Clip"},
        {"m_Clip.data.m_StreamedClip", "StreamedClip"},
        {"m_Clip.data.m_StreamedClip.data", "vector"},
        {"m_Clip.data.m_StreamedClip.data.Array.data", "unsigned int"},
        {"m_Clip.data.m_StreamedClip.curveCount", "unsigned int"},
        {"m_Clip.data.m_DenseClip", "DenseClip"},
        {"m_Clip.data.m_DenseClip.m_FrameCount", "int"},
        {"m_Clip.data.m_DenseClip.m_CurveCount", "unsigned int"},
        {"m_Clip.data.m_DenseClip.m_BeginTime", "float"},
        {"m_Clip.data.m_DenseClip.m_SampleArray", "vector"},
        {"m_Clip.data.m_DenseClip.m_SampleArray.Array.data", "float"},
        {"m_Clip.data.m_ConstantClip", "ConstantClip"},
        {"m_Clip.data.m_ConstantClip.data.Array.data", "float"},
        {"m_Clip.data.m_Binding", "OffsetPtr"},
        {"m_Clip.data.m_Binding.data", "ValueArrayConstant"},
        {"m_Clip.data.m_Binding.data.m_ValueArray", "vector"},
        {"m_Clip.data.m_Binding.data.m_ValueArray.Array.data", "ValueConstant"},
        {"m_Clip.data.m_Binding.data.m_ValueArray.Array.data.m_Index", "unsigned int"},
        {"m_StartTime", "float"},
        {"m_AverageAngularSpeed", "float"},
        {"m_IndexArray", "staticvector"},
        {"m_IndexArray.Array.data", "int"},
        {"m_ValueArrayDelta", "vector"},
        {"m_ValueArrayDelta.Array.data", "ValueDelta"},
        {"m_ValueArrayDelta.Array.data.m_Stop", "float"},
        {"m_Mirror", "bool"},
        {"m_HeightFromFeet", "bool"},
    };
    for (const auto& node : nodes)
    {
        const TypeTree* found = FindTypeTreeByPath(tree, node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->type, node.type) << node.path;
    }
    EXPECT_EQ(tree.children.size(), 26u);
    EXPECT_EQ(tree.children.back().name, "m_HeightFromFeet");

    // No field carries a meta flag; only the stream's closing alignment after the flags is marked.
    std::vector<const TypeTree*> pending = {&tree};
    size_t visited = 0;
    while (!pending.empty())
    {
        const TypeTree* node = pending.back();
        pending.pop_back();
        ++visited;
        const uint32_t expected = node == &tree ? uint32_t(kMetaAnyChildUsesAlignBytes)
                                  : node->name == "m_HeightFromFeet" ? uint32_t(kMetaAlignBytes)
                                                                      : 0u;
        EXPECT_EQ(node->metaFlags, expected) << node->name;
        for (const TypeTree& child : node->children)
            pending.push_back(&child);
    }
    EXPECT_GT(visited, 150u);
}

TEST(MuscleClip, IndexEntriesThatNameNoCurveValueAreClearedWithOneWarning)
{
    ClipBytes golden = GoldenBytes();
    // Three curve values: 3, -2 and 2^31 - 1 name none of them; 2 does.
    PutU32(golden.data, golden.indexAt + 4 * 0, 3);
    PutU32(golden.data, golden.indexAt + 4 * 7, uint32_t(-2));
    PutU32(golden.data, golden.indexAt + 4 * 42, 0x7FFFFFFF);
    PutU32(golden.data, golden.indexAt + 4 * 100, 2);
    ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    LogRecorder log;
    ASSERT_TRUE(Read(*constant, golden.data, allocator));
    EXPECT_EQ(constant->m_IndexArray[0], -1);
    EXPECT_EQ(constant->m_IndexArray[7], -1);
    EXPECT_EQ(constant->m_IndexArray[42], -1);
    EXPECT_EQ(constant->m_IndexArray[100], 2);
    EXPECT_EQ(constant->m_IndexArray[133], 1);
    const std::vector<LogRecorder::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].message.find("3 humanoid index entries"), std::string::npos) << entries[0].message;
    EXPECT_EQ(entries[0].mode, uint32_t(kLogModeEngineWarning));
}

TEST(MuscleClip, ARefusedAllocationFailsTheReadWithoutLinkingTheRecord)
{
    const std::vector<uint8_t> golden = GoldenBytes().data;
    for (size_t room : {size_t(0), sizeof(Clip), sizeof(Clip) + 16})
    {
        alignas(16) uint8_t buffer[256];
        InPlaceAllocator allocator(buffer, room);
        std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
        LogRecorder log;
        EXPECT_FALSE(Read(*constant, golden, allocator)) << room;
        EXPECT_EQ(constant->m_Clip.IsNull(), room < sizeof(Clip)) << room;
        if (!constant->m_Clip.IsNull())
        {
            // The streamed words fitted or not; the samples after them never did.
            EXPECT_TRUE(constant->m_Clip->m_DenseClip.m_SampleArray.IsNull()) << room;
            EXPECT_EQ(constant->m_Clip->m_DenseClip.m_SampleArrayCount, 0u) << room;
            EXPECT_TRUE(constant->m_Clip->m_Binding.IsNull()) << room;
        }
        EXPECT_TRUE(constant->m_ValueArrayDelta.IsNull()) << room;
        EXPECT_GE(log.Entries().size(), 1u) << room;
        EXPECT_NE(log.Entries()[0].message.find("could not be allocated"), std::string::npos) << room;
    }
}

// Every damaged copy of the golden stream: read into a fresh constant, refused or read whole, never
// filling a fixed array past its capacity (the sanitizer build stops there) and never taking more
// from the allocator than the bytes read plus a fixed cost.
const uint32_t kBoundaryValues[] = {0u, 1u, 3u, 134u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};

TEST(MuscleClip, DamagedStreamsAreRefusedOrReadWithinTheirBytes)
{
    const std::vector<uint8_t> golden = GoldenBytes().data;
    size_t refused = 0, read = 0, copies = 0;
    LogRecorder log;
    auto work = [&](const std::vector<uint8_t>& bytes, const std::string& label) {
        ++copies;
        ChainedAllocator allocator(4096);
        std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        constant->TransferRead(reader, allocator);
        size_t taken = 0;
        for (const ChainedAllocator::Block* block = allocator.GetHead(); block; block = block->next)
            taken += block->capacity;
        EXPECT_LE(taken, bytes.size() + 8 * 4096) << label;
        if (reader.IsCorrupted())
        {
            ++refused;
            return;
        }
        ++read;
        // What read whole is consistent: its arrays lie in its bytes and it writes again.
        const Clip* clip = constant->m_Clip.Get();
        ASSERT_NE(clip, nullptr) << label;
        EXPECT_LE(size_t(clip->m_DenseClip.m_SampleArrayCount) * 4, bytes.size()) << label;
        EXPECT_LE(size_t(clip->m_Binding->m_Count) * 16, bytes.size()) << label;
        const uint64_t curves = GetClipCurveCount(*clip);
        for (int32_t index : constant->m_IndexArray)
            EXPECT_TRUE(index == -1 || (index >= 0 && uint64_t(index) < curves)) << label;
        BinaryWriteTransfer writer;
        constant->TransferWrite(writer, allocator);
        EXPECT_FALSE(writer.GetBuffer().empty());
    };
    for (size_t length = 0; length < golden.size(); ++length)
        work(std::vector<uint8_t>(golden.begin(), golden.begin() + long(length)), "cut" + std::to_string(length));
    for (size_t at = 0; at + 4 <= golden.size(); at += 4)
        for (uint32_t value : kBoundaryValues)
        {
            std::vector<uint8_t> bytes = golden;
            PutU32(bytes, at, value);
            work(bytes, "word" + std::to_string(at) + "=" + std::to_string(value));
        }
    EXPECT_GT(copies, 3000u);
    EXPECT_GT(refused, golden.size()) << "every cut and the oversized counts";
    EXPECT_GT(read, copies / 2) << "most values are plain data";
}
} // namespace MuscleClipTests
