// A search bar joined to two or three editors in a real frame: hits walked across the editors
// by real keys, replace and replace-all with their undo steps (projects and texts made with
// commands, compared as saved projects), the count and the buttons, the bar filled from the
// selection, and editors that come, go, hide or die under the controller.
#include "editor/SearchBarEditorController.h"

#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "common/english_texts.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/Selection.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarToolBarController.h"
#include "export/KaProjectWriter.h"
#include "input/HotkeyManager.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using Direction = SearchBarEditorController::Direction;

/// The saved form of the project without its modification times.
std::string searchBarEditorControllerSaved(const std::shared_ptr<Project>& project) {
    // Times differ between two saves of equal content, for example after an undo, and would spoil
    // the comparison. The pattern takes the leading space with the attribute, so nothing of it
    // stays behind.
    static const std::regex modified(R"( modifiedUTC="[^"]*")");
    return std::regex_replace(KaProjectWriter::printProject(project), modified, "");
}

/// Whether the live Shift state can be read: the toolkit reads it from the X server only.
bool liveKeyStateReadable() {
    const char* backend = std::getenv("GDK_BACKEND");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // True when the x11 backend is asked for or when no Wayland display is named. With both
    // variables unset the answer is true; with WAYLAND_DISPLAY set and no GDK_BACKEND it is false.
    return (backend && std::string(backend) == "x11") || !wayland || !*wayland;
}

// Sets up three editors, three texts and a bar in one frame but joins nothing: a test calls wire()
// to connect the first editors and the bar to the controller, then openBar() and type() to search.
// This leaves room to change the contents or the project of an editor before it is connected.
class SearchBarEditorControllerTest : public katest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        // The hotkey manager is shared by the whole process, so one call for the suite is enough.
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        EditorFixture::SetUp();
        frame->SetSize(wxSize(1100, 800));
        for (int i = 0; i < 3; ++i)
            editors.push_back(makeEditor(0x434));
        bar = new SearchBar(frame);
        frame->GetSizer()->Add(bar, 0, wxEXPAND);
        ASSERT_TRUE(show());
        bar->Show(false); // the empty last term, whatever earlier tests typed
        // The hits for "cat" carry the positions expected in the tests: 4 in the first text, 0 and
        // 10 in the second, 5 in the third. That makes four in total, the number on the button.
        texts = {makeTextByCommand(u"One", u"one cat two"),
                 makeTextByCommand(u"Two", u"cat three cat"),
                 makeTextByCommand(u"Three", u"four cat")};
        for (int i = 0; i < 3; ++i)
            fill(editors[i], texts[i]);
        controller = std::make_unique<SearchBarEditorController>();
    }
    void TearDown() override {
        // The controller goes first, while the editors and the bar it is connected to still exist.
        controller.reset();
        EditorFixture::TearDown();
    }

    std::shared_ptr<Text> makeTextByCommand(const kastr& title, const kastr& content,
                                            std::shared_ptr<Project> in = nullptr) {
        if (!in)
            in = project;
        // Goes through a command so that the text's creation is part of the project's undo
        // history. The text is then fetched by its title, so titles must differ within a project.
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, in));
        return DocumentRegistry::getText(in, title);
    }
    /// The view's order: the editors (count of them), then the bar.
    void wire(int count) {
        // The order of adding is the order of the walk. Editors beyond count stay unknown to the
        // controller and are hidden.
        for (int i = 0; i < count; ++i)
            controller->addEditor(editors[i]);
        for (int i = count; i < 3; ++i)
            editors[i]->Hide();
        controller->setSearchBar(bar);
        frame->Layout();
        katest::processEvents();
    }
    void openBar() {
        // Simulated keys go to the window that has the focus, so typing must wait until the search
        // field has it.
        bar->Show(true);
        ASSERT_TRUE(katest::waitFor(
            [&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
        katest::processEvents();
    }
    void type(const wxString& text) {
        for (wxUniChar c : text) {
            // Waits for the field to take one character before sending the next. Each character
            // therefore has to change the value: typing an "a" over a selected lone "a" would run
            // into the timeout.
            const wxString before = bar->getSearchField()->GetValue();
            sim.Char(static_cast<int>(c.GetValue()));
            ASSERT_TRUE(
                katest::waitFor([&] { return bar->getSearchField()->GetValue() != before; }));
        }
        katest::processEvents();
    }
    /// A key in the search field, then waits until the selection shown changed.
    void key(int code, int modifiers = wxMOD_NONE) {
        const std::string before = where();
        sim.Char(code, modifiers);
        // The result is ignored on purpose: a key that moves nothing just costs the 1.5 seconds,
        // and the caller's comparison of where() decides.
        katest::waitFor([&] { return where() != before; }, std::chrono::milliseconds(1500));
        katest::processEvents();
    }
    /// Clicks the button with the real pointer once it has seen the pointer arrive (a frame
    /// that appears under a resting pointer hears of no arrival).
    void press(KaButton* button) {
        const wxRect r = button->GetScreenRect();
        // A point outside the button, 4 pixels left of it and 12 above, so that the following move
        // really crosses its edge.
        const wxPoint aside(r.GetLeft() - 4, r.GetTop() - 12);
        sim.MouseMove(aside);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == aside; }));
        katest::processEvents();
        sim.MouseMove(katest::centreOf(button));
        ASSERT_TRUE(katest::waitFor([&] { return button->isMouseOver(); }));
        katest::clickAt(sim, katest::centreOf(button));
    }
    int indexOf(const Editor* editor) const {
        for (int i = 0; i < 3; ++i)
            if (editors[i] == editor)
                return i;
        return -1;
    }
    /// "editor:start+length" of the current editor's last selection; "editor:-" without one.
    std::string where() const {
        Editor* current = controller->getCurrentEditor();
        if (!current)
            return "none";
        std::string out = std::to_string(indexOf(current)) + ":";
        if (!current->getModel().hasSelections())
            return out + "-";
        // The last selection counts when there are several. "1:10+3" reads as the second editor,
        // position 10, length 3.
        const Range r = current->getModel().getSelections().back()->getRange();
        return out + std::to_string(r.getStart()) + "+" + std::to_string(r.getLength());
    }

    katest::EnglishTexts englishTexts;
    std::vector<Editor*> editors;
    std::vector<std::shared_ptr<Text>> texts;
    SearchBar* bar = nullptr;
    std::unique_ptr<SearchBarEditorController> controller;
    wxUIActionSimulator sim;
};

