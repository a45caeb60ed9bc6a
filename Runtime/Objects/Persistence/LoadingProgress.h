#pragma once

// Progress of one loading operation, counted in objects: the readers add to the total when they
// learn how many objects a file holds and add finished units as they go. Written by the loading
// thread; the main thread reads it for display only.

#include <atomic>

struct LoadingProgress
{
    std::atomic<float> totalItems{0.0f};
    std::atomic<float> finishedItems{0.0f};

    void AddTotal(float items) { totalItems.store(totalItems.load(std::memory_order_relaxed) + items, std::memory_order_relaxed); }
    void Add(float items) { finishedItems.store(finishedItems.load(std::memory_order_relaxed) + items, std::memory_order_relaxed); }
};
