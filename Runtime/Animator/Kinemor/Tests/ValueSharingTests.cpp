// Shared read-only state under concurrent first use: the well-known value table is built once when
// eight threads ask for it together.

#include "Runtime/Animator/Kinemor/Identifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ValueSharingTests
{
TEST(KinemorValueSharing, WellKnownTableBuiltOnceAcrossThreads)
{
    std::atomic<int> ready{0};
    std::vector<uint32_t> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 8)
            {
            }
            ids[t] = Kinemor::GetWellKnownValueID(43);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t id : ids)
        EXPECT_EQ(id, 0x7D7FBE84u);
    EXPECT_EQ(Kinemor::GetWellKnownValueTableBuildCount(), 1);
}
} // namespace ValueSharingTests