// --- across editors ------------------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, NextAndPreviousWalkTheHitsEditorByEditor) {
    wire(3);
    editors[0]->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return controller->getCurrentEditor() == editors[0]; }));
    // With the caret at 0 and the first hit at 4, typing has to search onwards instead of finding
    // a hit under the caret.
    editors[0]->setCaretPosition(0, texts[0], false);
    openBar();
    type("cat");
    for (Editor* e : editors)
        EXPECT_EQ(e->getModel().getSearchString(), u"cat") << "every editor searches the term";
    EXPECT_EQ(where(), "0:4+3") << "the next hit selected, none lay at the caret";
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 4");

    struct Step {
        const char* name;
        int code;
        int modifiers;
        std::function<void()> before;
        std::string expected;
    };
    // Each step starts where the one before it ended, so their order matters. Return and Down go
    // forward, Shift+Return and Up go back. In the last step the current hit is 1:0+3; with that
    // editor hidden, next skips its second hit at 10 and goes to the third editor.
    const Step steps[] = {
        {"next moves into the second editor, from its start", WXK_RETURN, wxMOD_NONE, {}, "1:0+3"},
        {"next within the second", WXK_RETURN, wxMOD_NONE, {}, "1:10+3"},
        {"into the third", WXK_DOWN, wxMOD_NONE, {}, "2:5+3"},
        {"after the last hit of the last editor, the first", WXK_RETURN, wxMOD_NONE, {}, "0:4+3"},
        {"previous goes back into the last editor, from its end",
         WXK_RETURN,
         wxMOD_SHIFT,
         {},
         "2:5+3"},
        {"previous within the editors before", WXK_UP, wxMOD_NONE, {}, "1:10+3"},
        {"and again", WXK_RETURN, wxMOD_SHIFT, {}, "1:0+3"},
        {"a hidden current editor hands over to the next visible one", WXK_RETURN, wxMOD_NONE,
         [&] {
             editors[1]->Hide();
             frame->Layout();
         },
         "2:5+3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // An empty function tests as false, so steps without preparation pass straight on to the
        // key.
        if (s.before)
            s.before();
        key(s.code, s.modifiers);
        EXPECT_EQ(where(), s.expected);
        EXPECT_EQ(wxWindow::FindFocus(), bar->getSearchField()->textCtrl)
            << "the keys stay in the field";
    }
    // An editor the walk left without a further hit keeps no selection.
    EXPECT_FALSE(editors[0]->getModel().hasSelections());
}

