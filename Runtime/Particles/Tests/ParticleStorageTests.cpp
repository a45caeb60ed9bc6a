// The particle storage (exact growth, the optional arrays, borrowed blocks, the kill path, the
// script records) and the double-buffered collision events.

#include "Runtime/Particles/ParticleSystemParticles.h"

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOREL_TEST_UNDER_ASAN 1
#endif
#endif

namespace
{
// n particles whose randomSeed is their index and whose position.x is 10 × the index.
void Fill(ParticleSystemParticles& particles, size_t n)
{
    particles.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        particles.position[i] = Vector3f(10.0f * i, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(0.0f, float(i), 0.0f);
        particles.stepVelocity[i] = Vector3f(1.0f, 1.0f, 1.0f);
        particles.rotation[i] = 0.5f * i;
        particles.size[i] = 1.0f + i;
        particles.color[i] = ColorRGBA32{uint8_t(i), 2, 3, 4};
        particles.randomSeed[i] = uint32_t(i);
        particles.lifetime[i] = 2.0f;
        particles.startLifetime[i] = 3.0f;
    }
}
} // namespace

TEST(ParticleStorage, NewStorageIsEmptyWithEveryOptionOff)
{
    ParticleSystemParticles particles;
    EXPECT_EQ(particles.GetCount(), 0u);
    EXPECT_FALSE(particles.HasRotationAxis());
    EXPECT_FALSE(particles.HasAngularVelocity());
    EXPECT_FALSE(particles.RecordsCollisions());
    EXPECT_EQ(particles.GetSubEmitCounterCount(), 0);
}

TEST(ParticleStorage, ResizeKeepsParticlesAndGrowsExactly)
{
    ParticleSystemParticles particles;
    Fill(particles, 3);
    particles.Resize(7);
    EXPECT_EQ(particles.GetCount(), 7u);
    EXPECT_EQ(particles.position.capacity(), 7u);
    EXPECT_EQ(particles.startLifetime.capacity(), 7u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(particles.randomSeed[i], i);
        EXPECT_EQ(particles.position[i].x, 10.0f * i);
    }
    // Shrinking never gives memory back.
    particles.Resize(2);
    EXPECT_EQ(particles.position.capacity(), 7u);
}

