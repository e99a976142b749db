#pragma once

#include "dialogs/KaManagerDialog.h"

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class wxCommandEvent;
class wxKeyEvent;

/// The edit dialog of one text shortcut (window id 271): its abbreviation and the text element it
/// expands to, two fields without validation. OK (the button, or Return or keypad Enter without
/// modifiers in either field) changes both texts by one command when either differs; nothing
/// when both are unchanged or the shortcut is gone meanwhile. Escape and the automatic closing
/// cancel and empty the fields. The texts are read from the shortcut list when the dialog is
/// filled and again on OK. GUI thread only.
class MnemonicEditDlg : public KaManagerDialog {
public:
    static constexpr int DIALOG_ID = 271;
    static constexpr int ABBREVIATION_ID = 270;
    static constexpr int REPLACEMENT_ID = 275;

    /// Built hidden.
    static MnemonicEditDlg* create(wxTopLevelWindow* parent);

    /// Shows the shortcut's texts (empty for an id no shortcut has) and focuses the abbreviation.
    void setMnemonicId(int id);
    int getMnemonicId() const { return mnemonicId; }
    void clear() override;
    /// The distance from the dialog's top edge to the middle of the abbreviation field.
    int getDefaultPositionOffset() const override;

    KaTextCtrl* getAbbreviationField() const { return abbreviationField; }
    KaTextCtrl* getReplacementField() const { return replacementField; }
    KaButton* getOkButton() const { return okButton; }

protected:
    void beforeOk() override;

private:
    explicit MnemonicEditDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void updateMnemonic() const;
    void onButton(wxCommandEvent& event);
    void onKey(wxKeyEvent& event);

    KaExtendedLabel* abbreviationCaption = nullptr;
    KaTextCtrl* abbreviationField = nullptr;
    KaExtendedLabel* replacementCaption = nullptr;
    KaTextCtrl* replacementField = nullptr;
    KaButton* okButton = nullptr;
    int mnemonicId = -1;
};
