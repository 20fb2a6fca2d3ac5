#pragma once

#include "core/checker.h"
#include "core/platform/openerror.h"

#include "failingfile.h"

// Lets a test fail opens and reads.
class SeamChecker final : public Checker {
public:
    using Checker::Checker;
    bool failOpen = false;
    int failReadAfter = -1;
    int opened = 0;

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path, const std::string& shown) override
    {
        ++opened;
        if (failOpen)
            throw EFOpenError(shown);
        if (failReadAfter >= 0)
            return std::make_unique<FailingFile>(path, shown, failReadAfter);
        return Checker::OpenFile(path, shown);
    }
};
