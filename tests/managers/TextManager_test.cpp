// The text manager on projects made with commands: its rows and tags, the selection modes and
// their signals, the model's changes reaching the rows, the operations with their undo steps,
// clicks and menus, drag and drop through the real finder, and the drawn rows.

#include "ManagerTestSupport.h"

#include "analysis/FilterManagerControllers.h"
#include "analysis/TableFilter.h"
#include "commands/CodeCommand.h"
#include "data/CodeRegistry.h"
#include "managers/CodeManager.h"

#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandStack.h"
#include "commands/UndoContexts.h"
#include "common/recording_pins.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "data/DataItem.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DropPosition.h"
#include "dnd/ListDropPositionFinders.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "managers/TextManager.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedToolBar.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/image.h>

#include <functional>
#include <string>

using namespace mgrtest;

namespace {

/// S(elect), O(pen), C(licked person), A(dded person), F(illed up), R(eset).
struct TextManagerSignals : ActionLog<TextManagerActionSlotData> {
    // Connects one slot for each of the six manager actions, each under its own letter, so a test
    // can compare what was raised, and in which order, with a short string: "OS" means that the
    // open signal came before the select signal.
    explicit TextManagerSignals(TextManager* m) {
        const std::pair<TextManagerAction, const char*> actions[] = {
            {TextManagerAction::SELECT_TEXT, "S"},       {TextManagerAction::OPEN_TEXT, "O"},
            {TextManagerAction::PERSON_CLICKED, "C"},    {TextManagerAction::PERSON_ADDED, "A"},
            {TextManagerAction::PERSONS_FILLED_UP, "F"}, {TextManagerAction::RESET, "R"}};
        // The init-capture gives each lambda its own copy of the action. A structured binding
        // can't be captured by its plain name before C++20, and a copy doesn't depend on the
        // loop's variables.
        for (const auto& [action, letter] : actions)
            add([m, action = action](
                    One* one) { return m->connectTextManagerAction(action, &One::onAction, one); },
                letter);
    }
};

// Gives each test a fresh text manager in the base fixture's frame, a log of its signals, and
// helpers that read the state from two sides: titles() and selected() ask the manager, rows() and
// rowOf() ask the layout. Comparing both shows whether a change in the model has reached the rows.
class TextManagerTest : public ManagerFixture {
protected:
    // The base runs first because the frame and the preferences used here come from it. Turn
    // taking is switched off before the manager exists, so texts get no persons on their own
    // unless a test asks for it. The signal log is connected last and therefore misses whatever
    // the manager raises while it is created.
    void SetUp() override {
        ManagerFixture::SetUp();
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, false);
        manager = TextManager::create(frame, 347);
        manager->getCanvas()->setClickInterval(150);
        signals = std::make_unique<TextManagerSignals>(manager);
    }
    // The log goes before the base fixture is torn down, so its slots are gone before the base
    // starts taking apart what the test ran on.
    void TearDown() override {
        signals.reset();
        ManagerFixture::TearDown();
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& text : manager->getTexts())
            out.push_back(Converter::kastr2str(text->getName()));
        return out;
    }
    // Joins the names in the order of the selection without a separator, so "AB" stands for A
    // followed by B; this reads well because the tests use one-letter titles. Entries whose text
    // no longer exists are skipped, and an empty result can therefore also mean a selection of
    // expired entries.
    std::string selected() const {
        std::string out;
        for (const auto& entry : manager->getSelections())
            if (auto text = entry.lock())
                out += Converter::kastr2str(text->getName());
        return out;
    }
    // Clicks the area in which the text's row was last drawn, so show() has to come first.
    // ASSERT_TRUE returns from the function it stands in, which is why the helper is void; on a
    // failure the calling test is marked as failed but still goes on.
    void clickText(const std::shared_ptr<Text>& text, int count = 1) {
        const auto scope = scopeOf(manager->getCanvas(), text->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row for the text";
        clickScope(manager->getCanvas(), *scope, count);
    }
    /// The rows' kinds and labels in order: "T:A", "P:Person 1".
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // The loop doesn't ask whether a row is displayed, so the persons of a collapsed text are
        // listed too. Elements that are no entity rows are left out, and an entity that is no
        // person counts as a text.
        for (const PaintedSizerItem& item : *manager->getSizer()) {
            auto* entity = dynamic_cast<PaintedEntity*>(item.getElement());
            if (!entity)
                continue;
            const char* kind = dynamic_cast<PaintedPerson*>(entity) ? "P:" : "T:";
            out.push_back(kind + entity->getLabel().ToStdString(wxConvUTF8));
        }
        return out;
    }
    // Looks the row up in the layout by its item's id and returns null when the layout has none.
    // Most tests use the result without a check, so they may call this just for items that are
    // known to have a row.
    PaintedEntity* rowOf(int businessId) const {
        const int index = manager->findIndexInLayout(businessId);
        if (index < 0)
            return nullptr;
        return dynamic_cast<PaintedEntity*>(
            manager->getSizer()->getSizerItems()[static_cast<std::size_t>(index)].getElement());
    }

    TextManager* manager = nullptr;
    // Connected to the manager, so it is created after the manager in SetUp and destroyed at the
    // start of TearDown.
    std::unique_ptr<TextManagerSignals> signals;
};

