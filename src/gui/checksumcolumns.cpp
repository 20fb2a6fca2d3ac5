/*
 * Shares a tree view's width between the name column and two equally wide checksum columns. Fit
 * finds the longest expected checksum and Refit keeps that record up to date as rows change; both
 * leave the arithmetic to fitToChecksums, which also notes the widths it set. The event filter
 * compares the current widths with that note to tell whether the user has moved a divider since.
 * The model must already show the rows when Fit or Refit is called, as the longest one is read
 * back through it.
 */
#include "checksumcolumns.h"

#include "checklistmodel.h"

#include "core/run/checklist.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int NameColumn = 0;
constexpr int ExpectedColumn = 1;
constexpr int ActualColumn = 2;

} // namespace

ChecksumColumns::ChecksumColumns(QTreeView* view)
    : QObject(view)
    , view_(view)
{
    // The viewport is watched rather than the view, since its width is the one shared out and a
    // scroll bar can change it while the view keeps its size.
    view->viewport()->installEventFilter(this);
}

void ChecksumColumns::Fit(bool toChecksums, const CheckList& items)
{
    longestRow_ = -1;
    longest_ = 0;
    toChecksums_ = toChecksums;
    if (toChecksums) {
        // Of equally long checksums the first row counts; if all are empty, longestRow_ stays -1
        // and the column's title and usual width decide.
        for (int i = 0; i < items.Count(); ++i)
            if (items[i].Expected.size() > longest_) {
                longest_ = items[i].Expected.size();
                longestRow_ = i;
            }
        fitToChecksums();
        return;
    }
    if (!fitted_)
        return; // the user's widths stand
    // fitted_ stays true after a user's drag, so widths dragged since a fit are put back here too.
    fitted_ = false;
    QHeaderView* header = view_->header();
    for (int column = 0; column < CheckListModel::ColumnCount; ++column)
        header->resizeSection(column, CheckListModel::ColumnWidth(column));
}

void ChecksumColumns::Refit(const CheckList& items, int first, int last)
{
    if (!toChecksums_)
        return;
    // A longer checksum always comes with another row number or the same row grown; the number is
    // what is compared below.
    const int row = longestRow_;
    for (int i = first; i <= last && i < items.Count(); ++i)
        if (items[i].Expected.size() > longest_) {
            longest_ = items[i].Expected.size();
            longestRow_ = i;
        }
    if (longestRow_ != row)
        fitToChecksums();
}

void ChecksumColumns::fitToChecksums()
{
    QHeaderView* header = view_->header();
    int needed = std::max(
        header->sectionSizeHint(ExpectedColumn), CheckListModel::ColumnWidth(ExpectedColumn));
    if (longestRow_ >= 0) {
        QStyleOptionViewItem option;
        option.initFrom(view_);
        option.font = view_->font();
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QModelIndex cell = view_->model()->index(longestRow_, ExpectedColumn);
        // Any checksum of that length: its every digit the widest one.
        const QFontMetrics metrics(view_->font());
        const QString text = cell.data().toString();
        int widest = 0;
        for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
            widest = std::max(widest, metrics.horizontalAdvance(digit));
        // The cell's hint less its own text leaves the delegate's margins; to these comes the
        // widest digit times the length, so other checksums of that length fit too.
        needed = std::max(needed,
            view_->itemDelegateForIndex(cell)->sizeHint(option, cell).width()
                - metrics.horizontalAdvance(text) + widest * int(text.size()));
    }
    int others = 0;
    for (int column = 0; column < CheckListModel::ColumnCount; ++column)
        if (column != NameColumn && column != ExpectedColumn && column != ActualColumn)
            others += header->sectionSize(column);
    const int room = view_->viewport()->width() - others;
    // With a room of 830 and 500 needed, each checksum column gets (830 - 160) / 2 = 335 and the
    // name 160. With a room of 300 the lower limits win, 80 and 160, and the columns together are
    // wider than the view.
    const int checksum = std::max(
        CheckListModel::ColumnWidth(ActualColumn), std::min(needed, (room - NameMinimum) / 2));
    header->resizeSection(ExpectedColumn, checksum);
    header->resizeSection(ActualColumn, checksum);
    header->resizeSection(NameColumn, std::max(NameMinimum, room - 2 * checksum));
    fitted_ = true;
    // Read back from the header, not taken from the numbers asked for, as the header may apply
    // limits of its own.
    fittedSizes_ = sizes();
}

std::array<int, 3> ChecksumColumns::sizes() const
{
    const QHeaderView* header = view_->header();
    return {header->sectionSize(NameColumn), header->sectionSize(ExpectedColumn),
        header->sectionSize(ActualColumn)};
}

bool ChecksumColumns::eventFilter(QObject* watched, QEvent* event)
{
    // Widths the user chose are left alone.
    if (event->type() == QEvent::Resize && fitted_ && sizes() == fittedSizes_)
        fitToChecksums();
    return QObject::eventFilter(watched, event);
}
