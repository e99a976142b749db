// The editor's speakers and playback in a real window: the speaker drop-down at a label the
// user moved the caret onto (by keys through the toolkit's simulator or by the pointer), where
// it goes, Tab, the choice assigned at the caret or to the active selection as one undo step
// (the saved project compared), the focus afterwards, and the play buttons of the selection
// option panel and of a block group's quote line with the playing marks. Screenshots of the
// open drop-down and of a playing group go to the test artifacts.
#include "EditorFixture.h"
#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "common/editor_pixels.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/speaker_turns.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "dropdowns/DropDownPopup.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/QuotePolicy.h"
#include "export/KaProjectWriter.h"
#include "gui/DropDownOption.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int EDITOR_SPEAKERS_STYLE =
    0x434 | EDITOR_STYLE_ALLOW_PLAYBACK | EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_QUOTE_PLAY_BUTTON;
constexpr int PLAYING = 1;

// Markers at 0, 14 and 19: "Anna: Hello there." "Ben: Hi." "Anna: Goodbye."
const kastr EDITOR_SPEAKERS_CONTENT = kastr(PERSON_STRING) + u"Hello there." + PAR_CHAR +
                                      PERSON_STRING + u"Hi." + PAR_CHAR + PERSON_STRING +
                                      u"Goodbye.";

/// A quote line under the last block of every group (the play button's home).
class GroupQuotes : public QuotePolicy {
public:
    bool shouldShowQuote(const Block& block) override { return block.isGroupEnder(); }
    kastr generateLabel(const Block&) override { return u"Interview, Paragraph 1 - 3"; }
};

/// Counts the editor action it is connected to.
struct EditorSpeakersCounter {
    int count = 0;
    SlotResult on(EditorActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
};

/// The saved form of the project without its modification times.
std::string saved(const std::shared_ptr<Project>& project) {
    static const std::regex modified(R"( modifiedUTC="[^"]*")");
    return std::regex_replace(KaProjectWriter::printProject(project), modified, "");
}

class EditorSpeakersTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // The drop-down takes the new-person label when it is made.
        registerUiTextTables();
        Inits::setLanguage();
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(TRANSCRIPTION);
        editor = makeEditor(EDITOR_SPEAKERS_STYLE);
        editor->setQuotePolicy(std::make_shared<GroupQuotes>());
        frame->SetClientSize(700, 400);
        // The pointer away from the frame: a test before may have left it where a button of
        // this one appears, which then never sees the pointer enter.
        const wxPoint away = frame->GetScreenRect().GetBottomRight() + wxPoint(100, 100);
        sim.MouseMove(away);
        ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
        ASSERT_TRUE(show());
        text = makeText(u"Interview", EDITOR_SPEAKERS_CONTENT);
        persons = katest::addSpeakerTurns(text, project, {u"Anna", u"Ben"}, {0, 1, 0});
        fill(editor, text);
        connections.push_back(editor->connectEditorAction(EditorAction::PLAY_RANGE,
                                                          &EditorSpeakersCounter::on, &playRanges));
        connections.push_back(editor->connectEditorAction(EditorAction::STOP_PLAYBACK,
                                                          &EditorSpeakersCounter::on, &stops));
        connections.push_back(editor->connectEditorAction(EditorAction::EDITOR_CLICKED,
                                                          &EditorSpeakersCounter::on, &clicks));
        editor->SetFocus();
        ASSERT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }));
        dropDown = editor->getPersonDropDown();
        ASSERT_TRUE(dropDown);
    }
    void TearDown() override {
        wxUIActionSimulator release;
        release.MouseUp();
        release.KeyUp(WXK_SHIFT);
        connections.clear();
        EditorFixture::TearDown();
        GlobalSwitch::getInstance()->setMode(ANALYSIS);
    }
    void repaint() {
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
    }
    /// Paints until the condition holds: under load the paint after a resize can come a frame
    /// after the new size is known, and the drop-down is placed while painting.
    bool repaintUntil(const std::function<bool()>& condition) {
        return katest::waitFor([&] {
            repaint();
            return condition();
        });
    }
    bool listOpen() const { return dropDown->getPopup() && dropDown->getPopup()->IsShown(); }
    int caret() const {
        const DocPos pos = editor->getModel().getCaretPosition();
        return pos.getDocument() ? pos.getPos() : -1;
    }
    std::shared_ptr<Person> speakerAt(int position) const {
        return PersonRegistry::getPerson(text.get(), position);
    }
    DropDownOption* option(PersonsDropDownCtrl* control, const wxString& title, int nth = 0) {
        for (DropDownOption* o : control->getPersonOptions())
            if (o->getTitle() == title && nth-- == 0)
                return o;
        ADD_FAILURE() << "no option " << title;
        return nullptr;
    }
    /// The window point in the middle of the caret's place at the position (right: its right
    /// edge), relative to the editor.
    wxPoint pointOf(int position) {
        EditorModel& model = editor->getModel();
        Block* block = Block::getBlockOnPos(position, text.get(), model.getStartBlock());
        EXPECT_TRUE(block);
        if (!block)
            return {};
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model.getBlockOrigin(block);
        return wxPoint(origin.x + r.x, origin.y + r.y + r.height / 2 - model.getScrollPosition());
    }
    /// A click at the window point with the real pointer, its series reported at once.
    void clickInEditor(const wxPoint& point) {
        const int before = clicks.count;
        katest::clickAt(sim, editor->ClientToScreen(point));
        ASSERT_TRUE(katest::waitFor([&] {
            if (auto* events = editor->getExtendedMouseEvents();
                events && events->isClickTimerRunning())
                editor->endClick();
            return clicks.count > before;
        }));
        katest::processEvents();
    }
    /// Caret placed by the user onto the label at the position; the drop-down shown.
    void caretOntoLabel(int position) {
        editor->setCaretPosition(position, text, true);
        repaint();
        ASSERT_TRUE(dropDown->IsShown());
    }
    /// The steps run by action are one: a single undo gives back the saved project as before
    /// and a redo the one after.
    void expectOneUndoStep(const std::function<void()>& action) {
        const std::string before = saved(project);
        action();
        const std::string after = saved(project);
        EXPECT_NE(after, before) << "the action changed nothing";
        CommandRegistry::undo(project);
        EXPECT_EQ(saved(project), before) << "undo";
        CommandRegistry::redo(project);
        EXPECT_EQ(saved(project), after) << "redo";
    }

    Editor* editor = nullptr;
    PersonsDropDownCtrl* dropDown = nullptr;
    std::shared_ptr<Text> text;
    std::vector<std::shared_ptr<Person>> persons;
    EditorSpeakersCounter playRanges;
    EditorSpeakersCounter stops;
    EditorSpeakersCounter clicks;
    std::vector<ScopedHubConnection> connections;
    wxUIActionSimulator sim;
};

