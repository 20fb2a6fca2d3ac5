#pragma once
// The cache of verified files beside a list: one name per line. Names are
// compared with only "a" to "z" folded. The file is held in memory between
// calls and read again whenever it changed on disk, so another program's
// edits are seen; errors never leave this class.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class FacCache {
public:
    virtual ~FacCache() = default;

    // The cache path that belongs to a list path: the text after its last
    // "." replaced by "FAC" ("set.sfv" -> "set.FAC", "a.b/set" -> "a.FAC").
    static std::string PathFor(std::string_view listFile);

    void SetPath(std::string path);
    const std::string& Path() const { return path_; }

    // While steady, the file is looked at once instead of before every
    // lookup: for a load, which runs through without yielding to anyone.
    void SetSteady(bool steady);

    bool InFac(const std::string& name);
    void AddToFac(const std::string& name);
    void RemoveFromFac(const std::string& name);

protected:
    struct FileId {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0;
        bool operator==(const FileId&) const = default;
    };
    // File system seams; tests override them to inject faults.
    // False when no regular file is at the path.
    virtual bool StatFile(const std::string& path, FileId& id);
    virtual bool ReadFile(const std::string& path, std::string& bytes);
    // Appends bytes in a single write to the existing file.
    virtual bool AppendFile(const std::string& path, const std::string& bytes);
    // Replaces the file as a whole: a temporary file beside it renamed over it,
    // so a crash or a full disk never leaves a damaged cache.
    virtual bool ReplaceFile(const std::string& path, const std::string& bytes);
    // The last step of ReplaceFile; until it has run, the old cache stands.
    virtual bool RenameFile(const std::string& from, const std::string& to);

private:
    void refresh();
    void remember(std::vector<std::string> lines, bool ourForm);
    void forget();

    std::string path_;
    bool steady_ = false;
    bool looked_ = false; // the file was looked at since the cache became steady
    bool held_ = false; // lines_ mirror the file whose identity is id_
    bool exists_ = false; // a file is at path_
    bool readable_ = false; // and it could be read
    bool ourForm_ = false; // its bytes are exactly JoinLines(lines_)
    FileId id_;
    std::vector<std::string> lines_;
    std::unordered_set<std::string> folded_; // every line, folded
    std::string probe_;
};
