#pragma once

#include <QCursor>

// The program's cursors by number, shared by every control that shows one.
// A slot holds the last cursor stored in it; an empty one gives the arrow.
class CursorTable final {
public:
    CursorTable() = delete;

    static QCursor Cursor(int slot);
    static void SetCursor(int slot, const QCursor& cursor);

    // A cursor of the program's resources by name, with its hot spot.
    static QCursor LoadCursor(const QString& name, QPoint hotSpot);
};
