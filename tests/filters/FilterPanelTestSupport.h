#pragma once

// Shared pieces of the filter panel tests: preferences, hotkeys and English texts once per
// process; a main window with a registered, active project made by commands, locked through
// the program's lock list; and a recorder of every hub of a panel.

#include "common/canvas_rows.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"

#include "analysis/FilterHubs.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"
#include "input/HotkeyManager.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace filtertest {

/// Preferences in the test's own configuration folder, the hotkey table and the language
/// tables, once per process.
inline void setUpEnvironment() {
    katest::setUpProgramEnvironment();
}

/// Records the announcements of a panel on every hub it has, by value name, in order.
class HubRecorder {
public:
    /// One recording slot per value of a hub.
    struct One {
        HubRecorder* owner;
        std::string name;
        template <class SlotData> SlotResult onAction(SlotData) {
            owner->names.push_back(name);
            return SlotResult::NEXT_SLOT;
        }
    };

    /// The filter hubs the panel has.
    template <class Panel> void attach(Panel& panel) {
        each<FilterAction>([&](FilterAction value, One* one) {
            return panel.connectFilterAction(value, &One::onAction<FilterActionSlotData>, one);
        });
        if constexpr (std::is_base_of_v<TextFilterActionObserveable, Panel>)
            each<TextFilterAction>([&](TextFilterAction value, One* one) {
                return panel.connectTextFilterAction(value,
                                                     &One::onAction<TextFilterActionSlotData>, one);
            });
        if constexpr (std::is_base_of_v<GroupFilterActionObserveable, Panel>)
            each<GroupFilterAction>([&](GroupFilterAction value, One* one) {
                return panel.connectGroupFilterAction(
                    value, &One::onAction<GroupFilterActionSlotData>, one);
            });
        if constexpr (std::is_base_of_v<AIDialogFilterActionObserveable, Panel>)
            each<AIDialogFilterAction>([&](AIDialogFilterAction value, One* one) {
                return panel.connectAIDialogFilterAction(
                    value, &One::onAction<AIDialogFilterActionSlotData>, one);
            });
        if constexpr (std::is_base_of_v<CodeFilterActionObserveable, Panel>)
            each<CodeFilterAction>([&](CodeFilterAction value, One* one) {
                return panel.connectCodeFilterAction(value,
                                                     &One::onAction<CodeFilterActionSlotData>, one);
            });
    }
    /// The names recorded since the last take, joined by blanks.
    std::string take() {
        std::string out;
        for (const std::string& name : names)
            out += (out.empty() ? "" : " ") + name;
        names.clear();
        return out;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& seen : names)
            n += seen == name ? 1 : 0;
        return n;
    }

    std::vector<std::string> names;

    /// Every value of one hub: `connect(value, one)` connects `&One::onAction<SlotData>` of
    /// the recorder's slot and returns the connection.
    template <class Action, class Connect> void each(Connect connect) {
        for (int i = 0; i < enumCount<Action>(); ++i) {
            const auto value = static_cast<Action>(i);
            ones.push_back(std::make_unique<One>(One{this, std::string(enumName(value))}));
            connections += connect(value, ones.back().get());
        }
    }

private:
    std::vector<std::unique_ptr<One>> ones;
    ScopedConnections connections;
};

/// A subscriber that runs the test's code on each announcement it is connected to.
struct Reaction {
    std::function<void()> run;
    template <class SlotData> SlotResult on(SlotData) {
        run();
        return SlotResult::NEXT_SLOT;
    }
};

/// A main window of 1000 x 640 with a button outside the panel, locked through the program's
/// lock list and event filter, and a registered, active project whose items the tests make with
/// commands.
class FilterPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setUpEnvironment();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "filters", wxPoint(30, 30), wxSize(1000, 640));
        sizer = new wxBoxSizer(wxVERTICAL);
        mainButton = new wxButton(frame, wxID_ANY, "main", wxDefaultPosition, wxSize(120, 36));
        mainButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++mainClicks; });
        sizer->Add(mainButton, 0, wxALL, 4);
        frame->SetSizer(sizer);
        locks.setMainWindow(frame);
        previousLock = MainWindowLock::install(&locks);
        katest::eventFilter().setMainWindowLock(&locks);
    }
    void TearDown() override {
        katest::eventFilter().setMainWindowLock(nullptr);
        MainWindowLock::install(previousLock);
        if (frame)
            frame->Destroy();
        frame = nullptr;
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// Puts the panel below the button, filling the rest of the frame, and shows the frame.
    void place(wxWindow* panel) {
        sizer->Add(panel, 1, wxEXPAND);
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }

    std::shared_ptr<Text> newText(const kastr& title) {
        Command::execute(DocumentCommand::createNewTextCommand(title, project));
        return DocumentRegistry::getText(project, title);
    }
    std::shared_ptr<Group> newGroup(const kastr& name,
                                    const std::vector<std::shared_ptr<Text>>& members = {}) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        auto made = GroupRegistry::getRecent(project);
        for (const auto& member : members)
            Command::execute(GroupCommand::createInsertToGroupCommand(made, member));
        return made;
    }
    std::shared_ptr<Code> newCode(const kastr& name, const std::shared_ptr<Code>& parent = {}) {
        Command::execute(
            CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode(), -1));
        return CodeRegistry::getRecent();
    }
    std::shared_ptr<AIDialog> newDialog(const kastr& name) {
        Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
        auto made = AIDialogRegistry::getRecent(project);
        Command::execute(AIDialogCommand::createRenameAIDialogCommand(made, name));
        return made;
    }
    void deleteText(const std::shared_ptr<Text>& text) {
        Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    }
    void deleteGroup(const std::shared_ptr<Group>& group) {
        Command::execute(GroupCommand::createDeleteGroupCommand(group));
    }
    void deleteCode(const std::shared_ptr<Code>& code) {
        Command::execute(CodeCommand::createDeleteCodeCommand(code));
    }
    void deleteDialog(const std::shared_ptr<AIDialog>& dialog) {
        Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    }

    /// Clicks the window's centre with the real pointer and handles what follows. The pointer
    /// first enters the window from outside: a button counts a release only after the pointer
    /// entered it, and a window shown under a resting pointer hears no entering.
    void click(wxWindow* window) {
        const wxPoint outside = window->GetScreenRect().GetTopLeft() - wxPoint(3, 3);
        sim.MouseMove(outside);
        ASSERT_TRUE(katest::waitFor([outside] { return wxGetMousePosition() == outside; }));
        katest::processEvents();
        katest::clickAt(sim, katest::centreOf(window));
        katest::processEvents();
    }

    katest::EnglishTexts texts;
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxButton* mainButton = nullptr;
    int mainClicks = 0;
    MainWindowLocks locks;
    MainWindowLock* previousLock = nullptr;
    wxUIActionSimulator sim;
};

template <class T> std::vector<std::weak_ptr<T>> weakList(std::vector<std::shared_ptr<T>> list) {
    return std::vector<std::weak_ptr<T>>(list.begin(), list.end());
}

} // namespace filtertest
