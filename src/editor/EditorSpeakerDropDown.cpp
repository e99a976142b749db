// The editor window's speaker drop-down at the caret: shown under a speaker label the user
// moved the caret onto, opened by Tab, and its choice assigned at the caret or to the active
// selection.
#include "editor/Editor.h"

#include "data/Person.h"
#include "dropdowns/DropDownPopup.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editorcore/EditorModel.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"
#include "utils/Converter.h"

#include <wx/event.h>

#include <algorithm>
#include <cmath>

namespace {

/// The room between the label's line and the drop-down.
constexpr int DROP_DOWN_GAP_BASE = 2;

bool isListOpen(const PersonsDropDownCtrl& dropDown) {
    const DropDownPopup* popup = dropDown.getPopup();
    return popup && popup->IsShown();
}

} // namespace

void Editor::createPersonDropDown() {
    personDropDown = PersonsDropDownCtrl::create(this, PERSON_DROP_DOWN_ID, BUTTON_HEIGHT_BASE);
    personDropDown->Hide();
}

PersonsDropDownCtrl* Editor::getPersonDropDown() {
    if (!personDropDown)
        createPersonDropDown();
    return personDropDown;
}

void Editor::updatePersonDropDown() {
    EditorModel::PersonDropDownTarget target;
    const auto decision =
        model->decidePersonDropDown(personDropDown && isListOpen(*personDropDown), target);
    if (decision == EditorModel::PersonDropDownDecision::KEEP)
        return;
    if (decision == EditorModel::PersonDropDownDecision::HIDE || paintedCaretRect.IsEmpty()) {
        if (personDropDown && personDropDown->IsShown())
            personDropDown->Hide();
        return;
    }
    getPersonDropDown();
    personDropDown->setDocument(target.document);
    if (target.person) {
        // With several entries of that name the last one is selected. Only a change is set:
        // this runs on every paint, and a selection shows its title anew.
        const wxString name = Converter::kastr2wxstr(target.person->getName());
        DropDownOption* match = nullptr;
        for (DropDownOption* option : personDropDown->getPersonOptions())
            if (option->getTitle() == name)
                match = option;
        if (match && match != personDropDown->getSelectedOption())
            personDropDown->setSelection(match, false);
    }
    const double factor = getScaleFactor();
    const int base = std::max(static_cast<int>(std::lround(target.labelSize.height / factor)),
                              BUTTON_HEIGHT_BASE.get(ElementStyle::normal));
    if (base != personDropDownHeightBase) {
        personDropDownHeightBase = base;
        personDropDown->setHeightBase(BaseSize<int>(base));
        if (DropDownPopup* popup = personDropDown->getPopup())
            popup->setOptionHeightBase(BaseSize<int>(base));
    }
    const int height = ::scale(base, factor);
    const int width =
        std::max({target.labelSize.width + height, personDropDown->getWidthToFitSelectedLabel(),
                  personDropDown->getWidthToFitNewPersonOptionLabel()});
    // Sized before it is placed, so that the first placement already knows its width.
    if (personDropDown->GetSize() != wxSize(width, height))
        personDropDown->SetSize(width, height);
    const wxSize client = GetClientSize();
    const CorePoint at = EditorModel::placePersonDropDown(
        target, {paintedCaretRect.x, paintedCaretRect.y}, {width, height}, client.x, client.y,
        ::scale(DROP_DOWN_GAP_BASE, factor));
    if (personDropDown->GetPosition() != wxPoint(at.x, at.y))
        personDropDown->Move(at.x, at.y);
    if (!personDropDown->IsShown())
        personDropDown->Show();
}

bool Editor::openPersonDropDownPopupByKey(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (event.HasAnyModifiers() || event.ShiftDown() || (code != WXK_TAB && code != WXK_NUMPAD_TAB))
        return false;
    if (!personDropDown || !personDropDown->IsShown() || isListOpen(*personDropDown))
        return false;
    personDropDown->showPopup();
    return true;
}

void Editor::onPersonPopup(wxCommandEvent& event) {
    event.Skip();
    const auto* dropDown = dynamic_cast<PersonsDropDownCtrl*>(event.GetEventObject());
    if (!dropDown || !dropDown->getSelectedOption())
        return;
    const kastr name = Converter::wxstr2kastr(dropDown->getSelectedOption()->getTitle());
    if (!model->assignPersonByName(name))
        return;
    SetFocus();
    Refresh(false);
}
