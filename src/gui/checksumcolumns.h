#pragma once

#include <QObject>

#include <array>

class CheckList;
class QTreeView;

// The widths of the check list's columns. SFV and PAR lists keep the widths
// the window was made with. Other lists give longer checksums (a SHA-256 or
// a PAR2 set's MD5) than those columns hold: for them the expected and
// actual columns fit the longest checksum, as far as the view's width
// allows, and the name column takes the rest; a resize of the view fits
// them again, until the user drags a divider.
class ChecksumColumns final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChecksumColumns)

public:
    // view: the check list, its model and delegate set; it owns this.
    explicit ChecksumColumns(QTreeView* view);

    // After a load: fits the checksum columns to the rows' checksums, or
    // puts every column back to its usual width.
    void Fit(bool toChecksums, const CheckList& items);
    // Rows first to last show new contents: a longer checksum among them
    // (a row of a list being made, its file read) fits the columns again.
    void Refit(const CheckList& items, int first, int last);

    // The least width the name column keeps beside fitted checksums.
    static constexpr int NameMinimum = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToChecksums();
    std::array<int, 3> sizes() const; // of the name and the two checksum columns

    QTreeView* view_;
    int longestRow_ = -1; // the row with the longest expected checksum
    std::size_t longest_ = 0; // its length
    bool toChecksums_ = false;
    bool fitted_ = false;
    std::array<int, 3> fittedSizes_ {};
};
