/*
 * Keeps a list's row heights and answers where a row starts and which row covers a height, without
 * walking the whole list. The heights sit in blocks, and two Fenwick trees over the blocks hold
 * row counts and height sums; a lookup descends a tree to one block, then works inside it. An edit
 * changes one block's heights and passes the differences to both trees through grow, while reblock
 * rebuilds blocks, trees and totals whenever a block overfills or empties. Heights must not be
 * negative, since the descent relies on running sums that never fall.
 */
#include "widgets/main/FileListViewRows.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

namespace tessary {
namespace {

// Rows per block once split, and the most a block holds before it splits: small
// enough that a change inside one moves little, large enough that the blocks of
// a long list stay few.
constexpr std::size_t blockRows = 256;
constexpr std::size_t mostBlockRows = 2 * blockRows;

int sumOf(std::span<const int> heights) { return std::accumulate(heights.begin(), heights.end(), 0); }

} // namespace

// The row must be below the count: find also accepts the count itself, but that place is one past
// the last height.
int StackedRows::height(int row) const {
    const Where at = find(row);
    return blocks_[static_cast<std::size_t>(at.block)].heights[static_cast<std::size_t>(at.offset)];
}

// A row equal to the count gives the full height of the list, the place where an appended row
// would start.
int StackedRows::top(int row) const {
    if (blocks_.empty()) return 0;
    const Where at = find(row);
    const auto& heights = blocks_[static_cast<std::size_t>(at.block)].heights;
    return heightBefore(at.block) + std::accumulate(heights.begin(), heights.begin() + at.offset, 0);
}

int StackedRows::rowAt(int y) const {
    if (y < 0 || y >= total_) return -1;
    auto [block, rest] = descend(heightTree_, y);
    const auto& heights = blocks_[static_cast<std::size_t>(block)].heights;
    for (std::size_t k = 0; k < heights.size(); ++k) {
        // A row owns its top edge but not its bottom one: with heights 30 and 40, y = 30 leaves
        // rest 0 after the first row and lands on row 1. A row of height 0 is never found.
        if (rest < heights[k]) return rowsBefore(block) + static_cast<int>(k);
        rest -= heights[k];
    }
    return -1; // not reached while the trees agree with the blocks
}

StackedRows::Where StackedRows::find(int row) const {
    assert(row >= 0 && row <= count_);
    const auto size = static_cast<int>(blocks_.size());
    // The end position is answered here because the descent would run past the last block; insert
    // uses it to append to that block.
    if (row == count_) {
        return size == 0 ? Where{}
                         : Where{size - 1, static_cast<int>(blocks_.back().heights.size())};
    }
    return descend(rowTree_, row);
}

// The value must be below the tree's total, or the block returned is one past the end. With blocks
// of 256 and 256 rows, row 300 skips the first and gives block 1, offset 44.
StackedRows::Where StackedRows::descend(const std::vector<int>& tree, int value) const {
    // Down the tree to the block whose span holds value, taking off what the blocks before hold.
    const auto size = static_cast<int>(blocks_.size());
    int block = 0;
    int rest = value;
    for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(size))); step > 0; step /= 2) {
        const int next = block + step;
        // Equality moves on too, so a value on a boundary falls at the start of the next block,
        // and blocks that hold nothing are skipped.
        if (next <= size && tree[static_cast<std::size_t>(next)] <= rest) {
            block = next;
            rest -= tree[static_cast<std::size_t>(next)];
        }
    }
    return {block, rest};
}

int StackedRows::rowsBefore(int block) const {
    int rows = 0;
    // Clearing the lowest set bit jumps to the preceding span: for block 6, node 6 covers blocks 4
    // and 5, and node 4 covers blocks 0 to 3.
    for (int k = block; k > 0; k -= k & -k) rows += rowTree_[static_cast<std::size_t>(k)];
    return rows;
}

int StackedRows::heightBefore(int block) const {
    int height = 0;
    for (int k = block; k > 0; k -= k & -k) height += heightTree_[static_cast<std::size_t>(k)];
    return height;
}

