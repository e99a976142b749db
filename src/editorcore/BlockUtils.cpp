/*
 * Walks and merges the editor's blocks without keeping state of its own. Grouping follows the
 * block chain itself, while the passage, range and reference helpers work on a finished list,
 * first dropping its nulls from a copy so that the caller's list stays as it was. They rely on the
 * list being in text order, since a range is built from the first start and the last end met, not
 * from a minimum and maximum.
 */
#include "editorcore/BlockUtils.h"

#include "data/DocRange.h"
#include "data/Document.h"
#include "editorcore/Block.h"
#include "utils/Converter.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <cstdio>

namespace {

BlockUtils::BlockList withoutNulls(BlockUtils::BlockList blocks) {
    blocks.erase(std::remove(blocks.begin(), blocks.end(), nullptr), blocks.end());
    return blocks;
}

} // namespace

std::vector<BlockUtils::BlockList> BlockUtils::buildBlockLists(Block* first,
                                                               const BlockPredicate& predicate) {
    std::vector<BlockList> result;
    BlockList group;
    for (Block* block = first; block; block = block->getNextBlock()) {
        // An empty group occurs only at the first block. Without a predicate each later block
        // fails the test and stands alone.
        if (group.empty() || (predicate && predicate(group.back(), block))) {
            group.push_back(block);
        } else {
            result.push_back(group);
            group = {block};
        }
    }
    if (!group.empty())
        result.push_back(std::move(group));
    return result;
}

bool BlockUtils::sameLeader(const Block* a, const Block* b) {
    return a && b && a->getGroupLeader() == b->getGroupLeader();
}

bool BlockUtils::adjecting(const Block* a, const Block* b) {
    return a && b && a->getDocument() && a->getDocument() == b->getDocument() &&
           Passage::onlyBlockSeparatorsBetweenPassages(*a, *b);
}

std::vector<std::shared_ptr<DocRange>> BlockUtils::buildBlockPassages(BlockList blocks) {
    blocks = withoutNulls(std::move(blocks));
    std::vector<std::shared_ptr<DocRange>> result;
    if (blocks.empty())
        return result;
    // The run is held as its first block and the end reached so far. Blocks 0 to 10 and 12 to 20
    // that adjoin, then a distant 40 to 50, give Range(0, 20) and Range(40, 10), the second number
    // being a length.
    const Block* runFirst = blocks.front();
    int runEnd = runFirst->getEnd();
    const auto close = [&] {
        result.push_back(std::make_shared<DocRange>(
            runFirst->getDocument(), Range(runFirst->getStart(), runEnd - runFirst->getStart())));
    };
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        if (adjecting(blocks[i - 1], blocks[i])) {
            runEnd = blocks[i]->getEnd();
        } else {
            close();
            runFirst = blocks[i];
            runEnd = runFirst->getEnd();
        }
    }
    // The loop closes a run only when the next one begins, so the last run is still open here.
    close();
    return result;
}

Range BlockUtils::getQuotableRange(const BlockList& list) {
    const BlockList blocks = withoutNulls(list);
    if (blocks.empty())
        return Range::NULL_RANGE;
    const Block* first = blocks.front();
    int end = first->getEnd();
    for (const Block* block : blocks)
        if (block->getDocument() == first->getDocument())
            end = block->getEnd();
    return Range(first->getStart(), end - first->getStart());
}

kastr BlockUtils::buildReferenceString(const BlockList& list) {
    const BlockList blocks = withoutNulls(list);
    if (blocks.empty() || blocks.front()->hasNoDocument())
        return {};
    return blocks.front()->getDocument()->getReferenceString(getQuotableRange(blocks));
}

void BlockUtils::printBlockList(const BlockList& blocks) {
    int n = 0;
    for (const Block* block : blocks) {
        kastr start;
        if (block && !block->hasNoDocument()) {
            start = block->getDocument()->getSubcontent(block->getStart(),
                                                        std::min(10, block->getLength()));
            // Never half a character: the conversion refuses a lone surrogate.
            if (!start.empty() && Utf16::isHighSurrogate(start.back()))
                start.pop_back();
        }
        // The number also counts null blocks and those without a document, which print empty
        // quotes.
        std::printf("Block No.%d: '%s'\n", n++, Converter::kastr2str(start).c_str());
    }
}