// A size whose memory cannot be had is refused: the particles and their capacity stay as they were.
TEST(ParticleStorage, TryResizeRefusesAnImpossibleSizeAndKeepsTheParticles)
{
    ParticleSystemParticles particles;
    particles.EnableRotationAxis();
    particles.SetSubEmitCounterCount(1);
    Fill(particles, 3);
    EXPECT_FALSE(particles.TryResize(size_t(1) << 60));
    EXPECT_FALSE(particles.TryResize(SIZE_MAX / 2));
    // A size that fits but no machine here serves (AddressSanitizer aborts on such a request
    // rather than answering null, so the case runs in the plain build only).
#if !defined(__SANITIZE_ADDRESS__) && !defined(VOREL_TEST_UNDER_ASAN)
    EXPECT_FALSE(particles.TryResize(size_t(1) << 42));
#endif
    ASSERT_EQ(particles.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(particles.position[i].x, 10.0f * i);
    EXPECT_TRUE(particles.TryResize(5));
    EXPECT_EQ(particles.GetCount(), 5u);
    EXPECT_EQ(particles.rotationAxis.size(), 5u);
    EXPECT_EQ(particles.subEmitCounter[0].size(), 5u);
}

TEST(ParticleStorage, SubEmitterCountersAppearZeroFilledAndLoweringOnlyChangesTheNumber)
{
    ParticleSystemParticles particles;
    Fill(particles, 4);
    particles.SetSubEmitCounterCount(2);
    ASSERT_EQ(particles.GetSubEmitCounterCount(), 2);
    for (int k = 0; k < 2; ++k)
    {
        ASSERT_EQ(particles.subEmitCounter[k].size(), 4u);
        for (float v : particles.subEmitCounter[k])
            EXPECT_EQ(v, 0.0f);
    }
    particles.subEmitCounter[1][3] = 0.25f;
    particles.SetSubEmitCounterCount(1);
    EXPECT_EQ(particles.GetSubEmitCounterCount(), 1);
    EXPECT_EQ(particles.subEmitCounter[1].size(), 4u);
    particles.Resize(6);
    EXPECT_EQ(particles.subEmitCounter[0].size(), 6u);
}

TEST(ParticleStorage, RecordsWithoutAxesReadAxisUpAndKeepTheAxesOn)
{
    ParticleSystemParticles particles;
    Fill(particles, 3);
    std::vector<ParticleSystemParticle> records(3);
    particles.CopyToRecords(records.data(), records.size());
    EXPECT_TRUE(particles.HasRotationAxis());
    ASSERT_EQ(particles.rotationAxis.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(records[i].rotationAxis.y, 1.0f);
        EXPECT_EQ(records[i].rotationAxis.x + records[i].rotationAxis.z, 0.0f);
        EXPECT_EQ(records[i].randomSeed, i);
        EXPECT_EQ(records[i].angularVelocity, 0.0f);  // not kept
    }
    // The axes stay in use: a resize carries them.
    particles.Resize(5);
    EXPECT_EQ(particles.rotationAxis.size(), 5u);

    records[1].rotationAxis = Vector3f(1.0f, 0.0f, 0.0f);
    records[1].lifetime = 0.5f;
    particles.CopyFromRecords(records.data(), records.size());
    EXPECT_EQ(particles.rotationAxis[1].x, 1.0f);
    EXPECT_EQ(particles.lifetime[1], 0.5f);
}

TEST(ParticleStorage, AddParticleStartsStepVelocityAndCountersAtZero)
{
    ParticleSystemParticles particles;
    particles.EnableAngularVelocity();
    particles.SetSubEmitCounterCount(2);
    ParticleSystemParticle record{};
    record.position = Vector3f(1.0f, 2.0f, 3.0f);
    record.stepVelocity = Vector3f(5.0f, 5.0f, 5.0f);
    record.angularVelocity = 2.0f;
    record.subEmitCounter[0] = record.subEmitCounter[1] = 0.75f;
    record.randomSeed = 99;
    particles.AddParticle(record);
    ASSERT_EQ(particles.GetCount(), 1u);
    EXPECT_EQ(particles.position[0].z, 3.0f);
    EXPECT_EQ(SqrMagnitude(particles.stepVelocity[0]), 0.0f);
    EXPECT_EQ(particles.subEmitCounter[0][0], 0.0f);
    EXPECT_EQ(particles.subEmitCounter[1][0], 0.0f);
    EXPECT_EQ(particles.angularVelocity[0], 2.0f);
    EXPECT_EQ(particles.randomSeed[0], 99u);
}

TEST(ParticleStorage, BorrowedBlockHoldsTheArraysInOrderAndIsNeverFreed)
{
    const size_t n = 5;
    std::vector<uint8_t> block(84 * n, 0xCD);
    {
        ParticleSystemParticles particles;
        particles.EnableRotationAxis();
        particles.EnableAngularVelocity();
        particles.SetSubEmitCounterCount(2);
        ASSERT_EQ(particles.GetBlockBytes(n), 84 * n);
        particles.BorrowBlock(block.data(), n);
        EXPECT_EQ(particles.GetCount(), n);
        const uint8_t* base = block.data();
        EXPECT_EQ(reinterpret_cast<uint8_t*>(particles.position.data()), base);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(particles.stepVelocity.data()), base + 24 * n);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(particles.angularVelocity.data()), base + 40 * n);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(particles.rotationAxis.data()), base + 64 * n);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(particles.subEmitCounter[1].data()), base + 80 * n);
        particles.lifetime[n - 1] = 4.0f;
    }  // the destructor must leave the caller's block alone (ASan reports a bad free otherwise)
    float stored;
    std::memcpy(&stored, block.data() + 56 * n + 4 * (n - 1), 4);
    EXPECT_EQ(stored, 4.0f);
}

TEST(ParticleStorage, KillPathVisitsEverySurvivorOnce)
{
    ParticleSystemParticles particles;
    Fill(particles, 5);
    const std::vector<uint32_t> dying = {0, 2, 4};
    std::vector<uint32_t> visited;
    for (size_t i = 0; i < particles.GetCount();)
    {
        const uint32_t id = particles.randomSeed[i];
        visited.push_back(id);
        if (std::find(dying.begin(), dying.end(), id) != dying.end())
            particles.KillParticle(i);
        else
            ++i;
    }
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(particles.GetCount(), 2u);
    std::vector<uint32_t> survivors(particles.randomSeed.begin(), particles.randomSeed.end());
    std::sort(survivors.begin(), survivors.end());
    EXPECT_EQ(survivors, (std::vector<uint32_t>{1, 3}));
    // The moved particle carried all its arrays.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(particles.position[i].x, 10.0f * particles.randomSeed[i]);
}

