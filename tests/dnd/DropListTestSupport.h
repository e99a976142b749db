#pragma once

// The list the drop position finders' tests drop into: rows in a box sizer of a painted panel,
// laid out without a window, the sizer taking drops between its rows.

#include "dnd/CanvasDropPositionFinder.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"

#include <wx/dnd.h>

#include <memory>
#include <vector>

namespace katest {

/// A box sizer of rows in a painted panel, laid out at a fixed size (a height of -1 follows the
/// rows) with no toolkit window. Rows are added, then `acceptDrops` lets the sizer take drops
/// between them and lays the list out. The panel owns the rows and deletes them with itself.
class DropList {
public:
    DropList(wxOrientation orientation, const wxSize& size, int capacity)
        : sizer(PaintedBoxSizer::create(capacity, orientation)), size(size) {
        panel.setSizer(sizer);
        panel.setExposeFullScope(false);
    }
    ~DropList() {
        std::vector<LayoutSupport*> garbage;
        panel.setDisposable(false);
        sizer->setDisposable(true);
        panel.dispose(garbage);
        for (LayoutSupport* item : garbage)
            delete item;
    }
    DropList(const DropList&) = delete;
    DropList& operator=(const DropList&) = delete;

    void add(Painted* row) { sizer->addPainted(row); }
    /// Lets the sizer, and its full scope once laid out, take drops of the kind (wxDragCopy or
    /// wxDragMove) between its rows; the list is laid out.
    void acceptDrops(wxDragResult kind) {
        const bool copy = kind == wxDragCopy;
        if (copy)
            sizer->getStyles()->setDropCopyAllowed(true);
        else
            sizer->getStyles()->setDropMoveAllowed(true);
        sizer->setExposeFullScope(true);
        layout();
        if (copy)
            sizer->findScope(FULL_SCOPE_ID)->setDropCopyAllowed(true);
        else
            sizer->findScope(FULL_SCOPE_ID)->setDropMoveAllowed(true);
        layout();
    }
    void layout() {
        panel.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, size.x, size.y),
                     Boundaries(), LayoutMode::Force);
        panel.fillTree(true, LayoutMode::Force);
    }
    /// A view of the panel with the visible area and the list's spanning rectangle.
    std::unique_ptr<PanelDropView> view(const wxRect& visible) {
        return std::make_unique<PanelDropView>(&panel, visible, panel.determineSpanningRect());
    }

    PaintedPanel panel;
    PaintedBoxSizer* sizer;

private:
    wxSize size;
};

} // namespace katest
