#include "quorvinapplication.h"

#include "messageboxes.h"
#include "quorvinversion.h"

#include <QFontDatabase>
#include <QFontInfo>

QuorvinApplication::QuorvinApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName("quorvin");
    setApplicationVersion(QUORVIN_VERSION);
    // The title is kept for the message boxes only: set as the display name,
    // the platform would append it to every window's caption.
    setFont(WindowFont());
}

bool QuorvinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        MessageBoxes::ShowException(error);
    }
    return false;
}

QFont QuorvinApplication::WindowFont()
{
    // The columns were sized for the classic face, whose digits are about
    // 6 pixels wide at 8 points. Without it, a face made to the same metrics
    // keeps a 10-digit size inside its column, where a wider face cuts it.
    for (const char* family : {"MS Sans Serif", "Arial", "Liberation Sans", "Arimo"}) {
        QFont font(QString::fromLatin1(family), 8);
        if (QFontInfo(font).family() == font.family())
            return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}
