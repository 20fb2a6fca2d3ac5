#include "checklistdelegate.h"

#include "checklistmodel.h"

#include <QPainter>

CheckListDelegate::CheckListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CheckListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    if (index.column() == 0)
        cell.rect.setLeft(
            cell.rect.left() + IndentWidth * index.data(CheckListModel::IndentRole).toInt());
    QStyledItemDelegate::paint(painter, cell, index);

    painter->save();
    painter->setPen(option.palette.color(QPalette::Window).darker(112));
    const QRect& r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize CheckListDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One more pixel for the grid line under the row.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 1);
}