// --- showing and placing -------------------------------------------------------------------------

TEST_F(EditorSpeakersTest, ShownAfterTheUsersCaretMoveOntoALabelOnly) {
    editor->setCaretPosition(14, text, false);
    repaint();
    EXPECT_FALSE(dropDown->IsShown()) << "a caret placed by program";

    // By keys: Left from behind Ben's label onto it.
    editor->setCaretPosition(15, text, false);
    repaint();
    sim.Char(WXK_LEFT);
    ASSERT_TRUE(katest::waitFor([&] { return caret() == 14; }));
    repaint();
    ASSERT_TRUE(dropDown->IsShown());
    ASSERT_TRUE(dropDown->getSelectedOption());
    EXPECT_EQ(dropDown->getSelectedOption()->getTitle(), "Ben");
    const wxRect label = editor->getPaintedCaretRect();
    EXPECT_EQ(dropDown->GetPosition(), wxPoint(label.x, label.y + label.height + 2))
        << "right below the label's line";
    EXPECT_GE(dropDown->GetSize().y, 32) << "at least a button high";

    // Selections and the analysis mode hide it; it comes back without them.
    editor->getModel().addSelection(text, Range(2, 3));
    repaint();
    EXPECT_FALSE(dropDown->IsShown()) << "with a selection";
    editor->getModel().clearSelections();
    repaint();
    EXPECT_TRUE(dropDown->IsShown());
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    repaint();
    EXPECT_FALSE(dropDown->IsShown()) << "outside the transcription mode";
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    repaint();
    EXPECT_TRUE(dropDown->IsShown());
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(katest::waitFor([&] { return caret() == 15; }));
    repaint();
    EXPECT_FALSE(dropDown->IsShown()) << "the caret left the label";

    // By the pointer: a press on the left part of the last label.
    const wxPoint at = pointOf(19) + wxPoint(2, 0);
    clickInEditor(at);
    EXPECT_EQ(caret(), 19);
    repaint();
    ASSERT_TRUE(dropDown->IsShown());
    EXPECT_EQ(dropDown->getSelectedOption()->getTitle(), "Anna");
}

