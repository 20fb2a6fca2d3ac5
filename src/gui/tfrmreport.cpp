#include "gui/tfrmreport.h"

#include "core/run/missingreport.h"
#include "core/text/textcodec.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmReport::TfrmReport(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmReport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report"));
    // Every report opens at the same place, one on top of the other; not centred.
    move(189, 107);
    resize(537, 125);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The memo keeps a 4-pixel margin on every side as the window is resized.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Memo1);
}

TfrmReport* TfrmReport::ShowReport(
    QWidget* owner, const CheckList& items, const std::vector<std::string>& more)
{
    std::string text = MissingReport(items);
    if (text.empty())
        return nullptr;
    for (const auto& line : more)
        text += "\r\n" + line;
    auto* report = new TfrmReport(owner);
    // The memo keeps lines apart by itself; the CR LF pair becomes its line break.
    report->Memo1->setPlainText(QString::fromUtf8(textcodec::ReadableText(text))
                                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    report->show();
    return report;
}
