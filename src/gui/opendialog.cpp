#include "opendialog.h"

namespace {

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

OpenDialog::OpenDialog(QWidget* parent)
    : QFileDialog(parent)
{
    setObjectName("OpenDialog1");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted; loading it
    // then reports the error.
    setFileMode(QFileDialog::AnyFile);
    // Lists come from systems that do not care about letter case.
    setFilter(filter() & ~QDir::CaseSensitive);
    const QString all = QStringLiteral("ALL SUPPORTED FILES (*.SFV *.PAR *.P0? *.P1?)");
    setNameFilters({QStringLiteral("SFV FILES (*.SFV)"),
        QStringLiteral("PAR FILES (*.PAR *.P0? *.P1?)"), all});
    selectNameFilter(all);
}

std::optional<QString> OpenDialog::Execute()
{
    NextAnswer& next = nextAnswer();
    if (next.set) {
        next.set = false;
        return std::exchange(next.answer, std::nullopt);
    }
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return std::nullopt;
    return selectedFiles().constFirst();
}

void OpenDialog::SetNextAnswer(std::optional<QString> answer)
{
    nextAnswer() = {true, std::move(answer)};
}

bool OpenDialog::AnswerPending()
{
    return nextAnswer().set;
}