// Keys typed on the display's keyboard after a click on a speaker label go into the text right
// after the label, in both working modes; the click still puts the caret on the label, where
// the transcription mode opens the drop-down and the analysis mode shows the caret.
TEST_F(EditorSpeakersTest, KeysTypedAfterAClickOnALabelGoInRightAfterIt) {
    for (const GlobalMode mode : {TRANSCRIPTION, ANALYSIS}) {
        SCOPED_TRACE(mode == TRANSCRIPTION ? "transcription" : "analysis");
        GlobalSwitch::getInstance()->setMode(mode);
        katest::processEvents();
        const kastr before = text->getContent();
        clickInEditor(pointOf(14) + wxPoint(2, 0));
        ASSERT_EQ(caret(), 14) << "the click puts the caret on Ben's label";
        if (mode == TRANSCRIPTION) {
            EXPECT_TRUE(katest::waitFor([&] { return dropDown->IsShown(); }))
                << "the drop-down opens on the click";
        } else {
            EXPECT_TRUE(katest::waitFor([&] {
                return editor->isCaretShown() && !editor->getPaintedCaretRect().IsEmpty();
            })) << "the caret shows on the label";
        }
        sim.Text("QQ");
        EXPECT_TRUE(katest::waitFor([&] {
            return text->getContent() == before.substr(0, 15) + u"QQ" + before.substr(15);
        })) << Converter::kastr2str(text->getContent());
        EXPECT_EQ(speakerAt(15), persons[1]) << "the typed text is Ben's";
        CommandRegistry::undo(project);
        ASSERT_EQ(text->getContent(), before);
        // The caret off the label before the next click.
        editor->setCaretPosition(2, text, false);
    }
}

// The person list opened with Tab stands over the text, which keeps the keyboard: Escape closes
// it, and so does a press into the text (the press places the caret there as usual).
TEST_F(EditorSpeakersTest, TheListClosesOnEscapeAndOnAPressIntoTheText) {
    caretOntoLabel(14);
    sim.Char(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([&] { return listOpen(); })) << "Tab opens the list";
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([&] { return !listOpen(); })) << "Escape closes it";
    EXPECT_EQ(text->getContent(), EDITOR_SPEAKERS_CONTENT);

    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }));
    caretOntoLabel(14);
    sim.Char(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([&] { return listOpen(); }));
    clickInEditor(pointOf(4));
    EXPECT_TRUE(katest::waitFor([&] { return !listOpen(); })) << "a press into the text";
    EXPECT_EQ(caret(), 4);
    EXPECT_EQ(text->getContent(), EDITOR_SPEAKERS_CONTENT);
}

// A speaker change that joins paragraphs (the person key on an empty paragraph after one of that
// person: the paragraphs become one), its undo and redo, and a change that splits: after each
// step the display shows of the editor what a whole repaint shows, read as it is.
TEST_F(EditorSpeakersTest, AfterASpeakerJoinItsUndoAndRedoTheScreenEqualsARepaint) {
    const kastr content = kastr(PERSON_STRING) + u"Hello there." + PAR_CHAR + PERSON_STRING +
                          u"Hi." + PAR_CHAR + PERSON_STRING;
    auto joins = makeText(u"Joins", content);
    const auto turns = katest::addSpeakerTurns(joins, project, {u"Anna", u"Ben"}, {0, 1, 0});
    fill(editor, joins);
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }));
    const int empty = joins->getContentLength();
    editor->setCaretPosition(empty, joins, true);
    ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-join-before"));
    const wxImage beforeImage = katest::screenImage(editor);
    const auto change = [&](const std::shared_ptr<Person>& person, int at) {
        CommandChain chain(project, UNDO_CONTEXT_CHANGE_PERSON);
        AssignPersonCommand::chainPersonChange(chain, joins, DocPos(joins, at), person,
                                               MergeIntent{1, 1}, nullptr);
        chain.execute();
    };
    change(turns[1], empty);
    const kastr joined = joins->getContent();
    ASSERT_NE(joined, content) << "Ben's key on the empty paragraph joins it to Ben's";
    EXPECT_EQ(joins->getParagraphCount(), 2);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-join-joined"));
    const wxImage joinedImage = katest::screenImage(editor);
    CommandRegistry::undo(project);
    ASSERT_EQ(joins->getContent(), content);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-join-undone"));
    // Undo and redo show the text as it stood, no block of the joined paragraphs left behind.
    EXPECT_TRUE(katest::editorShowsAsBefore(editor, beforeImage, "speaker-join-undone-as-before"));
    CommandRegistry::redo(project);
    ASSERT_EQ(joins->getContent(), joined);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-join-redone"));
    EXPECT_TRUE(katest::editorShowsAsBefore(editor, joinedImage, "speaker-join-redone-as-joined"));
    CommandRegistry::undo(project);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-join-undone-again"));
    EXPECT_TRUE(
        katest::editorShowsAsBefore(editor, beforeImage, "speaker-join-undone-again-as-before"));
    // Anna's key on Ben's paragraph: the turns around it merge, and back.
    change(turns[0], content.find(u"Hi."));
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-merge"));
    CommandRegistry::undo(project);
    ASSERT_EQ(joins->getContent(), content);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-merge-undone"));
}

