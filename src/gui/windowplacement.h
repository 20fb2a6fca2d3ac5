#pragma once

class QWidget;

// Places a window that is not shown yet so that its outer frame is centred on
// the window of its owner (its parent). The frame is taken to be as thick as
// the owner's, since both get theirs from the same window manager.
void CenterOnOwner(QWidget* window);
