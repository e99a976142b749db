// The two tool bars in real windows: their flags against the project and the command stack,
// the popups' commands chosen after opening them with the real pointer, the hotkey tooltips,
// the breakpoint sizing and the controllers that keep other buttons in step.

#include "mainframe/ToolBar.h"

#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "controls/ToolBarButtonController.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/KaLastFilesMenuPopup.h"
#include "dialogs/KaMenuPopup.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarToolBarController.h"
#include "editor/ToolBarEditorController.h"
#include "filedialogs/FileHistory.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "input/HotkeyManager.h"
#include "mainframe/ToolBarRegistriesController.h"
#include "mainframe/ToolBarSyncController.h"
#include "mainframe/VerticalToolBar.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// The tool bar's parent: records every button command that reaches it.
class RecordingFrame : public wxFrame {
public:
    RecordingFrame()
        : wxFrame(nullptr, wxID_ANY, "tool bar", wxPoint(40, 40), wxSize(900, 300), wxBORDER_NONE) {
        // A button command travels up the window hierarchy, so one handler on the frame sees what
        // the tool bar and its popups send. The event is not skipped and ends here. Both lists
        // grow together: `strings[i]` belongs to `ids[i]`, which is why a test can pair `ids` with
        // `strings.back()`.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            strings.push_back(event.GetString());
        });
    }
    std::vector<int> ids;
    std::vector<wxString> strings;
};

