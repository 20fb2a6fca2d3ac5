#include "gui/platform/desktopassociation.h"

#include "core/lists/listkinds.h"
#include "gui/platform/wholefile.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>

// The resources live in a static library, so they are registered by hand; the
// macro must stand outside any namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(desktop);
}

namespace {

// The extensions the user may register.
struct KnownType {
    QLatin1StringView extension;
    ListKind kind;
};

constexpr KnownType knownTypes[] = {
    {QLatin1StringView(".sfv"), ListKind::Sfv},
    {QLatin1StringView(".par"), ListKind::Par},
    {QLatin1StringView(".par2"), ListKind::Par2},
};

// The installed desktop entry and MIME package are the templates: the
// user's copies differ only in naming the running program.
QByteArray Resource(const QString& path)
{
    InitResources();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Characters that the desktop entry rules reserve: an argument holding one
// of them must be quoted.
bool NeedsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return argument.isEmpty() || std::any_of(argument.begin(), argument.end(), [](QChar c) {
        return reserved.contains(c);
    });
}

// A string value may hold any character once backslashes and control
// characters are escaped; this runs after the Exec quoting.
QString EscapeValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1StringView("\\\\");
            break;
        case '\n':
            out += QLatin1StringView("\\n");
            break;
        case '\t':
            out += QLatin1StringView("\\t");
            break;
        case '\r':
            out += QLatin1StringView("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool IsSectionHeader(const QString& line)
{
    return line.trimmed().startsWith(u'[');
}

} // namespace

DesktopAssociation::DesktopAssociation(
    QString dataHome, QString configHome, QString program, ToolRunner runTool)
    : dataHome_(std::move(dataHome))
    , configHome_(std::move(configHome))
    , program_(std::move(program))
    , runTool_(std::move(runTool))
{
}

QString DesktopAssociation::MimeTypeOf(const QString& extension)
{
    std::optional<ListKind> kind;
    for (const KnownType& known : knownTypes)
        if (extension.compare(known.extension, Qt::CaseInsensitive) == 0)
            kind = known.kind;
    // A checksum file's extension is its digest's name (".sha256"); an SFV
    // list's is not one of them.
    if (!kind && extension.startsWith(u'.')) {
        const std::optional<DigestKind> digest
            = ListKinds::Named(extension.mid(1).toLatin1().toStdString());
        if (digest && *digest != DigestKind::CRC32)
            kind = ListKind::Sums;
    }
    if (!kind)
        return {};
    const std::string_view type = ListKinds::Of(*kind).MimeType;
    return QString::fromLatin1(type.data(), std::ssize(type));
}

QString DesktopAssociation::ExecValue(const QString& program)
{
    // Quoted only when it must be: some launchers split the line with a
    // shell of their own and take quotes as part of the program's name.
    // Inside quotes four characters need a backslash; a literal percent
    // sign is always doubled.
    const bool quote = NeedsQuotes(program);
    QString argument = quote ? QStringLiteral("\"") : QString();
    for (QChar c : program) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += u'\\';
        argument += c;
        if (c == u'%')
            argument += u'%';
    }
    if (quote)
        argument += u'"';
    return EscapeValue(argument + QLatin1StringView(" %f"));
}

QString DesktopAssociation::WithDefault(
    const QString& mimeapps, const QString& mimeType, const QString& desktopId)
{
    QStringList lines = mimeapps.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the text's final line end

    QStringList handlers {desktopId};
    const auto header = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.trimmed() == QLatin1StringView("[Default Applications]");
    });
    if (header == lines.end()) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QStringLiteral("[Default Applications]"));
        lines.append(mimeType + u'=' + desktopId + u';');
        return lines.join(u'\n') + u'\n';
    }

    qsizetype insertAt = header - lines.begin() + 1;
    for (qsizetype i = insertAt; i < lines.size() && !IsSectionHeader(lines[i]); ++i) {
        const QString& line = lines[i];
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (line.left(equals).trimmed() == mimeType) {
            // Handlers named before keep their order behind the program.
            const QStringList before = line.mid(equals + 1).split(u';', Qt::SkipEmptyParts);
            for (const QString& id : before) {
                if (id.trimmed() != desktopId)
                    handlers.append(id.trimmed());
            }
            lines[i] = mimeType + u'=' + handlers.join(u';') + u';';
            return lines.join(u'\n') + u'\n';
        }
        insertAt = i + 1;
    }
    lines.insert(insertAt, mimeType + u'=' + desktopId + u';');
    return lines.join(u'\n') + u'\n';
}

QString DesktopAssociation::DesktopEntryPath() const
{
    return dataHome_ + QLatin1StringView("/applications/") + DesktopId;
}

QString DesktopAssociation::MimePackagePath() const
{
    return dataHome_ + QLatin1StringView("/mime/packages/" QUORVIN_APP_ID ".xml");
}

QString DesktopAssociation::MimeAppsPath() const
{
    return configHome_ + QLatin1StringView("/mimeapps.list");
}

QString DesktopAssociation::desktopEntry(const QString& name) const
{
    QStringList lines
        = QString::fromUtf8(Resource(QStringLiteral(":/desktop/entry.desktop"))).split(u'\n');
    bool mainGroup = false;
    for (QString& line : lines) {
        if (IsSectionHeader(line))
            mainGroup = line == QLatin1StringView("[Desktop Entry]");
        else if (line.startsWith(QLatin1StringView("Exec=")))
            line = QLatin1StringView("Exec=") + ExecValue(program_);
        else if (mainGroup && line.startsWith(QLatin1StringView("Name=")))
            line = QLatin1StringView("Name=") + EscapeValue(name);
    }
    return lines.join(u'\n');
}

bool DesktopAssociation::Associate(const QString& extension, const QString& name)
{
    const QString mimeType = MimeTypeOf(extension);
    if (mimeType.isEmpty())
        return true;

    QString mimeapps;
    QFile existing(MimeAppsPath());
    if (existing.exists()) {
        // An unreadable list is left alone rather than replaced by ours alone.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        mimeapps = QString::fromUtf8(existing.readAll());
        existing.close();
    }

    if (!WriteWholeFile(DesktopEntryPath(), desktopEntry(name).toUtf8())
        || !WriteWholeFile(MimePackagePath(), Resource(QStringLiteral(":/desktop/mime.xml")))
        || !WriteWholeFile(MimeAppsPath(), WithDefault(mimeapps, mimeType, DesktopId).toUtf8())) {
        return false;
    }
    runTool_(QStringLiteral("update-mime-database"), {dataHome_ + QLatin1StringView("/mime")});
    runTool_(QStringLiteral("update-desktop-database"),
        {dataHome_ + QLatin1StringView("/applications")});
    return true;
}