TEST_F(SearchBarEditorControllerTest, WithOneEditorNextWrapsWithinIt) {
    wire(1);
    // Shows the second text in the first editor. The range of length zero does not limit it to
    // nothing: both hits, at 0 and at 10, are found below.
    editors[0]->setData({DocRange(texts[1], Range(0, 0))});
    editors[0]->renderAll(false, kastr());
    openBar();
    type("cat");
    // The caret is at the start and so is the first hit, which is selected without moving on.
    EXPECT_EQ(where(), "0:0+3");
    key(WXK_RETURN);
    EXPECT_EQ(where(), "0:10+3");
    key(WXK_RETURN);
    EXPECT_EQ(where(), "0:0+3") << "after the last hit the first";
    key(WXK_RETURN, wxMOD_SHIFT);
    EXPECT_EQ(where(), "0:10+3");
}

// --- replacing -----------------------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, ReplaceSelectsTheNextHitOrWithShiftThePrevious) {
    if (!liveKeyStateReadable())
        GTEST_SKIP() << "the live Shift state is read from the X server (GDK_BACKEND=x11)";
    // The hits lie at 0, 8 and 16. Typing selects the first and Return the one at 8, which leaves
    // a neighbour on either side for the two directions.
    auto text = makeTextByCommand(u"Three cats", u"cat one cat two cat");
    wire(1);
    fill(editors[0], text);
    openBar();
    type("cat");
    bar->getReplacementField()->changeValue("dog");
    key(WXK_RETURN);
    ASSERT_EQ(where(), "0:8+3");
    ASSERT_TRUE(bar->getReplaceButton()->IsEnabled()) << "a selection enables Replace";

    // Replaces the hit at 8 and goes on to the one at 16.
    press(bar->getReplaceButton());
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == u"cat one dog two cat"; }));
    katest::processEvents();
    EXPECT_EQ(where(), "0:16+3") << "without Shift the next hit";

    bar->getReplacementField()->changeValue("cow");
    // The button's action reads the live Shift state, so the key must be known to be down before
    // the click and stay down until the events are handled.
    sim.KeyDown(WXK_SHIFT);
    ASSERT_TRUE(katest::waitFor([] { return wxGetKeyState(WXK_SHIFT); }));
    press(bar->getReplaceButton());
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == u"cat one dog two cow"; }));
    katest::processEvents();
    sim.KeyUp(WXK_SHIFT);
    ASSERT_TRUE(katest::waitFor([] { return !wxGetKeyState(WXK_SHIFT); }));
    // Position 8 holds "dog" by now and is no hit any more, so the previous one from 16 is at 0.
    EXPECT_EQ(where(), "0:0+3") << "with Shift the previous hit";
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_REPLACE_SELECTIONS));
    // Takes back "cow" alone; "dog" from the first replacement stays.
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getContent(), u"cat one dog two cat") << "each replace is its own step";
}