/// Records the tool bar's actions.
struct ActionRecorder {
    SlotResult onAction(ToolBarActionSlotData) { return record(); }
    SlotResult record() {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
};

// Records the tool bar's actions in their order of arrival, so that a test can compare the whole
// sequence and notice a doubled action as well as a missing one. Tests clear `actions` before the
// step they look at.
struct ToolBarActions {
    SlotResult onSearch(ToolBarActionSlotData) { return add(ToolBarAction::ON_SEARCH_BUT); }
    SlotResult onMemo(ToolBarActionSlotData) { return add(ToolBarAction::ON_MEMO_BUT); }
    SlotResult onPin(ToolBarActionSlotData) { return add(ToolBarAction::ON_PINBOARD_BUT); }
    SlotResult onWidth(ToolBarActionSlotData) { return add(ToolBarAction::ICON_WIDTH_CHANGED); }
    SlotResult add(ToolBarAction action) {
        actions.push_back(action);
        return SlotResult::NEXT_SLOT;
    }
    // The slots get the plain address of this recorder, so the recorder must stay where it is
    // while connected. The tests keep it as a local variable, which is gone before `TearDown`
    // destroys the frame with the tool bar.
    void connect(ToolBar* bar) {
        connections += bar->connectToolBarAction(ToolBarAction::ON_SEARCH_BUT,
                                                 &ToolBarActions::onSearch, this);
        connections +=
            bar->connectToolBarAction(ToolBarAction::ON_MEMO_BUT, &ToolBarActions::onMemo, this);
        connections +=
            bar->connectToolBarAction(ToolBarAction::ON_PINBOARD_BUT, &ToolBarActions::onPin, this);
        connections += bar->connectToolBarAction(ToolBarAction::ICON_WIDTH_CHANGED,
                                                 &ToolBarActions::onWidth, this);
    }
    std::vector<ToolBarAction> actions;
    // Declared after `actions` and therefore destroyed before it: while the connections are going,
    // the vector that the slots write to still exists.
    ScopedConnections connections;
};

/// The painted entry of the popup with the id.
PaintedOption* entryOf(KaMenuPopup* menu, int id) {
    // Entries that are no `PaintedOption` give a null pointer in the cast and are passed over. The
    // first option with the id wins; without one the result is null, which `entryEnabled` turns
    // into a test failure.
    for (LayoutSupport* entry : menu->getEntries()) {
        auto* option = dynamic_cast<PaintedOption*>(entry);
        if (option && option->getBusinessId() == id)
            return option;
    }
    return nullptr;
}

// Tells whether the entry can be chosen. A missing entry is recorded as a failure of its own and
// then answered with false, so an `EXPECT_FALSE(entryEnabled(...))` cannot pass just because the
// popup lacks the entry. The expectation does not leave the function, hence the second look at the
// pointer.
bool entryEnabled(KaMenuPopup* menu, int id) {
    PaintedOption* entry = entryOf(menu, id);
    EXPECT_TRUE(entry) << "no entry " << id;
    return entry && entry->isEnabled();
}

using katest::saveScreenshot;

/// A shown frame with a tool bar of the headline's height on a project of its own.
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project is created and made active before the tool bar is built: the constructor is
        // given no project, yet the tests change this one and expect the tool bar to react. The
        // project that was active before is kept so that `TearDown` can put it back.
        previous = Project::getActiveProject();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new RecordingFrame;
        toolBar = new ToolBar(frame, ToolBar::WINDOW_ID, true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(toolBar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        // A fatal failure here skips the test body, but `TearDown` still runs. By now `frame`,
        // `project` and `previous` are set, so it finds everything it uses.
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }
    void TearDown() override {
        // `Destroy` on a frame only marks it for deletion; the event round that follows carries it
        // out. That way the tool bar is gone before the active project changes and its own project
        // leaves the registry.
        frame->Destroy();
        katest::processEvents();
        Project::setActiveProject(previous);
        ProjectRegistry::remove(project);
    }

    /// Sizes the tool bar as a breakpoint change with this ratio base would.
    void layOutFor(ToolBar* bar, double ratioBase) {
        // Only the ratio base changes, while the frame keeps its 900 pixels, so bases such as 2400
        // or 3200 can be tried on a screen of any width. The base has to be set before `reLayout`,
        // which computes the sizes from it; the frame's layout then places the tool bar with its
        // new minimum size.
        bar->setNewHorizontalRatioBase(ratioBase);
        bar->reLayout();
        frame->Layout();
        katest::processEvents();
    }

    /// Opens the popup with the real pointer on its trigger.
    void openByTrigger(KaMenuPopup* menu, KaButton* trigger) {
        // The click goes through the system's input queue and its effect comes later, so the popup
        // is waited for instead of being checked at once. A fatal failure in this helper leaves
        // the helper only, and the caller runs on.
        katest::clickAt(sim, katest::centreOf(trigger));
        ASSERT_TRUE(katest::waitFor([menu] { return menu->IsShown(); }))
            << "the trigger did not open the popup";
        katest::processEvents();
    }
    void press(KaMenuPopup* menu, int keyCode) {
        // The key event is built by hand and handed straight to the popup. Its handlers have run
        // when this returns, so the focused entry can be read right after a press, and the result
        // does not depend on which window the system has given the keyboard to.
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = keyCode;
        event.SetEventObject(menu);
        menu->ProcessWindowEvent(event);
    }
    /// Opens the popup by its trigger, moves the keyboard focus down to the entry with the id
    /// and chooses it with Enter, then waits until the command arrived and the loop ran on.
    void choose(KaMenuPopup* menu, KaButton* trigger, int id) {
        // Emptying both lists first makes them hold this round only: the trigger's command, then
        // the entry's.
        frame->ids.clear();
        frame->strings.clear();
        openByTrigger(menu, trigger);
        // Minus one stands for no focused entry. It differs from the ids the tests ask for, so the
        // loop below goes on pressing in that case.
        auto focusedId = [menu] {
            Painted* focused = menu->getOptionPanel()->getFocusedPainted();
            return focused ? focused->getBusinessId() : -1;
        };
        // The number of presses is limited to one more than there are entries, for example four
        // for a popup of three. That leaves a press for moving from no focus to the first entry,
        // and ends the loop when the id is never reached, which the check below then reports.
        for (std::size_t i = 0; i <= menu->getEntryCount() && focusedId() != id; ++i)
            press(menu, WXK_DOWN);
        ASSERT_EQ(focusedId(), id) << "the keys never reached the entry";
        press(menu, WXK_RETURN);
        // Two commands are expected, one from the trigger and one from the entry. The two event
        // rounds after the wait give an unwanted third command time to arrive, so that the
        // callers' exact comparison of `ids` would notice it.
        ASSERT_TRUE(katest::waitFor([this] { return frame->ids.size() >= 2; }));
        katest::processEvents();
        katest::processEvents();
    }

    std::shared_ptr<Project> previous;
    std::shared_ptr<Project> project;
    RecordingFrame* frame = nullptr;
    // A child of the frame and deleted with it. Tests that delete it earlier set the pointer to
    // null; `TearDown` goes through `frame` alone and so works in both cases.
    ToolBar* toolBar = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(ToolBarTest, FlagsFollowTheProjectAndTheirSetters) {
    KaMenuPopup* save = toolBar->getSaveMenu();
    KaMenuPopup* exports = toolBar->getExportMenu();
    // One row of the table: an action and the four states expected after it. In these rows saving
    // needs a project that is both dirty and not empty, the export button and the thematic entry
    // need a project that is not empty and export not switched off, and the view entry needs the
    // view flag besides. With the dirty mark cleared in a filled project, saving is off while
    // export stays on.
    struct Step {
        const char* what;
        std::function<void()> action;
        bool save308;
        bool export249;
        bool view186;
        bool thematic181;
    };
    // The steps build on each other: each one starts from the state the rows above have left.
    // Moving or removing a row changes what the later rows must expect; "dirty again", for
    // instance, enables saving only because the project was marked as not empty two rows earlier.
    const std::vector<Step> steps = {
        {"new empty project", [] {}, false, false, false, false},
        {"a change makes it dirty (still empty)",
         [this] { CommandRegistry::setDirty(project, true); }, false, false, false, false},
        {"the project holds something",
         [this] { ProjectMutator::getInstance().setEmpty(project, false); }, true, true, false,
         true},
        {"the dirty mark cleared", [this] { CommandRegistry::setDirty(project, false); }, false,
         true, false, true},
        {"dirty again", [this] { CommandRegistry::setDirty(project, true); }, true, true, false,
         true},
        {"the view flag on", [this] { toolBar->setExportView(true); }, true, true, true, true},
        {"the view flag off", [this] { toolBar->setExportView(false); }, true, true, false, true},
        {"export off", [this] { toolBar->setExportEnabled(false); }, true, false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The checks follow the action without an event round in between, so the flags must have
        // been updated by the time the action returns.
        step.action();
        EXPECT_EQ(entryEnabled(save, ToolBar::SAVE_PROJECT_ID), step.save308);
        EXPECT_TRUE(entryEnabled(save, ToolBar::SAVE_PROJECT_AS_ID)) << "309 is never disabled";
        EXPECT_EQ(toolBar->getExportButton()->IsEnabled(), step.export249);
        EXPECT_EQ(entryEnabled(exports, ToolBar::EXPORT_VIEW_ID), step.view186);
        EXPECT_EQ(entryEnabled(exports, ToolBar::EXPORT_THEMATIC_ID), step.thematic181);
        EXPECT_TRUE(entryEnabled(exports, ToolBar::EXPORT_REFI_ID)) << "185 is never disabled";
    }

    // With export on but the view flag off, 186 is disabled while every other entry follows
    // its own flag.
    toolBar->setExportEnabled(true);
    toolBar->setExportXHTML(true);
    toolBar->setExportAIDocumentation(false);
    EXPECT_FALSE(entryEnabled(exports, ToolBar::EXPORT_VIEW_ID));
    EXPECT_TRUE(entryEnabled(exports, ToolBar::EXPORT_XHTML_ID));
    EXPECT_FALSE(entryEnabled(exports, ToolBar::EXPORT_AI_DOCUMENTATION_ID));
    EXPECT_TRUE(entryEnabled(exports, ToolBar::EXPORT_ALL_TEXTS_ID));
    EXPECT_TRUE(entryEnabled(exports, ToolBar::EXPORT_ALL_TEXTS_SRT_ID));
    EXPECT_FALSE(entryEnabled(exports, ToolBar::EXPORT_TABLE_ID))
        << "without codes and texts the table stays off";
    toolBar->setSelectedViewId(371);
    EXPECT_EQ(toolBar->getSelectedViewId(), 371);

    // The two AI rows carry the AI colour; the details line is the entry's own.
    for (int id : {ToolBar::EXPORT_GROUP_COMMENTS_ID, ToolBar::EXPORT_AI_DOCUMENTATION_ID})
        EXPECT_EQ(entryOf(exports, id)->getStyles()->getForegroundColor(), AI_WORD_CLR) << id;
    EXPECT_NE(entryOf(exports, ToolBar::EXPORT_TABLE_ID)->getStyles()->getForegroundColor(),
              AI_WORD_CLR);
    EXPECT_EQ(entryOf(exports, ToolBar::EXPORT_TABLE_ID)->getOption()->getDetails(),
              uiText("EXPORT_TABLE_DETAILS"));

    // 185 is enabled whenever the popup opens.
    openByTrigger(exports, toolBar->getExportButton());
    EXPECT_TRUE(entryEnabled(exports, ToolBar::EXPORT_REFI_ID));
    saveScreenshot(exports, "toolbar-export-popup");
    exports->close();
}

TEST_F(ToolBarTest, TheTableEntryNeedsACodeAndATextOfTheProject) {
    ProjectMutator::getInstance().setEmpty(project, false);
    // Reads the flag from the tool bar's state, whereas `entryEnabled` asks the painted entry.
    // Checking both in places shows that the entry follows the flag.
    auto table = [this] { return toolBar->getState().exportDistribution; };
    EXPECT_FALSE(table()) << "no texts, no codes";

    Command::execute(DocumentCommand::createNewTextCommand(u"first", project));
    EXPECT_FALSE(table()) << "texts without codes";
    EXPECT_FALSE(entryEnabled(toolBar->getExportMenu(), ToolBar::EXPORT_TABLE_ID));

    // The text from above is still there, so this code is what completes the pair. The root code
    // that every new code is created under does not count: the flag was off while it was the only
    // one.
    Command::execute(CodeCommand::createNewCodeCommand(u"code", project->getRootCode()));
    EXPECT_TRUE(table()) << "the first code in a project with texts";
    EXPECT_TRUE(entryEnabled(toolBar->getExportMenu(), ToolBar::EXPORT_TABLE_ID));

    const std::vector<std::shared_ptr<Text>> texts = DocumentRegistry::getAllTexts(project);
    // Fatal on purpose, because `front()` of an empty vector is undefined.
    ASSERT_EQ(texts.size(), 1u);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts.front()));
    EXPECT_FALSE(table()) << "deleting the last text";

    // Codes without texts; initialising and clearing re-evaluate.
    toolBar->setExportDistribution(true);
    // At this point the project has one code and no text, so the flag forced on above is wrong.
    // Only a fresh evaluation can bring it back to false; without forcing it, the old value would
    // have passed the check unnoticed.
    ProjectRegistry::afterInitNotification(project);
    EXPECT_FALSE(table()) << "initialising re-evaluated";
    // The code created earlier was never removed, so a text alone is enough to switch the table
    // on.
    Command::execute(DocumentCommand::createNewTextCommand(u"second", project));
    EXPECT_TRUE(table());
    ProjectRegistry::clearRegistries(project);
    EXPECT_FALSE(table()) << "clearing re-evaluated";

    // The emptiness of the project leaves the table to the controller: a filled project
    // without codes keeps it off.
    ProjectMutator::getInstance().setEmpty(project, true);
    Command::execute(DocumentCommand::createNewTextCommand(u"third", project));
    ProjectMutator::getInstance().setEmpty(project, false);
    EXPECT_FALSE(table()) << "the first text of an empty project has no code";
}

// A project made in the running session starts empty; what is created in it, and undone,
// switches the export entries and the save entry at once, as a loaded project has them.
TEST_F(ToolBarTest, TheExportEntriesFollowWhatANewProjectHolds) {
    KaMenuPopup* exports = toolBar->getExportMenu();
    ProjectRegistry::afterInitNotification(project);
    // With the project dirty, the save entry depends only on whether the project is empty. That is
    // what lets `filled` demand the same state from it as from the export button.
    CommandRegistry::setDirty(project, true);
    // Returns the state of the export button and checks on the way that two export entries and the
    // save entry agree with it. A single `EXPECT_TRUE(filled())` thus covers four controls.
    auto filled = [&] {
        const bool button = toolBar->getExportButton()->IsEnabled();
        EXPECT_EQ(entryEnabled(exports, ToolBar::EXPORT_ALL_TEXTS_ID), button);
        EXPECT_EQ(entryEnabled(exports, ToolBar::EXPORT_THEMATIC_ID), button);
        EXPECT_EQ(entryEnabled(toolBar->getSaveMenu(), ToolBar::SAVE_PROJECT_ID), button);
        return button;
    };
    ASSERT_TRUE(project->isEmpty());
    EXPECT_FALSE(filled()) << "a new project";

    // Holds a way to make the command rather than the command itself. `Command::execute` takes the
    // command over, and each one is built only when its turn comes, on the project as it is then.
    struct Step {
        const char* what;
        std::function<std::unique_ptr<Command>()> make;
    };
    const std::vector<Step> steps = {
        {"a text", [&] { return DocumentCommand::createNewTextCommand(u"imported", project); }},
        {"a code",
         [&] { return CodeCommand::createNewCodeCommand(u"code", project->getRootCode()); }},
        {"a group", [&] { return GroupCommand::createNewGroupCommand(u"group", project, -1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Command::execute(step.make());
        EXPECT_TRUE(filled()) << "right after the first item";
        CommandRegistry::undo(project);
        EXPECT_FALSE(filled()) << "its undo empties the project again";
        CommandRegistry::redo(project);
        EXPECT_TRUE(filled()) << "its redo";
        // Leaves the project empty for the next row, so that the text, the code and the group are
        // each tried as the first item of an empty project.
        CommandRegistry::undo(project);
        EXPECT_FALSE(filled());
    }

    // Two texts: deleting one keeps the entries, deleting the other ends them.
    Command::execute(DocumentCommand::createNewTextCommand(u"one", project));
    Command::execute(DocumentCommand::createNewTextCommand(u"two", project));
    // This is a copy of the list with shared ownership of the texts. Deleting the first one from
    // the project does not change it, so `back()` still names the other text afterwards.
    std::vector<std::shared_ptr<Text>> texts = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(texts.size(), 2u);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts.front()));
    EXPECT_TRUE(filled()) << "one text left";
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts.back()));
    EXPECT_FALSE(filled()) << "the last text deleted";
}