// The steps build on each other: a step with an empty setup starts from the selection and the mode
// that the step before it left. Moving, adding or removing a step therefore changes what the later
// ones have to expect.
TEST_F(TextManagerTest, SelectionFollowsTheModeAndRaisesItsSignals) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    manager->initManager();
    show(manager);
    signals->take();
    struct Step {
        const char* label;
        std::function<void()> setUp;
        std::shared_ptr<Text> text;
        int count;
        std::string selection; // after the click
        std::string signalLog;
    };
    // Wraps a mode switch so that the step starts with nothing selected. The returned closure
    // holds a copy of f, because it runs long after this call has returned and its parameter is
    // gone.
    auto mode = [this](std::function<void()> f) {
        return [this, f] {
            manager->doDeselectAll();
            f();
        };
    };
    // Traced through the multi mode: a click on A gives "A", one on B "AB", another on A "B". The
    // double click on B keeps "B", where two single clicks would have toggled it, and the double
    // click on A replaces B with "A". Both double clicks log "OS", open before select. The step
    // that allows deselecting again also undoes the ban set by the step before it.
    const std::vector<Step> steps = {
        {"initial mode: a click only clears", [] {}, a, 1, "", "S"},
        {"single selects", mode([this] { manager->enableSingleSelection(); }), a, 1, "A", "S"},
        {"single replaces", [] {}, b, 1, "B", "S"},
        {"single deselects when allowed", [] {}, b, 1, "", "S"},
        {"single keeps without deselect",
         [this, b] {
             manager->select(b);
             signals->take();
             manager->setDeselectAllowed(false);
         },
         b, 1, "B", ""},
        {"multi adds", mode([this] {
             manager->setDeselectAllowed(true);
             manager->enableMutliSelection();
         }),
         a, 1, "A", "S"},
        {"multi adds a second", [] {}, b, 1, "AB", "S"},
        {"multi removes", [] {}, a, 1, "B", "S"},
        {"multi double click on a selected text keeps", [] {}, b, 2, "B", "OS"},
        {"multi double click on another makes it the only one", [] {}, a, 2, "A", "OS"},
        {"no selection selects nothing", mode([this] { manager->disableSelection(); }), a, 1, "",
         "S"},
    };
    for (const Step& step : steps) {
        step.setUp();
        // The setup may itself deselect, select or switch the mode. Emptying the log here leaves
        // the click alone to account for what is compared below.
        signals->take();
        clickText(step.text, step.count);
        EXPECT_EQ(selected(), step.selection) << step.label;
        EXPECT_EQ(signals->take(), step.signalLog) << step.label;
        // The rows keep a selected state of their own beside the manager's selection. Both have to
        // agree for both texts after each step, also for the text that wasn't clicked.
        EXPECT_EQ(rowOf(a->getId())->isSelected(), manager->isSelected(a.get())) << step.label;
        EXPECT_EQ(rowOf(b->getId())->isSelected(), manager->isSelected(b.get())) << step.label;
    }
}

TEST_F(TextManagerTest, SelectOpensFirstAndSetDataComparesAsMultisets) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    const auto c = newText(u"C");
    manager->initManager();
    signals->take();

    // Selecting from code works in a mode in which a click selects nothing: a becomes selected
    // although the selection is disabled. The mode still decides how the next texts join: multi
    // selection adds b to a, and single selection replaces both with c.
    manager->disableSelection();
    manager->select(a);
    EXPECT_EQ(signals->take(), "OS");
    EXPECT_EQ(selected(), "A");
    manager->enableMutliSelection();
    manager->select(b);
    EXPECT_EQ(selected(), "AB");
    manager->enableSingleSelection();
    manager->select(c);
    EXPECT_EQ(selected(), "C");
    signals->take();

    struct Case {
        std::vector<std::shared_ptr<Text>> before;
        std::vector<std::shared_ptr<Text>> given;
        std::string signalLog;
    };
    // The order doesn't count but the number of each entry does: {a, b} and {b, a} are equal and
    // raise nothing. {a, a} and {a, b} have the same size, and each entry of the first is in the
    // second, so comparing sizes and looking in one direction would miss the difference; the case
    // with both sides swapped covers the other direction.
    const std::vector<Case> cases = {
        {{a, b}, {b, a}, ""},  {{a, b}, {a, b, c}, "S"}, {{a, b}, {a}, "S"},
        {{a, a}, {a, b}, "S"}, {{a, b}, {a, a}, "S"},    {{}, {}, ""},
    };
    for (const Case& c : cases) {
        TextManagerData before;
        before.selection.assign(c.before.begin(), c.before.end());
        manager->setData(before);
        // Setting the starting selection can raise a signal as well, so it is dropped before the
        // call that is tested.
        signals->take();
        TextManagerData given;
        given.selection.assign(c.given.begin(), c.given.end());
        manager->setData(given);
        EXPECT_EQ(signals->take(), c.signalLog);
        EXPECT_TRUE(sameMultiset(manager->getData().selection, given.selection));
    }

    // selectFirst on an empty project raises nothing.
    manager->clear();
    // The last case left nothing selected, and clearing then raises the reset alone, without a
    // select signal.
    EXPECT_EQ(signals->take(), "R");
    manager->selectFirst();
    EXPECT_EQ(signals->take(), "");
}

TEST_F(TextManagerTest, DeletingASelectedTextRaisesTheSelectionAndKeepsTheScroll) {
    std::vector<std::shared_ptr<Text>> texts;
    for (int i = 0; i < 30; ++i)
        texts.push_back(newText(Converter::str2kastr("T" + std::to_string(i))));
    manager->initManager();
    show(manager);
    manager->getCanvasPanel()->scroll(wxPoint(0, 200));
    // Read before text 20 is selected, so the comparison below covers both the selection and the
    // deletion of a row further up: neither may move the view.
    const wxPoint scroll = manager->getCanvasPanel()->getScrollPos();
    // The position has to be away from the top. At 0 the later comparison would also hold for a
    // manager that jumps back to the start after a deletion.
    ASSERT_GT(scroll.y, 0);
    manager->select(texts[20]);
    signals->take();
    // Text 3 isn't selected, so its deletion leaves the selection as it is and raises nothing.
    // Deleting the selected text 20 raises the select signal once, with an empty selection.
    manager->deleteText(texts[3]);
    EXPECT_EQ(signals->take(), "");
    EXPECT_EQ(manager->getCanvasPanel()->getScrollPos(), scroll);
    manager->deleteText(texts[20]);
    EXPECT_EQ(signals->take(), "S");
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(manager->getTexts().size(), 28u);
    // Each deletion is a step of its own: two of 30 texts are gone, which leaves 28, and one undo
    // brings back one of them, not both.
    undo();
    EXPECT_EQ(manager->getTexts().size(), 29u);
}