TEST_F(SearchBarEditorControllerTest, ReplaceAllOverThreeEditorsIsOneUndoStep) {
    wire(3);
    openBar();
    type("cat");
    bar->getReplacementField()->changeValue("dog");
    // Comparing the saved project and not just the texts also catches leftovers an undo might
    // leave elsewhere in it.
    const std::string before = searchBarEditorControllerSaved(project);
    ASSERT_TRUE(bar->getReplaceAllButton()->IsEnabled());
    press(bar->getReplaceAllButton());
    // Waits for the last editor's text; the other two are then expected to be replaced already.
    ASSERT_TRUE(katest::waitFor([&] { return texts[2]->getContent() == u"four dog"; }));
    katest::processEvents();
    EXPECT_EQ(texts[0]->getContent(), u"one dog two");
    EXPECT_EQ(texts[1]->getContent(), u"dog three dog");
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_REPLACE_SEARCH_RESULTS));
    const std::string after = searchBarEditorControllerSaved(project);
    // With no hit left the label loses its number and the button is disabled.
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all");
    EXPECT_FALSE(bar->getReplaceAllButton()->IsEnabled());

    CommandRegistry::undo(project);
    EXPECT_EQ(searchBarEditorControllerSaved(project), before) << "one undo restores all three";
    CommandRegistry::redo(project);
    EXPECT_EQ(searchBarEditorControllerSaved(project), after);
}

TEST_F(SearchBarEditorControllerTest, ReplaceAllGivesEachProjectItsOwnUndoStep) {
    auto other = ProjectRegistry::create();
    auto prompt = makeTextByCommand(u"Prompt", u"a cat in the prompt", other);
    // The third editor now works on a project of its own, so one press of the button changes texts
    // of two projects and has to put a step on the undo history of both.
    editors[2]->setCustomProject(other);
    fill(editors[2], prompt);
    wire(3);
    openBar();
    type("cat");
    bar->getReplacementField()->changeValue("dog");
    const std::string before = searchBarEditorControllerSaved(project);
    const std::string otherBefore = searchBarEditorControllerSaved(other);
    press(bar->getReplaceAllButton());
    ASSERT_TRUE(katest::waitFor([&] { return prompt->getContent() == u"a dog in the prompt"; }));
    katest::processEvents();
    EXPECT_EQ(texts[1]->getContent(), u"dog three dog");
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_REPLACE_SEARCH_RESULTS));
    EXPECT_TRUE(CommandRegistry::undoHasContext(other, UNDO_CONTEXT_REPLACE_SEARCH_RESULTS));

    // Undoing the prompt's project first shows that the steps are independent: the texts of the
    // active project keep "dog" until their own undo.
    CommandRegistry::undo(other);
    EXPECT_EQ(searchBarEditorControllerSaved(other), otherBefore);
    EXPECT_EQ(texts[1]->getContent(), u"dog three dog") << "the other project's step only";
    CommandRegistry::undo(project);
    EXPECT_EQ(searchBarEditorControllerSaved(project), before);
    // The editor lets go of the other project and its text before that project is removed from the
    // registry.
    editors[2]->setCustomProject(nullptr);
    editors[2]->clear();
    ProjectRegistry::remove(other);
}

TEST_F(SearchBarEditorControllerTest, ReadOnlyTextsAndNoProjectLoseNothing) {
    texts[1]->setUserEditingAllowed(false);
    wire(3);
    openBar();
    type("cat");
    bar->getReplacementField()->changeValue("dog");
    press(bar->getReplaceAllButton());
    ASSERT_TRUE(katest::waitFor([&] { return texts[0]->getContent() == u"one dog two"; }));
    EXPECT_EQ(texts[1]->getContent(), u"cat three cat") << "a read-only text is skipped";
    // Editing is allowed again, so that what keeps this text unchanged below is the missing
    // project and not the read-only state.
    texts[1]->setUserEditingAllowed(true);

    // No active project: replace and replace-all change nothing and throw nothing.
    Project::setActiveProject(nullptr);
    bar->setData({u"cat", 0});
    // The handlers are called directly: they run to their end before the next line, so the
    // unchanged content needs no waiting.
    controller->onSearchBarReplaceAll({bar});
    controller->onSearchBarReplace({bar});
    EXPECT_EQ(texts[1]->getContent(), u"cat three cat");
    // The active project is global state and is put back for whatever runs after this.
    Project::setActiveProject(project);
}

