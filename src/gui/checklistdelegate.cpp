/*
 * Draws each cell in the standard way and adds grid lines and a dotted frame for the current row
 * on top. The model supplies a row's indent through IndentRole, and both the painting and the
 * tooltip test count it, so the two agree on where the text starts. Heights and widths come from
 * the base class, with one pixel added for the grid line.
 */
#include "checklistdelegate.h"

#include "checklistmodel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

CheckListDelegate::CheckListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

namespace {

int indentOf(const QModelIndex& index)
{
    // Other columns never shift. An indent of 1 gives 16 pixels, and a model without the role
    // gives 0.
    return index.column() == 0
        ? CheckListDelegate::IndentWidth * index.data(CheckListModel::IndentRole).toInt()
        : 0;
}

} // namespace

void CheckListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only this copy is shifted; the lines below use the untouched option.rect and so still span
    // the whole cell.
    QStyleOptionViewItem cell(option);
    cell.rect.setLeft(cell.rect.left() + indentOf(index));
    QStyledItemDelegate::paint(painter, cell, index);

    painter->save();
    painter->setPen(option.palette.color(QPalette::Window).darker(112));
    const QRect& r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    // The current row of a list that has the keyboard gets a dotted frame
    // round the whole row, so that one sees where the keys will act.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without a current cell the view's row is -1, which matches no painted row.
    if (view && view->hasFocus() && view->currentIndex().row() == index.row()) {
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        // One pixel shorter, to keep the dots off the grid line at the bottom.
        const QRect inner = r.adjusted(0, 0, 0, -1);
        painter->drawLine(inner.topLeft(), inner.topRight());
        painter->drawLine(inner.bottomLeft(), inner.bottomRight());
        // Each cell draws its own piece of the frame; only the first and last columns close its
        // ends.
        if (index.column() == 0)
            painter->drawLine(inner.topLeft(), inner.bottomLeft());
        if (index.column() == index.model()->columnCount() - 1)
            painter->drawLine(inner.topRight(), inner.bottomRight());
    }
    painter->restore();
}

QSize CheckListDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One more pixel for the grid line under the row.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 1);
}

bool CheckListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The indent uses up width too: a text needing 90 pixels, indented by 16, is cut short in a
    // column of 100 and gets the tip.
    const int needed = QStyledItemDelegate::sizeHint(option, index).width() + indentOf(index);
    if (needed > option.rect.width())
        QToolTip::showText(event->globalPos(), index.data().toString(), view, option.rect);
    else
        QToolTip::hideText();
    // Handled either way, so the base class does not show a tip of its own.
    return true;
}
