#pragma once

#include <span>
#include <vector>

namespace tessary {

// The heights of a list's rows, top to bottom, and where each row starts. Rows
// are kept in blocks of a few hundred, and two Fenwick trees over the blocks
// count their rows and sum their heights, so inserting, removing or resizing k
// rows costs k plus one block plus a logarithm of the list's length, and a row's
// top or the row at a height is found in one block plus a logarithm. Only a
// change of the blocks themselves (one split or emptied) walks the blocks.
class StackedRows {
public:
    [[nodiscard]] int count() const noexcept { return count_; }
    // The sum of every row's height.
    [[nodiscard]] int total() const noexcept { return total_; }
    [[nodiscard]] int height(int row) const;
    [[nodiscard]] int top(int row) const;
    // The row that spans y, or -1 when y is above the first or below the last.
    [[nodiscard]] int rowAt(int y) const;

    // The rows of those heights put in before row `at` (count() puts them last).
    void insert(int at, std::span<const int> heights);
    void remove(int first, int count);
    void setHeight(int row, int height);
    void assign(std::span<const int> heights);

private:
    struct Block {
        std::vector<int> heights;
        int sum = 0;
    };
    // The block holding the row and the row's place in it; a row one past the
    // last is the last block's end.
    struct Where {
        int block = 0;
        int offset = 0;
    };
    [[nodiscard]] Where find(int row) const;
    // The block whose span in one of the trees holds value, and what is left of
    // value at that block's start.
    [[nodiscard]] Where descend(const std::vector<int>& tree, int value) const;
    // Rows and height of the blocks before this one.
    [[nodiscard]] int rowsBefore(int block) const;
    [[nodiscard]] int heightBefore(int block) const;
    void grow(int block, int rows, int height);
    // Splits blocks grown too long, drops emptied ones and makes both trees again.
    void reblock();

    std::vector<Block> blocks_;
    std::vector<int> rowTree_;    // Fenwick tree of the blocks' row counts, 1-based
    std::vector<int> heightTree_; // and of their heights
    int count_ = 0;
    int total_ = 0;
};

} // namespace tessary
