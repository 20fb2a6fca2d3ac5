#include "opendialog.h"

#include <QFileDialog>

namespace {

const QString AllSupported = QStringLiteral("ALL SUPPORTED FILES (*.SFV *.PAR *.P0? *.P1? *.PAR2 "
                                            "*.MD5 *.SHA1 *.SHA224 *.SHA256 *.SHA384 *.SHA512 *.B2 "
                                            "*SUMS *SUMS.TXT)");

struct NextAnswer {
    bool set = false;
    std::optional<QString> answer;
};

NextAnswer& nextAnswer()
{
    static NextAnswer instance;
    return instance;
}

} // namespace

OpenDialog::OpenDialog(QWidget* owner)
    : owner_(owner)
    , filter_(AllSupported)
{
}

std::optional<QString> OpenDialog::Execute()
{
    NextAnswer& next = nextAnswer();
    if (next.set) {
        next.set = false;
        return std::exchange(next.answer, std::nullopt);
    }
    QFileDialog dialog(owner_);
    dialog.setObjectName("OpenDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted; loading it
    // then reports the error.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Lists come from systems that do not care about letter case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(
        {QStringLiteral("SFV FILES (*.SFV)"), QStringLiteral("PAR FILES (*.PAR *.P0? *.P1?)"),
            QStringLiteral("Checksum files (*.md5 *.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.b2 "
                           "*SUMS *SUMS.txt)"),
            QStringLiteral("PAR2 files (*.par2)"), AllSupported});
    dialog.selectNameFilter(filter_);
    if (!directory_.isEmpty())
        dialog.setDirectory(directory_);
    if (!chosen_.isEmpty())
        dialog.selectFile(chosen_);

    open_ = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    open_ = nullptr;
    directory_ = dialog.directory().absolutePath();
    filter_ = dialog.selectedNameFilter();
    // The dialog goes now, and with it its name completer's pop-up, which
    // an Enter that accepts the dialog would otherwise leave on screen.
    if (!accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    chosen_ = dialog.selectedFiles().constFirst();
    return chosen_;
}

void OpenDialog::SetNextAnswer(std::optional<QString> answer)
{
    nextAnswer() = {true, std::move(answer)};
}

bool OpenDialog::AnswerPending()
{
    return nextAnswer().set;
}
