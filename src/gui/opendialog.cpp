#include "opendialog.h"

#include "core/lists/listkinds.h"

#include <QFileDialog>

namespace {

QString allSupported()
{
    return QString::fromStdString(ListKinds::AllSupportedFilter());
}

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
    , filter_(allSupported())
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
    QStringList filters;
    for (const ListKindName& kind : ListKinds::Lists())
        filters.append(QString::fromLatin1(kind.Filter.data(), std::ssize(kind.Filter)));
    filters.append(allSupported());
    dialog.setNameFilters(filters);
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
