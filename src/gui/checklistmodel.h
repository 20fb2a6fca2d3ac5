#pragma once

#include <QAbstractTableModel>

#include <string>

class CheckList;
class ImageList;

// Shows the checker's rows as the six columns of the check list. The rows
// and their list's folder live in the checker; this model only reads them
// and is told of changes.
class CheckListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckListModel)

public:
    // The row's indent, 1 while the run reads it.
    static constexpr int IndentRole = Qt::UserRole;
    static constexpr int ColumnCount = 6;

    CheckListModel(const CheckList& items, const std::string& directory, const ImageList& images,
        QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column widths of a new list view.
    static int ColumnWidth(int column);

    void BeginReset() { beginResetModel(); }
    void EndReset();
    // Rows added to the list since it was last shown (a list being made)
    // show too.
    void ShowAddedRows();
    // Rows first to last, both included, show new contents.
    void RowsChanged(int first, int last);

private:
    const CheckList& items_;
    const std::string& directory_;
    const ImageList& images_;
    // The rows the views know of: a list being made grows between the
    // times it is shown.
    int shown_ = 0;
};
