#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(DynamicArray, DoublingGrowthFromOne)
{
    DynamicArray<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    EXPECT_EQ((std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}), capacities);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, a[i]);
    EXPECT_EQ(kMemDynamicArray, a.label());
    a.Reserve(100);
    EXPECT_EQ(100u, a.capacity());
    a.Reserve(10);
    EXPECT_EQ(100u, a.capacity());
    a.push_back(a[0]); // an element of the array itself
    EXPECT_EQ(0, a.back());
}

TEST(DynamicArray, BorrowedBufferIsCopiedOnGrowthAndNeverFreed)
{
    int borrowed[3] = {7, 8, 9};
    {
        DynamicArray<int> a(kMemTempAlloc);
        a.assign_external(borrowed, borrowed + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(3u, a.capacity());
        EXPECT_EQ(borrowed, a.data());
        a.push_back(10);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(borrowed, a.data());
        EXPECT_EQ(6u, a.capacity());
        a[0] = 1;
        EXPECT_EQ(7, borrowed[0]);
        EXPECT_EQ(9, a[2]);
    }
    {
        DynamicArray<int> b;
        b.assign_external(borrowed, borrowed + 3);
        b.Reserve(2); // reserving copies a borrowed buffer into owned storage
        EXPECT_TRUE(b.owns_data());
        EXPECT_EQ(3u, b.size());
        DynamicArray<int> c = b;
        EXPECT_EQ(3u, c.size());
        EXPECT_EQ(8, c[1]);
        c.ClearAndFree();
        EXPECT_EQ(0u, c.capacity());
    }
}

TEST(DynamicArray, ARefusedGrowthLeavesTheArrayAsItWas)
{
    // The allocator refuses a block this large; each growing operation answers false and keeps the
    // elements and the buffer it had. int elements make the byte count overflow, which is refused too.
    const size_t refused[] = {SIZE_MAX - 64, SIZE_MAX / 2, SIZE_MAX / sizeof(int) + 2};
    for (size_t count : refused)
    {
        DynamicArray<uint8_t> bytes(kMemTexture);
        DynamicArray<int> ints(kMemTexture);
        for (int i = 0; i < 5; ++i)
        {
            ASSERT_TRUE(bytes.push_back(uint8_t(i)));
            ASSERT_TRUE(ints.push_back(i));
        }
        const uint8_t* bytesBefore = bytes.data();
        const int* intsBefore = ints.data();
        EXPECT_FALSE(bytes.TryReserve(count)) << count;
        EXPECT_FALSE(ints.TryReserve(count)) << count;
        EXPECT_FALSE(bytes.Reserve(count)) << count;
        EXPECT_FALSE(ints.Reserve(count)) << count;
        EXPECT_FALSE(bytes.resize(count, 7)) << count;
        EXPECT_FALSE(ints.resize_uninitialized(count)) << count;
        EXPECT_EQ(bytesBefore, bytes.data());
        EXPECT_EQ(intsBefore, ints.data());
        ASSERT_EQ(5u, bytes.size());
        ASSERT_EQ(5u, ints.size());
        EXPECT_EQ(8u, ints.capacity());
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(i, bytes[i]);
            EXPECT_EQ(i, ints[i]);
        }
        // The arrays go on working after the refusal.
        EXPECT_TRUE(ints.push_back(5));
        EXPECT_EQ(6u, ints.size());
    }
}

namespace
{
struct Counted : ThreadSharedObject
{
    explicit Counted(std::atomic<int>& deleted) : deletions(deleted) {}
    ~Counted() override { deletions.fetch_add(1); }
    std::atomic<int>& deletions;
};
} // namespace

TEST(ThreadSharedObject, LastReleaseOnAnyThreadDeletesOnce)
{
    std::atomic<int> deleted{0};
    Counted* object = new Counted(deleted);
    const int kThreads = 8, kEach = 10000;
    for (int i = 0; i < kThreads * kEach; ++i)
        ThreadSharedObjectRetain(object);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kEach; ++i)
                ThreadSharedObjectRelease(object);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, object->GetRefCount());
    EXPECT_EQ(0, deleted.load());
    ThreadSharedObjectRelease(object);
    EXPECT_EQ(1, deleted.load());
}
