#pragma once

// The sharing tests' threads: all started before any runs its body, so that they overlap.

#include <atomic>
#include <thread>
#include <vector>

// threads threads, each waiting until all have started, then running body(t) with t its index;
// all joined on return.
template<class Body>
void RunThreadsTogether(int threads, Body body)
{
    std::atomic<int> ready(0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads)
                std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}
