#pragma once

// Shared pieces of the manager tests: preferences, hotkeys and English texts set up once, a
// frame with a registered project made by commands, helpers that create texts and persons as
// the user's commands do, and real clicks on the rows of a manager's canvas.

#include "common/canvas_rows.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"
#include "common/real_drag_script.h"
#include "common/scripted_drag_loop.h"

#include "commands/Command.h"
#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/KaManagerDialog.h"
#include "dnd/DropTarget.h"
#include "input/HotkeyManager.h"
#include "managers/Manager.h"
#include "pgf/EventScopeProvider.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mgrtest {

using katest::ClickCounter;
using katest::clickRowName;
using katest::clickScope;
using katest::dragRowTo;
using katest::scopeOf;
using katest::screenCentre;

/// Preferences in the test's own configuration folder, the hotkey table and the English texts,
/// once per process.
inline void setUpEnvironment() {
    katest::setUpProgramEnvironment();
}

/// A frame of 420 x 700 with a registered, active project (its command stack included), in the
/// analysis mode unless a test switches.
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setUpEnvironment();
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(ANALYSIS);
        modes->enabledMode(TRANSCRIPTION);
        modes->setMode(ANALYSIS);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "managers", wxPoint(40, 40), wxSize(420, 700));
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// A text made by the new-text command (the list follows through the notices).
    std::shared_ptr<Text> newText(const kastr& title) {
        Command::execute(DocumentCommand::createNewTextCommand(title, project));
        return DocumentRegistry::getText(project, title);
    }
    /// The person made by the new-person command (the latest of that name).
    std::shared_ptr<Person> newPerson(const std::shared_ptr<Text>& text, const kastr& name) {
        Command::execute(PersonCommand::createNewPersonCommand(name, text));
        std::shared_ptr<Person> made;
        for (const auto& person : PersonRegistry::getPersons(text.get()))
            if (person->getName() == name)
                made = person;
        return made;
    }
    void undo() { CommandRegistry::undo(project); }
    void redo() { CommandRegistry::redo(project); }

    /// Sizes the manager to the frame's client area and shows the frame.
    void show(wxWindow* manager) {
        manager->SetSize(frame->GetClientSize());
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }

    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
};

/// The edit dialog that the tests place in a manager: 200 wide, offset 30; counts how often it
/// was shown.
class CountingEditDialog : public KaManagerDialog {
public:
    explicit CountingEditDialog(wxTopLevelWindow* parent) : KaManagerDialog(parent, wxID_ANY) {
        SetSize(200, 120);
    }
    int getDefaultPositionOffset() const override { return 30; }
    void clear() override {}
    bool Show(bool show = true) override {
        if (show)
            ++opened;
        return KaManagerDialog::Show(show);
    }
    int opened = 0;
};

/// The undo contexts opened while it lives, in order.
struct ContextRecorder : CommandObserver {
    ContextRecorder() {
        registration =
            CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    }
    void onCommandEvent(CommandEvent* event) override {
        if (event->getEventType() == CommandEventType::CONTEXT_START)
            opened.push_back(event->getContext());
    }
    std::vector<int> opened;
    ObserverRegistration registration;
};

/// The actions a manager's hub raised, one letter each, in order (the slot data names no
/// action, so each action gets its own recorder).
template <class SlotData> struct ActionLog {
    struct One {
        ActionLog* owner;
        std::string letter;
        SlotResult onAction(SlotData) {
            owner->log += letter;
            return SlotResult::NEXT_SLOT;
        }
    };
    /// `connect` connects `&One::onAction` of the given recorder and returns the connection.
    template <class Connect> void add(Connect connect, const char* letter) {
        ones.push_back(std::make_unique<One>(One{this, letter}));
        connections += connect(ones.back().get());
    }
    std::string take() {
        std::string out;
        out.swap(log);
        return out;
    }
    std::string log;
    std::vector<std::unique_ptr<One>> ones;
    ScopedConnections connections;
};

