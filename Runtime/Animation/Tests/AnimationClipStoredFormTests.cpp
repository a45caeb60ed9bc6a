#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
const Quaternionf kIdentity(0, 0, 0, 1);

TEST(ClipStoredForm, WrittenBytesReadBackAndWriteTheSame)
{
    ScopedClip clip, copy;
    FillGoldenClip(*clip);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*clip);
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
    EXPECT_EQ(copy->GetRotationCurves().size(), 2u);
    EXPECT_EQ(copy->GetRotationCurves()[1].path, "Arm/Hand");
    EXPECT_EQ(copy->GetFloatCurves()[1].script.GetInstanceID(), 1001);
    EXPECT_EQ(copy->GetBindingConstant().genericBindings[2].isPPtrCurve, 1);
    EXPECT_EQ(copy->GetEvents()[2].functionName, "Step2");
    ASSERT_NE(copy->GetMuscleClip(), nullptr);
    EXPECT_FLOAT_EQ(copy->GetLength(), 1.0f);
    // Every list holds exactly its count.
    EXPECT_EQ(copy->GetRotationCurves().capacity(), 2u);
    EXPECT_EQ(copy->GetFloatCurves().capacity(), 2u);
    EXPECT_EQ(copy->GetPPtrCurves()[0].curve.capacity(), 2u);
    EXPECT_EQ(copy->GetEvents().capacity(), 3u);
    EXPECT_EQ(copy->GetBindingConstant().genericBindings.capacity(), 3u);
}

TEST(ClipStoredForm, HandBuiltFieldsLeadTheStream)
{
    ScopedClip clip;
    GenericBinding b;
    b.path = 7;
    b.attribute = 9;
    b.script = PPtr<Object>(0);
    b.classID = 0x1234;
    b.customType = 5;
    b.isPPtrCurve = 1;
    clip->GetBindingConstant().genericBindings = {b};
    const std::vector<uint8_t> bytes = WriteObjectBytes(*clip);
    // Name, type 1, the two bools and their padding, then seven empty lists.
    StoredBytes head;
    head.Str("").I32(1).U8(0).U8(1).U8(0).U8(0);
    for (int i = 0; i < 6; ++i)
        head.U32(0);
    ASSERT_GE(bytes.size(), head.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.data.size())), head.data);
    // The binding is 20 bytes near the end: path, attribute, reference (8), class, custom, flag.
    StoredBytes binding;
    binding.U32(1).U32(7).U32(9).I32(0).I32(0).U16(0x1234).U8(5).U8(1).U32(0).U32(0);
    ASSERT_GE(bytes.size(), binding.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - long(binding.data.size()), bytes.end()), binding.data);
}

TEST(ClipStoredForm, CompressedClipStoresTheRotationsInField6)
{
    ScopedClip clip, copy;
    FillGoldenClip(*clip);
    clip->SetCompressed(true);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*clip);
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    ASSERT_EQ(copy->GetRotationCurves().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const QuaternionCurve& a = clip->GetRotationCurves()[i];
        const QuaternionCurve& b = copy->GetRotationCurves()[i];
        EXPECT_EQ(b.path, a.path);
        EXPECT_EQ(b.curve.GetKeyCount(), a.curve.GetKeyCount());
        EXPECT_EQ(b.curve.GetPreInfinityCode(), a.curve.GetPreInfinityCode());
        EXPECT_EQ(b.curve.GetPostInfinityCode(), a.curve.GetPostInfinityCode());
    }
    // Field 5 right after the bools is written empty; field 6 then holds two records.
    size_t at = 4 + 4 /*"Wave"*/ + 4 + 4;
    uint32_t count5, count6;
    std::memcpy(&count5, &bytes[at], 4);
    std::memcpy(&count6, &bytes[at + 4], 4);
    EXPECT_EQ(count5, 0u);
    EXPECT_EQ(count6, 2u);
}