TEST(ParticleStorage, SwapAndAppendMoveWholeParticles)
{
    ParticleSystemParticles a, b;
    Fill(a, 3);
    Fill(b, 2);
    a.SwapParticles(0, 2);
    EXPECT_EQ(a.randomSeed[0], 2u);
    EXPECT_EQ(a.size[0], 3.0f);
    a.Resize(5);
    a.AppendFrom(b, 3, false, false);
    EXPECT_EQ(a.randomSeed[3], 0u);
    EXPECT_EQ(a.position[4].x, 10.0f);
}

// ---- collision events

namespace
{
CollisionEventRecord Event(int receiver, int collider)
{
    return CollisionEventRecord{Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, -1, 0), collider, receiver};
}
} // namespace

TEST(CollisionEvents, SortKeepsReceiversAdjacentAndGetEventsCopiesOneGameObject)
{
    GameObject* first = CreateGameObjectWithComponents("first", {"Transform"});
    GameObject* second = CreateGameObjectWithComponents("second", {"Transform"});
    GameObject* quiet = CreateGameObjectWithComponents("quiet", {"Transform"});
    const int a = first->GetComponentPtrAtIndex(0)->GetInstanceID();
    const int b = second->GetComponentPtrAtIndex(0)->GetInstanceID();

    CollisionEventBuffers buffers;
    buffers.AddEvent(Event(a, 1));
    buffers.AddEvent(Event(b, 2));
    buffers.AddEvent(Event(a, 3));
    buffers.AddEvent(Event(987654, 4));  // a receiver that no longer exists
    buffers.SortByReceiver();
    const DynamicArray<CollisionEventRecord>& written = buffers.Written();
    for (size_t i = 1; i < written.size(); ++i)
        EXPECT_LE(written[i - 1].receiverID, written[i].receiverID);
    buffers.SwapBuffers();
    ASSERT_EQ(buffers.GetReadableCount(), 4u);

    ParticleCollisionEvent out[4];
    ASSERT_EQ(buffers.GetEvents(first->GetInstanceID(), out, 4), 2u);
    EXPECT_EQ(out[0].colliderID + out[1].colliderID, 4);
    EXPECT_EQ(out[0].intersection.z, 3.0f);
    EXPECT_EQ(buffers.GetEvents(first->GetInstanceID(), out, 1), 1u);
    EXPECT_EQ(buffers.GetEvents(first->GetInstanceID(), out, 0), 0u);
    ASSERT_EQ(buffers.GetEvents(second->GetInstanceID(), out, 4), 1u);
    EXPECT_EQ(out[0].colliderID, 2);
    ASSERT_EQ(buffers.GetEvents(0, out, 4), 1u);
    EXPECT_EQ(out[0].colliderID, 4);
    EXPECT_EQ(buffers.GetEvents(quiet->GetInstanceID(), out, 4), 0u);

    DestroyGameObjectHierarchy(*first);
    DestroyGameObjectHierarchy(*second);
    DestroyGameObjectHierarchy(*quiet);
}

TEST(CollisionEvents, SwappingTwiceWithoutWritingLeavesBothEmpty)
{
    CollisionEventBuffers buffers;
    buffers.AddEvent(Event(1, 1));
    buffers.SwapBuffers();
    EXPECT_EQ(buffers.GetReadableCount(), 1u);
    buffers.SwapBuffers();
    EXPECT_EQ(buffers.GetReadableCount(), 0u);
    buffers.SwapBuffers();
    EXPECT_EQ(buffers.GetReadableCount(), 0u);
    EXPECT_EQ(buffers.Written().size(), 0u);
}

TEST(CollisionEvents, CapacityDoublesFromOneAndSwitchingRecordsOffFreesBoth)
{
    ParticleSystemParticles particles;
    particles.SetRecordsCollisions(true);
    CollisionEventBuffers& buffers = particles.collisionEvents;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        buffers.AddEvent(Event(1, i));
        capacities.push_back(buffers.Written().capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    buffers.SwapBuffers();
    buffers.AddEvent(Event(2, 9));
    particles.SetRecordsCollisions(false);
    EXPECT_EQ(buffers.Written().capacity(), 0u);
    EXPECT_EQ(buffers.Readable().capacity(), 0u);
    EXPECT_FALSE(particles.RecordsCollisions());
}
