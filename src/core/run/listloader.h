#pragma once
// Turns a list file into rows through the reader of its format, and tells
// the run what the list is: its kind and mode, its caption, whose cache it
// keeps and, for a PAR2 set, the set. Every reader reads its file (counts
// its rows) before it tells the run of the new list, so a list that cannot
// be read leaves the old one as it was: caption, mode, paths, rows, totals.

#include "core/lists/listkinds.h"
#include "core/run/checkview.h"
#include "digest/digestkind.h"

#include <cstddef>
#include <memory>
#include <string>

class ListLines;
class Par2Set;

class ListLoader {
public:
    // How a list's bytes are read.
    enum class Form { Text, Par, Par2 };

    // What a new list is, as the run needs to know it before its rows.
    struct List {
        std::string FileName;
        ListKind Kind = ListKind::Sfv;
        DigestKind Mode = DigestKind::CRC32;
        std::string ModeText; // the caption's part after the name
        // Its cache, which a PAR2 set's files share, and what tells the
        // list apart wherever it lies (see FacCache::SetPath).
        std::string CachePath;
        std::string CacheKey;
    };

    // The run the rows go to.
    class Rows {
    public:
        // Yields to the front end when due; false once a stop was asked for.
        virtual bool LoadGoesOn() = 0;
        virtual bool LoadStopped() const = 0;
        // The old list is given up for list, whose rows follow.
        virtual void Begin(const List& list) = 0;
        virtual void Reserve(std::size_t rows) = 0;
        virtual void Add(std::string caption, std::string expected, DigestKind kind,
            std::string fullName, bool keepsBackslash)
            = 0;
        // The rows are all there (or all a stop left).
        virtual void End() = 0;

    protected:
        ~Rows() = default;
    };

    ListLoader(Rows& rows, CheckView& view);
    ~ListLoader();
    ListLoader(const ListLoader&) = delete;
    ListLoader& operator=(const ListLoader&) = delete;

    // The form of the list at fileName (its bytes in source, when given), by
    // the signatures of PAR files and PAR2 sets. Throws EFOpenError when it
    // cannot be opened.
    static Form FormOf(const std::string& fileName, const std::string& source);
    // Reads the list in the form FormOf gave (see Checker::Load). Throws
    // EFOpenError when the list cannot be read.
    void Load(Form form, const std::string& fileName, const std::string& source);

    // The PAR2 set the last list read is, kept for its slices; null for
    // other lists and for a set whose load was stopped.
    const Par2Set* Set() const { return par2_.get(); }

private:
    // A list of lines, read from path: a checksum file (see
    // SumFile::Recognizes) or else an SFV list.
    void loadText(const std::string& fileName, const std::string& path);
    void Loadsfv(const std::string& fileName, ListLines& lines);
    void Loadpar(const std::string& fileName, const std::string& source);
    // A checksum file; lines that fit no form are told to the view.
    void Loadsum(const std::string& fileName, ListLines& lines);
    // The PAR2 set fileName belongs to (see Par2Set).
    void Loadpar2(const std::string& fileName, const std::string& source);
    // cacheOf: the list whose cache the list shares, when not its own.
    void begin(const std::string& fileName, ListKind kind, DigestKind mode, std::string modeText,
        const std::string& cacheOf = {});
    void add(std::string caption, std::string expected, DigestKind kind, std::string fullName = {},
        bool keepsBackslash = false);

    Rows& rows_;
    CheckView& view_;
    std::unique_ptr<Par2Set> par2_;
    std::size_t added_ = 0; // rows of the list being read
};
