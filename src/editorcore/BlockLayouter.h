#pragma once

class Block;

/// Lays out a block that stands with an estimated height when something needs its lines: the
/// block list's owner, which keeps the content height and the scroll position true meanwhile.
class BlockLayouter {
public:
    /// Lays the block out at once (it is no longer estimated afterwards).
    virtual void layOutEstimated(Block& block) = 0;

protected:
    virtual ~BlockLayouter() = default;
};
