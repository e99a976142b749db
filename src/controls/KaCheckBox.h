#pragma once

#include "gui/PPISupport.h"

#include <wx/panel.h>

class KaButton;
class KaExtendedLabel;
class wxCommandEvent;
class wxMouseEvent;
enum class FontName;

/// The program's check box: a toggle image button for the box and an extended label beside it.
/// A click on the box (or Return, keypad Enter or Space while it has the focus) or on the text
/// flips the state and queues one `wxEVT_CHECKBOX` with the check box's id to the parent; the
/// event carries no state, receivers ask `isChecked`. `setChecked` sends nothing. The box's
/// `PRESSED` signal follows only clicks and keys on the box itself. GUI thread only.
class KaCheckBox : public wxPanel, public PPISupport {
public:
    KaCheckBox(wxWindow* parent, int id, const wxString& text);
    ~KaCheckBox() override;

    void setChecked(bool checked);
    bool isChecked() const;
    void setFont(FontName font);
    void setHeightBase(const BaseSize<int>& height);
    /// White text and the check-box images for dark backgrounds.
    void adaptToDarkBackground();
    /// The background of the box, the label and the panel.
    bool SetBackgroundColour(const wxColour& colour) override;
    /// The window that takes the keyboard focus for the check box: the box.
    virtual wxWindow* getFocusObject();
    void emitCheckboxClickedEvent();

    KaButton* getBox() const { return box; }
    KaExtendedLabel* getTextLabel() const { return textLabel; }

private:
    void onBoxClick(wxCommandEvent& event);
    void onLabelClick(wxMouseEvent& event);

    KaButton* box = nullptr;
    KaExtendedLabel* textLabel = nullptr;
};
