#pragma once

#include "dialogs/KaDialogShells.h"
#include "gui/ScrollPanelWindow.h"
#include "gui/scaling/BaseSize.h"
#include "utils/Component.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <optional>
#include <vector>

class DropDownCtrl;
class DropDownOption;
class KaOptionPanel;
class PaintedOption;
struct KaCanvasActionSlotData;

// The signals of the drop-down popup: HARD_SELECT for a row chosen by a click, SOFT_SELECT for
// a row reached by the keys or by type-ahead.
KA_SIGNAL_HUB(DropDownPopupAction);

/// The options a popup lists, in display order; not owned.
struct DropDownPopupData {
    std::vector<DropDownOption*> options;
};

/// The option whose row is highlighted, or null.
struct DropDownPopupState {
    DropDownOption* selectedOption = nullptr;
};

/// The list window of a drop-down: a border-less popup with one painted row per option in a
/// keyboard-navigable option list. It reports a clicked row as HARD_SELECT and a row reached by
/// `selectNext` or by a soft `setSelectedOption` as SOFT_SELECT; the selected option is read
/// with `getSelectedOption`. The options belong to the window that fills the list; the rows go
/// with the list. When its parent is a `DropDownCtrl` (the owner), every opening sizes the list
/// to the owner and highlights the owner's selection. The creator runs the four component steps
/// and then `setInitialized`. GUI thread only.
class DropDownPopup : public KaPopupWindow,
                      public DataReceiver<DropDownPopupData, DropDownPopupState>,
                      public DropDownPopupActionObserveable,
                      public DropDownMarker {
public:
    explicit DropDownPopup(wxWindow* parent);
    ~DropDownPopup() override;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void setInitialized() { initialized = true; }

    /// Replaces the rows by one row per option; the selected option becomes null.
    void setData(DropDownPopupData newData) override;
    const std::vector<DropDownOption*>& getOptions() const { return data.options; }

    /// Highlights the first row of the option (compared by id) that is not highlighted yet and
    /// with notify raises HARD_SELECT (hard) or SOFT_SELECT. A null option, an option without
    /// a row and the option of the highlighted row change nothing and raise nothing. The
    /// second argument is not used.
    void setSelectedOption(DropDownOption* option, bool unused, bool hard, bool notify);
    DropDownOption* getSelectedOption() const { return state.selectedOption; }
    /// Forgets the selected option; the highlight stays.
    void reset() { state.selectedOption = nullptr; }
    /// Moves the highlight one row down (or up), wrapping around at the ends, and raises
    /// SOFT_SELECT; nothing without rows.
    void selectNext(bool down);

    void setOptionHeightBase(const BaseSize<int>& base);
    void setOptionPaddingLeftRightBase(const BaseSize<int>& base);
    /// The width the rows are laid out for when the popup has no owner.
    void setPreferedItemWith(const BaseSize<int>& base);

    KaOptionPanel* getOptionPanel() const { return optionPanel; }
    DropDownCtrl* getOwner() const { return owner; }
    /// The rows in display order.
    std::vector<PaintedOption*> getRows() const;

protected:
    void beforeOpen() override;
    /// With an owner, keys are left to the owner's handler, which is bound on this window too.
    void onCharHook(wxKeyEvent& event) override;

private:
    void layoutComponents();
    SlotResult onOption(KaCanvasActionSlotData data);
    void styleRow(PaintedOption* row) const;
    /// Lays the rows out for the width less the padding on both sides and fits the window.
    void fitTo(int width);

    KaOptionPanel* optionPanel = nullptr;
    /// The option canvas's click signal; the canvas is a child of this window.
    ScopedConnections optionConnections;
    DropDownCtrl* owner = nullptr;
    int* preferredItemWidth = nullptr;
    BaseSize<int> popupPadding{1};
    int* scaledPopupPadding = nullptr;
    BaseSize<int> optionHeightBase;
    bool optionHeightSet = false;
    BaseSize<int> optionPaddingBase{8};
};
