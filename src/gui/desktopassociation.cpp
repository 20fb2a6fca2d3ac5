/*
 * Makes the program the default handler of its file types on freedesktop systems by writing three
 * files. Associate drives it: it looks up the MIME type of an extension, reads the user's
 * mimeapps.list, then writes a desktop entry, a MIME package and the changed list, and last runs
 * two update tools over the folders just filled. WithDefault and ExecValue only turn text into
 * text and touch no file. The three paths hang off the data and config folders given to the
 * constructor.
 */
#include "gui/desktopassociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

struct KnownType {
    QLatin1StringView extension;
    QLatin1StringView mimeType;
};

// The MIME names must match those in mimePackage, or the default would be set for a type that no
// file pattern leads to.
constexpr KnownType knownTypes[] = {
    {QLatin1StringView(".sfv"), QLatin1StringView("text/x-sfv")},
    {QLatin1StringView(".par"), QLatin1StringView("application/x-par")},
};

// Both types are described whichever is registered: describing a type makes
// nothing open with the program, only the default-application entry does.
constexpr char mimePackage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-sfv">
    <sub-class-of type="text/plain"/>
    <comment>SFV checksum list</comment>
    <glob pattern="*.sfv" case-sensitive="false"/>
  </mime-type>
  <mime-type type="application/x-par">
    <comment>PAR parity file</comment>
    <glob pattern="*.par" case-sensitive="false"/>
  </mime-type>
</mime-info>
)";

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

// Makes the missing folders, then writes through QSaveFile, which replaces the target only at
// commit. A failed open, a short write or a failed commit gives false and leaves the old file as
// it was.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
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

// The extension is taken with its dot and in either case: ".SFV" gives text/x-sfv, "sfv" gives an
// empty string like an unknown extension.
QString DesktopAssociation::MimeTypeOf(const QString& extension)
{
    for (const KnownType& known : knownTypes) {
        if (extension.compare(known.extension, Qt::CaseInsensitive) == 0)
            return known.mimeType;
    }
    return {};
}

// Two layers of escaping, the quoting inside and the value's outside. A program /opt/a$b is first
// quoted as "/opt/a\$b", and EscapeValue then doubles the backslash, so the file holds
// "/opt/a\\$b". A reader undoes them in the opposite order.
QString DesktopAssociation::ExecValue(const QString& program)
{
    // Inside a quoted argument these four characters need a backslash, and a
    // literal percent sign is always doubled.
    QString quoted = QStringLiteral("\"");
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    // Added after the loop so that the percent sign of the file placeholder is not doubled like
    // one in the path.
    quoted += QLatin1StringView("\" %f");
    return EscapeValue(quoted);
}

// Puts desktopId first among the handlers of mimeType and keeps the other lines as they are. With
// q.desktop, the line text/x-sfv=a.desktop;b.desktop becomes
// text/x-sfv=q.desktop;a.desktop;b.desktop; and an empty text becomes the section header and one
// entry. The result ends with a line end.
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

    // The search stops at the next section, since the same MIME type may be a key there with
    // another meaning. insertAt follows the last line that holds an equals sign, so a new entry
    // joins the others ahead of blank lines that close the section; with no entries it goes right
    // below the header.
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
                // The program is already at the front, so its older mention is dropped instead of
                // being listed twice.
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
    return dataHome_ + QLatin1StringView("/mime/packages/quorvin.xml");
}

QString DesktopAssociation::MimeAppsPath() const
{
    return configHome_ + QLatin1StringView("/mimeapps.list");
}

// Names both MIME types whichever one is being associated, so a later call for the other type
// writes the same entry. The name is escaped because a line break in it would otherwise begin a
// new key.
QString DesktopAssociation::desktopEntry(const QString& name) const
{
    QStringList mimeTypes;
    for (const KnownType& known : knownTypes)
        mimeTypes.append(known.mimeType);
    const QString exec = ExecValue(program_);
    return QLatin1StringView("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=")
        + EscapeValue(name)
        + QLatin1StringView("\n"
                            "Exec=")
        + exec
        + QLatin1StringView("\n"
                            "Terminal=false\n"
                            "MimeType=")
        + mimeTypes.join(u';')
        + QLatin1StringView(";\n"
                            "Actions=check;\n"
                            "\n"
                            "[Desktop Action check]\n"
                            "Name=Check\n"
                            "Exec=")
        + exec + u'\n';
}

bool DesktopAssociation::Associate(const QString& extension, const QString& name)
{
    // An extension without a MIME type here counts as success, and nothing is written.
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

    // The list comes last, so it does not name a desktop entry that could not be written. A
    // failure part way leaves the files already written in place.
    if (!WriteWhole(DesktopEntryPath(), desktopEntry(name).toUtf8())
        || !WriteWhole(MimePackagePath(), QByteArray(mimePackage))
        || !WriteWhole(MimeAppsPath(), WithDefault(mimeapps, mimeType, DesktopId).toUtf8())) {
        return false;
    }
    // The tools build their caches from the files in these folders, so they run after all the
    // writing. What they return does not change the result.
    runTool_(QStringLiteral("update-mime-database"), {dataHome_ + QLatin1StringView("/mime")});
    runTool_(QStringLiteral("update-desktop-database"),
        {dataHome_ + QLatin1StringView("/applications")});
    return true;
}
