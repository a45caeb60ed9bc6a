// Batched casts from eight threads while the main thread adds, moves, resizes and removes colliders:
// the service's lock keeps the kit's scene whole for every batch (run under ThreadSanitizer).

#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include "Runtime/Physics/PhysXRaycast.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

TEST_F(ColliderTest, EightThreadsBatchWhileTheMainThreadChangesTheScene)
{
    std::mt19937 rng(5);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 200; ++i)
        boxes.push_back(Make("BoxCollider", Vector3f(uni(-10, 10), uni(-10, 10), uni(-10, 10))));
    std::vector<PointPairRecord> segments(200);
    for (PointPairRecord& s : segments)
    {
        s.header = 0;
        s.first = Vector3f(uni(-12, 12), uni(-12, 12), -15);
        s.second = s.first + Vector3f(0, 0, 30);
    }

    IRaycast* service = GetPhysXRaycast();
    ASSERT_NE(service, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<size_t> batches{0}, hits{0}, outOfOrder{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<BatchedRaycastHitRecord> out(segments.size());
            while (!stop.load())
            {
                const size_t n = service->BatchedRaycast(segments.data(), segments.size(), out.data(), ~0u, t % 2 == 0);
                for (size_t i = 1; i < n; ++i)
                    if (out[i].segmentIndex <= out[i - 1].segmentIndex)
                        ++outOfOrder;
                hits += n;
                ++batches;
                // Batches come from jobs, not back to back: the main thread gets its turns.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });

    while (batches.load() < 8)
        std::this_thread::yield();
    for (int step = 0; step < 300; ++step)
    {
        GameObject* box = boxes[size_t(step) % boxes.size()];
        switch (step % 4)
        {
        case 0: TransformOf(box).SetPosition(Vector3f(uni(-10, 10), uni(-10, 10), uni(-10, 10))); break;
        case 1: ColliderOf<BoxCollider>(box)->SetSize(Vector3f(uni(0.5f, 3), 1, 1)); break;
        case 2: ColliderOf(box)->SetEnabled(false); ColliderOf(box)->SetEnabled(true); break;
        default:
            DestroyGameObjectHierarchy(*box);
            boxes[size_t(step) % boxes.size()] = Make("BoxCollider", Vector3f(uni(-10, 10), uni(-10, 10), uni(-10, 10)));
            break;
        }
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(batches.load(), 0u);
    EXPECT_GT(hits.load(), 0u);
    EXPECT_EQ(outOfOrder.load(), 0u);
}