TEST_F(EditorSpeakersTest, AboveTheLastLineAndWithinTheRightEdge) {
    caretOntoLabel(19);
    const wxSize size = dropDown->GetSize();
    const wxRect label = editor->getPaintedCaretRect();
    // The editor ends just below the last line: no room below it.
    const int lowHeight = label.GetBottom() + size.y / 2;
    frame->SetClientSize(700, lowHeight);
    frame->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().y == lowHeight; }));
    wxRect low;
    EXPECT_TRUE(repaintUntil([&] {
        low = editor->getPaintedCaretRect();
        return dropDown->IsShown() && dropDown->GetPosition().y == low.y - size.y - 2;
    })) << "above the line: "
        << dropDown->GetPosition().y << " for a line at " << low.y;
    ASSERT_GT(low.y + low.height + 2 + size.y, editor->GetClientSize().y);

    // Narrower than the label's place plus the drop-down: it ends at the editor's right edge.
    const int narrow = label.x + size.x - 20;
    frame->SetClientSize(narrow, 400);
    frame->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().x == narrow; }));
    EXPECT_TRUE(repaintUntil([&] {
        return dropDown->IsShown() && dropDown->GetPosition().x + dropDown->GetSize().x == narrow;
    })) << "ends at "
        << dropDown->GetPosition().x + dropDown->GetSize().x << ", not " << narrow;
    EXPECT_LT(dropDown->GetPosition().x, editor->getPaintedCaretRect().x) << "moved left";
    // Narrower than the drop-down: never left of 0.
    frame->SetClientSize(size.x / 2, 400);
    frame->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().x == size.x / 2; }));
    EXPECT_TRUE(repaintUntil([&] { return dropDown->IsShown() && dropDown->GetPosition().x == 0; }))
        << "starts at " << dropDown->GetPosition().x;
}

// --- Tab -----------------------------------------------------------------------------------------

TEST_F(EditorSpeakersTest, TabOpensTheListShiftTabDoesNot) {
    caretOntoLabel(14);
    struct KeyCase {
        int code;
        int modifiers;
    };
    for (const KeyCase k :
         {KeyCase{WXK_TAB, wxMOD_SHIFT}, KeyCase{WXK_TAB, wxMOD_CONTROL},
          KeyCase{WXK_TAB, wxMOD_ALT}, KeyCase{'A', wxMOD_NONE}, KeyCase{WXK_RETURN, wxMOD_NONE}}) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.code;
        key.m_shiftDown = (k.modifiers & wxMOD_SHIFT) != 0;
        key.m_controlDown = (k.modifiers & wxMOD_CONTROL) != 0;
        key.m_altDown = (k.modifiers & wxMOD_ALT) != 0;
        EXPECT_FALSE(editor->openPersonDropDownPopupByKey(key)) << k.code << " " << k.modifiers;
    }
    EXPECT_FALSE(listOpen());

    sim.KeyDown(WXK_SHIFT);
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    sim.KeyUp(WXK_SHIFT);
    katest::processEvents();
    EXPECT_FALSE(listOpen()) << "Shift+Tab";
    EXPECT_EQ(text->getContent(), EDITOR_SPEAKERS_CONTENT) << "nothing typed";
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }));
    caretOntoLabel(14);

    sim.Char(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([&] { return listOpen(); })) << "Tab opens the list";
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    EXPECT_FALSE(editor->openPersonDropDownPopupByKey(tab)) << "an open list takes no Tab";
    wxKeyEvent keypad(wxEVT_KEY_DOWN);
    keypad.m_keyCode = WXK_NUMPAD_TAB;
    EXPECT_FALSE(editor->openPersonDropDownPopupByKey(keypad));
    // A paint while the list is open leaves the drop-down and its list as they are.
    const wxPoint position = dropDown->GetPosition();
    repaint();
    EXPECT_TRUE(listOpen());
    EXPECT_EQ(dropDown->GetPosition(), position);
    EXPECT_EQ(text->getContent(), EDITOR_SPEAKERS_CONTENT);
    dropDown->cancelSelection();
    ASSERT_TRUE(katest::waitFor([&] { return !listOpen(); }));
}

