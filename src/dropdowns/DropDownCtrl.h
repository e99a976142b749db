#pragma once

#include "dropdowns/DropDownPopup.h"
#include "dropdowns/TypeAhead.h"
#include "gui/PPISupport.h"
#include "gui/scaling/BaseSize.h"
#include "utils/SignalHub.h"

#include <wx/event.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

class DropDownOption;
class KaButton;
class KaTextCtrl;
enum class FontName;

/// Posted to the parent of a drop-down control whenever a choice is cancelled (the list closed
/// without a commit); the event's id is the control's id.
wxDECLARE_EVENT(ABORT_DD_SELECTION, wxCommandEvent);

/// The program's combo control: a one-line text field showing the selected option's title, a
/// square toggle button with a down arrow and a popup list below them. The list opens with the
/// button, Enter, Up, Down or typing; typing highlights the first option whose title begins
/// with what was typed (type-ahead; a pause of more than 500 ms between keys starts anew).
///
/// Two selections are kept apart: a row reached in the open list by the keys is only pending
/// (its title shows in the field, nothing is reported); a click on a row, or Enter on the
/// pending row, commits it. A commit makes the option the selected one and has the parent
/// process a `wxEVT_TEXT` command event with the control's id before it returns. Closing the
/// list without a commit (Escape, Tab, Enter without a change, a click outside) reverts the
/// field and posts `ABORT_DD_SELECTION` to the parent.
///
/// The control owns its options. Replaced options stay alive until the events and slots
/// running at the replacement have returned (a click on a row may replace the list); the list
/// window lets go of them at once, also when it is destroyed later than the control. Built in
/// two stages: the constructor, then `createComponents`, `connectComponents` and
/// `initComponents` in this order. GUI thread only.
class DropDownCtrl : public wxPanel, public PPISupport {
public:
    static constexpr int TEXT_FIELD_ID = 164;
    static constexpr int BUTTON_ID = 161;
    /// The longest pause between two typed keys that still extends the typed text.
    static constexpr int TYPE_AHEAD_PAUSE_MS = TypeAhead::PAUSE_MS;

    using Options = std::vector<std::unique_ptr<DropDownOption>>;

    /// The selected option is one of the options, or null.
    DropDownCtrl(wxWindow* parent, int id, Options options, DropDownOption* selected,
                 const BaseSize<int>& heightBase);
    ~DropDownCtrl() override;
    DropDownCtrl(const DropDownCtrl&) = delete;
    DropDownCtrl& operator=(const DropDownCtrl&) = delete;

    void createComponents();
    void connectComponents();
    void initComponents();

    /// Replaces the options: the selected and pending options become none (no event), and the
    /// replaced ones are deleted once the running events have returned.
    void setOptions(Options newOptions);
    /// Makes the option (or none) the selected one and shows its title; clears the pending
    /// option. With notify and an option, the parent processes `wxEVT_TEXT` before this
    /// returns; null never raises anything.
    virtual void setSelection(DropDownOption* option, bool notify);
    /// A commit of the user: the selection with notification.
    virtual void commitSelection(DropDownOption* option);
    /// Forgets the pending option and shows the selected title again.
    void revertSelection();
    /// Posts `ABORT_DD_SELECTION`, cancels the open list and reverts the field.
    void cancelSelection();
    /// Cancels an open list, clears the selection (no event) and lists nothing.
    void clear();
    void notifySelected() const;
    /// Opens the list below the control (raises it when open).
    void showPopup();
    /// Highlights the first option whose shown title begins with the typed text, ignoring case.
    void selectMostMatchingElement();
    /// The first option whose shown title begins with the text, ignoring case (`TypeAhead`).
    static DropDownOption* findMatchingOption(const std::vector<DropDownOption*>& options,
                                              const wxString& typed) {
        return TypeAhead::findMatchingOption(options, typed);
    }
    void onCharHook(wxKeyEvent& event);

    /// The options in display order; valid until the next `setOptions`.
    const std::vector<DropDownOption*>& getOptions() const { return optionList; }
    DropDownOption* getSelectedOption() const { return selectedOption; }
    DropDownOption* getPendingOption() const { return pendingOption; }
    const wxString& getTypedText() const { return typeAhead.getTypedText(); }
    int getShownOptions() const { return shownOptions; }
    void setShownOptions(int count) { shownOptions = count; }
    KaTextCtrl* getTextCtrl() const { return textField; }
    KaButton* getButton() const { return button; }
    DropDownPopup* getPopup() const { return popup; }
    wxString GetValue() const;

    // Sizes and looks.
    void setHeightBase(const BaseSize<int>& base);
    /// Gives the button the control's height as width.
    void updateSizes() override;
    /// The text field's left padding; the rows of the list get one more on both sides.
    void setPaddingLeftBase(const BaseSize<int>& base);
    void setButtonImageSizeBase(const BaseSize<wxSize>& base);
    /// On: the field's frame on the top, bottom and left (not towards the button).
    void setBorder(bool on);
    void setFont(const FontName& font);
    int getWidestOptionTextWidth() const;
    void fitTextWidthToOptions();
    /// On fits the field to the widest title at once and after each new option list.
    void setAutoFitTextWidth(bool value);
    int getWidthToFitLabel(const wxString& label) const;
    int getWidthToFitSelectedLabel() const;

    bool Enable(bool enable = true) override;
    /// Cancels the list unless it is cancelled already, then hides the control.
    virtual bool Hide();

protected:
    wxSize DoGetBestSize() const override;

private:
    void layoutComponents();
    void setOptionsInPopup(const std::vector<DropDownOption*>& list);
    void showTitle(DropDownOption* option);
    SlotResult onHardSelectedOption(DropDownPopupActionSlotData data);
    SlotResult onSoftSelectedOption(DropDownPopupActionSlotData data);
    SlotResult onCancelledPopup(KaDialogActionSlotData data);

    BaseSize<int> heightBase;
    TypeAhead typeAhead;
    Options options;
    /// The options as the list and the type-ahead take them.
    std::vector<DropDownOption*> optionList;
    /// Replaced options, deleted by call-after.
    std::vector<Options> retired;
    bool retiredClearPending = false;
    DropDownOption* selectedOption = nullptr;
    DropDownOption* pendingOption = nullptr;
    KaTextCtrl* textField = nullptr;
    KaButton* button = nullptr;
    DropDownPopup* popup = nullptr;
    /// The popup's selection and cancel signals, ended when the popup is let go.
    ScopedConnections popupConnections;
    int shownOptions = 10;
    int* buttonWidth = nullptr;
    int* height = nullptr;
    int* fitPadding = nullptr;
    int* labelPadding = nullptr;
    bool autoFitTextWidth = false;
};
