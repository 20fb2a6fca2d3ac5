/*
 * Gives the About window a private constructor that its befriended base class can call.
 */
#pragma once

#include "gui/singlewindow.h"

class QFrame;
class QLabel;
class TURLLabel;

// The About window. At most one.
class TfrmAbout final : public SingleWindow<TfrmAbout> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAbout)

public:
    // Qt's parent chain owns these widgets, so the pointers must not be used after the window
    // closes.
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TURLLabel* URLLabel1 = nullptr;
    TURLLabel* URLLabel2 = nullptr;
    TURLLabel* URLLabel3 = nullptr;

private:
    friend class SingleWindow<TfrmAbout>;
    // Centred on its owner.
    explicit TfrmAbout(QWidget* owner);
};
