#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Makes the program the running user's default handler of a file type the
// way freedesktop desktops know it: a desktop entry with the "open" action as
// its default and "check" as a further action, a MIME package giving the
// type its file-name pattern, and the default-application entry. Only files
// under the user's data and config homes are written; no root is needed.
class DesktopAssociation final {
public:
    // Starts a helper program without a shell and without waiting for it.
    using ToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;

    DesktopAssociation(QString dataHome, QString configHome, QString program, ToolRunner runTool);

    // The MIME type that stands for a registered extension (".SFV", ".par"), or
    // an empty text for an extension the desktop is not told about.
    static QString MimeTypeOf(const QString& extension);

    // Writes the three files so that files of the extension's type open with the
    // program, under the given name, then has the desktop's databases refreshed
    // by their tools. False when a file could not be written.
    bool Associate(const QString& extension, const QString& name);

    // The value of an Exec key: the program as one argument, quoted only
    // when the desktop entry rules ask for it, then the file placeholder,
    // escaped as a desktop entry's string value.
    static QString ExecValue(const QString& program);

    // mimeapps.list with desktopId made the first default of mimeType; every
    // other line stays as it was.
    static QString WithDefault(
        const QString& mimeapps, const QString& mimeType, const QString& desktopId);

    static inline const QString DesktopId = QStringLiteral(QUORVIN_APP_ID ".desktop");

    QString DesktopEntryPath() const;
    QString MimePackagePath() const;
    QString MimeAppsPath() const;

private:
    QString desktopEntry(const QString& name) const;

    QString dataHome_;
    QString configHome_;
    QString program_;
    ToolRunner runTool_;
};
