#include "editor/BlockGroupPanel.h"

#include "pgf/PGFItemType.h"
#include "pgf/PaintedBoxSizer.h"

#include <limits>

namespace {

int expectedCount(std::uint64_t count) {
    return count > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(count);
}

} // namespace

BlockGroupPanel::BlockGroupPanel(std::uint64_t expectedBlockCount)
    : expectedBlockCount(expectedBlockCount) {
    initType(pgfMask(PGFItemType::BLOCK_GROUP_PANEL, getTypeMask()),
             PGFItemType::BLOCK_GROUP_PANEL);
    auto* blocks = new PaintedBoxSizer(expectedCount(expectedBlockCount), wxVERTICAL);
    // The group deletes its sizer itself; a disposal hands over only the blocks.
    blocks->setDisposable(false);
    setSizer(blocks);
}

BlockGroupPanel::~BlockGroupPanel() {
    PaintedSizer* own = getSizer();
    setSizer(nullptr);
    delete own;
}

BlockGroupPanel* BlockGroupPanel::clone() const {
    return new BlockGroupPanel(expectedBlockCount);
}

LayoutResult BlockGroupPanel::useLayout(double scale, ElementStyle style, wxDC* dc,
                                        Boundaries& available, Boundaries& minimum,
                                        LayoutMode mode) {
    // A new width rewraps every block, so the cache holds only for the width it was made at.
    if (mode == LayoutMode::DirtyOnly && !isDirty() && cachedLayout.isValid() &&
        cachedWidth == available.width)
        return cachedLayout;
    cachedLayout = PaintedPanel::useLayout(scale, style, dc, available, minimum, mode);
    cachedWidth = available.width;
    return cachedLayout;
}