// --- counts and buttons --------------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, TheCountIsTheSumAndTheButtonsFollowTheEditors) {
    wire(3);
    openBar();
    type("cat");
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 4");
    EXPECT_TRUE(bar->getReplaceAllButton()->IsEnabled());
    // The term grows to "catz", which occurs in none of the texts, so the sum falls to zero and
    // the number disappears.
    type("z");
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all");
    EXPECT_FALSE(bar->getReplaceAllButton()->IsEnabled());

    editors[1]->getModel().addSelection(texts[1], Range(0, 3));
    // addSelection is followed by an explicit notification to let the listeners know.
    // clearSelections, two lines on, gets by without one and the button still follows.
    editors[1]->getModel().notifySelectionsCreated();
    EXPECT_TRUE(bar->getReplaceButton()->IsEnabled());
    editors[1]->getModel().clearSelections();
    EXPECT_FALSE(bar->getReplaceButton()->IsEnabled());
}

// --- opening the bar -----------------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, OpeningFillsTheBarFromTheSelectionOrTheLastTerm) {
    const kastr content = katest::paragraphs({u"first line", u"second line"});
    auto text = makeTextByCommand(u"Para", content);
    fill(editors[0], text);
    wire(2);
    editors[0]->SetFocus();
    // The bar is filled from the current editor's selection, so the focus change must have reached
    // the controller first.
    ASSERT_TRUE(katest::waitFor([&] { return controller->getCurrentEditor() == editors[0]; }));

    // A selection with a paragraph sign at its end: the selected text without it.
    editors[0]->getModel().addSelection(text, Range(0, 11));
    openBar();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "first line");
    EXPECT_EQ(editors[1]->getModel().getSearchString(), u"first line");
    EXPECT_FALSE(editors[0]->isCaretShown()) << "the caret is hidden while the bar is open";

    // Closing gives the editor the focus and the caret back.
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([&] { return !bar->IsShown(); }));
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editors[0]; }));
    EXPECT_TRUE(editors[0]->isCaretShown());

    // Without a selection the last term of any bar is carried over.
    editors[0]->getModel().clearSelections();
    // This bar is not given to the controller. It shows that the last term is shared between bars
    // and not kept by one of them.
    auto* second = new SearchBar(frame);
    frame->GetSizer()->Add(second, 0, wxEXPAND);
    frame->Layout();
    second->Show(true);
    second->getSearchField()->changeValue("carried");
    // Empties the bar's own data, so the term found after the next Show can only come from the
    // shared last term.
    second->setData({u"", 0});
    second->Show(true);
    EXPECT_EQ(second->getData().searchTerm, u"carried");
    openBar();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "carried");
    EXPECT_EQ(editors[0]->getModel().getSearchString(), u"carried");
    second->Show(false);
    second->Destroy();

    // And when that term is empty the field's own text.
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([&] { return !bar->IsShown(); }));
    bar->getSearchField()->changeValue("line");
    openBar();
    EXPECT_EQ(editors[0]->getModel().getSearchString(), u"line");
    // One hit in each of the two paragraphs.
    EXPECT_EQ(editors[0]->getModel().getSearchResults(), 2);
}