TEST_F(ToolBarTest, PopupEntriesPostTheirIdsOnceAfterThePopupClosed) {
    // Every export entry enabled, so that the keys reach each one.
    ProjectMutator::getInstance().setEmpty(project, false);
    CommandRegistry::setDirty(project, true);
    toolBar->setExportDistribution(true);
    toolBar->setExportView(true);
    toolBar->setExportXHTML(true);

    // One popup with the button that opens it, the id that button sends and the ids of the entries
    // to choose.
    struct Popup {
        KaMenuPopup* menu;
        KaButton* trigger;
        int buttonId;
        std::vector<int> entries;
    };
    // The entries are given as plain numbers, which fixes the ids themselves: if an entry had
    // another one, the keys would never reach the expected id and `choose` would fail.
    const std::vector<Popup> popups = {
        {toolBar->getMainMenu(), toolBar->getMainButton(), ToolBar::MAIN_ID, {282, 304, 176}},
        {toolBar->getSaveMenu(), toolBar->getSaveButton(), ToolBar::SAVE_ID, {308, 309}},
        {toolBar->getLoadMenu(), toolBar->getLoadButton(), ToolBar::LOAD_ID, {307, 213}},
        {toolBar->getExportMenu(),
         toolBar->getExportButton(),
         ToolBar::EXPORT_ID,
         {186, 181, 180, 183, 182, 177, 178, 179, 187, 185}},
    };
    for (const Popup& popup : popups) {
        for (std::size_t i = 0; i < popup.entries.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << popup.entries[i]);
            // Choosing an entry closes the popup, so each entry needs a complete round of opening,
            // moving down and pressing Enter.
            choose(popup.menu, popup.trigger, popup.entries[i]);
            EXPECT_FALSE(popup.menu->IsShown());
            // The button's own command travels up too (the load button's explicitly).
            EXPECT_EQ(frame->ids, (std::vector<int>{popup.buttonId, popup.entries[i]}));
        }
    }
}

