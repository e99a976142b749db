/*
 * Drives real editor windows in a frame and checks their activation, focus, caret, preference
 * registrations and end of life. The tests take editors from makeEditor, put text in with fill,
 * and call show where the window has to be on screen. They share singletons such as the sync
 * controller, the preference controller and the list of live editors, and look at these before and
 * after activation or Destroy. Focus events are handed to the editor directly, while timers and
 * repaints need the event loop to run.
 */
#include "editor/Editor.h"

#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/CommandRegistryProjectController.h"
#include "commands/CommandStack.h"
#include "commands/EditorCommand.h"
#include "common/window_pixels.h"
#include "editor/ActiveEditorCaret.h"
#include "editor/EditorSyncController.h"
#include "editor/LiveEditors.h"
#include "editor/PreferenceEditorController.h"
#include "utils/PrefIds.h"

#include <wx/timer.h>

#include <algorithm>
#include <vector>

namespace {

using katest::EditorFixture;

class EditorTest : public EditorFixture {};

// The enabled state follows the content: without a document the editor is disabled and refuses the
// focus, fill turns both round, and clear disables it again.
TEST_F(EditorTest, NewEditorIsDisabledEmptyInactiveAndClean) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    EXPECT_FALSE(editor->IsEnabled());
    EXPECT_FALSE(editor->AcceptsFocus());
    EXPECT_TRUE(editor->getData().empty());
    EXPECT_FALSE(editor->isActive());
    EXPECT_FALSE(editor->hasEditorFocus());
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(editor->GetName(), "panel");
    EXPECT_TRUE(editor->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(editor->getScrollBar()->GetId(), Editor::SCROLL_BAR_ID);

    auto text = makeText(u"T", katest::paragraphs({u"alpha beta", u"gamma"}));
    fill(editor, text);
    EXPECT_TRUE(editor->IsEnabled());
    EXPECT_TRUE(editor->AcceptsFocus());
    // One entry per paragraph, not per document.
    ASSERT_EQ(editor->getData().size(), 2u);
    EXPECT_EQ(editor->getData()[0].getDocument(), text);
    editor->clear();
    EXPECT_FALSE(editor->IsEnabled());
    EXPECT_TRUE(editor->getData().empty());
}

// Counts raised actions per value.
class EditorCounter {
public:
    // Records only what is raised from here on, so it has to be built before the step under test.
    // The five actions share one list, which keeps their order relative to each other visible.
    explicit EditorCounter(Editor* editor) {
        connections +=
            editor->connectEditorAction(EditorAction::ACTIVE, &EditorCounter::onActive, this);
        connections +=
            editor->connectEditorAction(EditorAction::INACTIVE, &EditorCounter::onInactive, this);
        connections +=
            editor->connectEditorAction(EditorAction::FOCUS_SET, &EditorCounter::onFocusSet, this);
        connections += editor->connectEditorAction(EditorAction::FOCUS_KILL,
                                                   &EditorCounter::onFocusKill, this);
        connections += editor->connectEditorAction(EditorAction::SELECTIONS_CLEARED,
                                                   &EditorCounter::onSelectionsCleared, this);
    }
    SlotResult onActive(EditorActionSlotData) { return add("ACTIVE"); }
    SlotResult onInactive(EditorActionSlotData) { return add("INACTIVE"); }
    SlotResult onFocusSet(EditorActionSlotData) { return add("FOCUS_SET"); }
    SlotResult onFocusKill(EditorActionSlotData) { return add("FOCUS_KILL"); }
    SlotResult onSelectionsCleared(EditorActionSlotData) { return add("SELECTIONS_CLEARED"); }
    std::vector<std::string> seen;

private:
    SlotResult add(const char* name) {
        seen.emplace_back(name);
        return SlotResult::NEXT_SLOT;
    }
    // Declared after seen and therefore destroyed first, so the list still exists while the
    // connections are torn down.
    ScopedConnections connections;
};

TEST_F(EditorTest, FocusWhileDisabledDoesNothingAndDeactivatingHidesTheCaret) {
    Editor* editor = makeEditor();
    auto* other = new wxWindow(frame, wxID_ANY);
    frame->GetSizer()->Add(other, 0, wxEXPAND);
    ASSERT_TRUE(show());
    EditorCounter counter(editor);

    // The event is made by hand and ProcessEvent runs the handlers before it returns, so the
    // result does not depend on whether the desktop really gives this window the focus.
    wxFocusEvent focus(wxEVT_SET_FOCUS, editor->GetId());
    focus.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(focus);
    EXPECT_TRUE(counter.seen.empty());
    EXPECT_FALSE(editor->isActive());
    EXPECT_FALSE(editor->hasEditorFocus());

    fill(editor, makeText(u"T", u"some text"));
    // The same event as before; the text put in by fill makes the difference. The counter was
    // connected before the first attempt, so the exact sequence below also shows that the refused
    // one raised nothing.
    editor->GetEventHandler()->ProcessEvent(focus);
    EXPECT_TRUE(editor->isActive());
    EXPECT_TRUE(editor->hasEditorFocus());
    EXPECT_TRUE(editor->isCaretShown());
    EXPECT_EQ(counter.seen, (std::vector<std::string>{"ACTIVE", "FOCUS_SET"}));
    // With the focus the editor's project is the one application undo acts on.
    EXPECT_EQ(CommandRegistryProjectController::getInstance().getActiveElement(),
              static_cast<const CustomProjectElement*>(editor));

    // Focus and activity are two states: losing the focus hides the caret and takes the project
    // away from application undo, yet the editor stays active.
    wxFocusEvent kill(wxEVT_KILL_FOCUS, editor->GetId());
    kill.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(kill);
    EXPECT_FALSE(editor->hasEditorFocus());
    EXPECT_FALSE(editor->isCaretShown());
    EXPECT_TRUE(editor->isActive());
    EXPECT_EQ(CommandRegistryProjectController::getInstance().getActiveElement(), nullptr);

    editor->activate(true);
    EXPECT_TRUE(editor->isCaretShown());
    editor->activate(false);
    EXPECT_FALSE(editor->isActive());
    EXPECT_FALSE(editor->isCaretShown());
    EXPECT_EQ(counter.seen.back(), "INACTIVE");
}

TEST_F(EditorTest, GlobalZoomRegistrationFollowsTheOwnZoomStyle) {
    Editor* editor = makeEditor(0);
    auto& preferences = PreferenceEditorController::getInstance();
    const wxString key = PREFID_EDITOR_GLOBAL_ZOOM_PERCENT;
    EXPECT_EQ(preferences.countRegistrations(editor, key), 1);
    editor->setEditorStyle(0x434);
    // Setting the same style again must leave the count at one rather than add to it.
    editor->setEditorStyle(0x434);
    editor->setEditorStyle(0x72C);
    EXPECT_EQ(preferences.countRegistrations(editor, key), 1);
    // 0x824 is 0x24 with 0x800 added. The registration goes with the first and comes back with the
    // second, and a repeated call must not count below zero.
    editor->setEditorStyle(0x824);
    EXPECT_EQ(preferences.countRegistrations(editor, key), 0);
    editor->setEditorStyle(0x824);
    EXPECT_EQ(preferences.countRegistrations(editor, key), 0);
    editor->setEditorStyle(0x24);
    EXPECT_EQ(preferences.countRegistrations(editor, key), 1);
    EXPECT_EQ(preferences.countRegistrations(editor, PREFID_TIMESTAMP_FORMAT), 1);
    editor->Destroy();
    // Destroy deletes a child window at once, so from here the pointer is only a lookup key and
    // must not be dereferenced. A registration left behind would refer to a dead editor.
    EXPECT_EQ(preferences.countRegistrations(editor, key), 0);
    EXPECT_EQ(preferences.countRegistrations(editor, PREFID_TIMESTAMP_FORMAT), 0);
}

TEST_F(EditorTest, ActivatingASecondEditorDeactivatesTheFirst) {
    Editor* first = makeEditor();
    Editor* second = makeEditor();
    ASSERT_TRUE(show());
    auto& sync = EditorSyncController::getInstance();
    first->activate(true);
    ASSERT_EQ(sync.getActiveEditor(), std::optional<Editor*>(first));
    // Connected after the first activation, so the list holds only what the takeover by the second
    // editor causes.
    EditorCounter firstCounter(first);
    second->activate(true);
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(firstCounter.seen, (std::vector<std::string>{"INACTIVE"}));
    firstCounter.seen.clear();

    // The selections stay with the editor the user works in: the one taken over loses them,
    // announced before it reports itself inactive.
    fill(first, makeText(u"F", u"first text"));
    fill(second, makeText(u"S", u"second text"));
    first->activate(true);
    // A selection has to exist beforehand, or the takeover would have none to clear and
    // SELECTIONS_CLEARED would have no cause.
    ASSERT_GT(first->selectAll(), 0);
    ASSERT_TRUE(first->hasSelections());
    firstCounter.seen.clear();
    second->activate(true);
    EXPECT_FALSE(first->hasSelections());
    EXPECT_EQ(firstCounter.seen, (std::vector<std::string>{"SELECTIONS_CLEARED", "INACTIVE"}));
    EXPECT_EQ(sync.getActiveEditor(), std::optional<Editor*>(second));

    // INACTIVE of an editor that is not the active one leaves the active one.
    first->activate(false);
    EXPECT_EQ(sync.getActiveEditor(), std::optional<Editor*>(second));
    // Activating the active editor again deactivates nothing.
    second->activate(true);
    EXPECT_TRUE(second->isActive());

    // Destroyed while active: the controller must return to having no active editor instead of
    // keeping the pointer.
    second->Destroy();
    EXPECT_EQ(sync.getActiveEditor(), std::nullopt);
}

TEST_F(EditorTest, TheInstalledCaretHookPlacesTheCaretInTheActiveEditor) {
    ActiveEditorCaret hook;
    // The hook lives on this test's stack, so the previous one is kept and put back at the end.
    // Otherwise later callers would reach a dead object.
    EditorCaret* previous = EditorCaret::install(&hook);
    Editor* first = makeEditor();
    Editor* second = makeEditor();
    ASSERT_TRUE(show());
    auto text = makeText(u"T", katest::paragraphs({u"alpha beta", u"gamma delta"}));
    fill(first, text);
    // Both editors show the same text, so document and position do not tell which one is meant;
    // being active decides.
    fill(second, text);

    EXPECT_FALSE(EditorCaret::get().hasActiveEditor());
    EditorCaret::get().setCaretPositionAndScroll(3, text, EditorCaret::SCROLL_INTO_VIEW);
    EXPECT_FALSE(first->getCaretLocation());

    second->activate(true);
    EXPECT_TRUE(EditorCaret::get().hasActiveEditor());
    // The first paragraph takes positions 0 to 9 and its sign 10, so gamma starts at 11 and 14
    // lies between its two m's.
    EditorCaret::get().setCaretPositionAndScroll(14, text, EditorCaret::SCROLL_INTO_VIEW);
    ASSERT_TRUE(second->getCaretLocation());
    EXPECT_EQ(second->getCaretLocation()->position, 14);
    EXPECT_EQ(second->getCaretLocation()->document, text);
    EXPECT_FALSE(first->getCaretLocation());
    const auto caret = EditorCaret::get().getCaret();
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->position, 14);

