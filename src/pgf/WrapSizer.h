#pragma once

#include <wx/sizer.h>

#include <vector>

/// A toolkit sizer that flows its shown children left to right in rows of their minimum size,
/// with gaps between neighbours and rows, and aligns each row left, centred or right. Children
/// keep their minimum size and stand at the top of their row.
class WrapSizer : public wxSizer {
public:
    struct Row {
        std::vector<wxSizerItem*> items;
        int width = 0;
        int height = 0;
    };

    explicit WrapSizer(int alignment = 0) : alignment(alignment) {}

    void setGaps(int horizontal, int vertical) {
        hGap = horizontal;
        vGap = vertical;
    }
    void setAlignment(int flags) { alignment = flags; }

    /// Where a row starts: the free room for right alignment, half of it (when more than 1)
    /// for centring, else 0; never negative.
    int getRowStartX(int availableWidth, int rowWidth) const;
    /// The rows for the available width, from the children's minimum sizes (with their borders
    /// when asked). A child wider than the width stands alone in its row.
    std::vector<Row> collectRows(int availableWidth, bool useBorder) const;

    wxSize CalcMin() override;
    void RecalcSizes() override;

private:
    int hGap = 0;
    int vGap = 0;
    int alignment = 0;

    wxDECLARE_CLASS(WrapSizer);
};