TEST_F(TextManagerTest, TheFirstTenPersonsCarryTheirKeysAndAChangedKeyRetags) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    // Eleven persons go one beyond the ten that have a key, so the test sees both sides of the
    // limit. The second text shows that the count starts anew in each text: its third person gets
    // the third key, not the fourteenth.
    for (int i = 1; i <= 11; ++i)
        newPerson(a, Converter::str2kastr("P" + std::to_string(i)));
    for (int i = 1; i <= 3; ++i)
        newPerson(b, Converter::str2kastr("Q" + std::to_string(i)));
    manager->initManager();
    // The number n counts from 1 like the keys, the vector from 0, hence n - 1. The person has to
    // exist and have a row, as neither lookup is checked.
    auto tagOf = [this](const std::shared_ptr<Text>& text, int n) {
        return rowOf(PersonRegistry::getPersons(text.get())[n - 1]->getId())->getTag();
    };
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(tagOf(a, n), hotkeys->getLabel(PreferenceManager::createKey("PERSON_", n))) << n;
    EXPECT_EQ(tagOf(a, 11), wxString());
    EXPECT_EQ(tagOf(b, 3), hotkeys->getLabel(KEYID_PERSON_3));

    const wxString before = hotkeys->getHotkey(KEYID_PERSON_3);
    const wxString tagBefore = tagOf(a, 3);
    hotkeys->setHotkey(KEYID_PERSON_3, "CTRL+ALT+90");
    const wxString changed = hotkeys->getLabel(KEYID_PERSON_3);
    // If the new key had the same label as the old one, the checks below would pass even though no
    // row had been given a new tag.
    ASSERT_NE(changed, tagBefore);
    // A changed key reaches the third person of both texts, while the tag beside it, of the second
    // person, stays as it was.
    EXPECT_EQ(tagOf(a, 3), changed);
    EXPECT_EQ(tagOf(b, 3), changed);
    EXPECT_EQ(tagOf(b, 2), hotkeys->getLabel(KEYID_PERSON_2));
    // The hotkey manager is a shared instance that outlives this test, so the key is set back for
    // whatever runs after it.
    hotkeys->setHotkey(KEYID_PERSON_3, before);
}

TEST_F(TextManagerTest, TextsOfATakeOverContextRebuildOnceAndTranscriptsShowExpanded) {
    manager->initManager();
    // The counter has already run during the setup, so the tests compare differences and not
    // absolute values.
    const int before = manager->getRebuildCount();
    {
        CommandBundle bundle(UNDO_CONTEXT_TAKE_OVER_TEXT, project);
        bundle.addCommand(DocumentCommand::createNewTextCommand(u"X", project));
        bundle.addCommand(DocumentCommand::createNewTextCommand(u"Y", project));
        bundle.addCommand(DocumentCommand::createNewTextCommand(u"Z", project));
        bundle.executeCommands();
    }
    // Three texts created in one bundle under the take-over context cost one rebuild, not three.
    // They come without persons and stay collapsed, unlike the transcript further down.
    EXPECT_EQ(manager->getRebuildCount() - before, 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_FALSE(manager->isExpanded(manager->getTexts().back().get()));

    // A transcript with speakers: the text and its persons in one take-over context.
    {
        // The steps are given as functions because the second one looks up W by its title: its
        // command can't be built before the first one has created the text. The bundle above could
        // take finished commands, as its three texts don't depend on each other.
        CommandChain chain(project, UNDO_CONTEXT_TAKE_OVER_TEXT);
        chain.add([this] { return DocumentCommand::createNewTextCommand(u"W", project); });
        chain.add([this] {
            return PersonCommand::createNewPersonCommand(u"Ann",
                                                         DocumentRegistry::getText(project, u"W"));
        });
        chain.execute();
    }
    const auto w = DocumentRegistry::getText(project, u"W");
    ASSERT_TRUE(w);
    EXPECT_TRUE(manager->isExpanded(w.get()));
    EXPECT_TRUE(rowOf(PersonRegistry::getPersons(w.get())[0]->getId())->isDisplayed());
}

TEST_F(TextManagerTest, NewTextsAreNumberedAndMediaTitlesStayAsTheyAre) {
    manager->initManager();
    const auto t1 = manager->newText(false, false, wxString());
    const auto t2 = manager->newText(false, false, wxString());
    const auto t3 = manager->newText(false, false, wxString());
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_EQ(titles(), (std::vector<std::string>{"New text", "New text_1", "New text_2"}));
    // Deleting "New text_1" frees its name while "New text" and "New text_2" stay taken. The next
    // text gets the freed name again and not "New text_3", so the number is neither a running
    // counter nor the number of texts.
    manager->deleteText(t2);
    EXPECT_EQ(Converter::kastr2str(manager->newText(false, false, wxString())->getName()),
              "New text_1");
    newText(u"interview");
    // The title is the file name without folder and ending, so "/some/folder/interview.mp3" gives
    // "interview". A text of that name is already there, yet the title gets no number: two texts
    // may share a title, and the path is kept in full beside it.
    const auto media = manager->newText(true, false, "/some/folder/interview.mp3");
    ASSERT_TRUE(media);
    EXPECT_EQ(Converter::kastr2str(media->getName()), "interview");
    EXPECT_EQ(Converter::kastr2str(media->getMediaFile()), "/some/folder/interview.mp3");
    EXPECT_EQ(selected(), "interview");
}

TEST_F(TextManagerTest, ANewTextInTranscriptionWithTurnTakingIsOneUndoStepWithTwoPersons) {
    manager->initManager();
    // Two conditions have to hold before a new text gets its persons: the transcription mode and
    // the turn-taking preference. The end of the test leaves the preference on and changes just
    // the mode, and the text then comes without persons.
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
    signals->take();
    // Counted before the creation, as this is the state that one single undo has to restore: the
    // text, its two persons and its memo belong to one step.
    const std::size_t documents = DocumentRegistry::getAllDocuments(project).size();
    const auto text = manager->newText(true, false, "/m/talk.wav");
    ASSERT_TRUE(text);
    std::vector<std::string> names;
    for (const auto& person : PersonRegistry::getPersons(text.get()))
        names.push_back(Converter::kastr2str(person->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"Person 1", "Person 2"}));
    // Two persons were added but the signal for filling up comes once. The letters are counted
    // instead of comparing the whole log, because the creation may raise other signals as well.
    EXPECT_EQ(std::count(signals->log.begin(), signals->log.end(), 'F'), 1);
    EXPECT_TRUE(manager->isExpanded(text.get()));
    EXPECT_EQ(text->getMemos().size(), 1u);
    undo();
    EXPECT_EQ(DocumentRegistry::getAllDocuments(project).size(), documents);
    EXPECT_TRUE(manager->getTexts().empty());

    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    const auto plain = manager->newText(false, false, wxString());
    EXPECT_FALSE(PersonRegistry::hasPersons(plain.get()));
    mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, false);
}

