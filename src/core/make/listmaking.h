#pragma once

#include "core/make/listmaker.h"

#include <functional>
#include <string>

class Checker;

// Makes a list the one way both front ends make one: reads the files the
// maker found as a run reads (the checker's progress, yields and Stop),
// writes the list, then loads it into the checker with every file just read
// shown checked and cached as a check caches it. Which files were left out,
// and why, the front end reads from the maker.
class ListMaking {
public:
    enum class Outcome {
        Made,
        Stopped, // nothing written
        NothingToList, // every file was left out, or there was none
        NotWritten // the list could not be written
    };

    struct Options {
        // The list may replace a file of its name.
        bool Replaces = false;
        // False writes the list only: no load, nothing cached.
        bool Loads = true;
        // Told besides the checker's view while a file is read; false asks
        // for a stop.
        ListMaker::Progress Shown;
        // Takes the text of a list that has no path (one for standard
        // output); false when it could not be written.
        std::function<bool(const std::string& text)> WriteOut;
    };

    ListMaking(ListMaker& maker, Options options);

    // A load that fails throws as Checker::Load does, with the list written.
    Outcome Make(Checker& checker);
    // Each row of the list the checker holds takes what the maker read of
    // its file, as Make does after its load; a row whose name is not its
    // file's keeps its state.
    void TakeMade(Checker& checker) const;
    // Why the list's file was not written, in the system's words.
    const std::string& WhyNotWritten() const { return whyNotWritten_; }

private:
    bool write(const std::string& text);

    ListMaker& maker_;
    Options options_;
    std::string whyNotWritten_;
};
