/*
 * Splits the shown children into rows with collectRows, once to measure in CalcMin and once to
 * place them in RecalcSizes. Both cut the rows at the sizer's current width, so the minimum height
 * depends on the width it was last given.
 */
#include "pgf/WrapSizer.h"

#include <algorithm>

wxIMPLEMENT_CLASS(WrapSizer, wxSizer);

// Example with 100 available and a row of 60: right alignment starts at 40, centring at 20. Right
// is tested first and wins when both flags are set.
int WrapSizer::getRowStartX(int availableWidth, int rowWidth) const {
    const int free = availableWidth - rowWidth;
    if (alignment & wxALIGN_RIGHT)
        return std::max(0, free);
    if (alignment & wxALIGN_CENTER_HORIZONTAL)
        return free > 1 ? free / 2 : 0;
    return 0;
}

// Example with width 100, a gap of 5 and children 40, 40 and 30 wide: the first two make a row of
// 85, and the third would bring it to 120, so it opens the next row.
std::vector<WrapSizer::Row> WrapSizer::collectRows(int availableWidth, bool useBorder) const {
    std::vector<Row> rows;
    Row current;
    for (wxSizerItem* item : m_children) {
        if (!item->IsShown())
            continue;
        // CalcMin measures the child again and stores the result in the item; GetMinSizeWithBorder
        // reads that stored size, so placing relies on an earlier measuring pass.
        const wxSize size = useBorder ? item->GetMinSizeWithBorder() : item->CalcMin();
        if (!current.items.empty() && current.width + hGap + size.x > availableWidth) {
            rows.push_back(std::move(current));
            current = Row();
        }
        current.items.push_back(item);
        current.width = current.width == 0 ? size.x : current.width + hGap + size.x;
        current.height = std::max(current.height, size.y);
    }
    if (!current.items.empty())
        rows.push_back(std::move(current));
    return rows;
}

wxSize WrapSizer::CalcMin() {
    if (m_children.empty())
        return wxSize(0, 0);
    const std::vector<Row> rows = collectRows(m_size.x, false);
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        width = std::max(width, rows[i].width);
        height += rows[i].height + (i > 0 ? vGap : 0);
    }
    return wxSize(width, height);
}

void WrapSizer::RecalcSizes() {
    if (m_children.empty())
        return;
    int y = m_position.y;
    for (const Row& row : collectRows(m_size.x, true)) {
        int x = m_position.x + getRowStartX(m_size.x, row.width);
        for (wxSizerItem* item : row.items) {
            const wxSize size = item->GetMinSizeWithBorder();
            item->SetDimension(wxPoint(x, y), size);
            x += size.x + hGap;
        }
        y += row.height + vGap;
    }
}
