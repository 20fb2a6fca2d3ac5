#pragma once
// Work on independent items shared among jobs: each thread takes the next
// item not taken, so a long item holds up only its own thread.

#include <cstddef>
#include <functional>

// Runs work(i, tells) for every i below count on up to jobs threads, this
// one among them and the only one told to tell.
void ShareOut(std::size_t count, int jobs, const std::function<void(std::size_t, bool)>& work);
