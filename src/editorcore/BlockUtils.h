#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <functional>
#include <memory>
#include <vector>

class Block;
class DocRange;

/// Helpers over the editor's blocks for the document tokenizer and the view exporters: cutting
/// the block chain into groups, merging neighbouring blocks into passages and the reference
/// text that names where a group's quote comes from. Null blocks in a list are passed over.
/// GUI thread.
class BlockUtils {
public:
    using BlockList = std::vector<Block*>;
    /// A test on (the group's last block, the next block).
    using BlockPredicate = std::function<bool(const Block*, const Block*)>;

    /// Walks the chain from the first block (null: no groups) and starts a new group wherever
    /// the predicate does not hold for the group's last block and the next one.
    static std::vector<BlockList> buildBlockLists(Block* first, const BlockPredicate& predicate);
    /// Both have the same group leader (by identity).
    static bool sameLeader(const Block* a, const Block* b);
    /// Both of one document, with only block separators between them.
    static bool adjecting(const Block* a, const Block* b);
    /// One passage per run of blocks of one document with only block separators between them,
    /// from the run's first start to its last end (a memo shown inside a text's group ends the
    /// run).
    static std::vector<std::shared_ptr<DocRange>> buildBlockPassages(BlockList blocks);
    /// From the first block's start to the end of the last block of the first block's document
    /// (blocks of other documents are passed over); `Range::NULL_RANGE` for an empty list.
    static Range getQuotableRange(const BlockList& blocks);
    /// The first block's document's reference for `getQuotableRange`; empty for an empty list.
    static kastr buildReferenceString(const BlockList& blocks);
    /// Writes "Block No.<n>: '<first ten characters>'" per block to standard output.
    static void printBlockList(const BlockList& blocks);
};
