#pragma once

class QWidget;

// Places a window that is not shown yet so that its outer frame is centred on
// the window of its owner (its parent). The frame is taken to be as thick as
// the owner's, since both get theirs from the same window manager.
void CenterOnOwner(QWidget* window);

// Shows the window, raised and activated, or brings it to the front when it
// is open already. Without a window manager a window that is only shown never
// becomes active.
void BringForward(QWidget* window);
