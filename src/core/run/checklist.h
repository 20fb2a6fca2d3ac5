#pragma once

#include "core/run/checkrow.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// The rows in list order, the selection and the counts per state. The counts
// follow every state change, so reading them costs nothing.
class CheckList {
public:
    int Count() const { return static_cast<int>(rows_.size()); }
    const CheckRow& operator[](int i) const { return rows_[static_cast<std::size_t>(i)]; }
    const std::vector<CheckRow>& Rows() const { return rows_; }

    void Clear();
    void Reserve(std::size_t rows) { rows_.reserve(rows); }
    // Appends a row; its state counts from now on. fullName is a PAR
    // entry's name decoded in full from UTF-16, where it differs from the
    // caption (which keeps each unit's low byte), else empty.
    CheckRow& Add(CheckRow row, std::string fullName = {});

    // Every field but the state may be written through Row().
    CheckRow& Row(int i) { return rows_[static_cast<std::size_t>(i)]; }
    void SetState(int i, RowState state);

    // Row i's full name as given to Add; shown nowhere, it only helps find
    // the file. Few rows have one, so they are kept apart from the rows.
    const std::string& FullName(int i) const;

    // Rows in the given state.
    int Counted(RowState state) const { return counts_[state]; }

private:
    std::vector<CheckRow> rows_;
    std::vector<std::pair<int, std::string>> fullNames_; // by row, in row order
    std::array<int, 4> counts_ {};
};