// --- editors coming and going --------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, EditorsComingAndGoing) {
    wire(1);
    openBar();
    type("cat");
    // Removing the last editor closes and disables the bar, as there is nothing left to search.
    controller->removeEditor(editors[0]);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->IsThisEnabled());
    EXPECT_EQ(controller->getCurrentEditor(), nullptr);
    bar->Show(true);
    EXPECT_FALSE(bar->IsShown()) << "a bar without editors cannot be opened";

    // The field is changed while the bar is closed and without editors; the term takes effect with
    // the next editor.
    bar->getSearchField()->changeValue("three");
    controller->addEditor(editors[1]);
    EXPECT_TRUE(bar->IsThisEnabled());
    EXPECT_EQ(controller->getCurrentEditor(), editors[1]);
    openBar();
    EXPECT_EQ(editors[1]->getModel().getSearchString(), u"three");

    // The mended case: the current editor removed while the other one is hidden.
    editors[2]->Hide();
    controller->addEditor(editors[2]);
    EXPECT_EQ(editors[2]->getModel().getSearchString(), u"three") << "the new one gets the term";
    controller->removeEditor(editors[1]);
    EXPECT_EQ(controller->getCurrentEditor(), editors[2]) << "the other one, hidden or not";
    EXPECT_TRUE(bar->IsShown());
    bar->setData({u"cat", 0});
    editors[2]->Show();
    frame->Layout();
    // The third text is "four cat", where the hit lies at 5. The search needs the editor visible,
    // hence Show and Layout before it.
    controller->gotoNextSearchResult(Direction::FORWARD);
    EXPECT_EQ(where(), "2:5+3") << "next works once it is shown";

    // replaceEditor keeps the current role and gives the replacement the term.
    controller->replaceEditor(editors[2], editors[0]);
    EXPECT_EQ(controller->getCurrentEditor(), editors[0]);
    EXPECT_EQ(editors[0]->getModel().getSearchString(), u"cat");
    EXPECT_EQ(controller->getEditors(), std::vector<Editor*>{editors[0]});
    // Activating an editor normally makes it current; here it must not, since the replacement took
    // its place in the list.
    editors[2]->activate(true);
    EXPECT_EQ(controller->getCurrentEditor(), editors[0]) << "the replaced one is not followed";

    // Not listed: removing changes nothing, replacing appends.
    controller->removeEditor(editors[1]);
    EXPECT_EQ(controller->getEditors(), std::vector<Editor*>{editors[0]});
    // The editor to be replaced is not in the list, so the replacement goes to the end: first
    // editor, then third.
    controller->replaceEditor(editors[1], editors[2]);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(controller->getEditors(), (std::vector<Editor*>{editors[0], editors[2]}));

    // An editor added twice is listed twice and leaves entirely.
    controller->addEditor(editors[2]);
    EXPECT_EQ(controller->getEditors().size(), 3u);
    // One call takes out both entries, and the first editor remains.
    controller->removeEditor(editors[2]);
    EXPECT_EQ(controller->getEditors(), std::vector<Editor*>{editors[0]});

    // The current editor destroyed: the reference empties and next does nothing.
    editors[0]->Destroy();
    // Destroy() deletes a child window at once, so the fixture must not keep the old pointer.
    editors[0] = nullptr;
    EXPECT_EQ(controller->getCurrentEditor(), nullptr);
    // With no current editor, both calls have to return without touching an editor or throwing.
    controller->gotoNextSearchResult(Direction::FORWARD);
    controller->onSearchBarValueChange({bar});
    EXPECT_TRUE(controller->getEditors().empty());

    // The list is empty already, yet the call still hides and disables the bar.
    controller->removeAllEditors();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->IsThisEnabled());
}

TEST_F(SearchBarEditorControllerTest, ADestroyedControllerIsNeverCalled) {
    wire(3);
    openBar();
    type("cat");
    controller.reset();
    // Sends the editors through the events a controller listens to: activation, a new search
    // result and selections made and cleared. "two" occurs once in the three texts, so a count
    // that still arrived would turn the label into "Replace all 1".
    for (Editor* e : editors) {
        e->activate(true);
        e->getModel().setSearchString(u"two", 0);
        e->getModel().addSelection(e->getModel().getStartBlock()->getDocument(), Range(0, 1));
        e->getModel().notifySelectionsCreated();
        e->getModel().clearSelections();
    }
    // Now the bar's side: a key in its field, then closing and opening it again.
    sim.Char(WXK_RETURN);
    katest::processEvents();
    bar->Show(false);
    bar->Show(true);
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 4")
        << "no count reached the bar any more";
}

// --- bad input -----------------------------------------------------------------------------