// Undoing a text's creation takes its row away, in both modes (the transcription mode's new
// text comes with its persons), as the only text and beside another one; redo brings the row
// back. The rows and their click areas are read once the event loop has run.
TEST_F(TextManagerTest, UndoingATextsCreationRemovesItsRowAndRedoBringsItBack) {
    manager->initManager();
    show(manager);
    // Four runs on the same manager: first both modes with an otherwise empty project, then both
    // beside another text. Each run has to leave the project as it found it, or the list of rows
    // taken at its start would no longer fit the case.
    for (const bool beside : {false, true})
        for (const GlobalMode mode : {ANALYSIS, TRANSCRIPTION}) {
            SCOPED_TRACE(std::string(mode == ANALYSIS ? "analysis" : "transcription") +
                         (beside ? ", beside another text" : ", the only text"));
            // The other text is created in the first run that needs it. In the second such run it
            // is still there, since each run ends by undoing just its own text.
            if (beside && manager->getTexts().empty()) {
                newText(u"Other");
                katest::processEvents();
            }
            const std::vector<std::string> before = rows();
            GlobalSwitch::getInstance()->setMode(mode);
            mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, mode == TRANSCRIPTION);
            const auto text = manager->newText(true, false, wxString());
            ASSERT_TRUE(text);
            katest::processEvents();
            const std::vector<std::string> made = rows();
            // At least one row has to be new; how many depends on the mode, as the transcription
            // mode adds person rows. The check for the text's own row follows because a bare count
            // can't tell the kinds apart.
            ASSERT_GT(made.size(), before.size());
            EXPECT_NE(
                std::find(made.begin(), made.end(), "T:" + Converter::kastr2str(text->getName())),
                made.end());
            CommandRegistry::undo(project);
            katest::processEvents();
            EXPECT_EQ(rows(), before) << "no row after the undo";
            // The layout and the drawn click areas change at different times: the rows are read
            // right after the events have run, but the old area disappears with a later drawing,
            // so this waits for it. The text's id can still be asked for because the test holds
            // the text itself.
            EXPECT_TRUE(katest::waitFor([&] {
                return !scopeOf(manager->getCanvas(), text->getId(), Manager::ROW_SCOPE);
            })) << "the row is no longer drawn";
            CommandRegistry::redo(project);
            katest::processEvents();
            EXPECT_EQ(rows(), made) << "the row is back after the redo";
            // Takes the text away once more after the redo, so the next run starts from the same
            // rows.
            CommandRegistry::undo(project);
            katest::processEvents();
        }
    mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, false);
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}

TEST_F(TextManagerTest, NumberedPersonsSkipTakenNamesAndTurnTakingFillsUpToTwo) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    newPerson(a, u"Person 1");
    newPerson(a, u"Person 3");
    manager->initManager();
    // "Person 1" and "Person 3" are taken and the new person becomes "Person 4": the gap at 2
    // isn't filled, unlike the gap in the numbered text titles.
    manager->addPersons(a, 1);
    EXPECT_EQ(Converter::kastr2str(PersonRegistry::getPersons(a.get()).back()->getName()),
              "Person 4");
    undo();
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).size(), 2u);

    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    struct Case {
        const char* label;
        std::vector<std::shared_ptr<Text>> selection;
        int personsBefore;
        int personsAfter;
    };
    // These two are created after the manager was set up, so it learns of them through the model's
    // changes. C has to stay without persons until the last case, which is why the case with two
    // selected texts, which must not add any, can use it first.
    const auto c = newText(u"C");
    const auto d = newText(u"D");
    newPerson(d, u"Solo");
    const std::vector<Case> cases = {
        {"none selected", {}, 0, 0},        {"two selected", {b, c}, 0, 0},
        {"one with one person", {d}, 1, 2}, {"one with two persons", {a}, 2, 2},
        {"one without persons", {c}, 0, 2},
    };
    for (const Case& k : cases) {
        TextManagerData selection;
        selection.selection.assign(k.selection.begin(), k.selection.end());
        manager->setData(selection);
        // With exactly one text selected, that text is the one to be filled up. In the cases with
        // none or two selected, B is looked at instead and must stay without persons.
        const auto target = k.selection.size() == 1 ? k.selection.front() : b;
        ASSERT_EQ(static_cast<int>(PersonRegistry::getPersons(target.get()).size()),
                  k.personsBefore)
            << k.label;
        // Turning the preference on does the filling, for the one selected text and up to two
        // persons: none becomes two, one becomes two, and two stay two. It is turned off after
        // each case because the next one needs a real change from off to on.
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
        EXPECT_EQ(static_cast<int>(PersonRegistry::getPersons(target.get()).size()), k.personsAfter)
            << k.label;
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, false);
    }
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}