/// What a drag through the toolkit's own loop reached.
struct RealDrag {
    SlotResult onStarted(DnDActionSlotData) {
        ++started;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onStopped(DnDActionSlotData) {
        ++stopped;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onEntered(DropTargetActionSlotData) {
        ++entered;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onDropped(DropTargetActionSlotData) {
        ++dropped;
        return SlotResult::NEXT_SLOT;
    }
    int started = 0;
    int stopped = 0;
    int entered = 0;
    int dropped = 0;
    bool cancelled = false;
    /// Whether the display carried the drag over the target (else the test is skipped).
    bool carried() const { return started > 0 && entered > 0 && !cancelled; }
};

/// Presses the row with the real pointer, drags it through the toolkit's loop to the scene
/// point of the same canvas in small steps and releases it there.
inline RealDrag realDragRowTo(KaCanvas* canvas, DropTarget* target, const PaintedScope& row,
                              const wxPoint& scenePoint) {
    RealDrag seen;
    ScopedConnections connections;
    DnDController* controller = DnDController::getInstance();
    connections += controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED,
                                                &RealDrag::onStarted, &seen);
    connections += controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STOPPED,
                                                &RealDrag::onStopped, &seen);
    connections +=
        target->connectDropTargetAction(DropTargetAction::ENTERED, &RealDrag::onEntered, &seen);
    connections += target->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                   &RealDrag::onDropped, &seen);
    wxUIActionSimulator sim;
    const wxPoint over = canvas->virtualToScreenPos(scenePoint);
    katest::DragScript script(
        {[&] { sim.MouseMove(over - wxPoint(0, 12)); },
         [&] { sim.MouseMove(over - wxPoint(0, 6)); }, [&] { sim.MouseMove(over); },
         [&] { sim.MouseMove(over + wxPoint(1, 0)); }, [&] { sim.MouseUp(); }},
        150);
    const wxPoint start = screenCentre(canvas, row.getRect());
    sim.MouseMove(start);
    EXPECT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    EXPECT_TRUE(katest::waitFor([canvas] { return !canvas->getLeftDownScope().isEmpty(); }));
    sim.MouseMove(start + wxPoint(0, 15));
    katest::waitFor([&seen] { return seen.stopped > 0; }, std::chrono::seconds(20));
    if (seen.started == 0)
        sim.MouseUp();
    katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); });
    katest::processEvents();
    seen.cancelled = script.cancelled;
    return seen;
}

/// Where the test script knows the display runs the toolkit's drag (KA_REAL_DRAG_REQUIRED=1),
/// a drag that did not run fails instead of being skipped.
inline bool realDragRequired() {
    const char* required = std::getenv("KA_REAL_DRAG_REQUIRED");
    return required && std::string(required) == "1";
}

/// The contrast of two colours after the web's accessibility guidelines (1 to 21), worked out
/// here on its own so that the tests do not check the program's colours with its own formula.
inline double contrast(const wxColour& a, const wxColour& b) {
    const auto channel = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const wxColour& c) {
        return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// Brings the bar up over the row of the business id with the pointer (from outside the
/// canvas, so that the row is entered anew) and returns the bar's button of the scope id, found
/// as a click finds it: along the row's middle line. Empty when the bar or the button does not
/// come.
inline std::optional<PaintedScope> hoverBarButton(KaCanvas* canvas, const PaintedScope& row,
                                                  PaintedToolBar* bar, ScopeId button) {
    wxUIActionSimulator sim;
    sim.MouseMove(canvas->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
    katest::processEvents();
    sim.MouseMove(screenCentre(canvas, row.getRect()));
    const int businessId = row.getReference().getPainted()->getBusinessId();
    if (!katest::waitFor(
            [bar, businessId] { return bar->isEnabled() && bar->getBusinessId() == businessId; }))
        return std::nullopt;
    katest::processEvents(); // the bar laid out where it shows
    const wxRect r = row.getRect();
    std::vector<PaintedScope> found;
    for (int x = r.GetRight(); x > r.x; x -= 2) {
        found.clear();
        canvas->findScopesByClickOrder(wxPoint(x, r.y + r.height / 2), found);
        for (const PaintedScope& scope : found)
            if (scope.getId() == button)
                return scope;
    }
    return std::nullopt;
}

/// Whether the bar's button of the scope id is enabled (false without such a button).
inline bool barButtonEnabled(PaintedToolBar* bar, ScopeId button) {
    for (const PaintedSizerItem& item : *bar->getButtonSizer()) {
        auto* painted = dynamic_cast<Painted*>(item.getElement());
        const auto* provider = dynamic_cast<const EventScopeProvider*>(painted);
        if (provider && provider->getEventScopeId() == button)
            return painted->isEnabled();
    }
    return false;
}

} // namespace mgrtest

/// Ends the test as skipped when the display did not carry the drag through the toolkit's loop
/// (failed instead where the test script requires real drags).
#define MGR_SKIP_UNLESS_CARRIED(drag)                                                              \
    if (!(drag).carried()) {                                                                       \
        if (::mgrtest::realDragRequired())                                                         \
            FAIL() << "the display did not carry the toolkit's drag";                              \
        GTEST_SKIP() << "the display did not carry the toolkit's drag over the canvas";            \
    }
