/*
 * Overrides how the checker opens files, so a test can count the opens, refuse them, or have reads
 * fail. A refused open counts too, and failOpen wins over failReadAfter.
 */
#pragma once

#include "core/run/checker.h"

#include "failingfile.h"

// Lets a test fail opens and reads.
class SeamChecker final : public Checker {
public:
    using Checker::Checker;
    bool failOpen = false;
    // Negative leaves reads alone; zero already selects the failing file.
    int failReadAfter = -1;
    int opened = 0;

protected:
    std::unique_ptr<InputFile> OpenFile(const std::string& path) override
    {
        ++opened;
        if (failOpen)
            return nullptr;
        if (failReadAfter >= 0)
            return OpenedAs<FailingFile>(path, failReadAfter);
        return Checker::OpenFile(path);
    }
};