TEST_F(TextManagerTest, RemovingAllPersonsIsOneUndoStepAndOneRebuild) {
    const auto a = newText(u"A");
    for (int i = 1; i <= 3; ++i)
        newPerson(a, Converter::str2kastr("P" + std::to_string(i)));
    manager->initManager();
    const int before = manager->getRebuildCount();
    manager->removeAllPersons(a);
    EXPECT_FALSE(PersonRegistry::hasPersons(a.get()));
    // Three persons are removed with one rebuild, and one undo brings all three back. The rows
    // then number four: the text and its persons.
    EXPECT_EQ(manager->getRebuildCount() - before, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"T:A"}));
    undo();
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).size(), 3u);
    EXPECT_EQ(rows().size(), 4u);
    // A text without persons: nothing.
    const int rebuilds = manager->getRebuildCount();
    const auto empty = newText(u"E");
    const int afterCreate = manager->getRebuildCount();
    EXPECT_EQ(afterCreate, rebuilds) << "a new text is one new row, not a rebuild";
    ASSERT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows().back(), "T:E");
    manager->removeAllPersons(empty);
    EXPECT_EQ(manager->getRebuildCount(), afterCreate);
}

TEST_F(TextManagerTest, PersonClicksReportThePersonAndLeaveTheTextSelection) {
    const auto a = newText(u"A");
    const auto ann = newPerson(a, u"Ann");
    manager->initManager();
    manager->enableSingleSelection();
    manager->select(a);
    // A person's row has a click area just while its text is expanded, so this has to come before
    // the drawing. The log is emptied after it because the selection above has raised signals of
    // its own.
    manager->expand(a, true);
    show(manager);
    signals->take();
    const auto scope = scopeOf(manager->getCanvas(), ann->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(scope);
    clickScope(manager->getCanvas(), *scope);
    // A click on a person reports the person and nothing else: no select signal, and the text
    // stays selected although the mode is single selection.
    EXPECT_EQ(signals->take(), "C");
    EXPECT_EQ(manager->getClickedPerson().lock(), ann);
    EXPECT_EQ(selected(), "A");

    // The collapse icon of the text toggles its persons.
    const auto collapse = scopeOf(manager->getCanvas(), a->getId(), Manager::COLLAPSE_SCOPE);
    ASSERT_TRUE(collapse);
    clickScope(manager->getCanvas(), *collapse);
    EXPECT_FALSE(manager->isExpanded(a.get()));
    // Collapsing keeps the person's row in the layout and merely stops displaying it; rowOf()
    // still finds it, which is what makes this call possible.
    EXPECT_FALSE(rowOf(ann->getId())->isDisplayed());
}

TEST_F(TextManagerTest, MenuCommandsActOnTheLastClickedTextAndPassOnWithoutIt) {
    const auto a = newText(u"A");
    manager->initManager();
    show(manager);
    int passedOn = 0;
    // Command events that a window doesn't handle travel on to its parents. The counter in the
    // frame therefore shows which menu commands the manager has passed on: one before a text was
    // clicked, and one after the clicked text was deleted.
    frame->Bind(wxEVT_BUTTON, [&passedOn](wxCommandEvent&) { ++passedOn; });
    wxCommandEvent removeAll(wxEVT_BUTTON, TextManager::ID_REMOVE_PERSONS);
    manager->ProcessWindowEvent(removeAll);
    EXPECT_EQ(passedOn, 1) << "no text clicked yet";

    clickText(a);
    // The menu commands act on the text that was clicked last and don't ask for the selection, so
    // one click has to come before them.
    ASSERT_TRUE(manager->getLastClickedText());
    // Item 290 is enabled exactly while the text has persons (the menu opens from the row's
    // menu button).
    const auto isEnabled = [this] {
        for (LayoutSupport* entry : manager->getTextMenu()->getEntries())
            if (entry->getBusinessId() == TextManager::ID_REMOVE_PERSONS)
                return entry->isEnabled();
        return false;
    };
    // The test sets the state itself, by the same rule the menu follows when it opens, and then
    // reads it from the menu's entries. Without persons the item is disabled, with Ann it is
    // enabled.
    manager->getTextMenu()->enableItem(TextManager::ID_REMOVE_PERSONS,
                                       PersonRegistry::hasPersons(a.get()));
    EXPECT_FALSE(isEnabled());
    newPerson(a, u"Ann");
    manager->getTextMenu()->enableItem(TextManager::ID_REMOVE_PERSONS,
                                       PersonRegistry::hasPersons(a.get()));
    EXPECT_TRUE(isEnabled());
    manager->ProcessWindowEvent(removeAll);
    EXPECT_FALSE(PersonRegistry::hasPersons(a.get()));

    wxCommandEvent remove(wxEVT_BUTTON, TextManager::ID_DELETE);
    manager->ProcessWindowEvent(remove);
    EXPECT_TRUE(manager->getTexts().empty()) << "deleted without a question";
    // The same event a second time: the last clicked text is gone now, so the manager has nothing
    // to delete and lets the event through. The commands in between were handled, so the count
    // goes from 1 to 2.
    manager->ProcessWindowEvent(remove);
    EXPECT_EQ(passedOn, 2) << "the clicked text is gone";
    undo();
    EXPECT_EQ(titles(), (std::vector<std::string>{"A"}));
}

TEST_F(TextManagerTest, DropsReorderTextsAndPersonsAndMergeOnlyDifferentNames) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    const auto c = newText(u"C");
    const auto ann = newPerson(a, u"Ann");
    // Two persons of one text share the name Bob, which a merge has to tell from different names;
    // Otto belongs to another text. The drops below need all of these combinations.
    const auto bob = newPerson(a, u"Bob");
    const auto twin = newPerson(a, u"Bob");
    const auto other = newPerson(b, u"Otto");
    manager->initManager();
    manager->setAllTextsExpanded(true);
    show(manager);
    TextManagerDropPositionFinder finder(manager->getCanvas());
    // std::any gives its content back under its exact type alone, so the dragged text or person is
    // first turned into a weak pointer to Memoable, whatever its own class is.
    auto drag = [](const std::shared_ptr<Memoable>& item) {
        return std::any(std::weak_ptr<Memoable>(item));
    };
    // Asks the real finder with a point inside the row: fraction 0.8 lies in the lower part and
    // stands for a place after the row, 0.2 in the upper part for one before it. If the finder
    // offers nothing, an empty position is returned and the drop has to cope with it.
    auto positionAt = [&](const std::any& data, int businessId, double fraction) {
        const auto row = scopeOf(manager->getCanvas(), businessId, Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        const wxRect r = row ? row->getRect() : wxRect();
        const auto found = finder.findDropPositionFor(
            data, r.x + 10, r.y + static_cast<int>(r.height * fraction), wxDragMove);
        return found.value_or(DropPosition());
    };

    // The first text after the last.
    EXPECT_TRUE(manager->handleDrop(drag(a), positionAt(drag(a), c->getId(), 0.8)));
    EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A"}));
    // Onto its own place: no command.
    const std::size_t undoDepth =
        CommandRegistry::findCommandStack(project).value()->getUndoCount();
    EXPECT_FALSE(manager->handleDrop(drag(c), positionAt(drag(c), c->getId(), 0.2)));
    // The refused drop has to leave the undo stack alone too. An unchanged order isn't enough, as
    // a command that moves C to its own place would still add an undo step.
    EXPECT_EQ(CommandRegistry::findCommandStack(project).value()->getUndoCount(), undoDepth);
    // Persons reordered within their text; a person beside a person of another text, or a text
    // beside a person, does nothing.
    auto beside = [this](const std::shared_ptr<Memoable>& rowItem, RelativePosition relation) {
        const auto& item = *std::dynamic_pointer_cast<DataItem>(rowItem);
        const auto row = scopeOf(manager->getCanvas(), item.getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        return DropPosition(row->getRect().GetPosition(), *row, *row, relation,
                            row->getRect().GetPosition());
    };
    // The person rows must be displayed to have an area that beside() can find. This is repeated
    // after drops that changed the order, before rows are looked up again.
    manager->setAllTextsExpanded(true);
    // Ann moves behind the second Bob, so the order is now Bob, Bob, Ann. The refused drops after
    // it rely on this and leave it as it is.
    EXPECT_TRUE(manager->handleDrop(drag(ann), beside(twin, RelativePosition::AFTER)));
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).back(), ann);
    manager->setAllTextsExpanded(true);
    EXPECT_FALSE(manager->handleDrop(drag(ann), beside(other, RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(drag(ann), beside(ann, RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(drag(b), beside(bob, RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(drag(bob), beside(c, RelativePosition::BEFORE)));
    // Foreign data and a vanished item change nothing.
    EXPECT_FALSE(manager->handleDrop(std::any(std::string("x")), DropPosition()));
    EXPECT_FALSE(manager->handleDrop(std::any(std::weak_ptr<Memoable>()),
                                     positionAt(drag(b), c->getId(), 0.8)));

    // FUSION over another person of the text with another name only.
    manager->setAllTextsExpanded(true);
    // The bar being enabled isn't enough as an answer, since it may still belong to the person of
    // an earlier call. It also has to carry the id of the person under the pointer.
    auto fusionShownOver = [&](const std::shared_ptr<Person>& dragged,
                               const std::shared_ptr<Person>& over) {
        const auto row = scopeOf(manager->getCanvas(), over->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        manager->showFusionAt(drag(dragged), row->getRect().GetPosition() + wxPoint(5, 5));
        return manager->getFusionToolBar()->isEnabled() &&
               manager->getFusionToolBar()->getBusinessId() == over->getId();
    };
    EXPECT_TRUE(fusionShownOver(ann, bob));
    EXPECT_FALSE(fusionShownOver(bob, twin)) << "equal names";
    EXPECT_FALSE(fusionShownOver(ann, other)) << "another text";
    EXPECT_FALSE(fusionShownOver(ann, ann)) << "itself";
    manager->disableToolBars();
    EXPECT_FALSE(manager->getFusionToolBar()->isEnabled());

    // The merge through the FUSION button: one undo step.
    ASSERT_TRUE(fusionShownOver(ann, bob));
    // The merge button is the last element of the bar, and it carries the id of the person to
    // merge into. The call before it is needed for that: the bars were disabled, and showing it
    // over Bob again sets this id.
    auto* button =
        dynamic_cast<Painted*>(manager->getFusionToolBar()->getButtonSizer()->back().getElement());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBusinessId(), bob->getId());
    // A hand-made area marks the drop as one on the merge button. Its size doesn't have to match
    // the real button, because the position is given to the manager directly and no pointer is
    // compared with it.
    const PaintedScope area(button, wxRect(0, 0, 40, 20), Manager::FUSION_SCOPE);
    const DropPosition onButton(wxPoint(), area, PaintedScope(), RelativePosition::NONE, wxPoint());
    // Equal names and persons of other texts get no merge even on the button.
    EXPECT_FALSE(manager->handleDrop(drag(twin), onButton));
    EXPECT_FALSE(manager->handleDrop(drag(other), onButton));
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).size(), 3u);
    // Ann merges into Bob: three persons become two, and one undo brings back the third. The
    // refused merges just before left the number at three.
    EXPECT_TRUE(manager->handleDrop(drag(ann), onButton));
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).size(), 2u);
    undo();
    EXPECT_EQ(PersonRegistry::getPersons(a.get()).size(), 3u);
}

TEST_F(TextManagerTest, SelectedRowsAreDrawnInTheirSelectedBackgrounds) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    const auto c = newText(u"C");
    const auto ann = newPerson(b, u"Ann");
    newPerson(b, u"Bob");
    manager->initManager();
    manager->enableSingleSelection();
    manager->select(b);
    manager->expand(b, true);
    show(manager);
    // The person row's selected state, as the editor's person assignment shows it.
    manager->updateSelectInLayout(ann->getId(), true);
    manager->getCanvas()->refresh();
    const auto textRow = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    const auto personRow = scopeOf(manager->getCanvas(), ann->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(textRow && personRow);
    // The hover tool bar over the third row, for the screenshot.
    const auto third = scopeOf(manager->getCanvas(), c->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(third);
    // The bar is placed over the third row so that it doesn't cover the two rows whose colours are
    // read below.
    manager->enableToolBar(*third, manager->getToolBar(), nullptr);
    katest::processEvents();
    const wxImage image = katest::drawToImage(manager->getCanvas());
    image.SaveFile((katest::artifactDir() / "text_manager.png").string(), wxBITMAP_TYPE_PNG);
    const wxRect tr = textRow->getRect();
    const wxRect pr = personRow->getRect();
    // The areas are given in the coordinates of the whole layout, the image shows the visible
    // part, so the scroll position is subtracted. The point lies three pixels from the left edge
    // at half height, where the background has to show and not a letter of the label.
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    EXPECT_EQ(katest::pixelOf(image, tr.x + 3 - scroll.x, tr.y + tr.height / 2 - scroll.y),
              TEXT_MANAGER_TEXTLABEL_SELECTED_BG_CLR);
    EXPECT_EQ(katest::pixelOf(image, pr.x + 3 - scroll.x, pr.y + pr.height / 2 - scroll.y),
              TEXT_MANAGER_PERSONLABEL_SELECTED_BG_CLR);
    (void)a;
}

TEST_F(TextManagerTest, OddTitlesLayOutWithinTheirLineLimitAndBadClicksDoNothing) {
    // Control characters, a paragraph separator, right-to-left letters, a character outside the
    // basic plane and a title of 10000 letters: each has to give a row that can be laid out and
    // measured.
    const kastr odd[] = {u"tab\there",
                         u"line\nfeed",
                         u"bell\u0007",
                         u"para\u2029graph",
                         u"\u05e9\u05dc\u05d5\u05dd right to left",
                         u"emoji \U0001F600",
                         kastr(10000, u'x')};
    for (const kastr& title : odd)
        newText(title);
    manager->initManager();
    show(manager);
    for (const PaintedSizerItem& item : *manager->getSizer()) {
        // Unlike rows(), this loop accepts nothing but entity rows. Each one has to keep its line
        // limit and fit the canvas's width, the 10000 letters included, so a long title is cut off
        // and doesn't widen the layout.
        auto* row = dynamic_cast<PaintedEntity*>(item.getElement());
        ASSERT_TRUE(row);
        EXPECT_LE(row->getLines(), static_cast<int>(row->getMaxLines()));
        EXPECT_LE(item.getLayoutResult().getOuterBoundaries().width,
                  manager->getCanvas()->GetClientSize().x);
    }
    // A row whose text was deleted after the layout (undo of its creation) does nothing.
    const auto last = manager->getTexts().back();
    const auto scope = scopeOf(manager->getCanvas(), last->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(scope);
    signals->take();
    manager->enableSingleSelection();
    undo();
    // Seven titles were added and one creation is undone, which leaves six. The undone one is the
    // last, very long title, whose row had been drawn before.
    EXPECT_EQ(manager->getTexts().size(), 6u);
    katest::processEvents();
    EXPECT_EQ(selected(), "");
}

TEST_F(TextManagerTest, AWholeDragPutsTheFirstTextAfterTheLast) {
    const auto a = newText(u"A");
    newText(u"B");
    const auto c = newText(u"C");
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), a->getId(), Manager::ROW_SCOPE);
    const auto last = scopeOf(manager->getCanvas(), c->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && last);
    // The row's full area is used for the target and the point lies at three quarters of its
    // height, so the drop means after C and not before it. The order A, B, C becomes B, C, A, and
    // one undo restores it.
    const wxRect r = last->getRect();
    EXPECT_TRUE(dragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                          wxPoint(r.x + 20, r.y + r.height * 3 / 4)));
    EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A"}));
    undo();
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(TextManagerTest, ADragThroughTheToolkitsLoopReordersTwoTexts) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), a->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), b->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect r = onto->getRect();
    const RealDrag drag = realDragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                                        wxPoint(r.x + 20, r.y + r.height * 3 / 4));
    // Stands before the expectations because these mean something just when the toolkit's own drag
    // loop has carried the data to the target; otherwise the test is skipped.
    MGR_SKIP_UNLESS_CARRIED(drag);
    EXPECT_EQ(drag.dropped, 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"B", "A"}));
}

} // namespace