TEST(ClipStoredForm, NegativeKeyTimesAreReportedOncePerCompressedWrite)
{
    ScopedClip clip;
    clip->SetName("Early");
    QuaternionCurve c;
    c.curve = RotationCurve({{-0.5f, kIdentity}, {1.0f, kIdentity}});
    clip->GetRotationCurves() = {c, c};
    LogRecorder log;
    WriteObjectBytes(*clip);
    EXPECT_EQ(log.Size(), 0u);
    clip->SetCompressed(true);
    WriteObjectBytes(*clip);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!"});
}

TEST(ClipStoredForm, TypeTreeListsBothRotationFields)
{
    ScopedClip clip;
    TypeTree tree;
    GenerateTypeTree(*clip, tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "AnimationClip");
    EXPECT_EQ(tree.version, 4);
    struct Field
    {
        const char* path;
        const char* type;
        uint32_t meta;
    };
    const Field fields[] = {
        {"m_AnimationType", "int", 0},
        {"m_Compressed", "bool", 16},
        {"m_RotationCurves", "vector", 1},
        {"m_CompressedRotationCurves", "vector", 1},
        // The nodes inside a list carry its flag.
        {"m_CompressedRotationCurves.Array.data", "CompressedAnimationCurve", 1},
        {"m_PositionCurves.Array.data", "Vector3Curve", 1},
        {"m_FloatCurves.Array.data.script", "PPtr<MonoScript>", 1},
        {"m_PPtrCurves.Array.data.curve.Array.data", "PPtrKeyframe", 1},
        {"m_SampleRate", "float", 0},
        {"m_Bounds", "AABB", 0},
        {"m_MuscleClipSize", "unsigned int", 0},
        {"m_MuscleClip", "ClipMuscleConstant", 0},
        {"m_ClipBindingConstant.genericBindings.Array.data", "GenericBinding", 0},
        {"m_ClipBindingConstant.genericBindings.Array.data.classID", "UInt16", 0},
        {"m_Events", "vector", 1},
    };
    for (const Field& f : fields)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->type, f.type) << f.path;
        EXPECT_EQ(node->metaFlags & 0xFFu, f.meta) << f.path;
    }
    const TypeTree* curve = FindTypeTreeByPath(tree, "m_RotationCurves.Array.data.curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->type, "AnimationCurve");
    EXPECT_EQ(curve->version, 2);
    const TypeTree* key = FindTypeTreeByPath(tree, "m_RotationCurves.Array.data.curve.m_Curve.Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->byteSize, 52);
    const TypeTree* vectorKey = FindTypeTreeByPath(tree, "m_ScaleCurves.Array.data.curve.m_Curve.Array.data");
    ASSERT_NE(vectorKey, nullptr);
    EXPECT_EQ(vectorKey->byteSize, 40);
}

class CountingRemap : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        if (id)
            ++visited;
        return id;
    }
    int visited = 0;
};

TEST(ClipStoredForm, RemapVisitsEveryReference)
{
    ScopedClip clip;
    FillGoldenClip(*clip);
    CountingRemap counter;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&counter);
    clip->TransferRemap(remap);
    // 1 float-curve script, 1 object-reference script + 2 keys, 3 binding scripts, 2 mapping entries,
    // 3 event references.
    EXPECT_EQ(counter.visited, 12);
}

TEST(ClipStoredForm, TheMuscleClipIsReadIntoOneReservedBlock)
{
    ScopedClip clip, copy;
    FillGoldenClip(*clip);
    clip->SetMuscleClipSize(9000);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*clip);
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(copy->GetClipAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(copy->GetMuscleClipSize(), 9000u);
}

// ------------------------------------------------------------------------- compressed rotation curves

AnimationCurveQuat::Key QuatKey(float time, Quaternionf value, Quaternionf in = Quaternionf(0, 0, 0, 0),
                                Quaternionf out = Quaternionf(0, 0, 0, 0))
{
    AnimationCurveQuat::Key key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

AnimationCurveQuat CurveOf(std::vector<AnimationCurveQuat::Key> keys)
{
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), int(keys.size()), kCurveWrapClamp, kCurveWrapLoop);
    return curve;
}

