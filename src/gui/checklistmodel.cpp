/*
 * Turns the checker's rows into text, icons and indents for a Qt view, without a copy of the rows.
 * The row count told to views is a number of its own, shown_, which moves on in EndReset and
 * ShowAddedRows, so the list can grow unnoticed until one of them is called. A reload goes
 * BeginReset, change of the list, EndReset; new contents in rows already shown go through
 * RowsChanged.
 */
#include "checklistmodel.h"

#include "imagelist.h"

#include "core/run/checklist.h"
#include "core/text/textcodec.h"

#include <algorithm>
#include <array>

namespace {

struct Column {
    const char* title;
    int width;
};

// The titles stay the same in MD5 mode. The directory column starts closed.
constexpr std::array<Column, CheckListModel::ColumnCount> Columns {{
    {"FileName", 260},
    {"Expected CRC", 90},
    {"Actual CRC", 80},
    {"Info", 100},
    {"Filename and path", 0},
    {"FileSize", 70},
}};

// Every row's folder is its list's.
std::string cellText(const CheckRow& row, const std::string& directory, int column)
{
    switch (column) {
    case 0:
        return row.Caption;
    case 1:
        return row.Expected;
    case 2:
        return row.Actual;
    case 3:
        return std::string(row.InfoText());
    case 4:
        return directory;
    default:
        return row.SizeText();
    }
}

} // namespace

// The list, folder and images are held by reference, so they must outlive the model.
CheckListModel::CheckListModel(
    const CheckList& items, const std::string& directory, const ImageList& images, QObject* parent)
    : QAbstractTableModel(parent)
    , items_(items)
    , directory_(directory)
    , images_(images)
    , shown_(items.Count())
{
}

int CheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int CheckListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const
{
    // The list can be shorter than shown_ until EndReset runs, so the row is checked against the
    // list itself.
    if (!index.isValid() || index.row() >= items_.Count())
        return {};
    const CheckRow& row = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // Names are bytes; one that is not UTF-8 shows in its Windows-1252 reading.
        return QString::fromUtf8(
            textcodec::ReadableText(cellText(row, directory_, index.column())));
    case Qt::DecorationRole:
        if (index.column() == 0)
            return images_.Icon(row.State);
        return {};
    case IndentRole:
        return int(row.Indent);
    default:
        return {};
    }
}

QVariant CheckListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return {};
    return QString::fromLatin1(Columns[static_cast<std::size_t>(section)].title);
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int CheckListModel::ColumnWidth(int column)
{
    return Columns[static_cast<std::size_t>(column)].width;
}

void CheckListModel::EndReset()
{
    shown_ = items_.Count();
    endResetModel();
}

void CheckListModel::ShowAddedRows()
{
    if (items_.Count() <= shown_)
        return;
    // With 3 rows shown and 5 in the list, rows 3 to 4 are inserted. shown_ changes between the
    // two calls because views count on the old number before the insertion and the new one after
    // it.
    beginInsertRows({}, shown_, items_.Count() - 1);
    shown_ = items_.Count();
    endInsertRows();
}

void CheckListModel::RowsChanged(int first, int last)
{
    // Rows the views do not know of yet are cut off: with 5 shown, a change of rows 3 to 7 is told
    // as 3 to 4, and one of row 5 alone is not told.
    last = std::min(last, shown_ - 1);
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}
