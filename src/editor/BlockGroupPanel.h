#pragma once

#include "pgf/PaintedPanel.h"

#include <cstdint>

/// Stacks up to an expected number of painted blocks vertically and keeps the result of its
/// last full layout: a dirty-only layout of a clean group at the same width answers from it
/// without touching its blocks.
class BlockGroupPanel : public PaintedPanel {
public:
    explicit BlockGroupPanel(std::uint64_t expectedBlockCount);
    ~BlockGroupPanel() override;
    BlockGroupPanel(const BlockGroupPanel&) = delete;
    BlockGroupPanel& operator=(const BlockGroupPanel&) = delete;

    std::uint64_t getExpectedBlockCount() const { return expectedBlockCount; }
    /// A new, empty group of the same expected count.
    BlockGroupPanel* clone() const override;

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;

private:
    std::uint64_t expectedBlockCount;
    LayoutResult cachedLayout;
    int cachedWidth = -1;
};
