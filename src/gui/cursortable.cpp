#include "gui/cursortable.h"

#include <QPixmap>

#include <map>

namespace {

std::map<int, QCursor>& Table()
{
    static std::map<int, QCursor> table;
    return table;
}

} // namespace

// The resources live in a static library, so they are registered by hand; the
// macro must stand outside any namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(urlhand);
}

QCursor CursorTable::Cursor(int slot)
{
    const auto found = Table().find(slot);
    return found == Table().end() ? QCursor(Qt::ArrowCursor) : found->second;
}

void CursorTable::SetCursor(int slot, const QCursor& cursor)
{
    Table().insert_or_assign(slot, cursor);
}

QCursor CursorTable::LoadCursor(const QString& name, QPoint hotSpot)
{
    InitResources();
    return QCursor(QPixmap(QStringLiteral(":/cursors/") + name), hotSpot.x(), hotSpot.y());
}
