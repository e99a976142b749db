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
      newPersonOption(new DropDownOption("+ " + uiText("PERSON_NEW"))) {}

PersonsDropDownCtrl* PersonsDropDownCtrl::create(wxWindow* parent, int id,
                                                 const BaseSize<int>& heightBase) {
    auto* control = new PersonsDropDownCtrl(parent, id, heightBase);
    control->createComponents();
    control->connectComponents();
    control->initComponents();
    control->getPopup()->setOptionHeightBase(heightBase);
    control->rebuildOptions();
    for (PersonAction action : observedActions)
        PersonRegistry::actions().connect(action, &PersonsDropDownCtrl::onPersonChanged, control);
    return control;
}

PersonsDropDownCtrl::~PersonsDropDownCtrl() {
    for (PersonAction action : observedActions)
        PersonRegistry::actions().disconnect(action, &PersonsDropDownCtrl::onPersonChanged, this);
    // The list must not show options that are gone.
    setSelection(nullptr, false);
    setOptions({});
    clearPersonOptions();
    delete newPersonOption;
    newPersonOption = nullptr;
    document.reset();
}

void PersonsDropDownCtrl::setDocument(const std::shared_ptr<Document>& newDocument) {
    if (newDocument == document)
        return;
    document = newDocument;
    rebuildOptions();
}

void PersonsDropDownCtrl::clearPersonOptions() {
    for (DropDownOption* option : personOptions)
        delete option;
    personOptions.clear();
}

DropDownOption* PersonsDropDownCtrl::findPersonOption(const wxString& title) const {
    for (DropDownOption* option : personOptions)
        if (option->getTitle() == title)
            return option;
    return nullptr;
}

void PersonsDropDownCtrl::rebuildOptions() {
    const wxString remembered = getSelectedOption() ? getSelectedOption()->getTitle() : wxString();
    // The list and the selection let go of the old options before they are deleted.
    setOptions({});
    setSelection(nullptr, false);
    clearPersonOptions();
    std::vector<DropDownOption*> list;
    if (document && document->allowsUserPersonEditing()) {
        for (const auto& person : PersonRegistry::getPersons(document.get())) {
            personOptions.push_back(new DropDownOption(Converter::kastr2wxstr(person->getName())));
            list.push_back(personOptions.back());
        }
        list.push_back(newPersonOption);
    }
    setOptions(list);
    // The selection is the option with the remembered title or none, never an option that is
    // gone; no event.
    setSelection(remembered.empty() ? nullptr : findPersonOption(remembered), false);
}

void PersonsDropDownCtrl::commitSelection(DropDownOption* option) {
    if (!UserDocumentActions::canAssignPerson(document))
        return;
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
    const std::shared_ptr<Person> recent = PersonRegistry::getRecent(document->getProject());
    if (!recent)
        return;
    if (DropDownOption* option = findPersonOption(Converter::kastr2wxstr(recent->getName())))
        setSelection(option, true);
}

int PersonsDropDownCtrl::getWidthToFitNewPersonOptionLabel() const {
    return getWidthToFitLabel(newPersonOption->getTitle());
}

SlotResult PersonsDropDownCtrl::onPersonChanged(PersonActionData data) {
    if (document && data.document.lock() == document)
        rebuildOptions();
    return SlotResult::NEXT_SLOT;
}
