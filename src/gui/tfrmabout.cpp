#include "gui/tfrmabout.h"

#include <QPointer>

namespace {
QPointer<TfrmAbout> instance;
}

TfrmAbout::TfrmAbout(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TfrmAbout* TfrmAbout::Instance(QWidget* owner)
{
    if (!instance)
        instance = new TfrmAbout(owner);
    return instance;
}