TEST_F(SearchBarEditorControllerTest, OddTermsAndSelectionsSearchAsPlainText) {
    // Holds a timestamp marker at 4, a speaker marker at 13 and a semicolon at the end. The
    // brackets and the dot are there for terms that would mean something else in a pattern.
    const kastr marked = kastr(u"say ") + TS_CHAR + u" a.c(x) " + PERSON_CHAR + u" end;";
    auto text = makeTextByCommand(u"Marked", marked);
    fill(editors[0], text);
    wire(2);
    openBar();
    struct Case {
        kastr term;
        int hitsInFirst;
    };
    // "a.c(" has an unclosed bracket and would be invalid as a pattern, so its one hit proves a
    // plain comparison. The text does end in a semicolon, so zero hits for ";" shows that it is
    // taken as the separator. The last term has 1,048,576 characters, far more than the text.
    const Case cases[] = {
        {u"a.c(", 1}, // no pattern: the characters as they stand
        {u";", 0},    // only the separator: nothing searched
        {kastr(1 << 20, u'x'), 0},
    };
    for (const Case& c : cases) {
        bar->setData({c.term, 0});
        EXPECT_EQ(editors[0]->getModel().getSearchResults(), c.hitsInFirst);
    }

    // Selections of markers, of a lone paragraph sign and of a whole text fill the bar.
    bar->Show(false);
    // Nine characters from 4 to 12: the timestamp marker and " a.c(x) " with both blanks. The
    // speaker marker at 13 is just outside.
    editors[0]->getModel().addSelection(text, Range(4, 9));
    editors[0]->activate(true);
    openBar();
    EXPECT_EQ(Converter::wxstr2kastr(bar->getSearchField()->GetValue()), marked.substr(4, 9));
    EXPECT_EQ(editors[0]->getModel().getSearchResults(), 1);

    const kastr twoParagraphs = katest::paragraphs({u"top", u"bottom"});
    auto para = makeTextByCommand(u"Two paragraphs", twoParagraphs);
    fill(editors[1], para);
    bar->Show(false);
    // Makes the second editor current while the bar is closed, since opening reads the selection
    // of the current editor.
    editors[1]->activate(true);
    // "top" takes up 0 to 2, so index 3 is the paragraph sign and nothing else.
    editors[1]->getModel().addSelection(para, Range(3, 1));
    const wxString shownBefore = bar->getSearchField()->GetValue();
    openBar();
    EXPECT_EQ(bar->getSearchField()->GetValue(), shownBefore)
        << "a lone paragraph sign leaves no term: the field's own text is searched";
    EXPECT_EQ(bar->getData().searchTerm, Converter::wxstr2kastr(shownBefore));

    bar->Show(false);
    editors[1]->getModel().clearSelections();
    // The whole text, sign included, becomes the term. It equals the content, yet gives no hit
    // because each paragraph is a block searched on its own.
    editors[1]->getModel().addSelection(para, Range(0, static_cast<int>(twoParagraphs.size())));
    openBar();
    EXPECT_EQ(editors[1]->getModel().getSearchString(), bar->getData().searchTerm);
    EXPECT_EQ(editors[1]->getModel().getSearchResults(), 0)
        << "a hit never spans two paragraph blocks";
}

TEST_F(SearchBarEditorControllerTest, AnEditorHiddenDuringTheWalkEndsIt) {
    wire(3);
    editors[0]->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return controller->getCurrentEditor() == editors[0]; }));
    openBar();
    // A term without hits, so the walk has to leave the first editor and look further.
    type("zz");
    // An editor's activation hides every editor: the walk finds none to go on with.
    ScopedConnections hiding;
    struct Hider {
        std::vector<Editor*> editors;
        // Runs while the controller is in the middle of its walk, as soon as the second editor
        // becomes active. NEXT_SLOT lets the other listeners of the same event have their turn.
        SlotResult onActive(EditorActionSlotData) {
            for (Editor* e : editors)
                e->Hide();
            return SlotResult::NEXT_SLOT;
        }
    } hider{editors};
    hiding += editors[1]->connectEditorAction(EditorAction::ACTIVE, &Hider::onActive, &hider);
    // Gives the third editor a term of its own with a hit at 0, so the total is not zero and the
    // walk is not given up before it starts.
    editors[2]->getModel().setSearchString(u"four", 0); // a hit somewhere, but in no walk
    controller->gotoNextSearchResult(Direction::FORWARD);
    // The walk came from the first editor, activated the second and found no visible one after it.
    // It stops there, and the third editor's hit stays unselected.
    EXPECT_EQ(controller->getCurrentEditor(), editors[1]);
    EXPECT_FALSE(editors[2]->getModel().hasSelections());
    for (Editor* e : editors)
        e->Show();
}

TEST_F(SearchBarEditorControllerTest, ScreenshotOfHitsInThreeEditorsWithTheCount) {
    wire(3);
    editors[0]->SetFocus();
    openBar();
    type("cat");
    // The picture is for looking at; the label below is what the test itself checks.
    katest::saveScreenshot(frame, "search-bar-editors");
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 4");
}

} // namespace
