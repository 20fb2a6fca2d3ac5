#include "gui/tfrmregext.h"

#include "gui/platform/filetyperegistryerror.h"

#include "core/lists/listkinds.h"
#include "core/text/paths.h"
#include "gui/windowplacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The height the two boxes below the first three take.
constexpr int Added = 48;

FileTypeRegistry::Opener& registryCapture()
{
    static FileTypeRegistry::Opener capture;
    return capture;
}

// The registry the window reads and writes: the system's, unless captured.
FileTypeRegistry::Opener registryOpener()
{
    const FileTypeRegistry::Opener& capture = registryCapture();
    return capture ? capture : FileTypeRegistry::Opener(&FileTypeRegistry::OpenSystem);
}

constexpr char Description[] = "Quorvin Checker";
constexpr char OpenCommand[] = "\\shell\\open\\command";

// The extensions of the types beyond SFV and PAR, each its own type key: a
// checksum file's is its digest's name.
const std::vector<std::string> Par2Extensions {".PAR2"};
const std::vector<std::string> SumExtensions = [] {
    std::vector<std::string> extensions;
    for (const DigestKindName& digest : ListKinds::Digests())
        if (digest.Kind != DigestKind::CRC32)
            extensions.push_back(paths::UpperAZ("." + std::string(digest.Name)));
    return extensions;
}();

// The running program's full path, read afresh each time it is needed.
std::string ProgramPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

std::string CommandText()
{
    return '"' + ProgramPath() + "\" \"%1\"";
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1StringView(name));
    box->setGeometry(place);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setGeometry(place);
    // Neither button answers Enter or Escape.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TfrmRegExt::TfrmRegExt(QWidget* owner)
    // A dialog to the platform: it then stays above the main window it
    // belongs to, while leaving it usable; sizeable like any window.
    : SingleWindow(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRegExt"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Register Extensions"));
    resize(228, 147 + Added);

    chkbxSFV = MakeCheckBox(this, "chkbxSFV", QStringLiteral("SFV"), {8, 8, 49, 17});
    chkbxPAR = MakeCheckBox(this, "chkbxPAR", QStringLiteral("PAR"), {8, 32, 57, 17});
    CheckBox3 = MakeCheckBox(this, "CheckBox3", QStringLiteral("CHK"), {8, 56, 49, 17});
    CheckBox3->setEnabled(false);
    chkbxPAR2 = MakeCheckBox(this, "chkbxPAR2", QStringLiteral("PAR2"), {8, 80, 57, 17});
    chkbxSums
        = MakeCheckBox(this, "chkbxSums", QStringLiteral("Checksum files"), {8, 104, 113, 17});
    // The buttons keep their places below the boxes.
    btnOK = MakeButton(this, "btnOK", QStringLiteral("Register"), {136, 112 + Added, 75, 25});
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"), {16, 112 + Added, 75, 25});
    setTabOrder(chkbxSFV, chkbxPAR);
    setTabOrder(chkbxPAR, CheckBox3);
    setTabOrder(CheckBox3, chkbxPAR2);
    setTabOrder(chkbxPAR2, chkbxSums);
    setTabOrder(chkbxSums, btnOK);
    setTabOrder(btnOK, btnCancel);
    tickRegistered();

    connect(btnOK, &QPushButton::clicked, this, &TfrmRegExt::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRegExt::btnCancelClick);

    CenterOnOwner(this);
}

void TfrmRegExt::SetRegistryCapture(FileTypeRegistry::Opener capture)
{
    registryCapture() = std::move(capture);
}

void TfrmRegExt::btnOKClick()
{
    // Every type carries the same description and is its own type key.
    if (chkbxSFV->isChecked())
        RegisterType(".SFV", Description, ".SFV");
    if (chkbxPAR->isChecked())
        RegisterType(".PAR", Description, ".PAR");
    for (const auto& [box, extensions] :
        {std::pair {chkbxPAR2, &Par2Extensions}, {chkbxSums, &SumExtensions}})
        if (box->isChecked())
            for (const std::string& extension : *extensions)
                RegisterType(extension, Description, extension);
    close();
}

void TfrmRegExt::btnCancelClick()
{
    close();
}

void TfrmRegExt::RegisterType(
    const std::string& extension, const std::string& description, const std::string& typeKey)
{
    const std::string icon = '"' + ProgramPath() + '"';
    const std::string command = CommandText();
    WriteTypeKeys(registryOpener(), extension, typeKey, description, icon, command);
}

void TfrmRegExt::tickRegistered()
{
    const std::unique_ptr<FileTypeRegistry> registry = registryOpener()();
    const std::string command = CommandText();
    auto registered = [&](const std::vector<std::string>& extensions) {
        return std::all_of(extensions.begin(), extensions.end(), [&](const std::string& type) {
            return registry->ReadDefault(type + OpenCommand) == command;
        });
    };
    chkbxSFV->setChecked(registered({".SFV"}));
    chkbxPAR->setChecked(registered({".PAR"}));
    chkbxPAR2->setChecked(registered(Par2Extensions));
    chkbxSums->setChecked(registered(SumExtensions));
}

void WriteTypeKeys(const FileTypeRegistry::Opener& openRegistry, const std::string& extension,
    const std::string& typeKey, const std::string& description, const std::string& icon,
    const std::string& command)
{
    // Released on every way out, a failed write included; nothing is rolled back.
    const std::unique_ptr<FileTypeRegistry> registry = openRegistry();
    const std::pair<std::string, const std::string&> writes[] = {
        {extension, typeKey},
        {typeKey, description},
        {typeKey + "\\defaulticon", icon},
        {typeKey + "\\shell\\open\\command", command},
        {typeKey + "\\shell\\check\\command", command},
    };
    for (const auto& [key, value] : writes) {
        switch (registry->WriteDefault(key, value)) {
        case FileTypeRegistry::WriteResult::KeyNotCreated:
            throw ERegistryException("Failed to create key " + key);
        case FileTypeRegistry::WriteResult::DataNotSet:
            // The message names the value, and the default value has no name.
            throw ERegistryException("Failed to set data for ''");
        case FileTypeRegistry::WriteResult::KeyNotOpened:
        case FileTypeRegistry::WriteResult::Written:
            break;
        }
    }
}
