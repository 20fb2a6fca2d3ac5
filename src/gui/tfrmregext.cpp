#include "gui/tfrmregext.h"

#include <QPointer>

namespace {
QPointer<TfrmRegExt> instance;
}

TfrmRegExt::TfrmRegExt(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TfrmRegExt* TfrmRegExt::Instance(QWidget* owner)
{
    if (!instance)
        instance = new TfrmRegExt(owner);
    return instance;
}