std::vector<uint32_t> StoredTimes(const CompressedQuaternionCurve& c)
{
    std::vector<uint32_t> times(c.m_Times.m_NumItems);
    if (!times.empty())
        c.m_Times.UnpackInts(times.data());
    return times;
}

struct TimeCase
{
    std::vector<float> times;
    std::vector<uint32_t> stored;
    int bitSize;
    std::vector<float> back;
};
class CompressedTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CompressedTimes, AreHundredthsAsDifferences)
{
    std::vector<AnimationCurveQuat::Key> keys;
    for (float t : GetParam().times)
        keys.push_back(QuatKey(t, kIdentity));
    CompressedQuaternionCurve c;
    c.Compress(CurveOf(keys), "Root");
    EXPECT_EQ(StoredTimes(c), GetParam().stored);
    EXPECT_EQ(int(c.m_Times.m_BitSize), GetParam().bitSize);
    AnimationCurveQuat back;
    std::string path;
    ASSERT_TRUE(c.Decompress(back, path));
    ASSERT_EQ(size_t(back.GetKeyCount()), GetParam().back.size());
    for (size_t i = 0; i < GetParam().back.size(); ++i)
        EXPECT_EQ(back.GetKey(int(i)).time, GetParam().back[i]) << i; // exactly the float nearest
    EXPECT_EQ(path, "Root");
    EXPECT_EQ(back.GetPostInfinityCode(), kCurveWrapLoop);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Cases, CompressedTimes, ::testing::Values(
    TimeCase{{0.0f, 0.5f, 1.0f}, {0, 50, 50}, 6, {0.0f, 0.5f, 1.0f}},
    TimeCase{{0.333f}, {33}, 6, {0.33f}},
    TimeCase{{0.0f, 0.1f}, {0, 10}, 4, {0.0f, 0.1f}},
    TimeCase{{-0.5f, 0.0f, 0.5f}, {0, 50, 50}, 6, {0.0f, 0.5f, 1.0f}},
    TimeCase{{0.0f}, {0}, 0, {0.0f}},
    // Beyond the range of hundredths: the largest number (the plain conversion is undefined).
    TimeCase{{1e30f}, {0xFFFFFFFFu}, 32, {float(4294967295.0 * 0.01)}},
    TimeCase{{kNaN}, {0}, 0, {0.0f}}));

TEST(CompressedValues, LargestComponentAndSign)
{
    struct Row
    {
        Quaternionf q;
        int component;
        bool negative;
    };
    const Row rows[] = {{Quaternionf(0, 0, 0, 1), 3, false},
                        {Quaternionf(0, 0, 0, -1), 3, true},
                        {Quaternionf(0.7071068f, 0, 0, 0.7071068f), 0, false},
                        {Quaternionf(0, -0.8f, 0.6f, 0), 1, true}};
    for (const Row& row : rows)
    {
        CompressedQuaternionCurve c;
        c.Compress(CurveOf({QuatKey(0, row.q)}), "");
        ASSERT_EQ(c.m_Values.m_Data.size(), 4u);
        EXPECT_EQ(c.m_Values.m_Data[0] & 3, row.component) << row.q.x;
        EXPECT_EQ((c.m_Values.m_Data[0] >> 2) & 1, row.negative ? 1 : 0) << row.q.x;
        AnimationCurveQuat back;
        std::string path;
        ASSERT_TRUE(c.Decompress(back, path));
        const Quaternionf v = back.GetKey(0).value;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], row.q[i], 2.0f / 511.0f) << i; // one step of the 9-bit component
    }
    // (0, 0, 0, -1): the three small components decode just below 0.
    CompressedQuaternionCurve c;
    c.Compress(CurveOf({QuatKey(0, Quaternionf(0, 0, 0, -1))}), "");
    AnimationCurveQuat back;
    std::string path;
    ASSERT_TRUE(c.Decompress(back, path));
    EXPECT_NEAR(back.GetKey(0).value.x, -0.002f, 0.0005f);
    EXPECT_NEAR(back.GetKey(0).value.y, -0.001f, 0.0005f);
    EXPECT_NEAR(back.GetKey(0).value.z, -0.001f, 0.0005f);
    EXPECT_NEAR(back.GetKey(0).value.w, -1.0f, 1e-5f);
}

