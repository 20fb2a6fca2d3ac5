#pragma once

#include <QApplication>
#include <QFont>

// The application object: its font, and the default error handler for
// errors that leave an event handler.
class QuorvinApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuorvinApplication)

public:
    QuorvinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The windows' font: the classic 8 point dialog face where installed,
    // else a face of the same metrics, else the system's sans-serif, at 8 points.
    static QFont WindowFont();
};
