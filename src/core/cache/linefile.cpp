#include "core/cache/linefile.h"

#include "core/text/textlines.h"

void LineFile::SetPath(std::string path)
{
    path_ = std::move(path);
    Forget();
}

void LineFile::SetSteady(bool steady)
{
    steady_ = steady;
    looked_ = false;
}

void LineFile::Forget()
{
    held_ = exists_ = readable_ = ourForm_ = looked_ = absent_ = nul_ = linked_ = false;
}

bool LineFile::Changed()
{
    if (steady_ && looked_)
        return false;
    fileio::FileInfo now;
    const bool present = !path_.empty() && files_.StatFile(path_, now);
    // Still not there: the lines already hold nothing.
    return present ? !(held_ && now == id_) : !absent_;
}

bool LineFile::Refresh(bool force)
{
    if (steady_ && looked_ && !force)
        return false;
    looked_ = true;
    fileio::FileInfo now;
    const bool present = !path_.empty() && files_.StatFile(path_, now);
    if (present && held_ && now == id_)
        return false;
    if (!present && absent_)
        return false;
    Forget();
    looked_ = true;
    // Also a link that leads nowhere: writing would make what it names.
    linked_ = !path_.empty() && files_.IsLink(path_);
    exists_ = present;
    absent_ = !present;
    lines_.clear();
    text_.clear();
    std::string& bytes = text_;
    // An unreadable file counts as empty, and is tried again next time.
    if (present && files_.ReadFile(path_, bytes, id_)) {
        lines_ = textlines::SplitLineViews(bytes);
        ourForm_ = textlines::InOurForm(bytes, lines_);
        nul_ = bytes.find('\0') != std::string::npos;
        readable_ = true;
        // A file that changed while it was read is read again next time; one
        // whose reading stopped at a NUL holds nothing further that counts.
        held_ = std::int64_t(bytes.size()) == id_.size || (!bytes.empty() && bytes.back() == '\0');
    }
    return true;
}

bool LineFile::Append(std::string_view line)
{
    if (!CanAppend() || !files_.AppendFile(path_, std::string(line) + "\r\n", id_)) {
        Forget();
        return false;
    }
    held_ = true;
    return true;
}

bool LineFile::Rewrite(const std::vector<std::string_view>& lines)
{
    if (!Writable() || !files_.ReplaceFile(path_, textlines::JoinLines(lines))) {
        Forget();
        return false;
    }
    exists_ = readable_ = ourForm_ = true;
    absent_ = false;
    held_ = files_.StatFile(path_, id_);
    return true;
}
