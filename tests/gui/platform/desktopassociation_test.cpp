/*
 * Checks the desktop association as plain text first, then with real launcher tools. Three tests
 * compare the Exec value, the MIME type of an extension and the edited list of defaults with
 * literal expectations. The last one registers a small shell script as the program in temporary
 * data and config folders, points the launchers there through environment variables, and reads
 * back the arguments the script wrote down. It skips itself where a tool is missing.
 */
#include "gui/platform/desktopassociation.h"

#include "qtprinters.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The MIME package is a resource of a static library, registered by hand;
// the macro must stand outside any namespace.
static void InitDesktopResources()
{
    // The linker leaves out an object of a static library that nothing refers to, and the
    // resource's own registration with it; this call is that reference.
    Q_INIT_RESOURCE(desktop);
}

namespace {

TEST(DesktopAssociation, ExecValueQuotesTheProgramOnlyWhereDesktopEntryRulesAskForIt)
{
    struct Case {
        const char* name;
        QString program;
        QString exec;
    };
    // Two escapes stack in the quoted values: a backslash goes before each double quote,
    // backslash, dollar and backtick, then the string rules of desktop entries double every
    // backslash, so one in a path ends as four. A percent sign is doubled with or without quotes,
    // since a single one starts a field code such as %f.
    const Case cases[] = {
        {"plain_unquoted", "/usr/bin/quorvin", "/usr/bin/quorvin %f"},
        {"harmlessPunctuation_unquoted", "/opt/q-1.3_x+y,z=1@2/quorvin",
            "/opt/q-1.3_x+y,z=1@2/quorvin %f"},
        {"percent_doubledUnquoted", "/opt/100%f/quorvin", "/opt/100%%f/quorvin %f"},
        {"spaces", "/opt/My Tools/quorvin", R"("/opt/My Tools/quorvin" %f)"},
        {"doubleQuote", R"(/opt/a"b/quorvin)", R"("/opt/a\\"b/quorvin" %f)"},
        {"backslash", R"(/opt/a\b/quorvin)", R"("/opt/a\\\\b/quorvin" %f)"},
        {"dollar", "/opt/$HOME/quorvin", R"("/opt/\\$HOME/quorvin" %f)"},
        {"backtick", "/opt/`id`/quorvin", R"("/opt/\\`id\\`/quorvin" %f)"},
        {"percentQuoted", "/opt/100% sure/quorvin", R"("/opt/100%% sure/quorvin" %f)"},
        {"singleQuote", "/opt/it's/quorvin", R"("/opt/it's/quorvin" %f)"},
        {"newlineAndTab", "/opt/a\nb\tc/quorvin", R"("/opt/a\nb\tc/quorvin" %f)"},
        {"tilde", "/opt/~q/quorvin", R"("/opt/~q/quorvin" %f)"},
        {"shellOperators", "/opt/a&b|c;d<e>f/quorvin", R"("/opt/a&b|c;d<e>f/quorvin" %f)"},
        {"globAndComment", "/opt/a*b?c#d(e)/quorvin", R"("/opt/a*b?c#d(e)/quorvin" %f)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopAssociation::ExecValue(c.program), c.exec);
    }
}

TEST(DesktopAssociation, MimeTypeOfKnowsEveryListTypeInAnyCaseAsTheMimePackageGlobsIt)
{
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".SFV"), "text/x-sfv");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".sfv"), "text/x-sfv");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".PaR"), "application/x-par");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".PAR2"), "application/x-par2");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".Sha256"), "text/x-checksums");
    // Empty means no MIME type: this extension has none, and the next one lacks its leading dot.
    EXPECT_EQ(DesktopAssociation::MimeTypeOf(".CHK"), "");
    EXPECT_EQ(DesktopAssociation::MimeTypeOf("SFV"), "");

    // The type the desktop is told of must be the one whose glob matches.
    InitDesktopResources();
    QFile package(QStringLiteral(":/desktop/mime.xml"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(package.readAll());
    for (const char* extension : {".sfv", ".par", ".par2", ".md5", ".sha1", ".sha224", ".sha256",
             ".sha384", ".sha512", ".b2"}) {
        SCOPED_TRACE(extension);
        const QString type = DesktopAssociation::MimeTypeOf(QString::fromLatin1(extension));
        ASSERT_FALSE(type.isEmpty());
        // The closing quote belongs to the search text; without it application/x-par would also
        // match at application/x-par2.
        const qsizetype start = xml.indexOf("<mime-type type=\"" + type + '"');
        const qsizetype end = xml.indexOf(QLatin1StringView("</mime-type>"), start);
        ASSERT_GE(start, 0);
        const qsizetype glob
            = xml.indexOf("<glob pattern=\"*" + QString::fromLatin1(extension) + "\"/>", start);
        // The search can run on into a later type's block; the upper bound rejects a glob found
        // there, and a missing one gives -1 and fails the lower bound.
        EXPECT_TRUE(glob > start && glob < end);
    }
}

TEST(DesktopAssociation, WithDefaultSetsOursFirstAndKeepsEverythingElse)
{
    struct Case {
        const char* name;
        QString before;
        QString after;
    };
    const QString ours = "text/x-sfv=quorvin.desktop;";
    // A new entry goes after the section's last entry, ahead of blank lines or comments that
    // follow. An existing one is rewritten in its place with our handler in front, no spaces
    // around the equals sign and a closing semicolon.
    const Case cases[] = {
        {"noFile", "", "[Default Applications]\n" + ours + "\n"},
        {"otherSectionsOnly_appended", "[Added Associations]\ntext/plain=gedit.desktop;",
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours
                + "\n"},
        {"otherDefaultsKept_oursAfterThem",
            "[Default Applications]\ntext/plain=gedit.desktop;\n\n[Added Associations]\nx/y=z;\n",
            "[Default Applications]\ntext/plain=gedit.desktop;\n" + ours
                + "\n\n[Added Associations]\nx/y=z;\n"},
        {"earlierHandler_keptBehindOurs",
            "[Default Applications]\ntext/x-sfv = other.desktop;third.desktop\n",
            "[Default Applications]\ntext/x-sfv=quorvin.desktop;other.desktop;third.desktop;\n"},
        {"alreadyOurs_notRepeated",
            "[Default Applications]\ntext/x-sfv=other.desktop;quorvin.desktop;\n",
            "[Default Applications]\n" + ours.chopped(1) + ";other.desktop;\n"},
        {"sameKeyInOtherSection_untouched",
            "[Added Associations]\ntext/x-sfv=other.desktop;\n[Default Applications]\n",
            "[Added Associations]\ntext/x-sfv=other.desktop;\n[Default Applications]\n" + ours
                + "\n"},
        {"commentsKept", "# mine\n[Default Applications]\n# keep\n",
            "# mine\n[Default Applications]\n" + ours + "\n# keep\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            DesktopAssociation::WithDefault(c.before, "text/x-sfv", "quorvin.desktop"), c.after);
    }
}

// The desktop's own launchers, run in a bare session (no desktop
// environment named), must start the registered program with the list.
// Such launchers split the Exec line with a shell of their own, so a quoted
// program path made them fail.
TEST(DesktopAssociation, RegisteredLaunchersStartTheProgramWithTheList)
{
    for (const char* tool : {"xdg-mime", "xdg-open", "gio", "mimetype", "update-mime-database"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath("data");
    const QString config = home.filePath("config");
    // Stands in for the program: writes the arguments it was started with.
    const QString program = home.filePath("program");
    const QString received = program + ".args";
    {
        // The inner block closes the script before it is started: Linux refuses to execute a file
        // that is still open for writing.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments go to a second file that is then renamed, so the waiting loop below cannot
        // see a half-written one.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\"\n"
                     "mv \"$0.args.part\" \"$0.args\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QString list = home.filePath("album.sfv");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("track01.flac 00000000\r\n");
    }

    DesktopAssociation association(
        data, config, program, [](const QString& tool, const QStringList& arguments) {
            QProcess::execute(tool, arguments); // the launchers need the databases now
        });
    ASSERT_TRUE(association.Associate(".sfv", "Quorvin Checker"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // xdg-open picks a desktop's own opener by such names and can fall back to BROWSER, so a
    // leftover value would bypass the entry under test.
    for (const char* name :
        {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
            "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "BROWSER"})
        env.remove(name);
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", config);
    // The data home is searched before this folder, so the temporary entry wins while the system's
    // MIME types stay known.
    env.insert("XDG_DATA_DIRS", "/usr/share");
    env.insert("DISPLAY", ":0"); // the bare launcher opens files only "with a display"
    // Joins both streams, so a warning on standard error also breaks an exact comparison and shows
    // in its message. A tool still running after 20 seconds is killed when the QProcess goes out
    // of scope.
    auto run = [&](const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(tool, arguments);
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    };
    auto receivedArguments = [&]() {
        // gio starts the program without waiting for it.
        const QDeadlineTimer deadline(20000);
        while (!QFile::exists(received) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(received);
        const QString arguments
            = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "<not started>";
        // Removed so that the next launcher has to produce its own file; otherwise the gio check
        // could pass on what xdg-open left.
        file.remove();
        return arguments;
    };

    EXPECT_EQ(run("xdg-mime", {"query", "filetype", list}), "text/x-sfv\n");
    EXPECT_EQ(
        run("xdg-mime", {"query", "default", "text/x-sfv"}), DesktopAssociation::DesktopId + "\n");
    const QString xdgOpen = run("xdg-open", {list});
    EXPECT_EQ(receivedArguments(), list + "\n") << xdgOpen.toStdString();
    const QString gioOpen = run("gio", {"open", list});
    EXPECT_EQ(receivedArguments(), list + "\n") << gioOpen.toStdString();
}

} // namespace
