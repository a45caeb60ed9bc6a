// The main of every GoogleTest executable. Memory comes up as the player's start-up brings it up:
// the main thread is recorded and the memory manager activated before any test environment sets
// up, so every suite runs on the production allocators; the main thread's memory clean-up runs
// after the last environment has torn down, as at the end of the player's shut-down.

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

int main(int argc, char** argv)
{
    Thread::SetMainThread();
    ThreadInitializeMemory();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ThreadCleanupMemory();
    return result;
}
