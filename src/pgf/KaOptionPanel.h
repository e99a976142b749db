#pragma once

#include "gui/PPISupport.h"

#include <wx/panel.h>

#include <functional>
#include <vector>

class KaOptionCanvas;
class Painted;
class ScrollBar;
class wxCommandEvent;

/// A keyboard-navigable list of option rows: a canvas with its vertical bar, and the moves of
/// the selection (drop-down lists) and of the keyboard focus (menus) from option to option,
/// wrapping around at both ends and skipping the options a filter rejects. It keeps no pointer
/// to an option: every walk reads the options the canvas's root sizer holds, so a cleared
/// panel has nothing selected or focused. The options' data belong to the host. GUI thread
/// only.
class KaOptionPanel : public wxPanel, public PPISupport {
public:
    using Filter = std::function<bool(Painted*)>;

    explicit KaOptionPanel(wxWindow* parent);
    ~KaOptionPanel() override;
    KaOptionPanel(const KaOptionPanel&) = delete;
    KaOptionPanel& operator=(const KaOptionPanel&) = delete;

    /// Accepts every element: the filter of a panel that was given none.
    static bool defaultFilter(Painted*) { return true; }

    /// An empty filter restores the default filter.
    void setSelectableFilter(Filter filter);
    void setFocusableFilter(Filter filter);
    void setScalableMaxItems(const BaseSize<int>& base);
    void clear();

    void select(Painted* painted);
    void focus(Painted* painted);
    /// The element selected (focused); null when none or when no option passes the filter.
    Painted* selectNext(bool forward);
    Painted* focusNext(bool forward);
    Painted* getSelectedPainted() const;
    Painted* getFocusedPainted() const;
    /// Brings the first selected (focused) option into view, centred, unless it is visible.
    void scrollToSelected();
    void scrollToFocused();

    KaOptionCanvas* getCanvas() const { return canvas; }
    ScrollBar* getScrollBar() const { return scrollBar; }
    /// The options in the order the root sizer lays them out (displayed and laid out ones).
    std::vector<Painted*> getOptions() const;

    /// The step from the current option to the next one passing the filter: forward the first
    /// after the current, backward the last before it, wrapping around at the ends (with none
    /// current, forward starts at the first and backward at the last). The current option is
    /// unset and the target set through the setter. Null, and nothing changed, when no option
    /// passes.
    static Painted* navigateNext(const std::vector<Painted*>& options, bool forward,
                                 const Filter& filter, const std::function<bool(Painted*)>& current,
                                 const std::function<void(Painted*, bool)>& set);

private:
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();
    void onVScrollEvent(wxCommandEvent& event);
    void scrollTo(Painted* painted);

    KaOptionCanvas* canvas = nullptr;
    ScrollBar* scrollBar = nullptr;
    Filter selectableFilter = defaultFilter;
    Filter focusableFilter = defaultFilter;
};