TEST_F(ToolBarTest, ARecentProjectPostsItsPathAndAPathWithALineFeedIsRefused) {
    FileHistory* history = FileHistory::getInstance();
    // The history is one object for the whole process. It is emptied before the test, so that the
    // popup offers just the paths added here, and again at the end, so that later tests do not
    // find them.
    history->clear();
    const wxString path = "/tmp/recent/one.kaproject";
    history->add(path);
    history->add("/tmp/recent/two\nlines.kaproject");
    KaLastFilesMenuPopup* load = toolBar->getLoadMenu();
    EXPECT_EQ(load->getPaths(), std::vector<wxString>{path});

    // The row is looked up by one id and reports with another: the focus is moved to
    // `FILE_ROW_ID`, but the command arrives as `LOAD_POPUP_ID` with the path as its string. The
    // path is what tells the receiver which project was meant.
    choose(load, toolBar->getLoadButton(), KaLastFilesMenuPopup::FILE_ROW_ID);
    EXPECT_EQ(frame->ids, (std::vector<int>{ToolBar::LOAD_ID, ToolBar::LOAD_POPUP_ID}));
    EXPECT_EQ(frame->strings.back(), path);
    openByTrigger(load, toolBar->getLoadButton());
    saveScreenshot(load, "toolbar-load-popup");
    load->close();
    history->clear();
}

