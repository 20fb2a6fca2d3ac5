#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <string>

// The program's message boxes: the default error box and plain messages.
// Tests capture them instead of facing a modal box.
class MessageBoxes final {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    using Capture = std::function<void(const Shown&)>;

    MessageBoxes() = delete;

    // The one-line banner that titles the boxes.
    static QString Title();

    // The application's default error handler: the message in a critical box
    // titled with the application title, with an OK button.
    static void ShowError(const std::string& message);
    static void ShowException(const std::exception& error);
    // A plain message with an OK button, titled with the application title.
    static void ShowMessage(const QString& text);

    // A message as the error box shows it: "." appended when its last byte
    // sorts after ".".
    static QString ErrorText(const std::string& message);

    // While set, boxes go to the capture and nothing is shown.
    static void SetCapture(Capture capture);

private:
    static void show(QMessageBox::Icon icon, const QString& text);
};
