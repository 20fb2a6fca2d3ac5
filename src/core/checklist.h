#pragma once

#include "core/checkrow.h"

#include <array>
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
    // Appends a row; its state counts from now on.
    CheckRow& Add(CheckRow row);

    // Every field but the state may be written through Row().
    CheckRow& Row(int i) { return rows_[static_cast<std::size_t>(i)]; }
    void SetState(int i, RowState state);

    // Rows in the given state.
    int Counted(RowState state) const { return counts_[state]; }

    int Selected = -1; // -1: no row

private:
    std::vector<CheckRow> rows_;
    std::array<int, 4> counts_ {};
};
