#pragma once

#include "dialogs/KaDialogShells.h"

#include <map>

class KaButton;
class wxBoxSizer;
class wxEraseEvent;

/// The choice of the user-interface language at the first start, before any UI text table is
/// loaded: a bilingual request and one button per language, each labelled in its own language.
/// A language button closes it with OK and `getSelection` tells the language. Escape does not
/// close it; a close request of the window manager closes it without a choice, and
/// `getSelection` is then empty: start-up keeps English for the run and stores nothing, so the
/// choice comes again at the next start. It is dragged by its texts. GUI thread only.
class LanguageDlg : public KaNonOwnedDialog {
public:
    /// The window title (the dialog has no caption; window lists show it).
    static constexpr char TITLE[] = "kat";

    LanguageDlg();
    ~LanguageDlg() override;

    /// The language id of the pressed button ("en", "tr", ...); empty when no language button
    /// closed the dialog.
    wxString getSelection() const;
    /// The button id of the chosen language; -1 until a language button is pressed.
    int getSelectionId() const { return selection; }

    KaButton* addLanguage(int buttonId, const wxString& languageId, const wxString& label);
    /// The six languages in their fixed order; the first takes the focus.
    void initLanguages();
    /// The button of the language id, or null.
    KaButton* findLanguageButton(const wxString& languageId) const;

private:
    void init();
    void onLanguageButton(wxCommandEvent& event);
    void onErase(wxEraseEvent& event);

    int selection = -1;
    std::map<int, wxString> languages;
    wxBoxSizer* column = nullptr;
};
