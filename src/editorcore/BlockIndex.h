#pragma once

#include <vector>

class Block;

/// The tops of a block list by position, for look-ups in logarithmic time: the blocks in list
/// order with a binary indexed tree of their heights. Built from the list's first block on the
/// first look-up after a change of the list; a block's new height is taken in without a rebuild.
///
/// Each listed block knows its index: a change of its links or its deletion marks the index
/// stale (and unlists every block, so that no block keeps a link to an index that forgets it),
/// a new height updates the tree. Tops count from the first block's top (0). GUI thread.
class BlockIndex {
public:
    BlockIndex() = default;
    BlockIndex(const BlockIndex&) = delete;
    BlockIndex& operator=(const BlockIndex&) = delete;
    ~BlockIndex() { invalidate(); }

    /// Lists the blocks from first on when the index is stale or lists another list.
    void refresh(Block* first);
    /// Forgets the listed blocks; the next `refresh` builds anew.
    void invalidate();
    bool isValid() const { return valid; }

    /// The block holding y (the first when y lies above, the last when it lies below the
    /// blocks) with its top; null without blocks. After `refresh`.
    Block* blockAt(int y, int& top) const;
    /// The top of a listed block; -1 for a block this index does not list. After `refresh`.
    int topOf(const Block* block) const;
    /// The slot of a listed block, -1 for another one (block must be alive).
    int slotOf(const Block* block) const;
    /// Whether the slot lists block (compared by address only: block may be gone).
    bool holdsAt(const Block* block, int slot) const;
    /// The sum of the listed blocks' heights.
    int totalHeight() const { return prefix(static_cast<int>(blocks.size())); }

private:
    friend class Block;
    /// From a listed block whose height is now height.
    void heightChanged(const Block* block, int height);
    /// The heights of the first count blocks.
    int prefix(int count) const;

    std::vector<Block*> blocks;
    std::vector<int> heights;
    /// The binary indexed tree: tree[i] sums heights (i - lowbit(i), i].
    std::vector<int> tree;
    Block* first = nullptr;
    bool valid = false;
};
