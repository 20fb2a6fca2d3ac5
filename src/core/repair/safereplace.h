#pragma once
// The writing side of a repair: rebuilt files go to temporary files beside
// the files they replace and are put in place together by renames that never
// replace, the damaged file kept aside (NAME.1, the next free number) or
// removed once every rename is made. A failed rename puts back what was
// moved; whatever ends the repair before, the temporary files and the
// folders made for them go again, so every file is left as it was.
//
// Names are the set's word and are held to the list's folder: none climbs
// out of it, and none is written through a link.

#include "core/platform/fileio.h"
#include "core/platform/randomfile.h"

#include <memory>
#include <string>
#include <vector>

class SafeReplace final {
public:
    // folder: the list's folder with its separator; every name is under it.
    explicit SafeReplace(std::string folder);
    // Removes what Install did not put in place (see Discard).
    ~SafeReplace();
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // Where the listed name may be written under folder: where the check
    // found it (empty: nowhere), which may be another spelling of it, else
    // the name there. Empty when the name climbs out or a link lies on the way.
    static std::string WritablePath(
        const std::string& folder, const std::string& name, const std::string& found);
    // A new temporary file beside path, with the folders path lacks; null
    // when it cannot be made (Error says why). temp is its name. seen: what
    // the check saw at path, null where it saw nothing.
    std::unique_ptr<RandomFile> Create(
        const std::string& path, const fileio::FileInfo* seen, std::string& temp);
    // Every temporary file into place, each file it replaces kept aside as
    // NAME.1 (backup) or removed; false when a rename fails, a link now lies
    // on a path or a file is not what the check saw there, every file then
    // back as it was (Error says why). The temporary files must be closed.
    bool Install(bool backup);
    // Removes the temporary files and the folders made, where no link leads
    // to them now; they must be closed.
    void Discard();

    const std::string& Error() const { return error_; }
    // Where the files replaced were kept.
    const std::vector<std::string>& Kept() const { return kept_; }

private:
    struct Target {
        std::string path, temp, kept;
        bool seen = false; // something was there at the check
        fileio::FileInfo what; // what it was
        bool renamedIn = false;
        fileio::FileInfo ours; // the file renamed in, to know it again
    };
    void rollBack();

    std::string folder_;
    std::vector<Target> targets_;
    std::vector<std::string> madeFolders_;
    std::string error_;
    std::vector<std::string> kept_;
};
