#pragma once

#include <QStyledItemDelegate>

// Paints a check list cell with grid lines on its right and bottom edges,
// and shifts the first column of the row being read one image to the right.
// A cell cut short by its column tells its whole text as a tooltip.
class CheckListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckListDelegate)

public:
    static constexpr int IndentWidth = 16;

    explicit CheckListDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell too narrow for its text shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};
