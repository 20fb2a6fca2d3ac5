#pragma once

#include <sys/resource.h>

// The most memory the process has held so far, in MiB: run one benchmark
// per process to see its own.
inline double PeakMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