    EditorCaret::get().setCaretPosition(2, text, false);
    EXPECT_EQ(second->getCaretLocation()->position, 2);

    // A caret command of an undo step lands in the active editor, and its undo puts the caret
    // back where it stood.
    Command::execute(
        EditorCommand::createSetCaretCommand(text, 9, 1, EditorCaret::SCROLL_INTO_VIEW));
    EXPECT_EQ(second->getCaretLocation()->position, 9);
    // Undo runs on the stack of the fixture's project. The caret stood at 2 before the command
    // moved it to 9, so 2 is where it has to return.
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack);
    stack->undo();
    EXPECT_EQ(second->getCaretLocation()->position, 2);
    EXPECT_FALSE(first->getCaretLocation());

    second->Destroy();
    EXPECT_FALSE(EditorCaret::get().hasActiveEditor());
    EXPECT_FALSE(EditorCaret::get().getCaret());
    EditorCaret::install(previous);
}

TEST_F(EditorTest, LiveEditorsReportConstructionAndDestruction) {
    std::vector<std::pair<char, Editor*>> events;
    // Both slots write to events by reference, so the scoped connections are declared after it and
    // end before it does.
    ScopedHubConnection added =
        LiveEditors::getInstance().added().connect([&](Editor* e) { events.emplace_back('+', e); });
    ScopedHubConnection removed = LiveEditors::getInstance().removed().connect([&](Editor* e) {
        // The editor is whole while it is reported removed.
        EXPECT_EQ(e->GetName(), "panel");
        events.emplace_back('-', e);
    });
    Editor* editor = makeEditor();
    EXPECT_TRUE(LiveEditors::getInstance().contains(editor));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair('+', editor));
    editor->Destroy();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair('-', editor));
    EXPECT_FALSE(LiveEditors::getInstance().contains(editor));
}