// --- choosing
// --------------------------------------------------------------------------------------

TEST_F(EditorSpeakersTest, AChoiceAssignsAtTheCaretMergingBothSides) {
    caretOntoLabel(14);
    auto* elsewhere = new wxTextCtrl(frame, wxID_ANY);
    frame->GetSizer()->Add(elsewhere);
    frame->Layout();
    elsewhere->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == elsewhere; }));

    expectOneUndoStep([&] { dropDown->commitSelection(option(dropDown, "Anna")); });
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CHANGE_PERSON));
    // Ben's turn went to Anna and joined her turns before and after it.
    EXPECT_EQ(text->getContent(), kastr(PERSON_STRING) + u"Hello there. Hi. Goodbye.");
    EXPECT_EQ(speakerAt(15), persons[0]);
    EXPECT_EQ(PersonRegistry::getPersonTextRanges(text.get()).size(), 1U);
    EXPECT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }))
        << "the focus comes back to the editor";
}

TEST_F(EditorSpeakersTest, AChoiceOfThePanelAssignsToTheActiveSelection) {
    EditorModel& model = editor->getModel();
    model.addSelection(text, Range(2, 4));
    model.selectCurrentSelection();
    repaint();
    EXPECT_FALSE(dropDown->IsShown());
    PersonsDropDownCtrl* panelPersons = editor->getSelectionOptionPanel()->getPersonsDropDown();
    ASSERT_TRUE(panelPersons->IsShown());
    expectOneUndoStep([&] { panelPersons->commitSelection(option(panelPersons, "Ben")); });
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_ASSIGN_PERSON));
    const int inSelection = int(text->getContent().find(u"llo"));
    EXPECT_EQ(speakerAt(inSelection), persons[1]);
    EXPECT_EQ(speakerAt(0), persons[0]) << "the start of the turn stays Anna's";
}

TEST_F(EditorSpeakersTest, TheFirstOfTwoEqualNamesAndNeverAnotherTextsPerson) {
    auto second = std::make_shared<Person>(u"Anna", text, project);
    PersonRegistry::insert(second, text, -1, false);
    auto other = makeText(u"Other", kastr(PERSON_STRING) + u"Elsewhere.");
    katest::addSpeakerTurns(other, project, {u"Cleo"}, {0});
    caretOntoLabel(14);
    dropDown->commitSelection(option(dropDown, "Anna", 1));
    EXPECT_EQ(speakerAt(15), persons[0]) << "the entry names the first registered Anna";

    // The drop-down of another text, or an event from another control: nothing changes and
    // the focus stays where it is.
    CommandRegistry::undo(project);
    caretOntoLabel(14);
    auto* foreign =
        PersonsDropDownCtrl::create(editor, Editor::PERSON_DROP_DOWN_ID, BaseSize<int>(32));
    foreign->setDocument(other);
    auto* field = new wxTextCtrl(frame, Editor::PERSON_DROP_DOWN_ID);
    frame->GetSizer()->Add(field);
    frame->Layout();
    field->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == field; }));
    const std::string before = saved(project);
    foreign->commitSelection(option(foreign, "Cleo"));
    wxCommandEvent fromField(wxEVT_TEXT, Editor::PERSON_DROP_DOWN_ID);
    fromField.SetEventObject(field);
    fromField.SetString("Ben");
    editor->GetEventHandler()->ProcessEvent(fromField);
    katest::processEvents();
    EXPECT_EQ(saved(project), before);
    EXPECT_EQ(wxWindow::FindFocus(), field) << "nothing applied: the focus stays";
    foreign->Destroy();
}

TEST_F(EditorSpeakersTest, APersonDeletedBeforeTheChoiceChangesNothing) {
    caretOntoLabel(14);
    dropDown->setSelection(option(dropDown, "Ben"), false);
    // Deleted while the list is shown: the list is rebuilt and the choice finds no Ben.
    PersonCommand::executeDeletePerson(persons[1], text);
    const std::string before = saved(project);
    wxCommandEvent stale(wxEVT_TEXT, Editor::PERSON_DROP_DOWN_ID);
    stale.SetEventObject(dropDown);
    editor->GetEventHandler()->ProcessEvent(stale);
    katest::processEvents();
    EXPECT_EQ(saved(project), before);
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 1U);
}

