/*
 * Builds a checksum list in three steps that must run in this order: Add collects files in files_,
 * Read fills in their sums, and Text writes them out. A file that fails stays in files_ with its
 * Error set and is passed over by the later steps, so one bad file does not end the run; only a
 * progress callback that returns false does. With several jobs HashAhead reads ahead and takeAhead
 * collects its results in list order, falling back to readFile, which reads in the calling thread.
 * After a stopped Read some files have neither Sum nor Error, so Text needs a Read that returned
 * true.
 */
#include "core/make/listmaker.h"

#include "core/cache/faccache.h"
#include "core/platform/directory.h"
#include "core/platform/inputfile.h"
#include "core/platform/openerror.h"
#include "core/run/blockread.h"
#include "core/run/filedigest.h"
#include "core/run/hashahead.h"
#include "core/text/paths.h"

#include <algorithm>

namespace {

// On Windows "\" ends a folder too; lists name folders with "/" everywhere.
std::string withSlashes(std::string path)
{
    // Elsewhere "\" is an ordinary character of a name and must stay as it is.
    if constexpr (platform::SystemFindsNamesAsWindows)
        std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool isSeparator(char c)
{
    return c == '/' || (platform::SystemFindsNamesAsWindows && c == '\\');
}

// Where the root of an absolute path ends: "/", "C:/" or "//server/share/".
std::size_t rootLength(const std::string& path)
{
    std::size_t at = 0;
    // Each round moves just past the next "/": "//server/share/x" needs four and gives 15, "C:/x"
    // needs one and gives 3. With too few slashes the whole path counts as root.
    for (int slashes = path.starts_with("//") ? 4 : 1; slashes > 0; --slashes, ++at) {
        at = path.find('/', at);
        if (at == std::string::npos)
            return path.size();
    }
    return at;
}

bool sameFile(const fileio::FileInfo& a, const fileio::FileInfo& b)
{
    // Compares identity, not path, so another spelling or a hard link still matches. Anything but
    // a regular file matches nothing, not even itself.
    return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

// A file read while it was written holds neither version: its size, times
// or identity then differ from what they were when it was opened.
bool unchanged(const fileio::FileInfo& opened, const fileio::FileInfo& now)
{
    return sameFile(opened, now) && opened.size == now.size && opened.modified == now.modified
        && opened.ChangeStamp() == now.ChangeStamp();
}

// How often a file that changes while it is read is read before it is left out.
constexpr int kReads = 2;

} // namespace

// An SFV list holds CRC-32 whatever kind was asked for. kind_ is declared before writer_ and so is
// set first; the writer gets the corrected kind.
ListMaker::ListMaker(DigestKind kind, ListForm form, std::string list)
    : kind_(form == ListForm::Sfv ? DigestKind::CRC32 : kind)
    , form_(form)
    , writer_(kind_, form)
    , list_(std::move(list))
    , buffer_(HashAhead::BlockSize)
{
    // A list on standard output lies in the current folder, as it were.
    const std::string canonical = fileio::CanonicalPath(list_.empty() ? "./-" : list_);
    if (!canonical.empty())
        folder_ = withSlashes(paths::ExtractFilePath(canonical));
    if (!list_.empty()) {
        fileio::Stat(list_, listFile_);
        fileio::Stat(FacCache::PathFor(list_), cacheFile_);
    }
}

std::optional<std::string> ListMaker::nameOf(const std::string& canonical) const
{
    const std::string path = withSlashes(canonical);
    // The folders both paths share, up to a "/".
    std::size_t common = 0;
    // Only whole folder names count as shared: "/data/ab/" and "/data/abc/x" have just "/data/" in
    // common, although more characters match.
    for (std::size_t i = 0; i < folder_.size() && i < path.size() && folder_[i] == path[i]; ++i)
        if (path[i] == '/')
            common = i + 1;
    // Paths that do not even share a root, as "C:/" and "D:/", cannot be joined by any number of
    // "../".
    if (folder_.empty() || common < rootLength(folder_))
        return std::nullopt;
    std::string name;
    // One "../" for each folder left to climb: from "/a/b/" to "/a/c/x.bin" the shared part is
    // "/a/", "b/" remains, and the name is "../c/x.bin".
    for (std::size_t i = common; i < folder_.size(); ++i)
        if (folder_[i] == '/')
            name += "../";
    return name + path.substr(common);
}

void ListMaker::fail(const std::string& path, std::string error)
{
    MadeFile file;
    file.Path = path;
    file.Error = std::move(error);
    files_.push_back(std::move(file));
}

void ListMaker::Add(const std::string& argument, bool recursive)
{
    fileio::FileInfo info;
    if (!fileio::Stat(argument, info)) {
        fail(argument, "Cannot open file " + argument);
        return;
    }
    if (!info.directory) {
        // Only a list named directly sets the flag; one met while a folder is searched is dropped
        // silently in addFile.
        if (sameFile(info, listFile_)) {
            listsItself_ = true;
            return;
        }
        const std::optional<std::string> name = nameOf(fileio::CanonicalPath(argument));
        if (!name)
            fail(argument, argument + ": no path leads there from the list's folder");
        else
            addFile(argument, *name);
        return;
    }
    // Without its trailing separators the path ends in the folder's own name, which
    // ExtractFileName needs below. A lone "/" is kept.
    std::string named = argument;
    while (named.size() > 1 && isSeparator(named.back()))
        named.pop_back();
    // The folder itself, links resolved, from a name in it; and the folder by
    // the name it is given, a link's too, where it has one.
    std::string canonical = fileio::CanonicalPath(named + "/.");
    // Takes off the "." but leaves the separator before it, so nameOf returns a prefix ready for
    // file names: "sub/", or an empty one for the list's own folder.
    if (!canonical.empty())
        canonical.pop_back();
    const std::optional<std::string> resolved
        = canonical.empty() ? std::nullopt : nameOf(canonical);
    const std::string last = paths::ExtractFileName(named);
    std::optional<std::string> given;
    // "." and ".." are no names of their own, and neither is a drive such as "C:"; for these only
    // the resolved path can serve.
    if (!last.empty() && last != "." && last != ".." && !last.ends_with(':'))
        if (const std::string path = fileio::CanonicalPath(named); !path.empty())
            given = nameOf(path + "/");
    // The name as given, unless only the link's target lies in the list's folder.
    const auto climbs
        = [](const std::optional<std::string>& name) { return name && name->starts_with("../"); };
    // With the list in "/a/b/", a link "/other/link" to "/a/b/sub" gives "../../other/link/" as
    // given and "sub/" as resolved; the second wins because only it stays below the list's folder.
    const std::optional<std::string> prefix
        = given && !(climbs(given) && resolved && !climbs(resolved)) ? given : resolved;
    if (!prefix)
        fail(argument, "Cannot open folder " + argument);
    else
        addFolder(isSeparator(argument.back()) ? argument : argument + "/", *prefix, recursive);
}

void ListMaker::addFolder(const std::string& folder, const std::string& prefix, bool recursive)
{
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder, entries)) {
        fail(folder, "Cannot open folder " + folder);
        return;
    }
    std::vector<std::string> files, folders;
    // Linked folders are passed over here, so a link back to a parent cannot make the recursion
    // endless.
    for (auto& entry : entries) {
        if (entry.Type == platform::EntryType::File)
            files.push_back(std::move(entry.Name));
        else if (entry.Type == platform::EntryType::Folder && recursive && !entry.Link)
            folders.push_back(std::move(entry.Name));
    }
    // Sorting makes the list's order independent of the order in which the system returns the
    // entries.
    std::sort(files.begin(), files.end(), paths::LessIgnoringCase);
    std::sort(folders.begin(), folders.end(), paths::LessIgnoringCase);
    for (const auto& name : files)
        addFile(folder + name, prefix + name);
    for (const auto& name : folders)
        addFolder(folder + name + "/", prefix + name + "/", recursive);
}

