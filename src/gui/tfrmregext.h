#pragma once

#include "gui/platform/filetyperegistry.h"
#include "gui/singlewindow.h"

#include <string>

class QCheckBox;
class QPushButton;

// Registers the program as the handler of the list files it opens: .sfv,
// .par, and below them PAR2 sets and checksum files. A type already
// registered to this program is ticked when the window opens. At most one.
class TfrmRegExt final : public SingleWindow<TfrmRegExt> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRegExt)

public:
    // Registers the ticked types, then closes the window. A failed write
    // throws; the window then stays open and earlier writes stay made.
    void btnOKClick();
    void btnCancelClick();

    QCheckBox* chkbxSFV = nullptr;
    QCheckBox* chkbxPAR = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* chkbxPAR2 = nullptr;
    QCheckBox* chkbxSums = nullptr; // every extension of a checksum file
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // While set, each registered type's writes go to a registry it opens
    // instead of the system's; null opens the system's again.
    static void SetRegistryCapture(FileTypeRegistry::Opener capture);

private:
    friend class SingleWindow<TfrmRegExt>;
    explicit TfrmRegExt(QWidget* owner);

    void RegisterType(
        const std::string& extension, const std::string& description, const std::string& typeKey);
    // Ticks the boxes of the types whose every extension opens with this program.
    void tickRegistered();
};

// Writes one file type's entries: the extension names its type key, the type
// key holds the description, its icon and its "open" and "check" commands.
// Throws ERegistryException with the registry's message on a failed write.
void WriteTypeKeys(const FileTypeRegistry::Opener& openRegistry, const std::string& extension,
    const std::string& typeKey, const std::string& description, const std::string& icon,
    const std::string& command);
