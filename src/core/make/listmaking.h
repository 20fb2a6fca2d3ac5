#pragma once

#include "core/make/listmaker.h"
#include "core/make/par2maker.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Checker;

// Makes a list or a PAR2 set the one way both front ends make one: reads the
// files the maker found as a run reads (the checker's progress, yields and
// Stop), writes the list, then loads it into the checker with every file just
// read shown checked and cached as a check caches it. Which files were left
// out, and why, the front end reads from Files().
class ListMaking {
public:
    enum class Outcome {
        Made,
        Stopped, // nothing written
        NothingToList, // every file was left out, or there was none
        NotWritten // the list could not be written (WhyNotWritten says why)
    };

    // Told while a file is read: the bytes read of all files so far and the
    // bytes to read in all (a PAR2 set that reads its files again, or makes
    // itself again without a file that changed, gives a new total). False
    // asks for a stop.
    using Progress
        = std::function<bool(const MadeFile& file, std::int64_t done, std::int64_t total)>;

    struct Options {
        // The list may replace a file of its name (a set's maker has its own
        // setting).
        bool Replaces = false;
        // False writes the list only: no load, nothing cached.
        bool Loads = true;
        // Told besides the checker's view while a file is read.
        Progress Shown;
        // Takes the text of a list that has no path (one for standard
        // output); false when it could not be written.
        std::function<bool(const std::string& text)> WriteOut;
        // The checker shows the list as it is made, a row for each file as
        // it is read, in place of the list it holds, which comes back as it
        // was unless the list made is loaded (Checker::ShowMaking).
        bool ShowsRows = false;
    };

    ListMaking(ListMaker& maker, Options options);
    // index: the set's index, as the maker was given it.
    ListMaking(Par2Maker& set, std::string index, Options options);

    // A load that fails throws as Checker::Load does, with the list written.
    Outcome Make(Checker& checker);
    // Each row of the list the checker holds takes what the maker read of
    // its file, as Make does after its load; a row whose name is not its
    // file's keeps its state.
    void TakeMade(Checker& checker) const;
    // The files found, those left out with their reason.
    const std::vector<MadeFile>& Files() const;
    int Errors() const;
    // Why the list's file was not written, in the system's words.
    const std::string& WhyNotWritten() const { return whyNotWritten_; }

private:
    // Reads the files, and makes a set's files too; false when stopped.
    bool read(Checker& checker, const std::function<bool(std::int64_t, std::int64_t)>& progress);
    // Writes the list read, or tells how the set's making ended.
    Outcome write();
    bool writeList(const std::string& text);
    void takeMade(Checker& checker, const std::vector<MadeFile>& files) const;
    // The rows of the list being made, as the files' reads begin and end.
    void reading(Checker& checker, const MadeFile& file);
    void finishRead(Checker& checker);

    ListMaker* list_ = nullptr;
    Par2Maker* set_ = nullptr;
    std::string index_;
    Par2Maker::Outcome made_ = Par2Maker::Outcome::Stopped;
    Options options_;
    std::string whyNotWritten_;
    // Of the list being made: each file's row (by its index in Files()),
    // the file read last, and how many files a pass reads and has begun.
    std::vector<int> rows_;
    const MadeFile* reading_ = nullptr;
    int toRead_ = 0;
    int begun_ = 0;
};
