#pragma once

#include "core/run/silentview.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// One scratch folder per fuzzing process; also the front end, which shows nothing.
class FuzzFolder final : public SilentView {
public:
    static FuzzFolder& Get()
    {
        static FuzzFolder folder;
        return folder;
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = dir_ + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    std::string Path(const std::string& name) const { return dir_ + name; }

private:
    FuzzFolder()
    {
        // Memory-backed where possible: the cache syncs every rewrite.
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/quorvin-fuzz-XXXXXX";
        dir_ = std::string(::mkdtemp(pattern.data())) + "/";
        // Records and locks of the caches go here, not into the user's folder.
        ::setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    }
    std::string dir_;
};
