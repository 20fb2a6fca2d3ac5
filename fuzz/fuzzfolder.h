#pragma once

#include "core/checkview.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// One scratch folder per fuzzing process, and a front end that ignores everything.
class FuzzFolder final : public CheckView {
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

    void CaptionChanged(const std::string&) override {}
    void RowsResetting() override {}
    void RowsReset() override {}
    void RowChanged(int) override {}
    void TotalsChanged(int, int, int, int) override {}
    void ProgressChanged(std::int64_t, std::int64_t, std::int64_t) override {}
    void ScrollToTop() override {}
    void ScrollOneRowDown() override {}
    void ElapsedText(const std::string&) override {}
    void ProcessMessages() override {}

private:
    FuzzFolder()
    {
        // Memory-backed where possible: the cache syncs every rewrite.
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/quorvin-fuzz-XXXXXX";
        dir_ = std::string(::mkdtemp(pattern.data())) + "/";
    }
    std::string dir_;
};
