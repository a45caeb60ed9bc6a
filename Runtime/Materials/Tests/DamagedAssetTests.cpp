// Damaged copies of the asset fixtures: truncated at every byte, bits flipped (seeded), every
// word set to 2^31 and 0xFFFFFFFF (counts and string lengths among them). Each copy is read into
// a fresh object and loaded; the reader reports what it cannot read, nothing crashes (the
// sanitizer build aborts on a fault) and the allocators' peaks rise by no more than a small
// multiple of the data.

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/ProgramSource.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/PeakHeapRise.h"

#include <random>

namespace
{
struct FixtureCase
{
    const char* name;
    int classID;
    StoredBytes (*make)();
};

const FixtureCase kFixtures[] = {
    {"Material", ClassID::Material, &MaterialFixture},
    {"Shader", ClassID::Shader, &ShaderFixture},
    {"ScriptMapper", ClassID::ScriptMapper, &ScriptMapperFixture},
    {"ComputeShader", ClassID::ComputeShader, &ComputeShaderFixture},
    {"ProgramSource", ClassID::ProgramSource, &ProgramSourceFixture},
};

class DamagedAssetTest : public MaterialsTest, public ::testing::WithParamInterface<FixtureCase>
{
protected:
    // Reads one damaged copy; returns whether the reader reported it.
    bool ReadCopy(const std::vector<uint8_t>& bytes, size_t& peak)
    {
        Object* object = Object::Produce(GetParam().classID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        bool reported = false;
        {
            PeakHeapRise rise;
            BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
            object->TransferRead(reader);
            reported = reader.IsCorrupted() || reader.GetPosition() != bytes.size();
            peak = rise.Bytes();
        }
        object->AfterLoad(kAwakeDidLoadFromDisk);
        if (Material* m = dynamic_cast<Material*>(object))
            m->SetPass(0, 0);
        if (ComputeShader* c = dynamic_cast<ComputeShader*>(object))
        {
            const float v[4] = {1, 2, 3, 4};
            c->SetValueParam(FastPropertyName("_Scale"), 16, v);
            c->SetValueParam(FastPropertyName("_Offset"), 16, v);
            c->Dispatch(0, 1, 1, 1);
        }
        DeleteObjectLocked(object);
        return reported;
    }

    void Check(const std::vector<uint8_t>& bytes, const std::string& what)
    {
        size_t peak = 0;
        ReadCopy(bytes, peak);
        // Interned names and the parse of a damaged shader text are bounded by the text too.
        ASSERT_LE(peak, 64 * 1024 + 64 * bytes.size()) << GetParam().name << " " << what;
    }
};
} // namespace

TEST_P(DamagedAssetTest, TruncationAtEveryByte)
{
    const std::vector<uint8_t> data = GetParam().make().data;
    for (size_t length = 0; length < data.size(); ++length)
    {
        std::vector<uint8_t> copy(data.begin(), data.begin() + length);
        size_t peak = 0;
        EXPECT_TRUE(ReadCopy(copy, peak)) << "a truncated copy is reported, at " << length;
        ASSERT_LE(peak, 64 * 1024 + 64 * data.size()) << length;
    }
    TakeErrors();
    TakeConsole();
}

TEST_P(DamagedAssetTest, EveryWordAtBoundaryValues)
{
    const std::vector<uint8_t> data = GetParam().make().data;
    const uint32_t values[] = {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x00100000u};
    for (size_t at = 0; at + 4 <= data.size(); at += 4)
        for (uint32_t value : values)
        {
            std::vector<uint8_t> copy = data;
            std::memcpy(&copy[at], &value, 4);
            Check(copy, "word " + std::to_string(at) + " = " + std::to_string(value));
        }
    TakeErrors();
    TakeConsole();
}

TEST_P(DamagedAssetTest, SeededBitFlips)
{
    const std::vector<uint8_t> data = GetParam().make().data;
    std::mt19937 random(20261217u);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> copy = data;
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            copy[random() % copy.size()] ^= uint8_t(1u << (random() % 8));
        Check(copy, "flip round " + std::to_string(round));
    }
    TakeErrors();
    TakeConsole();
}

TEST_P(DamagedAssetTest, TheIntactFixtureReadsCleanly)
{
    const std::vector<uint8_t> data = GetParam().make().data;
    size_t peak = 0;
    EXPECT_FALSE(ReadCopy(data, peak));
    TakeErrors();
    TakeConsole();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedAssetTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST_F(MaterialsTest, ProgramSourceFixtureAndTextQuery)
{
    const StoredBytes fixture = ProgramSourceFixture();
    ProgramSource* p = static_cast<ProgramSource*>(Object::Produce(ClassID::ProgramSource, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(p, nullptr);
    created.push_back(p->GetInstanceID());
    EXPECT_STREQ("ProgramSource", p->GetClassName());
    ASSERT_TRUE(ReadObjectBytes(*p, fixture.data));
    EXPECT_EQ("!!GLES\nvoid main() {}\n", p->GetText());
    EXPECT_EQ(fixture.data, WriteObjectBytes(*p));
    EXPECT_TRUE(p->GetScriptClassName().empty());
    p->SetSecondText("second");
    p->SetFirstText("first");
    EXPECT_EQ("second", p->GetScriptClassName()) << "the text query answers the second text";
    EXPECT_EQ(fixture.data, WriteObjectBytes(*p)) << "the two texts are not serialized";
    TypeTree tree;
    GenerateTypeTree(*p, tree, 0);
    EXPECT_EQ("ProgramSource", std::string(tree.type.c_str()));
    EXPECT_NE(Node(tree, "m_Script"), nullptr);
}
