#pragma once
// Gaussian elimination over a Galois field of characteristic 2 (addition is
// XOR), for a repair: from candidate equations, one per recovery slice, it
// picks as many as there are unknowns (lost slices) that together can be
// solved, and gives the inverse that turns their right-hand sides into the
// unknowns.
//
// Candidates are taken in order. One that the rows picked so far already
// determine (a zero pivot once they are subtracted from it) is passed over
// and the next is tried, so a singular choice never yields a wrong answer:
// either enough independent rows are found, or the solve fails.
//
// Field is a class with static Multiply and Inverse over its element type
// (recovery::Gf8, recovery::Gf16).

#include <cstddef>
#include <type_traits>
#include <vector>

namespace recovery {

template <class Field> class GaussSolver final {
public:
    using Element = std::remove_cvref_t<decltype(Field::Inverse(1))>;
    // Each candidate has one coefficient per unknown.
    using Row = std::vector<Element>;

    explicit GaussSolver(std::size_t unknowns)
        : unknowns_(unknowns)
        , pivotColumn_(unknowns, none)
    {
    }

    std::size_t Unknowns() const { return unknowns_; }
    // True once as many independent candidates as unknowns were taken.
    bool Solved() const { return chosen_.size() == unknowns_; }
    // Offers the next candidate; true when it was taken, false when it
    // adds nothing to those taken (or every unknown is determined already).
    bool Offer(const Row& candidate, std::size_t id)
    {
        if (Solved() || candidate.size() != unknowns_)
            return false;
        const std::size_t slot = chosen_.size();
        Row row = candidate;
        Row mix(unknowns_, Element(0));
        mix[slot] = Element(1);
        // Subtract every pivot row taken so far: each is a unit in its
        // column and zero in the others' columns.
        for (std::size_t p = 0; p < pivots_.size(); ++p) {
            const Element f = row[pivots_[p].column];
            if (f != 0)
                addScaled(row, mix, pivots_[p], f);
        }
        std::size_t column = 0;
        while (column < unknowns_ && row[column] == 0)
            ++column;
        if (column == unknowns_)
            return false; // a zero pivot: the candidate depends on the others
        const Element scale = Field::Inverse(row[column]);
        for (auto& value : row)
            value = Field::Multiply(value, scale);
        for (auto& value : mix)
            value = Field::Multiply(value, scale);
        Pivot pivot {column, std::move(row), std::move(mix)};
        for (auto& other : pivots_) {
            const Element f = other.row[column];
            if (f != 0)
                addScaled(other.row, other.mix, pivot, f);
        }
        pivotColumn_[column] = pivots_.size();
        pivots_.push_back(std::move(pivot));
        chosen_.push_back(id);
        return true;
    }
    // The ids of the candidates taken, in the order taken.
    const std::vector<std::size_t>& Chosen() const { return chosen_; }
    // Once solved: unknown u is the sum over the taken candidates k of
    // Factor(u, k) times candidate k's right-hand side.
    Element Factor(std::size_t unknown, std::size_t taken) const
    {
        return pivots_[pivotColumn_[unknown]].mix[taken];
    }

private:
    static constexpr std::size_t none = ~std::size_t(0);
    struct Pivot {
        std::size_t column;
        Row row; // the reduced equation, 1 in its column
        Row mix; // which taken candidates, by slot, sum to it
    };

    static void addScaled(Row& row, Row& mix, const Pivot& pivot, Element f)
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            if (pivot.row[i] != 0)
                row[i] ^= Field::Multiply(f, pivot.row[i]);
        for (std::size_t i = 0; i < mix.size(); ++i)
            if (pivot.mix[i] != 0)
                mix[i] ^= Field::Multiply(f, pivot.mix[i]);
    }

    std::size_t unknowns_;
    std::vector<std::size_t> pivotColumn_; // the pivot of each unknown
    std::vector<Pivot> pivots_;
    std::vector<std::size_t> chosen_;
};

} // namespace recovery
