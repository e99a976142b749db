/*
 * Builds a row of toggle buttons from a list of elements and keeps exactly one element as the
 * selection. Replacing the data tears down the old row, makes one button per element and selects
 * the first. A button press arrives as a command event on this panel, is turned from id into
 * element and ends in the same setSelection as a call from code, which marks the buttons and
 * raises SELECTED. The buttons and elements are paired by index, so both lists must keep the same
 * order.
 */
#include "views/Selector.h"

#include "controls/KaGroupedButton.h"
#include "gui/GuiUtils.h"

#include <wx/sizer.h>

template <class Button, class Element>
Selector<Button, Element>::Selector(wxWindow* parent, int id, const wxPoint& position)
    : wxPanel(parent, id, position, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel"),
      PPISupport(this) {
    // Virtual calls made in a constructor reach Selector's own versions, so an override in a
    // derived class would not run here.
    createComponents();
    connectComponents();
    this->initComponents();
    this->initialized = true;
}

template <class Button, class Element> Selector<Button, Element>::~Selector() {
    removeButtons();
}

template <class Button, class Element> void Selector<Button, Element>::createComponents() {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(buttonSizer, 1, wxEXPAND, 0);
    SetSizer(outer);
    buttonSizer->Layout();
}

template <class Button, class Element>
void Selector<Button, Element>::setData(SelectorData<Element> newData) {
    if (newData == this->data)
        return;
    removeButtons();
    // setSelection returns early for the element already selected. Going from {A, B} with A
    // selected to {A, C}, a selection kept here would leave A's new button unmarked and raise no
    // SELECTED.
    this->state.selection = nullptr;
    this->data.elements = newData.elements;
    for (Element* element : this->data.elements) {
        Button* button = Button::createLabelButton(this, element->getId(), element->getTitle());
        buttons.push_back(button);
        button->setButtonGroup(buttons);
        // The button queues its command event to its parent, this selector.
        Bind(wxEVT_BUTTON, &Selector::onTabSelect, this, element->getId());
        // The space goes before every button but the first, so three buttons get two spacers.
        if (buttons.size() > 1)
            addScalableSpacer(buttonSizer, BaseSize<int>(BUTTON_SPACE));
        buttonSizer->Add(button, 0, wxALIGN_BOTTOM, 0);
    }
    updatePPI();
    // An empty list leaves no selection and raises no SELECTED.
    if (!buttons.empty()) {
        setSelection(this->data.elements.front());
        GuiUtils::ReLayoutParent(buttons.front(), 2);
    }
}

template <class Button, class Element> void Selector<Button, Element>::removeButtons() {
    for (Button* button : buttons) {
        Unbind(wxEVT_BUTTON, &Selector::onTabSelect, this, button->GetId());
        buttonSizer->Detach(button);
        button->Destroy();
    }
    buttons.clear();
    // Deleting the spacer items also takes them out of the scaling registry.
    buttonSizer->Clear(false);
}

template <class Button, class Element>
void Selector<Button, Element>::setSelection(Element* element) {
    if (buttons.empty() || element == this->state.selection)
        return;
    // Stored before the notification, because slots read the new choice through getSelection.
    this->state.selection = element;
    const auto& elements = this->data.elements;
    for (std::size_t i = 0; i < elements.size() && i < buttons.size(); ++i) {
        buttons[i]->Update();
        buttons[i]->setSelected(elements[i] == element);
    }
    buttonSizer->Layout();
    notifySelectorAction(SelectorAction::SELECTED);
}

template <class Button, class Element> void Selector<Button, Element>::setSelection(int id) {
    for (Element* element : this->data.elements)
        if (element->getId() == id) {
            setSelection(element);
            return;
        }
}

template <class Button, class Element> std::vector<int> Selector<Button, Element>::getIds() const {
    std::vector<int> ids;
    for (const Element* element : this->data.elements)
        ids.push_back(element->getId());
    return ids;
}

template <class Button, class Element>
void Selector<Button, Element>::onTabSelect(wxCommandEvent& event) {
    setSelection(event.GetId());
    Layout();
}

// The member functions are defined in this source file, so another pair of button and element
// types needs its own instantiation here to link.
template class SelectorData<SelectorElement>;
template class Selector<KaGroupedButton, SelectorElement>;
