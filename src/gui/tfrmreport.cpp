#include "gui/tfrmreport.h"

#include "core/checklist.h"

#include <QPlainTextEdit>

TfrmReport::TfrmReport(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Memo1 = new QPlainTextEdit(this);
}

TfrmReport* TfrmReport::ShowReport(QWidget* owner, const CheckList& items)
{
    (void)owner;
    (void)items;
    return nullptr;
}
