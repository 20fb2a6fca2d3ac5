#pragma once

#include <string>
#include <vector>

// The lists a folder given on the command line stands for: every .sfv and
// .par file in it, every checksum file whose name tells its kind (".md5",
// "SHA256SUMS", see SumFile::KindOfName) and one file of each PAR2 set,
// letter case ignored, in name order (case ignored too). A PAR set without
// its .par file is represented by its first volume (.p01, .p02, ...): all
// volumes carry the same file table, so one is enough. A PAR2 set is read
// whole from any of its files: its index "name.par2", else its first
// volume, stands for it. Sub-folders follow in name order when recursive; links to folders
// are not followed, so a loop of links cannot trap the search.
struct ListFolder final {
    std::vector<std::string> Lists; // the folder's path followed by the name
    std::vector<std::string> Unreadable; // folders that could not be listed

    static ListFolder Search(const std::string& folder, bool recursive);
};