TEST_F(ToolBarTest, UndoAndRedoActOnTheCommandStack) {
    KaButton* undo = toolBar->getUndoButton();
    KaButton* redo = toolBar->getRedoButton();
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());
    // Two codes give the stack enough depth to see the states in between. The count goes from 2 to
    // 1 with the first undo, to 0 with the second and back to 1 with the redo; the root code is
    // not part of it.
    Command::execute(CodeCommand::createNewCodeCommand(u"one", project->getRootCode()));
    Command::execute(CodeCommand::createNewCodeCommand(u"two", project->getRootCode()));
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());
    katest::processEvents();

    katest::clickAt(sim, katest::centreOf(undo));
    ASSERT_TRUE(katest::waitFor([this] { return project->getCodes().size() == 1u; }));
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_TRUE(redo->IsEnabled());

    // A double click counts as a click: the second undo empties the undo list.
    wxMouseEvent doubleClick(wxEVT_LEFT_DCLICK);
    // This event is sent directly and handled before the call returns, so the codes are checked
    // without waiting, unlike after the clicks of the real pointer.
    doubleClick.SetEventObject(undo);
    undo->ProcessWindowEvent(doubleClick);
    EXPECT_TRUE(project->getCodes().empty());
    EXPECT_FALSE(undo->IsEnabled()) << "the undo list is empty";
    EXPECT_TRUE(redo->IsEnabled());

    katest::clickAt(sim, katest::centreOf(redo));
    ASSERT_TRUE(katest::waitFor([this] { return project->getCodes().size() == 1u; }));
    // One of the two undone commands has been redone, so there is something to undo again.
    EXPECT_TRUE(undo->IsEnabled());
}

