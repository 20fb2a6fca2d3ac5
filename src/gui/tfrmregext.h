#pragma once

#include "gui/filetyperegistry.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QPushButton;

// Registers the program as the handler of .sfv and .par files. At most one.
class TfrmRegExt final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRegExt)

public:
    // The open window, or a new one owned by owner; not yet shown.
    static TfrmRegExt* Instance(QWidget* owner);

    // Registers the ticked types, then closes the window. A failed write
    // throws; the window then stays open and earlier writes stay made.
    void btnOKClick();
    void btnCancelClick();

    QCheckBox* chkbxSFV = nullptr;
    QCheckBox* chkbxPAR = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // While set, each registered type's writes go to a registry it opens
    // instead of the system's; null opens the system's again.
    static void SetRegistryCapture(FileTypeRegistry::Opener capture);

protected:
    // The next request builds a fresh window once this one closes.
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TfrmRegExt(QWidget* owner);

    void RegisterType(
        const std::string& extension, const std::string& description, const std::string& typeKey);
};

// Writes one file type's entries: the extension names its type key, the type
// key holds the description, its icon and its "open" and "check" commands.
// Throws ERegistryException with the registry's message on a failed write.
void WriteTypeKeys(const FileTypeRegistry::Opener& openRegistry, const std::string& extension,
    const std::string& typeKey, const std::string& description, const std::string& icon,
    const std::string& command);
