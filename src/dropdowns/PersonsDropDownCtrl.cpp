/*
 * Fills a drop-down with the persons of one document and turns a choice into either a plain
 * selection or a new person. The options are replaced as a whole: setDocument and the registry's
 * notifications both end in rebuildOptions, which carries the selection over by title because the
 * old option pointers do not survive. Creating a person relies on the same path, as the list has
 * to be remade before the new title can be looked up in it.
 */
#include "dropdowns/PersonsDropDownCtrl.h"

#include "commands/PersonCommand.h"
#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/UserDocumentActions.h"
#include "gui/DropDownOption.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

namespace {

constexpr PersonAction observedActions[] = {PersonAction::CREATED, PersonAction::DELETED,
                                            PersonAction::MOVED, PersonAction::MODIFIED};

} // namespace

PersonsDropDownCtrl::PersonsDropDownCtrl(wxWindow* parent, int id, const BaseSize<int>& heightBase)
    : DropDownCtrl(parent, id, {}, nullptr, heightBase),
      newPersonTitle("+ " + uiText("PERSON_NEW")) {}

PersonsDropDownCtrl* PersonsDropDownCtrl::create(wxWindow* parent, int id,
                                                 const BaseSize<int>& heightBase) {
    auto* control = new PersonsDropDownCtrl(parent, id, heightBase);
    control->createComponents();
    control->connectComponents();
    control->initComponents();
    control->getPopup()->setOptionHeightBase(heightBase);
    // The list stands over the text, which keeps the keyboard: Escape or a press into the text
    // closes it.
    control->getPopup()->setCloseOnEscapeAndPressAnywhere(true);
    control->rebuildOptions();
    // Connected last, so that no notification reaches the control before its popup and first
    // option list are set up.
    for (PersonAction action : observedActions)
        control->personConnections += PersonRegistry::actions().connect(
            action, &PersonsDropDownCtrl::onPersonChanged, control);
    return control;
}

PersonsDropDownCtrl::~PersonsDropDownCtrl() {
    // The connections end before the document is released, so a notification raised by that
    // release can no longer reach this control.
    personConnections.clear();
    document.reset();
}

void PersonsDropDownCtrl::setDocument(const std::shared_ptr<Document>& newDocument) {
    if (newDocument == document)
        return;
    document = newDocument;
    rebuildOptions();
}

// Compares whole titles and searches the persons only, so the new-person option is never found
// here. Of two persons with the same name the first one wins.
DropDownOption* PersonsDropDownCtrl::findPersonOption(const wxString& title) const {
    for (DropDownOption* option : personOptions)
        if (option->getTitle() == title)
            return option;
    return nullptr;
}

void PersonsDropDownCtrl::rebuildOptions() {
    const wxString remembered = getSelectedOption() ? getSelectedOption()->getTitle() : wxString();
    personOptions.clear();
    newPersonOption = nullptr;
    Options list;
    if (document && document->allowsUserPersonEditing()) {
        for (const auto& person : PersonRegistry::getPersons(document.get())) {
            list.push_back(
                std::make_unique<DropDownOption>(Converter::kastr2wxstr(person->getName())));
            // The plain pointer stays valid when the list is moved into setOptions: the move hands
            // over ownership, the option itself stays where it is.
            personOptions.push_back(list.back().get());
        }
        list.push_back(std::make_unique<DropDownOption>(newPersonTitle));
        newPersonOption = list.back().get();
    }
    // The list and the selection let go of the old options; they are deleted later.
    setOptions(std::move(list));
    // The selection is the option with the remembered title or none, never an option that is
    // gone; no event.
    setSelection(remembered.empty() ? nullptr : findPersonOption(remembered), false);
}

void PersonsDropDownCtrl::commitSelection(DropDownOption* option) {
    if (!UserDocumentActions::canAssignPerson(document))
        return;
    // Without the null test, a commit of no option would equal newPersonOption while that is null
    // too, and would create a person.
    if (option && option == newPersonOption) {
        createNewPerson();
        return;
    }
    DropDownCtrl::commitSelection(option);
}

void PersonsDropDownCtrl::createNewPerson() {
    if (!UserDocumentActions::canAssignPerson(document))
        return;
    const kastr name = PersonRegistry::getNewPersonName(
        document.get(), Converter::wxstr2kastr(uiText("PERSON_NEW_NUMBERED")));
    // The command's CREATED notification rebuilds the options, so the new person's option
    // exists when the command returns.
    Command::execute(PersonCommand::createNewPersonCommand(name, document));
    // The registry's most recent person of the project is taken as the new one. If its name is not
    // among this document's options, the selection stays as it is.
    const std::shared_ptr<Person> recent = PersonRegistry::getRecent(document->getProject());
    if (!recent)
        return;
    if (DropDownOption* option = findPersonOption(Converter::kastr2wxstr(recent->getName())))
        setSelection(option, true);
}

int PersonsDropDownCtrl::getWidthToFitNewPersonOptionLabel() const {
    return getWidthToFitLabel(newPersonTitle);
}

SlotResult PersonsDropDownCtrl::onPersonChanged(PersonActionData data) {
    // An expired document locks to null and would equal a null member, hence the first test.
    if (document && data.document.lock() == document)
        rebuildOptions();
    return SlotResult::NEXT_SLOT;
}