TEST_F(ToolBarTest, ToggleButtonsRaiseTheirActionsAndKeepFlagAndLookEqual) {
    ToolBarActions recorder;
    recorder.connect(toolBar);
    // `flag` reads the tool bar's state and `look` asks the button, since the two could drift
    // apart. `initial` is the value a new tool bar starts with: the memo button begins selected,
    // the other two do not.
    struct Case {
        KaButton* button;
        ToolBarAction action;
        std::function<bool()> flag;
        std::function<bool()> look;
        bool initial;
    };
    const std::vector<Case> cases = {
        {toolBar->getSearchButton(), ToolBarAction::ON_SEARCH_BUT,
         [this] { return toolBar->getState().searchSelected; },
         [this] { return toolBar->isSearchButSelected(); }, false},
        {toolBar->getMemoButton(), ToolBarAction::ON_MEMO_BUT,
         [this] { return toolBar->getState().memoSelected; },
         [this] { return toolBar->isMemoButSelected(); }, true},
        {toolBar->getPinButton(), ToolBarAction::ON_PINBOARD_BUT,
         [this] { return toolBar->getState().pinSelected; },
         [this] { return toolBar->isPinButSelected(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        EXPECT_EQ(c.flag(), c.initial);
        EXPECT_EQ(c.look(), c.initial);
        // Two clicks, there and back. The memo button, for example, starts at true, must show
        // false after the first click and true after the second, which also leaves it as it was.
        for (bool expected : {!c.initial, c.initial}) {
            recorder.actions.clear();
            katest::clickAt(sim, katest::centreOf(c.button));
            ASSERT_TRUE(katest::waitFor([&] { return !recorder.actions.empty(); }));
            // Lets a second action from the same click arrive before the list is compared with
            // exactly one.
            katest::processEvents();
            EXPECT_EQ(recorder.actions, std::vector<ToolBarAction>{c.action});
            EXPECT_EQ(c.flag(), expected);
            EXPECT_EQ(c.look(), expected);
        }
    }
    // The setters move the look without raising anything.
    recorder.actions.clear();
    toolBar->setPinButSelected(true);
    EXPECT_TRUE(toolBar->isPinButSelected());
    toolBar->setMemoButSelected(false);
    EXPECT_FALSE(toolBar->isMemoButSelected());
    EXPECT_TRUE(recorder.actions.empty());
    saveScreenshot(toolBar, "toolbar-toggles-selected");
}

TEST_F(ToolBarTest, TheSearchButtonOpensAndClosesTheActiveSearchBarAndFollowsIt) {
    SearchBarToolBarController& coupling = SearchBarToolBarController::getInstance();
    auto* verticalBar = new VerticalToolBar(frame, ToolBar::WINDOW_ID);
    frame->GetSizer()->Add(verticalBar, 0, wxEXPAND);
    coupling.addToolBar(toolBar);
    coupling.addToolBar(verticalBar);
    // The controller outlives the single tests, so the exact count also shows that no tool bar of
    // an earlier test is still registered.
    ASSERT_EQ(coupling.countToolBars(), 2u);
    auto* bar = new SearchBar(frame);
    frame->GetSizer()->Add(bar, 0, wxEXPAND);
    // The bar starts hidden, and is made active only afterwards, so that the first click on the
    // button has to open it and the second to close it.
    bar->Show(false);
    frame->Layout();
    bar->setActive(true);

    katest::clickAt(sim, katest::centreOf(toolBar->getSearchButton()));
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShown(); }));
    // Being shown and having the focus are waited for separately, because the focus may reach the
    // text field later than the bar becomes visible.
    ASSERT_TRUE(
        katest::waitFor([&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
    EXPECT_TRUE(toolBar->isSearchButSelected());
    EXPECT_TRUE(verticalBar->isSearchButSelected()) << "every tool bar follows the bar";

    katest::clickAt(sim, katest::centreOf(toolBar->getSearchButton()));
    ASSERT_TRUE(katest::waitFor([&] { return !bar->IsShown(); }));
    EXPECT_FALSE(toolBar->isSearchButSelected());
    EXPECT_FALSE(verticalBar->isSearchButSelected());

    // A tool bar that goes first is forgotten; the other still follows the bar.
    verticalBar->Destroy();
    // A child window is deleted inside `Destroy`, unlike a frame, so the count can be checked
    // without an event round.
    EXPECT_EQ(coupling.countToolBars(), 1u);
    bar->Show(true);
    EXPECT_TRUE(toolBar->isSearchButSelected());
    bar->Destroy();
    EXPECT_EQ(coupling.getActiveBar(), nullptr);
}

TEST_F(ToolBarTest, TheMemoButtonSwitchesTheShowMemosSwitchOfEveryToolBar) {
    ToolBarEditorController& memos = ToolBarEditorController::getInstance();
    // The switch belongs to an object shared by all tests. Setting it first gives the click below
    // a known state to turn around, whatever ran before.
    memos.updateMemosInComponents(true);
    auto* verticalBar = new VerticalToolBar(frame, ToolBar::WINDOW_ID);
    frame->GetSizer()->Add(verticalBar, 0, wxEXPAND);
    frame->Layout();
    memos.addToolBar(toolBar);
    memos.addToolBar(verticalBar);
    katest::clickAt(sim, katest::centreOf(toolBar->getMemoButton()));
    ASSERT_TRUE(katest::waitFor([&] { return !memos.isShowMemos(); }));
    EXPECT_FALSE(toolBar->isMemoButSelected());
    EXPECT_FALSE(verticalBar->isMemoButSelected()) << "every tool bar follows the switch";
    // A tool bar that goes leaves the switch; the other still follows it.
    verticalBar->Destroy();
    katest::processEvents();
    // Besides checking the remaining tool bar, this turns the switch back on, so the shared object
    // is left as the test began.
    memos.updateMemosInComponents(true);
    EXPECT_TRUE(toolBar->isMemoButSelected());
    memos.removeToolBar(toolBar);
}

/// Changes a hotkey for the scope and puts the old key back.
class HotkeyOverride {
public:
    // The old key is read in the initialiser list, before the body writes the new one. The id is
    // kept as a pointer and used again in the destructor, so it must outlive the object, as the
    // `KEYID_` constants used here do. An empty key stands for no hotkey.
    HotkeyOverride(const char* id, const wxString& key)
        : id(id), old(HotkeyManager::getInstance()->getHotkey(id)) {
        HotkeyManager::getInstance()->setHotkey(id, key);
    }
    // Runs on each way out of the scope, also when a fatal check leaves the test early, so that
    // the changed key does not reach other tests through the shared manager.
    ~HotkeyOverride() { HotkeyManager::getInstance()->setHotkey(id, old); }

private:
    const char* id;
    wxString old;
};

TEST_F(ToolBarTest, TooltipsShowTheHotkeysAndFollowTheirChanges) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    auto tip = [](KaButton* button) { return button->GetToolTipText(); };
    struct Case {
        KaButton* button;
        wxString expected;
    };
    // The expected texts are built now, with the keys in force at this moment, and do not follow
    // later changes. The second entry is used again below by its index, so the order of the first
    // two matters.
    const std::vector<Case> cases = {
        {toolBar->getLoadButton(),
         hotkeys->addLabelWithBrackets(uiText("LOAD_BUTTON_TOOLTIP"), KEYID_LOAD)},
        {toolBar->getSaveButton(),
         hotkeys->addLabelWithBrackets(uiText("SAVE_BUTTON_TOOLTIP"), KEYID_SAVE)},
        {toolBar->getUndoButton(), hotkeys->getTooltip(KEYID_UNDO)},
        {toolBar->getRedoButton(), hotkeys->getTooltip(KEYID_REDO)},
        {toolBar->getSearchButton(),
         hotkeys->addLabelWithBrackets(uiText("SEARCH_IN_VIEW"), KEYID_OPEN_SEARCH)},
        {toolBar->getMemoButton(),
         hotkeys->addLabelWithBrackets(uiText("HIDE_MEMOS_LABEL"), KEYID_SHOW_HIDE_MEMOS)},
        {toolBar->getMainButton(), uiText("MAIN_BUTTON_TOOLTIP")},
        {toolBar->getPinButton(), uiText("PINBOARD")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tip(c.button), c.expected);
        EXPECT_NE(c.button->GetLabel(), wxString()) << c.expected << ": no accessible label";
    }
    // The expected texts above come from the same manager as the tooltips, so both could lack the
    // shortcut and still be equal. This looks for the bracket itself.
    EXPECT_NE(tip(toolBar->getLoadButton()).Find("("), wxNOT_FOUND) << "a bracketed shortcut";
    // The memo tooltip names what a click would do: hide while the button is selected, show once
    // it is not.
    toolBar->setMemoButSelected(false);
    EXPECT_EQ(tip(toolBar->getMemoButton()),
              hotkeys->addLabelWithBrackets(uiText("SHOW_MEMOS_LABEL"), KEYID_SHOW_HIDE_MEMOS));

    const wxString loadBefore = tip(toolBar->getLoadButton());
    {
        HotkeyOverride save(KEYID_SAVE, "CTRL+SHIFT+75");
        EXPECT_EQ(tip(toolBar->getSaveButton()),
                  uiText("SAVE_BUTTON_TOOLTIP") + " (" + hotkeys->getLabel(KEYID_SAVE) + ")")
            << "rewritten at once";
        EXPECT_NE(tip(toolBar->getSaveButton()), cases[1].expected);
    }
    {
        HotkeyOverride none(KEYID_SAVE, "");
        EXPECT_EQ(tip(toolBar->getSaveButton()), uiText("SAVE_BUTTON_TOOLTIP"))
            << "without a key the plain text";
    }
    {
        // A hotkey the tool bar does not show changes none of its texts.
        toolBar->getLoadButton()->SetToolTip("marker");
        // The marker makes any rewriting visible. Had the tooltip kept its proper text, setting
        // the same text again would go unnoticed.
        HotkeyOverride other(KEYID_FULLSCREEN, "CTRL+SHIFT+76");
        EXPECT_EQ(tip(toolBar->getLoadButton()), "marker");
    }
    EXPECT_NE(loadBefore, wxString());

    // After the tool bar is gone a hotkey change reaches nothing of it.
    delete toolBar;
    toolBar = nullptr;
    // The manager is changed twice after the tool bar's end, here and when this object puts the
    // old key back. Either change would reach a tool bar that had stayed registered.
    HotkeyOverride late(KEYID_SAVE, "CTRL+SHIFT+77");
    katest::processEvents();
}

TEST_F(ToolBarTest, ANarrowWindowLetsTheWidthCapWin) {
    const double ratioBase = 1200;
    layOutFor(toolBar, ratioBase);
    const double sq = toolBar->getSquareIconWidth();
    // The height allows a square of 7/11 of the tool bar's height, 28 pixels for a height of 44. A
    // smaller square therefore means that the width was the tighter limit.
    EXPECT_LT(sq, toolBar->GetSize().y * 7.0 / 11.0) << "the width cap is the smaller one";
    EXPECT_DOUBLE_EQ(toolBar->getRectIconWidth(), 1.28125 * sq);
    // The cast cuts the fraction off, as the code under test is expected to do: a square of 28
    // would give 4.2 and thus a gap of 4.
    const int gap = static_cast<int>(0.15 * sq);
    for (wxSizerItem* item : toolBar->getGroupGapSpacers())
        EXPECT_EQ(item->GetMinSize().x, gap) << "every group gap is a button gap";
    for (wxSizerItem* item : toolBar->getButtonGapSpacers())
        EXPECT_EQ(item->GetMinSize().x, gap);
    const int padding = MANAGER_PADDING_LEFT_BASE.get(toolBar->getElementStyle());
    // The row may take 444 parts of 1999 of the ratio base, less the padding on the left. For 1200
    // that is 266.5, cut to 266 before the padding is taken away.
    const int available = static_cast<int>(ratioBase * 444.0 / 1999.0) - padding;
    EXPECT_LE(toolBar->GetSizer()->GetMinSize().x, available) << "the row fits";
    const int edge = static_cast<int>(sq);
    EXPECT_EQ(toolBar->getMainButton()->GetSize(), wxSize(edge, edge));
    saveScreenshot(toolBar, "toolbar-narrow");
}

TEST_F(ToolBarTest, AWideWindowLetsTheHeightCapWinAndWidensTheGroupGaps) {
    ToolBarActions recorder;
    recorder.connect(toolBar);
    for (double ratioBase : {1999.0, 2400.0, 3200.0}) {
        SCOPED_TRACE(ratioBase);
        recorder.actions.clear();
        layOutFor(toolBar, ratioBase);
        // Exactly one action per layout. The square depends on the height alone here and is the
        // same for all three bases, so the action is expected even when the width has not changed.
        EXPECT_EQ(recorder.actions, std::vector<ToolBarAction>{ToolBarAction::ICON_WIDTH_CHANGED});
        const double sq = toolBar->getSquareIconWidth();
        // The factor is 7/11, so a height of 44 gives 28 for each of the bases: more width no
        // longer makes the icons larger, it goes into the gaps between the groups.
        EXPECT_DOUBLE_EQ(sq, toolBar->GetSize().y * 0.6363636363636364);
        const int gap = static_cast<int>(0.15 * sq);
        for (wxSizerItem* item : toolBar->getButtonGapSpacers())
            EXPECT_EQ(item->GetMinSize().x, gap);
        for (wxSizerItem* item : toolBar->getGroupGapSpacers()) {
            EXPECT_GT(item->GetMinSize().x, gap) << "the surplus widens the group gaps";
            EXPECT_LE(item->GetMinSize().x, 0.8 * sq);
        }
        const int edge = static_cast<int>(sq);
        EXPECT_EQ(toolBar->getMemoButton()->GetSize(), wxSize(edge, edge));
        // Undo and redo are wider than high: 1.28125 × 28 = 35.875, cut to 35, by 28.
        EXPECT_EQ(toolBar->getUndoButton()->GetSize(),
                  wxSize(static_cast<int>(1.28125 * sq), edge));
        saveScreenshot(toolBar, "toolbar-wide-" + std::to_string(static_cast<int>(ratioBase)));
    }
    // At 2400 the group gaps reach their cap of 0.8 × the square.
    const double sq = toolBar->getSquareIconWidth();
    // The layout is still the one of the last round. With a square of 28 the cap is 22.4, so each
    // group gap is 22 pixels.
    for (wxSizerItem* item : toolBar->getGroupGapSpacers())
        EXPECT_EQ(item->GetMinSize().x, static_cast<int>(0.8 * sq));
}

TEST_F(ToolBarTest, AToolBarWithoutHeightGivesTheToolkitNoEmptySizes) {
    // The minimum height has to go as well as the height itself. `layOutFor` is not used, because
    // laying out the frame would size the tool bar anew; with a height and a ratio base of 0,
    // neither limit leaves room for an icon.
    toolBar->SetMinSize(wxSize(-1, 0));
    toolBar->SetSize(wxSize(toolBar->GetSize().x, 0));
    toolBar->setNewHorizontalRatioBase(0);
    toolBar->reLayout();
    for (KaButton* button : {toolBar->getMainButton(), toolBar->getUndoButton()}) {
        EXPECT_GE(button->GetSize().x, 1);
        EXPECT_GE(button->GetSize().y, 1);
    }
    for (wxSizerItem* item : toolBar->getGroupGapSpacers())
        EXPECT_GE(item->GetMinSize().x, 0);
    // The square itself must stay above zero too, not just the button sizes derived from it.
    EXPECT_GT(toolBar->getSquareIconWidth(), 0.0);
}

TEST_F(ToolBarTest, TheVerticalToolBarTakesTheEdgeOfTheMainOne) {
    // A window of its own, shown after the column was built.
    auto* columnFrame =
        new wxFrame(nullptr, wxID_ANY, "column", wxPoint(960, 40), wxSize(60, 560), wxBORDER_NONE);
    auto* vertical = new VerticalToolBar(columnFrame, ToolBar::WINDOW_ID);
    auto* columnSizer = new wxBoxSizer(wxVERTICAL);
    columnSizer->Add(vertical, 1, wxEXPAND);
    columnFrame->SetSizer(columnSizer);
    columnFrame->Show();
    ASSERT_TRUE(katest::showAndWait(columnFrame));
    ToolBarSyncController sync;
    sync.setToolBar(toolBar);
    sync.setVerticalToolBar(vertical);
    EXPECT_EQ(vertical->getMainButton()->getImageSize().y, 20) << "20 × 20 until the first";

    // A headline of 44 and a square of 28: a tool bar of 44 pixels lets the height cap win.
    ASSERT_EQ(toolBar->GetSize().y, 44);
    layOutFor(toolBar, 2400);
    ASSERT_DOUBLE_EQ(toolBar->getSquareIconWidth(), 28.0);
    EXPECT_EQ(vertical->getTopSpacerBase(), 8);
    EXPECT_EQ(vertical->getTopSpacer()->GetMinSize().y, 8);
    for (KaButton* button : {vertical->getMainButton(), vertical->getUndoButton(),
                             vertical->getRedoButton(), vertical->getPinButton()})
        EXPECT_EQ(button->GetSize(), wxSize(28, 28));
    // The icon takes 24/29 of the button's edge: 28 × 24 / 29 = 23.17, cut to 23. For undo and
    // redo the uncut value is divided by 1.28125, giving 18.08 and so 18.
    EXPECT_EQ(vertical->getMainButton()->getImageSize().y, static_cast<int>(28 * 24.0 / 29));
    EXPECT_EQ(vertical->getUndoButton()->getImageSize().y,
              static_cast<int>(28 * 24.0 / 29 / 1.28125))
        << "undo and redo icons smaller by 1.28125";

    // A breakpoint change reaches the vertical tool bar only through the main one.
    vertical->setNewHorizontalRatioBase(1200);
    // The vertical tool bar is given the narrower base both directly and by event and must keep
    // its 28 pixels, because its edge comes from the main tool bar, which is still laid out for
    // 2400.
    vertical->notify(BreakpointEvent(true, 1, 1200, false, 0, 0, false));
    EXPECT_EQ(vertical->getMainButton()->GetSize(), wxSize(28, 28));

    // It has the same flags and popups.
    EXPECT_TRUE(vertical->isMemoButSelected());
    EXPECT_TRUE(vertical->getExportMenu());
    ProjectMutator::getInstance().setEmpty(project, false);
    EXPECT_TRUE(vertical->getExportButton()->IsEnabled());
    columnFrame->Layout();
    saveScreenshot(vertical, "toolbar-vertical");
    // `TearDown` knows only the fixture's own frame, so this one has to be destroyed here.
    columnFrame->Destroy();
}

TEST_F(ToolBarTest, SyncedButtonsTakeTheRectangularIconWidth) {
    ToolBarButtonController& controller = ToolBarButtonController::getInstance();
    EXPECT_EQ(controller.getToolBar(), toolBar) << "the tool bar hands itself over";
    auto* live = KaButton::createImageButton(frame, wxID_ANY, ImageResources::MAGNIFYING_GLASS,
                                             BaseSize<wxSize>(wxSize(10, 10)));
    auto* gone = KaButton::createImageButton(frame, wxID_ANY, ImageResources::MAGNIFYING_GLASS,
                                             BaseSize<wxSize>(wxSize(10, 10)));
    live->enableIconWidthSync();
    gone->enableIconWidthSync();
    // Deleted while registered for the width sync. The layout that follows passes the new width
    // on, and would write to a dead button if this one had not been dropped from the list.
    delete gone;
    layOutFor(toolBar, 2400);
    // The square is 28 at this base, so the width is 1.28125 × 28 = 35.875, cut to 35. The synced
    // image takes it for both sides, although it was created with 10 × 10.
    const int w = static_cast<int>(toolBar->getRectIconWidth());
    EXPECT_EQ(w, 35);
    EXPECT_EQ(live->getImageSize(), wxSize(w, w));

    // A destroyed tool bar no longer drives them.
    delete toolBar;
    toolBar = nullptr;
    EXPECT_EQ(controller.getToolBar(), nullptr);
    // Deleted after the tool bar, so that a synced button also goes when there is no tool bar left
    // to follow.
    delete live;
}

} // namespace
