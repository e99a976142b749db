/*
 * Turns a linked block list into parallel arrays and a tree of partial height sums, so that a y
 * finds its block and a block its top without walking the list. Each listed block carries a back
 * link with its slot; slotOf accepts that link only when it names this index, and topOf and
 * heightChanged go through it. The look-ups answer from the last build, so refresh has to come
 * first after a change.
 */
#include "editorcore/BlockIndex.h"

#include "editorcore/Block.h"

void BlockIndex::invalidate() {
    if (!valid)
        return;
    for (Block* b : blocks) {
        b->indexLink.index = nullptr;
        b->indexLink.slot = -1;
    }
    blocks.clear();
    heights.clear();
    tree.clear();
    first = nullptr;
    valid = false;
}

void BlockIndex::refresh(Block* head) {
    if (valid && first == head)
        return;
    invalidate();
    for (Block* b = head; b; b = b->getNextBlock()) {
        b->indexLink.index = this;
        b->indexLink.slot = static_cast<int>(blocks.size());
        blocks.push_back(b);
        heights.push_back(b->getSize().height);
    }
    // The tree in one pass: each node hands its sum on to its parent.
    const std::size_t n = blocks.size();
    tree.assign(n + 1, 0);
    // Heights 5, 7, 3 give tree[1] = 5, tree[2] = 12 and tree[3] = 3: node 1 hands 5 to node 2,
    // whose own parent, 4, lies past the end.
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += heights[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            tree[parent] += tree[i];
    }
    first = head;
    valid = true;
}

int BlockIndex::prefix(int count) const {
    int sum = 0;
    for (int i = count; i > 0; i -= i & -i)
        sum += tree[static_cast<std::size_t>(i)];
    return sum;
}

Block* BlockIndex::blockAt(int y, int& top) const {
    top = 0;
    const int n = static_cast<int>(blocks.size());
    if (n == 0)
        return nullptr;
    // The count of leading blocks whose bottoms lie at or above y: the next one holds y.
    int count = 0;
    int rest = y;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    // With heights 5, 7, 3 and y = 12, step 2 takes 12 and leaves rest 0, step 1 finds 3 > 0:
    // count is 2 and the third block is returned with top 12. Because of the <=, a block of height
    // 0 at y is stepped over.
    for (; step > 0; step /= 2)
        if (count + step <= n && tree[static_cast<std::size_t>(count + step)] <= rest) {
            count += step;
            rest -= tree[static_cast<std::size_t>(count)];
        }
    if (count >= n)
        count = n - 1;
    top = prefix(count);
    return blocks[static_cast<std::size_t>(count)];
}

int BlockIndex::slotOf(const Block* block) const {
    if (!valid || !block || block->indexLink.index != this)
        return -1;
    return block->indexLink.slot;
}

int BlockIndex::topOf(const Block* block) const {
    const int slot = slotOf(block);
    return slot < 0 ? -1 : prefix(slot);
}

bool BlockIndex::holdsAt(const Block* block, int slot) const {
    return valid && slot >= 0 && slot < static_cast<int>(blocks.size()) &&
           blocks[static_cast<std::size_t>(slot)] == block;
}

void BlockIndex::heightChanged(const Block* block, int height) {
    const int slot = slotOf(block);
    if (slot < 0)
        return;
    const int delta = height - heights[static_cast<std::size_t>(slot)];
    if (delta == 0)
        return;
    heights[static_cast<std::size_t>(slot)] = height;
    const int n = static_cast<int>(blocks.size());
    for (int i = slot + 1; i <= n; i += i & -i)
        tree[static_cast<std::size_t>(i)] += delta;
}
