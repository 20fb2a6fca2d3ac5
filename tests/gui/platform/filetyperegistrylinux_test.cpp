/*
 * Tests the Linux registry, which keeps Windows-style keys in a text file and turns the open
 * command of a known type into a desktop association. The fixture points the XDG homes at a
 * temporary folder before it asks for the default places, and its tool runner records command
 * lines instead of starting anything. Tests go either through WriteTypeKeys, which throws on
 * failure, or call WriteDefault and look at its result, then compare the files left on disk.
 * Registries from one opener share the fixture's places, so a later one reads the store an earlier
 * one wrote.
 */
#include "gui/platform/filetyperegistryerror.h"
#include "gui/platform/filetyperegistrylinux.h"
#include "gui/tfrmregext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives a marker text instead of an empty string, so a comparison
// tells a missing file from an empty one.
std::string ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
}

void WriteAll(const QString& path, const std::string& bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// A temporary XDG tree and the helper tools the registry asked to run.
class LinuxRegistry : public ::testing::Test {
protected:
    LinuxRegistry()
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            // qgetenv gives an empty value for an unset variable too, so the flag is what lets the
            // destructor tell unset from empty.
            saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, (home.path() + u'/' + QString::fromLatin1(name)).toUtf8());
        }
        // Asked for after the variables are set; earlier, the places would lie in the user's real
        // folders.
        places = FileTypeRegistryLinux::DefaultPlaces();
        places.program = QStringLiteral("/opt/Quorvin Tools/quorvin");
    }
    ~LinuxRegistry() override
    {
        for (const Saved& s : saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    // The lambdas reach places and tools through this, so neither the opener nor a registry made
    // by it may outlive the fixture.
    FileTypeRegistry::Opener opener()
    {
        return [this] {
            return std::make_unique<FileTypeRegistryLinux>(
                places, [this](const QString& tool, const QStringList& arguments) {
                    tools.push_back(tool + u' ' + arguments.join(u' '));
                });
        };
    }

    // The extension serves as its own type name, so the icon and verb keys lie below .SFV itself
    // instead of below a separate type key.
    void registerType(const std::string& ext)
    {
        const std::string program = places.program.toStdString();
        WriteTypeKeys(opener(), ext, ext, "Quorvin Checker", '"' + program + '"',
            '"' + program + "\" \"%1\"");
    }

    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir home;
    std::vector<Saved> saved;
    FileTypeRegistryLinux::Places places;
    std::vector<QString> tools;

    QString data() const { return home.path() + QStringLiteral("/XDG_DATA_HOME"); }
    QString config() const { return home.path() + QStringLiteral("/XDG_CONFIG_HOME"); }
};

TEST_F(LinuxRegistry, DefaultPlacesFollowXdgHomes)
{
    EXPECT_EQ(places.store, config() + "/quorvin/registry");
    EXPECT_EQ(places.dataHome, data());
    EXPECT_EQ(places.configHome, config());
}

TEST_F(LinuxRegistry, ARegisteredTypesStoreHoldsKeysParentsFirstWithTheirValues)
{
    registerType(".SFV");
    // Parents that were made just to reach a child, such as .SFV\shell, have no value line. Quotes
    // and backslashes are escaped in values, while key names keep plain single backslashes.
    EXPECT_EQ(ReadAll(places.store),
        "; Quorvin file types: the keys and default values it registered\n"
        "[.SFV]\n"
        "@=\"Quorvin Checker\"\n"
        "[.SFV\\defaulticon]\n"
        "@=\"\\\"/opt/Quorvin Tools/quorvin\\\"\"\n"
        "[.SFV\\shell]\n"
        "[.SFV\\shell\\open]\n"
        "[.SFV\\shell\\open\\command]\n"
        "@=\"\\\"/opt/Quorvin Tools/quorvin\\\" \\\"%1\\\"\"\n"
        "[.SFV\\shell\\check]\n"
        "[.SFV\\shell\\check\\command]\n"
        "@=\"\\\"/opt/Quorvin Tools/quorvin\\\" \\\"%1\\\"\"\n");
}

TEST_F(LinuxRegistry, RegisteringAgainOverwritesOurValuesAndKeepsOthers)
{
    // Keys match whatever their case, as in the registry.
    WriteAll(places.store,
        "[.sfv]\n@=\"old\"\n[.sfv\\shell\\edit\\command]\n@=\"editor \\\"%1\\\"\"\n"
        "[.TXT]\n@=\"txtfile\"\n");
    registerType(".SFV");
    const std::string store = ReadAll(places.store);
    EXPECT_EQ(store.find("old"), std::string::npos) << store;
    EXPECT_EQ(store.find("[.SFV]"), std::string::npos) << store;
    // An existing key keeps its spelling, its place and its children; a new child is appended at
    // the end in the spelling it was written with, even where its parent is stored as .sfv.
    EXPECT_NE(store.find("[.sfv]\n@=\"Quorvin Checker\"\n"
                         "[.sfv\\shell\\edit\\command]\n@=\"editor \\\"%1\\\"\"\n"
                         "[.TXT]\n@=\"txtfile\"\n"
                         "[.SFV\\defaulticon]\n"),
        std::string::npos)
        << store;
}

TEST_F(LinuxRegistry, TheOpenCommandMakesTheDesktopAssociation)
{
    registerType(".SFV");
    // The installed entry with the running program in both verbs and the
    // type's description as its name; the check action keeps its own name.
    const std::string entry = ReadAll(data() + "/applications/example.quorvin.Quorvin.desktop");
    // The leading newline ties a match to the start of a line, so Name= cannot be found inside a
    // longer key.
    for (const char* line : {"[Desktop Entry]\n", "\nName=Quorvin Checker\n",
             "\nExec=\"/opt/Quorvin Tools/quorvin\" %f\n", "\nIcon=example.quorvin.Quorvin\n",
             "\nMimeType=text/x-sfv;application/x-par;application/x-par2;text/x-checksums;\n",
             "\nActions=check;\n",
             "\n[Desktop Action check]\nName=Check\nExec=\"/opt/Quorvin Tools/quorvin\" %f\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;
    EXPECT_EQ(entry.find("Exec=quorvin"), std::string::npos) << entry;
    const std::string mime = ReadAll(data() + "/mime/packages/example.quorvin.Quorvin.xml");
    EXPECT_NE(mime.find("<mime-type type=\"text/x-sfv\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.sfv\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<mime-type type=\"application/x-par\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.par\"/>"), std::string::npos);
    // One default is set, for the type registered, though the entry above offers all four.
    EXPECT_EQ(ReadAll(config() + "/mimeapps.list"),
        "[Default Applications]\ntext/x-sfv=example.quorvin.Quorvin.desktop;\n");
    EXPECT_EQ(tools,
        (std::vector<QString> {"update-mime-database " + data() + "/mime",
            "update-desktop-database " + data() + "/applications"}));

    tools.clear();
    registerType(".PAR");
    EXPECT_EQ(ReadAll(config() + "/mimeapps.list"),
        "[Default Applications]\ntext/x-sfv=example.quorvin.Quorvin.desktop;\n"
        "application/x-par=example.quorvin.Quorvin.desktop;\n");
    EXPECT_EQ(tools.size(), 2u);
}

TEST_F(LinuxRegistry, OnlyTheOpenCommandTouchesTheDesktop)
{
    // Of the four keys one is an open command, but for an extension outside the known types, so it
    // is stored and nothing more happens.
    const std::unique_ptr<FileTypeRegistry> registry = opener()();
    for (const char* key :
        {".SFV", ".SFV\\defaulticon", ".SFV\\shell\\check\\command", ".TXT\\shell\\open\\command"})
        EXPECT_EQ(registry->WriteDefault(key, "x"), FileTypeRegistry::WriteResult::Written);
    EXPECT_FALSE(QFile::exists(data() + "/applications/example.quorvin.Quorvin.desktop"));
    EXPECT_FALSE(QFile::exists(config() + "/mimeapps.list"));
    EXPECT_TRUE(tools.empty());
}

TEST_F(LinuxRegistry, AnUnreadableStoreFailsToCreateTheFirstKeyAndIsLeftAlone)
{
    QDir().mkpath(places.store); // a folder where the file should be
    try {
        registerType(".SFV");
        ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Failed to create key .SFV");
    }
    EXPECT_TRUE(QFileInfo(places.store).isDir());
    EXPECT_FALSE(QFile::exists(config() + "/mimeapps.list"));
}

TEST_F(LinuxRegistry, AStoreThatCannotBeWrittenReportsKeyOrData)
{
    const std::unique_ptr<FileTypeRegistry> registry = opener()();
    ASSERT_EQ(registry->WriteDefault(".SFV", "a"), FileTypeRegistry::WriteResult::Written);
    QFile::remove(places.store);
    QDir().mkpath(places.store);
    // The registry still knows .SFV from its first write, so the failure counts against the data;
    // .PAR would be a new key, so there it counts against the key.
    EXPECT_EQ(registry->WriteDefault(".SFV", "b"), FileTypeRegistry::WriteResult::DataNotSet);
    EXPECT_EQ(registry->WriteDefault(".PAR", "c"), FileTypeRegistry::WriteResult::KeyNotCreated);
}

TEST_F(LinuxRegistry, DesktopFilesThatCannotBeWrittenFailTheOpenCommand)
{
    WriteAll(data() + "/applications", "a file where the folder should be");
    try {
        registerType(".SFV");
        ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
    // Written before the failure and kept.
    EXPECT_NE(ReadAll(places.store).find("[.SFV\\shell\\open\\command]\n@="), std::string::npos);
    // WriteTypeKeys stopped at the open command, which comes before the check keys. The search is
    // case-sensitive, so the Checker in the description does not match.
    EXPECT_EQ(ReadAll(places.store).find("check"), std::string::npos);
    EXPECT_TRUE(tools.empty());
}

TEST_F(LinuxRegistry, StoreValuesRoundTripAnyBytes)
{
    // Holds what the store must escape (backslash, quote, newline, carriage return) and what it
    // could misread as a comment, a key or a value line if the text were not kept on one line: a
    // real newline is stored as a backslash and an n.
    const std::string odd = "a\\b\"c\nd\re;[x]@=\"";
    {
        const std::unique_ptr<FileTypeRegistry> registry = opener()();
        ASSERT_EQ(registry->WriteDefault(".ODD", odd), FileTypeRegistry::WriteResult::Written);
    }
    // A second registry reads the store back and rewrites it whole.
    {
        const std::unique_ptr<FileTypeRegistry> registry = opener()();
        ASSERT_EQ(registry->WriteDefault(".OTHER", "y"), FileTypeRegistry::WriteResult::Written);
    }
    EXPECT_EQ(ReadAll(places.store),
        "; Quorvin file types: the keys and default values it registered\n"
        "[.ODD]\n"
        "@=\"a\\\\b\\\"c\\nd\\re;[x]@=\\\"\"\n"
        "[.OTHER]\n"
        "@=\"y\"\n");
    // And a third reads each value back as written, in any letter case of
    // the key; a key without a value, or none, reads as nothing.
    const std::unique_ptr<FileTypeRegistry> registry = opener()();
    EXPECT_EQ(registry->ReadDefault(".odd"), odd);
    EXPECT_EQ(registry->ReadDefault(".OTHER"), "y");
    EXPECT_EQ(registry->ReadDefault(".NONE"), std::nullopt);
    registerType(".SFV");
    EXPECT_EQ(opener()()->ReadDefault(".SFV\\shell"), std::nullopt);
}

} // namespace