// --- playback
// --------------------------------------------------------------------------------------

TEST_F(EditorSpeakersTest, ThePanelsPlayButtonPlaysAndStopsTheSelection) {
    EditorModel& model = editor->getModel();
    model.addSelection(text, Range(2, 8));
    model.selectCurrentSelection();
    repaint();
    KaButton* play = editor->getSelectionOptionPanel()->getPlayButton();
    ASSERT_TRUE(play->IsShown());
    katest::clickAt(sim, katest::centreOf(play));
    ASSERT_TRUE(katest::waitFor([&] { return playRanges.count == 1; }));
    EXPECT_EQ(model.getPlayRange().getRange(), Range(2, 8));
    EXPECT_FALSE(play->isSelected());
    model.setMediaState(PLAYING);
    EXPECT_TRUE(play->isSelected()) << "the stop image while the player plays it";
    katest::clickAt(sim, katest::centreOf(play));
    ASSERT_TRUE(katest::waitFor([&] { return stops.count == 1; }));
    EXPECT_FALSE(play->isSelected());
}

TEST_F(EditorSpeakersTest, ABlockPlayButtonPlaysItsGroupAndShowsTheStopButtonWhilePlaying) {
    EditorModel& model = editor->getModel();
    Block* last = Block::getLastBlock(model.getStartBlock());
    ASSERT_FALSE(last->getPlayButtonRect() == NULL_RECT);
    const CoreRect button = last->getPlayButtonRect();
    const CorePoint origin = model.getBlockOrigin(last);
    const wxRect inWindow(origin.x + button.x, origin.y + button.y - model.getScrollPosition(),
                          button.width, button.height);
    // Two places on the button further apart than the toolkit's double-click distance: the
    // second click must not arrive as the second half of a double click.
    const int middle = inWindow.y + inWindow.height / 2;
    const wxPoint left(inWindow.x + 2, middle);
    const wxPoint right(inWindow.GetRight() - 2, middle);
    ASSERT_GT(right.x - left.x, 5);
    const wxImage playImage = katest::screenImage(editor).GetSubImage(inWindow);

    clickInEditor(left);
    ASSERT_TRUE(katest::waitFor([&] { return playRanges.count > 0; }));
    EXPECT_EQ(model.getPlayRange().getDocument(), text);
    EXPECT_EQ(model.getPlayRange().getRange(), Range(0, text->getContentLength()))
        << "the whole group, from its leader to the clicked block";

    model.setMediaState(PLAYING);
    EXPECT_TRUE(last->isGroupPlaying());
    repaint();
    EXPECT_TRUE(katest::waitForScreen(editor, [&](const wxImage& image) {
        const wxImage now = image.GetSubImage(inWindow);
        return std::memcmp(now.GetData(), playImage.GetData(),
                           std::size_t(inWindow.width * inWindow.height * 3)) != 0;
    })) << "the stop symbol replaces the play symbol";
    sim.MouseMove(editor->ClientToScreen(wxPoint(5, 5)));
    katest::processEvents();
    katest::saveScreenshot(frame, "editor-playing-group");

    playRanges.count = 0;
    clickInEditor(right);
    ASSERT_TRUE(katest::waitFor([&] { return stops.count > 0; }));
    // The release cleared the selections and the play range first, as every plain click does;
    // the stop itself sets no range.
    EXPECT_EQ(playRanges.count, 1);
    EXPECT_EQ(model.getPlayRange().getRange(), Range::NULL_RANGE);
    model.setMediaState(2);
    EXPECT_FALSE(last->isGroupPlaying());
}

TEST_F(EditorSpeakersTest, Screenshot) {
    caretOntoLabel(14);
    sim.Char(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([&] { return listOpen(); }));
    katest::processEvents();
    DropDownPopup* popup = dropDown->getPopup();
    const wxRect area = frame->GetScreenRect().Union(popup->GetScreenRect());
    EXPECT_TRUE(katest::screenImage(area).SaveFile(
        (katest::artifactDir() / "editor-speaker-drop-down.png").string(), wxBITMAP_TYPE_PNG));
    dropDown->cancelSelection();
    ASSERT_TRUE(katest::waitFor([&] { return !listOpen(); }));
}

} // namespace
