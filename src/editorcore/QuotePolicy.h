#pragma once

#include <vector>

class Block;

/// What the block list asks of the policy that decides the quote lines under blocks: which
/// blocks change their quote line when a block is inserted (they are marked dirty). The
/// editor's policies answer the rest of the quote questions with the editor window.
class QuotePolicy {
public:
    virtual ~QuotePolicy() = default;
    virtual std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block* block) = 0;
};