TEST_F(EditorTest, DestroyedWhileItsRenderTimerRunsOrWhileActive) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", u"text that is rendered"));
    editor->delayedRenderAll(false, kastr());
    editor->delayedRenderAll(false, kastr()); // pending: the timer would run it
    editor->activate(true);
    // At this moment a render is pending and the controller names this editor as active; its end
    // has to release both.
    editor->Destroy();
    EXPECT_EQ(EditorSyncController::getInstance().getActiveEditor(), std::nullopt);
    // Past the render delay, with the toolkit's loop running.
    bool elapsed = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { elapsed = true; });
    // This timer ends 100 ms after the render delay, so a render still scheduled for the destroyed
    // editor would come due during the wait.
    timer.StartOnce(Editor::RENDER_DELAY_MS + 100);
    EXPECT_TRUE(katest::waitFor([&] { return elapsed; }));
}

TEST_F(EditorTest, TinyWindowsAndABadFontNeitherCrashNorAssert) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    const int asserts = katest::assertCount();
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"})));
    // Taken out of the sizer so that a layout does not overwrite the sizes set below.
    frame->GetSizer()->Detach(editor);
    for (const wxSize size : {wxSize(0, 0), wxSize(1, 1), wxSize(1, 300)}) {
        editor->SetSize(size);
        katest::processEvents();
        editor->renderAll(false, kastr());
        // An image needs at least one pixel each way, so the 0 by 0 window is drawn to 1 by 1.
        katest::drawToImage(editor, wxSize(std::max(1, size.x), std::max(1, size.y)));
    }
    wxFont font = editor->getEditorFont();
    font.SetFractionalPointSize(0.0);
    editor->setFont(font);
    editor->SetSize(wxSize(400, 300));
    katest::processEvents();
    editor->renderAll(false, kastr());
    katest::drawToImage(editor);
    // A theme without colours: the window's own background is used.
    auto* plain = new Editor(frame, wxID_ANY, Theme::NO_THEME);
    plain->SetSize(wxSize(300, 200));
    fill(plain, makeText(u"P", u"plain"));
    EXPECT_EQ(plain->determineBackgroundColor(), plain->GetBackgroundColour());
    katest::drawToImage(plain);
    EXPECT_EQ(katest::assertCount(), asserts);
}

} // namespace
