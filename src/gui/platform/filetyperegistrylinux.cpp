/*
 * Keeps keys and their default values in one text file and turns the write of a type's open
 * command into a desktop association. The file is parsed into a vector that later reads and writes
 * share, and each write puts the whole file out again. A write adds missing parent keys, stores
 * the value, then passes the key to the desktop step, which takes the type's display name from the
 * value under the type's own key. A caller therefore has to write that name before the command.
 */
#include "gui/platform/filetyperegistrylinux.h"

#include "core/text/paths.h"
#include "gui/platform/wholefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr std::string_view openCommand = "\\shell\\open\\command";

// Key paths compare like the registry's: regardless of the case of "a" to "z".
bool SameKey(std::string_view a, std::string_view b)
{
    return paths::UpperAZ(a) == paths::UpperAZ(b);
}

// One value per line, quoted, with the characters that would break the line escaped.
std::string Quote(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// Undoes Quote. The loop bounds skip the first and last characters, so the text must come with
// both its quotes.
std::string Unquote(std::string_view quoted)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        // The bound keeps an escape from swallowing the closing quote: in "a\" the backslash is at
        // 2 of 4 characters, so it is kept as it is.
        if (c == '\\' && i + 2 < quoted.size()) {
            c = quoted[++i];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        out += c;
    }
    return out;
}

} // namespace

std::unique_ptr<FileTypeRegistry> FileTypeRegistry::OpenSystem()
{
    return std::make_unique<FileTypeRegistryLinux>(
        FileTypeRegistryLinux::DefaultPlaces(), &FileTypeRegistryLinux::RunToolIfPresent);
}

FileTypeRegistryLinux::FileTypeRegistryLinux(Places places, DesktopAssociation::ToolRunner runTool)
    : storePath_(std::move(places.store))
    , desktop_(std::move(places.dataHome), std::move(places.configHome), std::move(places.program),
          std::move(runTool))
{
}

FileTypeRegistryLinux::Places FileTypeRegistryLinux::DefaultPlaces()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {config + QLatin1StringView("/quorvin/registry"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), config,
        // The file itself, not a link to it, which may be moved or removed.
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()};
}

void FileTypeRegistryLinux::RunToolIfPresent(const QString& program, const QStringList& arguments)
{
    const QString tool = QStandardPaths::findExecutable(program);
    if (!tool.isEmpty())
        QProcess::startDetached(tool, arguments);
}

FileTypeRegistry::WriteResult FileTypeRegistryLinux::WriteDefault(
    const std::string& key, const std::string& value)
{
    if (!load())
        return WriteResult::KeyNotCreated;
    // The key and each missing parent above it, parents first.
    const std::size_t known = keys_.size();
    // For ".sfv\shell" the passes take ".sfv", then the whole key, as substr with npos runs to the
    // end.
    for (std::size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
        const std::string path = key.substr(0, end);
        if (find(path) == nullptr)
            keys_.push_back({path, std::nullopt});
        if (end == std::string::npos)
            break;
    }
    // Saved before the value is set, so that a key that cannot be made is told apart from a value
    // that cannot be stored. New keys stand at the end, so cutting back to the old size undoes
    // them.
    if (keys_.size() != known && !save()) {
        keys_.resize(known);
        return WriteResult::KeyNotCreated;
    }
    // Not null, as the loop has just made sure of the key; the pointer holds only while no key is
    // added.
    Key* entry = find(key);
    const std::optional<std::string> before = entry->value;
    entry->value = value;
    if (!save()) {
        entry->value = before;
        return WriteResult::DataNotSet;
    }
    return associate(key);
}

std::optional<std::string> FileTypeRegistryLinux::ReadDefault(const std::string& key)
{
    // A store that cannot be read answers like a missing key, and so does a key made only as a
    // parent.
    const Key* entry = load() ? find(key) : nullptr;
    return entry != nullptr ? entry->value : std::nullopt;
}

// The desktop learns of a type once its "open" command is set, as the
// registry's shell does.
FileTypeRegistry::WriteResult FileTypeRegistryLinux::associate(const std::string& key)
{
    // A key that is nothing but the suffix names no type; the size test also keeps the subtraction
    // from wrapping.
    if (key.size() <= openCommand.size()
        || !SameKey(std::string_view(key).substr(key.size() - openCommand.size()), openCommand)) {
        return WriteResult::Written;
    }
    const std::string typeKey = key.substr(0, key.size() - openCommand.size());
    const Key* type = find(typeKey);
    const QString name
        = QString::fromStdString(type != nullptr && type->value ? *type->value : typeKey);
    return desktop_.Associate(QString::fromStdString(typeKey), name) ? WriteResult::Written
                                                                     : WriteResult::DataNotSet;
}

FileTypeRegistryLinux::Key* FileTypeRegistryLinux::find(const std::string& path)
{
    const auto it = std::find_if(
        keys_.begin(), keys_.end(), [&](const Key& k) { return SameKey(k.path, path); });
    return it == keys_.end() ? nullptr : &*it;
}

bool FileTypeRegistryLinux::load()
{
    // Set only after a successful read, so a failed open is tried again on the next call.
    if (loaded_)
        return true;
    QFile file(storePath_);
    if (file.exists()) {
        // A store that cannot be read is never overwritten with less.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        while (!file.atEnd()) {
            std::string line = file.readLine().toStdString();
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            // A value belongs to the last key above it. Four characters is the shortest value
            // line, @="", where the two quotes are distinct.
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
                keys_.push_back({line.substr(1, line.size() - 2), std::nullopt});
            else if (line.size() >= 4 && line.starts_with("@=\"") && line.back() == '"'
                && !keys_.empty())
                keys_.back().value = Unquote(std::string_view(line).substr(2));
        }
    }
    loaded_ = true;
    return true;
}

// Writes only what the vector holds, so lines that load passed over are dropped. A key without a
// value gets its header alone, which keeps it distinct from one with an empty text.
bool FileTypeRegistryLinux::save() const
{
    std::string text = "; Quorvin file types: the keys and default values it registered\n";
    for (const Key& key : keys_) {
        text += '[' + key.path + "]\n";
        if (key.value)
            text += "@=" + Quote(*key.value) + '\n';
    }
    return WriteWholeFile(storePath_, QByteArray::fromStdString(text));
}
