#include "quorvinapplication.h"

#include "messageboxes.h"

#include <QFontDatabase>
#include <QFontInfo>

QuorvinApplication::QuorvinApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName("quorvin");
    setApplicationVersion("1.3");
    setApplicationDisplayName(Title());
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

QString QuorvinApplication::Title()
{
    return QStringLiteral("Quorvin - SFV and PAR checker");
}

QFont QuorvinApplication::WindowFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    if (QFontInfo(font).family() == font.family())
        return font;
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}
