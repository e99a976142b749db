/*
 * Builds a column of two request texts and one button per language, and remembers which button was
 * pressed. The map from button id to language id links the parts: `addLanguage` fills it, and
 * `getSelection` and `findLanguageButton` look things up in it. A press stores the button id and
 * closes the dialog with OK, after which the caller can ask for the language.
 */
#include "dialogs/LanguageDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "utils/HotkeyIds.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

// The button id is both the window id and the key of the `languages` map, so it must be unique in
// the table.
struct LanguageButton {
    int buttonId;
    const char* languageId;
    const wchar_t* label;
};

// Top to bottom. The names are each language's own, whatever language is active.
constexpr LanguageButton LANGUAGE_BUTTONS[] = {
    {159, LANGID_DE, LANGLABEL_DE}, {173, LANGID_EN, LANGLABEL_EN}, {212, LANGID_FR, LANGLABEL_FR},
    {174, LANGID_ES, LANGLABEL_ES}, {310, LANGID_PT, LANGLABEL_PT}, {355, LANGID_TR, LANGLABEL_TR},
};

// No UI text table is loaded yet: the request is written out in both languages.
const wchar_t REQUEST_EN[] = L"Please choose your language";
// The escape for the umlaut keeps the text independent of the encoding in which the source is
// read.
const wchar_t REQUEST_DE[] = L"Bitte w\u00E4hlen sie ihre Sprache";

} // namespace

LanguageDlg::LanguageDlg() : KaNonOwnedDialog(wxID_ANY, TITLE) {
    setModal(true);
    init();
    Hide();
}

LanguageDlg::~LanguageDlg() {
    languages.clear();
}

void LanguageDlg::init() {
    setCentreOnFirstView(true);
    // Dragged by its texts.
    setMoveable(true);
    // No button has this id, so `getSelection` finds nothing until a button is pressed.
    selection = -1;
    Bind(wxEVT_ERASE_BACKGROUND, &LanguageDlg::onErase, this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    getContentPanel()->SetSizer(row);
    // Has to exist before `initLanguages`, because `addLanguage` appends to it.
    column = new wxBoxSizer(wxVERTICAL);
    for (const wchar_t* request : {REQUEST_EN, REQUEST_DE}) {
        auto* label = new KaExtendedLabel(getContentPanel(), request);
        label->setTextColor(DIALOG_TEXT_CLR);
        addToDragArea(label);
        column->Add(label, 0, wxEXPAND, 0);
    }
    // `addLanguage` puts a button space before each button, the first included, so that space is
    // taken off here. If the padding were 20 and the space 5, the spacer would be 15 and the whole
    // gap 15 + 5 = 20.
    addScalableSpacer(column, BaseSize<int>(DIALOG_PADDING_BIG_BASE.getStandard() -
                                            BUTTON_SPACE_BASE.getStandard()));
    initLanguages();
    setPadding(DIALOG_PADDING_BIG_BASE);
    row->Add(column, 1, wxEXPAND, 0);
    updatePPI();
    Fit();
}

// Needs an unused button id: a repeated one would replace the language in the map while the
// earlier button stayed.
KaButton* LanguageDlg::addLanguage(int buttonId, const wxString& languageId,
                                   const wxString& label) {
    languages[buttonId] = languageId;
    addScalableSpacer(column, BUTTON_SPACE_BASE);
    KaButton* button =
        KaButton::createLabelButton(getContentPanel(), buttonId, label, DARK_BUTTON_THEME);
    column->Add(button, 0, wxEXPAND, 0);
    // Bound on the dialog, since button commands travel up from the button through its parents.
    Bind(wxEVT_BUTTON, &LanguageDlg::onLanguageButton, this, buttonId);
    return button;
}

void LanguageDlg::initLanguages() {
    KaButton* first = nullptr;
    // The table gives the order on screen. The map cannot, as it sorts by id and would put 174
    // before 212.
    for (const LanguageButton& language : LANGUAGE_BUTTONS) {
        KaButton* button = addLanguage(language.buttonId, language.languageId, language.label);
        if (!first)
            first = button;
    }
    setFocusWindowAfterShow(first);
}

// The map is keyed by button id, so a language is found by walking its values.
KaButton* LanguageDlg::findLanguageButton(const wxString& languageId) const {
    for (const auto& [buttonId, id] : languages) {
        if (id == languageId)
            return dynamic_cast<KaButton*>(FindWindow(buttonId));
    }
    return nullptr;
}

wxString LanguageDlg::getSelection() const {
    const auto found = languages.find(selection);
    return found == languages.end() ? wxString() : found->second;
}

void LanguageDlg::onLanguageButton(wxCommandEvent& event) {
    // Stored before closing, so that the choice is in place as soon as the caller resumes.
    selection = event.GetId();
    ok();
}

// Handling the event without skipping it suppresses the default erasing of the background.
void LanguageDlg::onErase(wxEraseEvent&) {}