// Takes differences, negative for removals, and leaves the block's heights to the caller, who must
// change them as well. The trees count from 1, hence block + 1.
void StackedRows::grow(int block, int rows, int height) {
    blocks_[static_cast<std::size_t>(block)].sum += height;
    count_ += rows;
    total_ += height;
    const auto size = static_cast<int>(blocks_.size());
    for (int k = block + 1; k <= size; k += k & -k) {
        rowTree_[static_cast<std::size_t>(k)] += rows;
        heightTree_[static_cast<std::size_t>(k)] += height;
    }
}

void StackedRows::insert(int at, std::span<const int> heights) {
    if (heights.empty()) return;
    if (blocks_.empty()) {
        assign(heights);
        return;
    }
    const Where where = find(at);
    auto& block = blocks_[static_cast<std::size_t>(where.block)].heights;
    block.insert(block.begin() + where.offset, heights.begin(), heights.end());
    grow(where.block, static_cast<int>(heights.size()), sumOf(heights));
    // However many rows came, they all went into this one block, and reblock cuts it up. It also
    // replaces the blocks, so the reference is dead afterwards.
    if (block.size() > mostBlockRows) reblock();
}

void StackedRows::remove(int first, int count) {
    assert(first >= 0 && count >= 0 && first + count <= count_);
    bool emptied = false;
    while (count > 0) {
        // An emptied block counts no rows, so the search passes over it.
        const Where where = find(first);
        auto& block = blocks_[static_cast<std::size_t>(where.block)].heights;
        const int taken = std::min(count, static_cast<int>(block.size()) - where.offset);
        const auto begin = block.begin() + where.offset;
        const int height = std::accumulate(begin, begin + taken, 0);
        block.erase(begin, begin + taken);
        grow(where.block, -taken, -height);
        emptied = emptied || block.empty();
        count -= taken;
    }
    // Waits until the loop is done, so a removal across many blocks rebuilds once.
    if (emptied) reblock();
}

void StackedRows::setHeight(int row, int height) {
    const Where where = find(row);
    int& kept = blocks_[static_cast<std::size_t>(where.block)].heights[static_cast<std::size_t>(where.offset)];
    const int change = height - kept;
    kept = height;
    if (change != 0) grow(where.block, 0, change);
}

void StackedRows::assign(std::span<const int> heights) {
    blocks_.clear();
    // The sum is left at 0 because reblock works it out from the heights.
    if (!heights.empty()) blocks_.push_back({.heights = {heights.begin(), heights.end()}, .sum = 0});
    reblock();
}

void StackedRows::reblock() {
    std::vector<Block> blocks;
    blocks.reserve(blocks_.size() + 1);
    for (auto& block : blocks_) {
        if (block.heights.size() <= mostBlockRows) {
            if (!block.heights.empty()) blocks.push_back(std::move(block));
            continue;
        }
        // A block of 600 rows becomes 256, 256 and 88; one of exactly 512 is kept whole.
        for (std::size_t start = 0; start < block.heights.size(); start += blockRows) {
            const auto begin = block.heights.begin() + static_cast<std::ptrdiff_t>(start);
            const auto end = block.heights.begin() +
                             static_cast<std::ptrdiff_t>(std::min(start + blockRows, block.heights.size()));
            blocks.push_back({.heights = {begin, end}, .sum = 0});
        }
    }
    blocks_ = std::move(blocks);
    const std::size_t size = blocks_.size();
    rowTree_.assign(size + 1, 0);
    heightTree_.assign(size + 1, 0);
    count_ = 0;
    total_ = 0;
    // Ascending order matters: by the time a node is reached, the smaller nodes it covers have
    // already added their sums, so one pass builds both trees.
    for (std::size_t k = 1; k <= size; ++k) {
        Block& block = blocks_[k - 1];
        block.sum = sumOf(block.heights);
        count_ += static_cast<int>(block.heights.size());
        total_ += block.sum;
        rowTree_[k] += static_cast<int>(block.heights.size());
        heightTree_[k] += block.sum;
        // Each node hands its sum on to the node that covers it.
        if (const std::size_t up = k + (k & (~k + 1)); up <= size) {
            rowTree_[up] += rowTree_[k];
            heightTree_[up] += heightTree_[k];
        }
    }
}

} // namespace tessary