void ListMaker::addFile(std::string path, std::string name)
{
    fileio::FileInfo info;
    if (!fileio::Stat(path, info) || !info.regular) {
        fail(path, "Cannot open file " + path);
        return;
    }
    if (sameFile(info, listFile_) || sameFile(info, cacheFile_))
        return;
    // Asked before anything is read, so a name the form cannot hold costs no hashing.
    if (const std::string refusal = writer_.Refusal(name); !refusal.empty()) {
        fail(path, path + ": " + refusal);
        return;
    }
    MadeFile file;
    file.Path = std::move(path);
    file.Name = std::move(name);
    file.Size = info.size;
    file.Modified = info.modified;
    bytes_ += info.size;
    files_.push_back(std::move(file));
}

int ListMaker::Errors() const
{
    return static_cast<int>(std::count_if(
        files_.begin(), files_.end(), [](const MadeFile& f) { return !f.Error.empty(); }));
}

bool ListMaker::Read(int jobs, const Progress& progress)
{
    done_ = 0;
    std::vector<HashAhead::Job> work;
    // Each job carries the file's index in files_, the same number takeAhead passes to Take. Files
    // with an error get no job, and the loop below skips them too.
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i].Error.empty())
            work.push_back({static_cast<int>(i), kind_});
    std::unique_ptr<HashAhead> ahead;
    // The opener looks up paths in files_, so the vector must not grow or shrink while ahead
    // exists.
    if (jobs > 1 && work.size() > 1)
        ahead = std::make_unique<HashAhead>(jobs, std::move(work),
            [this](int i) { return InputFile::Open(files_[static_cast<std::size_t>(i)].Path); });
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i].Error.empty())
            continue;
        if (!(ahead ? takeAhead(*ahead, i, progress) : readFile(i, progress)))
            return false;
        // readFile also returns true after setting an Error, hence the second look. Size is by now
        // the size as read, so done_ counts bytes actually hashed.
        if (files_[i].Error.empty())
            done_ += files_[i].Size;
    }
    return true;
}

