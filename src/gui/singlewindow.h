#pragma once

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

// A window of which at most one is open at a time. Window derives from
// SingleWindow<Window> and befriends it, so that only Instance makes one.
template <class Window> class SingleWindow : public QWidget {
public:
    // The open window, or a new one owned by owner; not yet shown.
    static Window* Instance(QWidget* owner)
    {
        if (!open_)
            open_ = new Window(owner);
        return open_;
    }

protected:
    using QWidget::QWidget;

    // A closed window is deleted later: the next request builds a fresh one
    // at once instead of showing the one on its way out.
    void closeEvent(QCloseEvent* event) override
    {
        if (open_ == this)
            open_ = nullptr;
        event->accept();
    }

private:
    static inline QPointer<Window> open_;
};
