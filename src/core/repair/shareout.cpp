/*
 * Hands out items from one atomic counter to the calling thread and its helpers, which it joins
 * before returning.
 */
#include "core/repair/shareout.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ShareOut(std::size_t count, int jobs, const std::function<void(std::size_t, bool)>& work)
{
    std::atomic<std::size_t> next {0};
    const auto worker = [&](bool tells) {
        for (std::size_t i = next++; i < count; i = next++)
            work(i, tells);
    };
    std::vector<std::thread> threads;
    // The calling thread counts too: 3 items and 8 jobs start 2 helpers.
    for (std::size_t j = 1; j < std::min(count, static_cast<std::size_t>(std::max(1, jobs))); ++j)
        threads.emplace_back(worker, false);
    worker(true);
    for (auto& thread : threads)
        thread.join();
}