bool ListMaker::takeAhead(HashAhead& ahead, std::size_t i, const Progress& progress)
{
    MadeFile& file = files_[i];
    HashAhead::Result result;
    for (;;) {
        // The short wait lets the loop report progress, and notice a request to stop, while a
        // worker is still busy with the file.
        switch (ahead.Take(static_cast<int>(i), result, std::chrono::milliseconds(10))) {
        case HashAhead::Outcome::Ready: {
            fileio::FileInfo now;
            // The file may have changed since the worker opened it. Its result is then dropped and
            // readFile starts over with its own attempts.
            if (!fileio::Stat(file.Path, now) || !unchanged(result.file, now))
                return readFile(i, progress);
            file.Sum = std::move(result.actual);
            file.Size = result.size;
            file.Modified = result.file.modified;
            // Settled when opened, or it would not be here.
            file.Read = VerifiedFile::Of(result.file);
            return progress(file, file.Size, done_ + file.Size);
        }
        case HashAhead::Outcome::Busy:
            if (!progress(file, result.position, done_ + result.position))
                return false;
            // Leaves only the switch; the loop then asks for the same file again.
            break;
        case HashAhead::Outcome::Yours:
            return readFile(i, progress);
        }
    }
}

bool ListMaker::readFile(std::size_t i, const Progress& progress)
{
    MadeFile& file = files_[i];
    // Each pass opens the file anew and starts a fresh digest, so nothing of a disturbed read gets
    // into the sum. With kReads at 2, a change in the first pass leads to a second, and a change
    // in that one to an error.
    for (int read = 1;; ++read) {
        const std::unique_ptr<InputFile> input = InputFile::Open(file.Path);
        if (!input) {
            file.Error = EFOpenError::Text(file.Path);
            return true;
        }
        // Reports position 0 for each pass, so on a second one the file's progress starts again.
        if (!progress(file, 0, done_))
            return false;
        FileDigest digest(kind_);
        const BlockRead got = ReadBlocks(
            *input, buffer_.data(), buffer_.size(),
            [&](const std::uint8_t* bytes, std::size_t count) { digest.Add(bytes, count); },
            [&] { return progress(file, input->Position(), done_ + input->Position()); });
        if (got.end == BlockRead::End::Stopped)
            return false;
        if (got.end == BlockRead::End::Failed) {
            file.Error = "Cannot read file " + file.Path;
            return true;
        }
        // A file that went on past where a read met its end changed: its
        // size now says so.
        const fileio::FileInfo now = input->InfoNow();
        // Besides the file staying the same, the bytes hashed must add up to its size: 1000 bytes
        // read of a file that now has 1200 is no valid sum.
        if (!unchanged(input->InfoAtOpen(), now) || input->Position() != now.size) {
            if (read < kReads)
                continue;
            file.Error = file.Path + " changed while it was read";
            return true;
        }
        file.Size = input->Position();
        file.Modified = input->ModifiedAtOpen();
        file.Read = VerifiedFile::OfRead(
            input->InfoAtOpen(), input->OpenedAt(), now, HashAhead::SettleTime);
        file.Sum = digest.Text();
        return true;
    }
}

std::string ListMaker::Text(std::string_view generator) const
{
    // A fresh writer for each call, so calling Text twice does not list the files twice. writer_
    // itself only judges names.
    ListWriter writer(kind_, form_);
    for (const auto& file : files_)
        if (file.Error.empty())
            writer.Add(file.Name, file.Sum, file.Size, file.Modified);
    return writer.Text(generator, fileio::WallClockNs());
}