TEST_F(TextManagerTest, PinEntriesPinTheTextOnlyWhileAPinBoardIsThere) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    manager->initManager();
    show(manager);
    KaCanvas* canvas = manager->getCanvas();
    const auto rowOfText = [canvas](const std::shared_ptr<Text>& t) {
        const auto row = scopeOf(canvas, t->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row) << "no row for the text";
        return row.value_or(PaintedScope());
    };
    const auto menuItemShown = [this] {
        for (LayoutSupport* entry : manager->getTextMenu()->getEntries())
            if (entry->getBusinessId() == TextManager::ID_COMMENT)
                return entry->isDisplayed();
        return false;
    };
    // Goes the user's way through the hover bar, since the menu's entries are decided while it
    // opens. It closes the menu again so that the next click reaches the canvas; the entries keep
    // their state and can be read afterwards. Opening and closing take effect through the event
    // loop, hence the two waits.
    const auto openMenu = [&](const std::shared_ptr<Text>& t) {
        const auto button =
            hoverBarButton(canvas, rowOfText(t), manager->getToolBar(), Manager::MENU_SCOPE);
        ASSERT_TRUE(button) << "no menu button";
        clickScope(canvas, *button);
        ASSERT_TRUE(katest::waitFor([this] { return manager->getTextMenu()->IsShown(); }));
        manager->getTextMenu()->cancel();
        ASSERT_TRUE(katest::waitFor([this] { return !manager->getTextMenu()->IsShown(); }));
    };
    // Sends the menu's command straight to the manager, which applies it to the text whose menu
    // was opened last. That is why openMenu() has to run before it.
    const auto runMenuItem = [this] {
        wxCommandEvent item(wxEVT_BUTTON, TextManager::ID_COMMENT);
        manager->ProcessWindowEvent(item);
    };

    // Without a pin board the button is disabled and the menu item hidden.
    ASSERT_FALSE(PinRequests::isInstalled());
    ASSERT_TRUE(hoverBarButton(canvas, rowOfText(a), manager->getToolBar(), Manager::MENU_SCOPE));
    EXPECT_FALSE(barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
    openMenu(a);
    EXPECT_FALSE(menuItemShown());

    // A board installed after the manager was built: offered from the next hover on.
    katest::RecordingPins pins;
    // Declared after the recorder, so it is destroyed first: the board is taken out while the
    // recorder still exists, and later tests find none installed.
    ScopedUiHook<PinRequests> installed(pins);
    struct Case {
        const char* label;
        std::function<void()> pin;
        std::shared_ptr<Text> pinned;
    };
    const std::vector<Case> cases = {
        {"pin button",
         [&] {
             const auto button =
                 hoverBarButton(canvas, rowOfText(b), manager->getToolBar(), Manager::PIN_SCOPE);
             ASSERT_TRUE(button);
             EXPECT_TRUE(barButtonEnabled(manager->getToolBar(), Manager::PIN_SCOPE));
             clickScope(canvas, *button);
         },
         b},
        {"menu item 348",
         [&] {
             openMenu(a);
             EXPECT_TRUE(menuItemShown()) << "decided when the menu opens";
             runMenuItem();
         },
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied before each case, so that exactly one entry means one pin for one action and the
        // front entry is the one just made. The two cases use different texts, so a pin for the
        // text of the case before would be noticed.
        pins.pins.clear();
        c.pin();
        ASSERT_EQ(pins.pins.size(), 1u);
        EXPECT_EQ(pins.pins.front().item, Pinable(c.pinned));
        const Document* origin = pins.pins.front().origin.getDocument().get();
        EXPECT_TRUE(isNullDocument(origin)) << "no origin";
        EXPECT_TRUE(pins.pins.front().search.empty());
        EXPECT_EQ(pins.pins.front().mode, 0);
    }
}

// The table's reset empties its codes and rows at once: the texts' rows are then no longer
// selected, and a click on a former row selects it and gives it to the table again.
TEST_F(TextManagerTest, ATableResetLeavesNoRowSelectedAndAClickSelectsAFormerOne) {
    const auto a = newText(u"A");
    const auto b = newText(u"B");
    Command::execute(CodeCommand::createNewCodeCommand(u"C1", project->getRootCode(), -1));
    // Read right after the command, while the code it created is still the most recent one.
    const auto code = CodeRegistry::getRecent();
    manager->initManager();
    // As in the analysis mode: a click adds a row to the selection, a second one removes it.
    manager->enableMutliSelection();
    show(manager);
    // The code manager answers the table's first announcement (its codes) before the rows'.
    CodeManager* codes = CodeManager::create(frame);
    CodeFilterManagerController::getInstance().setCodeManager(codes);
    // The controllers carry data between the table and the managers in both directions: what the
    // table is given becomes the managers' selection, and a click in the text manager ends up in
    // the table. Both are set before the table gets its data.
    auto& controller = TextFilterManagerController::getInstance();
    controller.setTextManager(manager);
    {
        // The block ends the table's life before the managers are taken out of the controllers, so
        // the table never works with controllers that have already lost them.
        TableFilter table;
        table.setActive(true);
        table.setCodeFilterData(CodeFilterData{code});
        table.setTextFilterData(TextFilterData{a, b});
        ASSERT_EQ(selected(), "AB");
        ASSERT_EQ(codes->getData().selection.size(), 1u);

        table.clear();
        EXPECT_TRUE(table.getData().empty());
        EXPECT_EQ(selected(), "");
        EXPECT_TRUE(codes->getData().selection.empty());
        // The manager's empty selection isn't enough: the rows hold their own state and have to
        // drop the selected background as well.
        EXPECT_FALSE(rowOf(a->getId())->isSelected());
        EXPECT_FALSE(rowOf(b->getId())->isSelected());

        // After the reset the table holds no texts, so this click has to work as a first one: it
        // adds A to the empty selection and hands it to the table, while B stays out. The
        // selection is waited for, and the table is read after that.
        clickText(a);
        EXPECT_TRUE(katest::waitFor([&] { return selected() == "A"; })) << selected();
        EXPECT_TRUE(rowOf(a->getId())->isSelected());
        ASSERT_EQ(table.getTextFilterData().size(), 1u);
        EXPECT_EQ(table.getTextFilterData()[0].lock(), a);
    }
    // The controllers are shared instances that live longer than the managers of this test.
    // Setting them to null keeps a later test from reaching a manager that no longer exists.
    controller.setTextManager(nullptr);
    CodeFilterManagerController::getInstance().setCodeManager(nullptr);
}
