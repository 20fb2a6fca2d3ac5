/*
 * Positions a window from its owner's frame, and brings windows to the front.
 */
#include "gui/windowplacement.h"

#include <QWidget>

void CenterOnOwner(QWidget* window)
{
    const QWidget* owner = window->parentWidget();
    if (owner == nullptr)
        return;
    owner = owner->window();
    const QRect ownerFrame = owner->frameGeometry();
    // Adds the owner's frame thickness: a window 321 wide, under an owner 810 wide framed and 800
    // inside, counts as 331.
    const QSize outer = window->size() + ownerFrame.size() - owner->geometry().size();
    window->move(ownerFrame.x() + (ownerFrame.width() - outer.width()) / 2,
        ownerFrame.y() + (ownerFrame.height() - outer.height()) / 2);
}

void BringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
