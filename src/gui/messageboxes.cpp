/*
 * Shows errors and plain texts in modal boxes. Each public Show method ends in show, which hands
 * the box to the process-wide capture if one is set and otherwise blocks until the user closes it.
 */
#include "messageboxes.h"

#include <QApplication>

namespace {

// Built at first use, so it does not depend on the order in which static objects are set up.
MessageBoxes::Capture& capture()
{
    static MessageBoxes::Capture instance;
    return instance;
}

} // namespace

QString MessageBoxes::Title()
{
    return QStringLiteral("Quorvin - SFV and PAR checker");
}

void MessageBoxes::ShowError(const std::string& message)
{
    show(QMessageBox::Critical, ErrorText(message));
}

void MessageBoxes::ShowException(const std::exception& error)
{
    ShowError(error.what());
}

void MessageBoxes::ShowMessage(const QString& text)
{
    show(QMessageBox::NoIcon, text);
}

QString MessageBoxes::ErrorText(const std::string& message)
{
    // "Read failed" gains a full stop, while a text ending in "!" or ")" stays as it is, since
    // both sort before it. The cast makes the last byte of a non-ASCII letter count as above it
    // too. An empty message stays empty.
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return QString::fromUtf8(text);
}

void MessageBoxes::SetCapture(Capture newCapture)
{
    capture() = std::move(newCapture);
}

void MessageBoxes::show(QMessageBox::Icon icon, const QString& text)
{
    const QString title = Title();
    if (capture()) {
        capture()({icon, title, text});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // Messages carry file names; never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
