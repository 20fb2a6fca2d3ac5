#pragma once

#include "gui/platform/desktopassociation.h"
#include "gui/platform/filetyperegistry.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Stands in for the system's file-type registry where there is none: a text
// file in the user's configuration folder holds the same key paths and
// values in the order they were first made. Registering a type's "open"
// command also makes the real desktop association, so that the file manager
// opens such files with the program.
class FileTypeRegistryLinux final : public FileTypeRegistry {
public:
    struct Places {
        QString store; // the stand-in registry file
        QString dataHome; // XDG data home
        QString configHome; // XDG config home
        QString program; // what the desktop starts
    };

    FileTypeRegistryLinux(Places places, DesktopAssociation::ToolRunner runTool);

    // The running user's folders (XDG_DATA_HOME and XDG_CONFIG_HOME when set)
    // and the running program.
    static Places DefaultPlaces();
    // Starts the tool when it is installed; a missing tool is no error.
    static void RunToolIfPresent(const QString& program, const QStringList& arguments);

    WriteResult WriteDefault(const std::string& key, const std::string& value) override;
    std::optional<std::string> ReadDefault(const std::string& key) override;

private:
    struct Key {
        std::string path;
        std::optional<std::string> value;
    };

    bool load();
    bool save() const;
    Key* find(const std::string& path);
    WriteResult associate(const std::string& key);

    QString storePath_;
    DesktopAssociation desktop_;
    bool loaded_ = false;
    std::vector<Key> keys_;
};
