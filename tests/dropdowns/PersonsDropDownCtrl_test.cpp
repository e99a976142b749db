/*
 * Tests a drop-down that lists a document's persons, followed by a row that makes a new one. The
 * fixture registers a project and an in-memory text; a test puts persons into the registry, builds
 * the control with make() and acts on the control, its popup or the person commands. Changes to
 * the document's persons rebuild the options, so option pointers have to be looked up again
 * afterwards. `texts`, from the base fixture, counts what the parent hears. Mode and active
 * project are global, so TearDown takes them back.
 */
#include "DropDownTestSupport.h"

#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/PersonCommand.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

/// An in-memory text of a registered project, with its persons, in the transcription mode.
class PersonsDropDownTest : public DropDownFixture {
protected:
    // The old mode is read before it is overwritten, so that TearDown can restore it, and the
    // project has to exist before makeText() passes it on.
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modeBefore = modes->getMode();
        modes->enabledMode(TRANSCRIPTION);
        modes->setMode(TRANSCRIPTION);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = makeText(u"T");
    }
    // The control goes first and the queued events run while the project is still registered; the
    // global state is taken back after that. NO_MODE means that there is no earlier mode to
    // restore.
    void TearDown() override {
        if (control)
            control->Destroy();
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        if (modeBefore != NO_MODE)
            GlobalSwitch::getInstance()->setMode(modeBefore);
    }
    std::shared_ptr<Text> makeText(const kastr& title) {
        const kastr content = u"one";
        auto t = DocumentRegistry::createText(title, content, Document::computeParaStarts(content),
                                              project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    // Inserts into the registry directly, not through a command. Position -1 puts the person last:
    // Alice, then Bob are listed in that order.
    std::shared_ptr<Person> addPerson(const std::shared_ptr<Text>& owner, const kastr& name) {
        auto person = std::make_shared<Person>(name, owner, project);
        PersonRegistry::insert(person, owner, -1, false);
        return person;
    }
    void make(const std::shared_ptr<Document>& document) {
        control = PersonsDropDownCtrl::create(panel, CONTROL_ID, BUTTON_HEIGHT_BASE);
        control->setDocument(document);
        placeAndShow(control);
    }
    /// The titles of the listed options, joined by "|".
    std::string titles() const {
        std::string out;
        for (DropDownOption* option : control->getOptions())
            out += (out.empty() ? "" : "|") + option->getTitle().ToStdString(wxConvUTF8);
        return out;
    }
    // Searches the persons' options without the new-person row and returns the first match, or
    // null. Call it again after a rebuild, since a pointer kept from before may be to a deleted
    // option.
    DropDownOption* optionTitled(const wxString& title) const {
        for (DropDownOption* option : control->getPersonOptions())
            if (option->getTitle() == title)
                return option;
        return nullptr;
    }

    GlobalMode modeBefore = NO_MODE;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    // A test that destroys the control itself must set this to null, or TearDown would call
    // Destroy() on it a second time.
    PersonsDropDownCtrl* control = nullptr;
};

TEST_F(PersonsDropDownTest, OffersThePersonsAndTheNewPersonRow) {
    addPerson(text, u"Alice");
    addPerson(text, u"Bob");
    make(text);
    EXPECT_EQ(titles(), "Alice|Bob|+ New person");
    EXPECT_EQ(control->getOptions().back(), control->getNewPersonOption());
    EXPECT_EQ(control->getPopup()->getRows().size(), 3u);
    EXPECT_EQ(control->getPopup()->getRows()[0]->getStyles()->getScaledStandardHeight(),
              BUTTON_HEIGHT_BASE.getStandard())
        << "rows as high as the control";
    EXPECT_GT(control->getWidthToFitNewPersonOptionLabel(), BUTTON_HEIGHT_BASE.getStandard());
}

// Zoe shows that even existing persons are left out when the text is locked. A null document
// empties the list too, and the editable text then brings back its own persons alone: Alice, not
// Zoe.
TEST_F(PersonsDropDownTest, NothingWhenPersonsCannotBeEdited) {
    addPerson(text, u"Alice");
    auto locked = makeText(u"Imported");
    locked->setUserEditingAllowed(false);
    addPerson(locked, u"Zoe");
    make(locked);
    EXPECT_TRUE(control->getOptions().empty()) << "not even the new-person row";
    control->setDocument(nullptr);
    EXPECT_TRUE(control->getOptions().empty());
    control->setDocument(text);
    EXPECT_EQ(titles(), "Alice|+ New person");
}

// With two persons, count plus one would give 3, but "Person 3" is taken, so "Person 4" is
// expected. With Alice alone, the click test below expects "Person 2".
TEST_F(PersonsDropDownTest, TheNewPersonTakesTheNextFreeNumberAndIsSelected) {
    addPerson(text, u"Alice");
    addPerson(text, u"Person 3");
    make(text);
    control->commitSelection(control->getNewPersonOption());
    EXPECT_EQ(titles(), "Alice|Person 3|Person 4|+ New person");
    ASSERT_NE(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->getSelectedOption()->getTitle(), "Person 4");
    EXPECT_EQ(control->GetValue(), "Person 4");
    EXPECT_EQ(texts, 1) << "the parent hears of the new selection";

    // One undoable step: undo takes the person away, and the selection with it.
    CommandRegistry::undo(project);
    EXPECT_EQ(titles(), "Alice|Person 3|+ New person");
    EXPECT_EQ(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->GetValue(), "");
}

TEST_F(PersonsDropDownTest, ChoosingTheNewPersonRowInTheListCreatesAndCloses) {
    make(text);
    control->showPopup();
    ASSERT_TRUE(katest::waitFor([this] { return control->getPopup()->IsShownOnScreen(); }));
    // Attached before the choice, because the popup reports during the next call.
    PopupRecorder recorder(control->getPopup());
    control->getPopup()->setSelectedOption(control->getNewPersonOption(), false, true, true);
    EXPECT_EQ(recorder.hard, 1);
    EXPECT_EQ(titles(), "Person 1|+ New person");
    ASSERT_NE(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->getSelectedOption()->getTitle(), "Person 1");
    EXPECT_FALSE(control->getPopup()->IsShown());
    EXPECT_TRUE(control->getPopup()->isOk());
    EXPECT_EQ(texts, 1);
}

TEST_F(PersonsDropDownTest, AClickOnTheNewPersonRowCreatesTheNextPerson) {
    addPerson(text, u"Alice");
    make(text);
    control->showPopup();
    waitOpen(control);
    // The click rebuilds the rows while the list still handles it.
    clickRow(control->getPopup(), control->getNewPersonOption());
    // The click is handled in the event loop, so the state is read once the parent has been told.
    ASSERT_TRUE(katest::waitFor([this] { return texts == 1; }));
    EXPECT_EQ(titles(), "Alice|Person 2|+ New person");
    ASSERT_NE(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->getSelectedOption(), optionTitled("Person 2"));
    EXPECT_EQ(control->GetValue(), "Person 2");
    EXPECT_FALSE(control->getPopup()->IsShown());
    EXPECT_TRUE(control->getPopup()->isOk());
    EXPECT_EQ(abortsAfterQueue(), 0);

    // Opened again, the list is painted from the new rows with the new person highlighted.
    control->showPopup();
    waitOpen(control);
    katest::processEvents();
    EXPECT_EQ(highlighted(control->getPopup()), optionTitled("Person 2"));
    EXPECT_EQ(control->getPopup()->getRows().size(), 3u);
}

// The control is built in the transcription mode and the switch to analysis comes afterwards, so
// both rows are still there to commit. Both commits must be refused: no person is added, nothing
// is selected and the parent hears nothing.
TEST_F(PersonsDropDownTest, NoPersonIsMadeWhilePersonsCannotBeAssigned) {
    addPerson(text, u"Alice");
    make(text);
    GlobalSwitch::getInstance()->enabledMode(ANALYSIS);
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    control->commitSelection(control->getNewPersonOption());
    control->commitSelection(optionTitled("Alice"));
    EXPECT_EQ(titles(), "Alice|+ New person");
    EXPECT_EQ(control->getSelectedOption(), nullptr);
    EXPECT_EQ(texts, 0);
}

TEST_F(PersonsDropDownTest, RenamingOrDeletingTheSelectedPersonEmptiesTheSelection) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Person>&)> change;
    };
    // Both changes reach the control by notification. Either way no option is called "Alice" any
    // more, so a selection that is kept by title finds nothing.
    const Case cases[] = {
        {"rename",
         [](const std::shared_ptr<Person>& p) {
             Command::execute(PersonCommand::createRenamePersonCommand(p, u"Alicia"));
         }},
        {"delete",
         [this](const std::shared_ptr<Person>& p) { PersonCommand::executeDeletePerson(p, text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alice = addPerson(text, u"Alice");
        auto bob = addPerson(text, u"Bob");
        make(text);
        // With false the parent is not told, so `texts` can still be 0 after the change below.
        control->setSelection(optionTitled("Alice"), false);
        // A pending option too: the list open on Bob.
        press(control, key(WXK_DOWN));
        waitOpen(control);
        ASSERT_EQ(control->getPendingOption(), optionTitled("Bob"));

        c.change(alice);
        EXPECT_EQ(control->getSelectedOption(), nullptr);
        EXPECT_EQ(control->getPendingOption(), nullptr);
        EXPECT_EQ(control->GetValue(), "");
        EXPECT_EQ(control->getPopup()->getSelectedOption(), nullptr);
        EXPECT_EQ(texts, 0) << "a rebuild raises nothing";
        // Everything that read the old options before the rebuild now runs on the new ones
        // (AddressSanitizer sees any use of a deleted option).
        control->revertSelection();
        // Nothing is pending any more, so Return closes the list without selecting Bob, where it
        // stood before.
        press(control, key(WXK_RETURN));
        EXPECT_FALSE(control->getPopup()->IsShown());
        EXPECT_EQ(control->getSelectedOption(), nullptr);

        // Gives the next case the same start: no control, no persons in the text and a counter at
        // zero.
        control->Destroy();
        control = nullptr;
        katest::processEvents();
        PersonRegistry::removeAll(text.get());
        texts = 0;
    }
}

// The twin at index 2 is selected. After Alice is renamed, the selection is found again by its
// title, and the search for "Bob" stops at index 1, so it moves to the earlier namesake.
TEST_F(PersonsDropDownTest, KeepsTheSelectionByTitleAcrossChangesOfOthers) {
    auto alice = addPerson(text, u"Alice");
    auto bob = addPerson(text, u"Bob");
    auto twin = addPerson(text, u"Bob");
    make(text);
    control->setSelection(control->getPersonOptions()[2], false);
    Command::execute(PersonCommand::createRenamePersonCommand(alice, u"Anna"));
    ASSERT_NE(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->getSelectedOption(), control->getPersonOptions()[1])
        << "the earlier of two equal names";
    EXPECT_EQ(titles(), "Anna|Bob|Bob|+ New person");

    // The new-person row is never selected by a rebuild.
    control->setSelection(control->getNewPersonOption(), false);
    control->rebuildOptions();
    EXPECT_EQ(control->getSelectedOption(), nullptr);
}

TEST_F(PersonsDropDownTest, AnotherDocumentsNotificationsChangeNothing) {
    addPerson(text, u"Alice");
    auto other = makeText(u"Other");
    auto stranger = addPerson(other, u"Zoe");
    make(text);
    control->setSelection(optionTitled("Alice"), false);
    // A copy of the pointers: finding the same ones afterwards shows that no rebuild took place,
    // which equal titles would not.
    const std::vector<DropDownOption*> before = control->getOptions();

    Command::execute(PersonCommand::createRenamePersonCommand(stranger, u"Zora"));
    Command::execute(PersonCommand::createNewPersonCommand(u"Yves", other));
    PersonCommand::executeDeletePerson(stranger, other);
    EXPECT_EQ(control->getOptions(), before) << "the same option objects";
    EXPECT_EQ(control->getSelectedOption(), optionTitled("Alice"));
    EXPECT_EQ(texts, 0);
}

// The slot count must fall by one with the control. The commands then send notifications that
// would reach a deleted object if a connection were left; Anna and Ben make the final two.
TEST_F(PersonsDropDownTest, AGoneControlHearsNothing) {
    auto alice = addPerson(text, u"Alice");
    make(text);
    const std::size_t connected = PersonRegistry::actions().slotCount(PersonAction::CREATED);
    control->Destroy();
    control = nullptr;
    katest::processEvents();
    EXPECT_EQ(PersonRegistry::actions().slotCount(PersonAction::CREATED), connected - 1);
    Command::execute(PersonCommand::createRenamePersonCommand(alice, u"Anna"));
    Command::execute(PersonCommand::createNewPersonCommand(u"Ben", text));
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 2u);
}

} // namespace