TEST(CompressedSlopes, InOnlyUnlessATangentIsBroken)
{
    const Quaternionf a(0.1f, -0.2f, 0.3f, 0.4f), b(-0.5f, 0.5f, 0.0f, 0.25f);
    std::vector<AnimationCurveQuat::Key> keys = {QuatKey(0, kIdentity, a, a), QuatKey(1, kIdentity, b, b)};
    CompressedQuaternionCurve joined;
    joined.Compress(CurveOf(keys), "");
    EXPECT_EQ(joined.m_Slopes.m_NumItems, 8u);
    keys[1].outSlope.w = 0.3f;
    CompressedQuaternionCurve broken;
    broken.Compress(CurveOf(keys), "");
    EXPECT_EQ(broken.m_Slopes.m_NumItems, 16u);
    AnimationCurveQuat back;
    std::string path;
    ASSERT_TRUE(broken.Decompress(back, path));
    const float tolerance = broken.m_Slopes.m_Range / 63.0f + 1e-6f;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(back.GetKey(k).inSlope[i], keys[size_t(k)].inSlope[i], tolerance);
            EXPECT_NEAR(back.GetKey(k).outSlope[i], keys[size_t(k)].outSlope[i], tolerance);
        }

    CompressedQuaternionCurve flat;
    flat.Compress(CurveOf({QuatKey(0, kIdentity), QuatKey(1, kIdentity)}), "");
    EXPECT_EQ(flat.m_Slopes.m_Range, 0.0f);
    for (uint8_t byte : flat.m_Slopes.m_Data)
        EXPECT_EQ(byte, 0);
    ASSERT_TRUE(flat.Decompress(back, path));
    EXPECT_EQ(back.GetKey(1).outSlope, Quaternionf(0, 0, 0, 0));
}

TEST(CompressedCurves, WithoutKeysAndDamagedCounts)
{
    AnimationCurveQuat none;
    none.SetPreInfinity(2);
    CompressedQuaternionCurve c;
    c.Compress(none, "Empty");
    EXPECT_EQ(c.m_Times.m_NumItems, 0u);
    EXPECT_EQ(c.m_Values.m_NumItems, 0u);
    EXPECT_EQ(c.m_Slopes.m_NumItems, 0u);
    EXPECT_EQ(c.m_Times.m_BitSize, 0);
    EXPECT_EQ(c.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(c.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
    AnimationCurveQuat back = RotationCurve({{0, kIdentity}});
    std::string path;
    ASSERT_TRUE(c.Decompress(back, path));
    EXPECT_EQ(back.GetKeyCount(), 0);
    EXPECT_EQ(path, "Empty");
    EXPECT_EQ(back.GetPreInfinityCode(), kCurveWrapLoop);

    // A record announcing more values than times is refused; the clip reads the curve empty.
    CompressedQuaternionCurve damaged;
    damaged.Compress(CurveOf({QuatKey(0, kIdentity), QuatKey(1, kIdentity)}), "Arm");
    damaged.m_Times.PackInts(std::vector<uint32_t>{0}.data(), 1);
    EXPECT_FALSE(damaged.Decompress(back, path));
    ScopedClip clip;
    clip->SetName("Hurt");
    LogRecorder log;
    clip->DecompressRotationCurves({damaged});
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "Arm");
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 0);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Hurt"), std::string::npos);
    EXPECT_NE(log.Messages()[0].find("Arm"), std::string::npos);

    std::vector<CompressedQuaternionCurve> out(3);
    ScopedClip empty;
    empty->CompressRotationCurves(out);
    EXPECT_TRUE(out.empty());
}
} // namespace
