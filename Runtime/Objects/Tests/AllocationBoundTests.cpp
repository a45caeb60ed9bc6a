// Stored element counts are bounded by the bytes that remain divided by the element's real
// minimum stream size: data whose count equals its bytes left makes the reader allocate no more
// than a small constant times the data's size (measured as the rise of the allocators' peaks).

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/PeakHeapRise.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
class BoundBytes : public StoredBytesOf<BoundBytes>
{
public:
    // The count word of an array followed by exactly count bytes (zeros).
    BoundBytes& CountEqualToBytesLeft(uint32_t count)
    {
        U32(count);
        data.resize(data.size() + count, 0);
        return *this;
    }
};

const uint32_t kCount = 1u << 20;

struct BoundCase
{
    const char* name;
    int classID;
    std::vector<uint8_t> (*data)();
};

const BoundCase kBoundCases[] = {
    // Sorting-layer entries: a name and two words, at least 12 bytes each.
    {"TagManagerSortingLayers", ClassID::TagManager,
     [] {
         BoundBytes bytes;
         bytes.U32(0);  // no tags
         for (int layer = 0; layer < kLayerCount; ++layer)
             bytes.U32(0);
         return bytes.CountEqualToBytesLeft(kCount).data;
     }},
    // The string list: a count word and the characters, at least 4 bytes each.
    {"TagManagerTagList", ClassID::TagManager, [] { return BoundBytes().CountEqualToBytesLeft(kCount).data; }},
    // The string list at the largest count that fits: every name empty.
    {"TagManagerTagListOfEmptyNames", ClassID::TagManager,
     [] {
         BoundBytes bytes;
         bytes.U32(kCount / 4);
         for (uint32_t i = 0; i < kCount / 4; ++i)
             bytes.U32(0);
         return bytes.data;
     }},
    // Component pairs: a class ID and a reference, 12 bytes each.
    {"GameObjectComponentList", ClassID::GameObject, [] { return BoundBytes().CountEqualToBytesLeft(kCount).data; }},
};

void PrintTo(const BoundCase& boundCase, std::ostream* out) { *out << boundCase.name; }

class AllocationBound : public ::testing::TestWithParam<BoundCase>
{
};
}

TEST_P(AllocationBound, PeakStaysWithinASmallMultipleOfTheData)
{
    const std::vector<uint8_t> data = GetParam().data();
    Object* object = Object::Produce(GetParam().classID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    size_t rise = 0;
    {
        LogRecorder log;
        PeakHeapRise peak;
        BinaryReadTransfer reader(data.data(), data.size());
        object->TransferRead(reader);
        rise = peak.Bytes();
    }
    DeleteObjectLocked(object);
    RegisterDefaultTagsAndLayerMasks();
    std::printf("%s: %zu data bytes, peak rise %zu bytes (%.2f x)\n", GetParam().name, data.size(), rise,
                double(rise) / double(data.size()));
    EXPECT_LE(rise, 10 * data.size());
}

INSTANTIATE_TEST_SUITE_P(Arrays, AllocationBound, ::testing::ValuesIn(kBoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST(MinimumStreamSize, StructuresCountTheirFields)
{
    EXPECT_EQ(MinimumStreamSize<GameObject::ComponentPair>(), 12u);
    EXPECT_EQ(MinimumStreamSize<SortingLayerEntry>(), 12u);
    EXPECT_EQ(MinimumStreamSize<std::string>(), 4u);
    EXPECT_EQ((MinimumStreamSize<std::pair<int32_t, std::vector<float>>>()), 8u);
}
