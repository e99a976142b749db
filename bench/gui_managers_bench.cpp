// The text manager over 500 texts with 5 persons each (3,000 rows): the rebuild
// (`updateModelAndLayout`) collapsed and with every text expanded (the reference of expand-all,
// which shows all 3,000 rows), expand-all, "remove all persons" on a text with 50 persons, and one
// selecting click to its repaint. Yardsticks in the same run: 3,000 bare entity rows filled and
// laid out on the same canvas, the 50 person deletions as one chain without a manager, and a
// DirtyOnly re-layout and paint after one row's state change. The group manager over 200 groups
// of 25 member texts (5,200 rows): a text added by a drop on ADD, a group from 500 texts of
// filter A, and the drop bars per mouse move; yardsticks: the 5,200 bare rows, the 500 insert
// commands alone and the group finder at the same point. The AI dialog manager over 300 dialogs:
// the rebuild against 300 bare rows, and a burst of 100 service status changes from a worker
// until the GUI thread has run every queued update, against 100 weak call-afters that set the
// tool tip directly. The mnemonic manager: the 389-entry autocorrection preset loaded from the
// menu to laid-out rows, and one move in a list of 2,000 shortcuts (every move rebuilds all
// rows); yardsticks: the same number of bare mnemonic rows filled and laid out. The job panel of
// automatic transcription over 500 and 2,000 job records placed into a service client's list (no
// service): the rows' rebuild to the painted list, and one state change that changes only
// progress texts, refreshed in place to the repaint (its 95th percentile as a counter);
// yardstick: 500 bare file rows filled and laid out. And the take-over of a finished job whose
// transcript holds 30,000 words, served by the in-process fake online service on 127.0.0.1: from
// the panel's take-over call (what the row's button calls) until the new text is in the active
// project, the download on the client's worker, the text made at the top of the main loop; the
// longest single pass of the event loop meanwhile (the GUI thread busy, so the window not
// answering) as a counter. Needs a display (xvfb-run).
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/GroupCommand.h"
#include "commands/MnemonicCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Mnemonic.h"
#include "data/Mnemonics.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dnd/DropPosition.h"
#include "dnd/ListDropPositionFinders.h"
#include "editorcore/OnlineServiceFacts.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedMnemonic.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedRynFile.h"
#include "entityrows/PaintedText.h"
#include "files/CryptUtils.h"
#include "managers/AIDialogManager.h"
#include "managers/GroupCreatorController.h"
#include "managers/GroupManager.h"
#include "managers/MnemonicManager.h"
#include "managers/RynJobManager.h"
#include "managers/TextManager.h"
#include "managers/presets/MnemonicPresets.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/Inits.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/RynJob.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/MainLoopGate.h"
#include "utils/SafeCallAfter.h"

#include "FakeService.h"
#include "ServiceBenchSupport.h"

#include <benchmark/benchmark.h>
#include <jansson.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

/// A shown frame of the side column's size, for one manager.
wxFrame* benchFrame() {
    return new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(420, 900));
}

/// The manager fills the frame, which is shown and given time to lay out.
void showInFrame(wxFrame* frame, wxWindow* manager) {
    manager->SetSize(frame->GetClientSize());
    frame->Show();
    for (int i = 0; i < 30; ++i)
        wxTheApp->Yield();
}

constexpr int TEXTS = 500;
constexpr int PERSONS = 5;

/// A registered, active project of 500 texts with 5 persons each, and a shown frame with a
/// text manager over it.
struct TextManagerWindow {
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    TextManager* manager = nullptr;
    std::vector<std::shared_ptr<Text>> texts;

    TextManagerWindow() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        for (int t = 0; t < TEXTS; ++t) {
            const kastr content = u"Some words of a text.";
            auto text = DocumentRegistry::createText(
                Converter::str2kastr("Text " + std::to_string(t)), content,
                Document::computeParaStarts(content), project);
            DocumentRegistry::insert(text, -1, project, false);
            for (int p = 0; p < PERSONS; ++p)
                PersonRegistry::insert(
                    std::make_shared<Person>(Converter::str2kastr("Person " + std::to_string(p)),
                                             text, project),
                    text, -1, false);
            texts.push_back(text);
        }
        frame = benchFrame();
        manager = TextManager::create(frame, 347);
        showInFrame(frame, manager);
        manager->initManager();
    }
    ~TextManagerWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// A text with n persons more, for the removal.
    std::shared_ptr<Text> textWithPersons(int n) {
        const auto text = texts.front();
        for (int p = 0; p < n; ++p)
            Command::execute(PersonCommand::createNewPersonCommand(
                Converter::str2kastr("Extra " + std::to_string(p)), text));
        return text;
    }
};

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

void BM_TextManagerRebuild(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    for (auto _ : state)
        window.manager->updateModelAndLayout();
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_TextManagerRebuild)->Unit(benchmark::kMillisecond);

/// The rebuild with every text expanded: the 3,000 rows shown and laid out, as expand-all
/// leaves them (the reference of expand-all; the collapsed rebuild lays out 500 rows).
void BM_TextManagerRebuildExpanded(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    window.manager->setAllTextsExpanded(true);
    for (auto _ : state)
        window.manager->updateModelAndLayout();
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_TextManagerRebuildExpanded)->Unit(benchmark::kMillisecond);

/// Yardstick: the same 3,000 rows as bare entity rows filled into the same canvas and laid out.
void BM_BareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    KaCanvas* canvas = window.manager->getCanvas();
    PaintedSizer* sizer = window.manager->getSizer();
    Styles styles;
    styles.setShared(true);
    for (auto _ : state) {
        canvas->clear();
        for (const auto& text : window.texts) {
            auto* row = new PaintedText(&styles, text, false);
            row->setBusinessId(text->getId());
            sizer->addPainted(row);
            for (const auto& person : PersonRegistry::getPersons(text.get())) {
                auto* personRow = new PaintedPerson(&styles, person, false);
                personRow->setDisplay(false);
                sizer->addPainted(personRow);
            }
        }
        canvas->layout(false, LayoutMode::Force);
    }
    canvas->clear();
}
BENCHMARK(BM_BareRowsYardstick)->Unit(benchmark::kMillisecond);

void BM_TextManagerExpandAll(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    for (auto _ : state) {
        window.manager->setAllTextsExpanded(true);
        state.PauseTiming();
        window.manager->setAllTextsExpanded(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextManagerExpandAll)->Unit(benchmark::kMillisecond);

void BM_TextManagerRemoveAllPersons(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    const auto text = window.textWithPersons(50 - PERSONS);
    int rebuilds = 0;
    for (auto _ : state) {
        const int before = window.manager->getRebuildCount();
        window.manager->removeAllPersons(text);
        rebuilds = window.manager->getRebuildCount() - before;
        state.PauseTiming();
        CommandRegistry::undo(window.project);
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = rebuilds;
}
BENCHMARK(BM_TextManagerRemoveAllPersons)->Unit(benchmark::kMillisecond);

/// Yardstick: the 50 deletions as one chain, with no manager listening.
void BM_RemovePersonsChainYardstick(benchmark::State& state) {
    setUpOnce();
    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const kastr content = u"Some words of a text.";
    auto text =
        DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    for (int p = 0; p < 50; ++p)
        Command::execute(PersonCommand::createNewPersonCommand(
            Converter::str2kastr("P" + std::to_string(p)), text));
    for (auto _ : state) {
        CommandChain chain(project, UNDO_CONTEXT_PERSON_DELETE);
        for (const auto& person : PersonRegistry::getPersons(text.get()))
            PersonCommand::chainDeletePerson(chain, person, text);
        chain.execute();
        state.PauseTiming();
        CommandRegistry::undo(project);
        state.ResumeTiming();
    }
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}
BENCHMARK(BM_RemovePersonsChainYardstick)->Unit(benchmark::kMillisecond);

void BM_TextManagerSelectingClick(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    window.manager->enableSingleSelection();
    const auto a = window.texts[1];
    const auto b = window.texts[2];
    bool toA = true;
    for (auto _ : state) {
        window.manager->selectTextByMode(toA ? a : b, false);
        window.manager->getCanvas()->Update();
        toA = !toA;
    }
}
BENCHMARK(BM_TextManagerSelectingClick)->Unit(benchmark::kMicrosecond);

/// Yardstick: one row's state changed, a DirtyOnly re-layout and the paint.
void BM_DirtyOnlyYardstick(benchmark::State& state) {
    setUpOnce();
    TextManagerWindow window;
    auto* row =
        dynamic_cast<PaintedEntity*>(window.manager->getSizer()->getSizerItems()[6].getElement());
    bool on = true;
    for (auto _ : state) {
        row->setSelected(on);
        window.manager->getCanvas()->reLayout(LayoutMode::DirtyOnly);
        window.manager->getCanvas()->Update();
        on = !on;
    }
}
BENCHMARK(BM_DirtyOnlyYardstick)->Unit(benchmark::kMicrosecond);

// --- The group manager: 200 groups with 25 member texts each (5,200 rows) ---

constexpr int GROUPS = 200;
constexpr int MEMBERS = 25;

/// A registered, active project of 5,500 texts, 200 groups of 25 of them each, and a shown
/// frame with a group manager over it, every group expanded.
struct GroupManagerWindow {
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    GroupManager* manager = nullptr;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Group>> groups;

    GroupManagerWindow() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        for (int t = 0; t < GROUPS * MEMBERS + 500; ++t) {
            const kastr content = u"Some words.";
            auto text = DocumentRegistry::createText(
                Converter::str2kastr("Text " + std::to_string(t)), content,
                Document::computeParaStarts(content), project);
            DocumentRegistry::insert(text, -1, project, false);
            texts.push_back(text);
        }
        for (int g = 0; g < GROUPS; ++g) {
            auto group = GroupRegistry::create("Group " + std::to_string(g), project, -1, false);
            for (int m = 0; m < MEMBERS; ++m)
                group->add(texts[static_cast<std::size_t>(g * MEMBERS + m)]);
            groups.push_back(group);
        }
        frame = benchFrame();
        manager = GroupManager::create(frame, wxID_ANY);
        showInFrame(frame, manager);
        manager->initManager();
        manager->setAllGroupsExpanded(true);
    }
    ~GroupManagerWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// The texts outside every group (the 500 after the members).
    std::vector<std::shared_ptr<Text>> freeTexts() const {
        return {texts.end() - 500, texts.end()};
    }
    /// A drop on the ADD button standing over the group's row.
    DropPosition addButtonOver(const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Text>& dragged) {
        const int index = manager->findIndexInLayout(group->getId());
        Painted* row = dynamic_cast<Painted*>(
            manager->getSizer()->getSizerItems()[static_cast<std::size_t>(index)].getElement());
        manager->getAddToolBar()->setBusinessId(row->getBusinessId());
        auto* button =
            dynamic_cast<Painted*>(manager->getAddToolBar()->getButtonSizer()->back().getElement());
        (void)dragged;
        const PaintedScope area(button, wxRect(0, 0, 40, 20), GroupManager::ADD_SCOPE);
        return DropPosition(wxPoint(), area, PaintedScope(), RelativePosition::NONE, wxPoint());
    }
};

/// A text added to a group by a drop on its ADD button, to the laid-out canvas (every row is
/// rebuilt); the undo between runs is not timed.
void BM_GroupManagerAddByDrop(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    const auto text = window.freeTexts().front();
    const auto group = window.groups[GROUPS / 2];
    const std::any dragged = std::weak_ptr<Memoable>(text);
    for (auto _ : state) {
        window.manager->handleDrop(dragged, window.addButtonOver(group, text));
        state.PauseTiming();
        CommandRegistry::undo(window.project);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_GroupManagerAddByDrop)->Unit(benchmark::kMillisecond);

/// Yardstick: the 5,200 rows as bare entity rows filled into the same canvas and laid out.
void BM_GroupBareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    KaCanvas* canvas = window.manager->getCanvas();
    PaintedSizer* sizer = window.manager->getSizer();
    Styles styles;
    styles.setShared(true);
    for (auto _ : state) {
        canvas->clear();
        for (const auto& group : window.groups) {
            auto* row = new PaintedGroup(&styles, group, false);
            row->setBusinessId(group->getId());
            sizer->addPainted(row);
            for (const auto& member : group->getMember()) {
                auto* memberRow =
                    new PaintedText(&styles, std::dynamic_pointer_cast<Text>(member.lock()), false);
                sizer->addPainted(memberRow);
            }
        }
        canvas->layout(false, LayoutMode::Force);
    }
    canvas->clear();
}
BENCHMARK(BM_GroupBareRowsYardstick)->Unit(benchmark::kMillisecond);

/// A group from the 500 texts of filter A through the creator: one undo step, rebuilt once.
void BM_GroupFromFilterA(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    const auto texts = window.freeTexts();
    int rebuilds = 0;
    for (auto _ : state) {
        const int before = window.manager->getRebuildCount();
        GroupCreatorController::getInstance().createGroup(texts);
        rebuilds = window.manager->getRebuildCount() - before;
        state.PauseTiming();
        CommandRegistry::undo(window.project);
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = rebuilds;
}
BENCHMARK(BM_GroupFromFilterA)->Unit(benchmark::kMillisecond);

/// Yardstick: the 500 insert commands of that case alone, into a group outside the window.
void BM_GroupInsertCommandsYardstick(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    window.manager->Destroy();
    wxTheApp->Yield();
    const auto texts = window.freeTexts();
    const auto group = window.groups.front();
    for (auto _ : state) {
        CommandChain chain(window.project, UNDO_CONTEXT_GROUP_CREATE);
        for (const auto& text : texts)
            chain.add(
                [&group, text] { return GroupCommand::createInsertToGroupCommand(group, text); });
        chain.execute();
        state.PauseTiming();
        CommandRegistry::undo(window.project);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupInsertCommandsYardstick)->Unit(benchmark::kMillisecond);

/// `showToolBarsAt` for a text dragged over the middle group's row (one mouse move).
void BM_GroupShowToolBarsPerMove(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    const auto text = window.freeTexts().front();
    const std::any dragged = std::weak_ptr<Memoable>(text);
    const auto group = window.groups[GROUPS / 2];
    const int index = window.manager->findIndexInLayout(group->getId());
    const wxRect r = window.manager->getSizer()
                         ->getSizerItems()[static_cast<std::size_t>(index)]
                         .getLayoutResult()
                         .getOuterBoundaries();
    int step = 0;
    for (auto _ : state)
        window.manager->showToolBarsAt(dragged, wxPoint(r.x + 10 + (step++ % 2), r.y + 5));
}
BENCHMARK(BM_GroupShowToolBarsPerMove)->Unit(benchmark::kMicrosecond);

/// Yardstick: the group finder's `findDropPosition` at the same point.
void BM_GroupFinderYardstick(benchmark::State& state) {
    setUpOnce();
    GroupManagerWindow window;
    const auto group = window.groups[GROUPS / 2];
    const int index = window.manager->findIndexInLayout(group->getId());
    const wxRect r = window.manager->getSizer()
                         ->getSizerItems()[static_cast<std::size_t>(index)]
                         .getLayoutResult()
                         .getOuterBoundaries();
    GroupManagerDropPositionFinder finder(window.manager->getCanvas(), window.manager);
    // A dragged group: the finder walks the rows for the gap (a text needs a drag handle).
    const std::any draggedGroup = std::weak_ptr<Memoable>(window.groups.front());
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            finder.findDropPositionFor(draggedGroup, r.x + 10 + (step++ % 2), r.y + 5, wxDragMove));
}
BENCHMARK(BM_GroupFinderYardstick)->Unit(benchmark::kMicrosecond);

// --- The AI dialog manager: 300 dialogs, and a burst of service status changes ---

constexpr int DIALOGS = 300;
constexpr int STATUS_BURST = 100;

/// A registered, active project of 300 AI dialogs and a shown frame with the AI dialog manager.
struct AIDialogManagerWindow {
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    AIDialogManager* manager = nullptr;

    AIDialogManagerWindow() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        for (int d = 0; d < DIALOGS; ++d)
            AIDialogRegistry::create(Converter::str2kastr("Dialog " + std::to_string(d)), project,
                                     -1, false);
        frame = benchFrame();
        manager = AIDialogManager::create(frame, wxID_ANY);
        showInFrame(frame, manager);
        manager->initManager();
    }
    ~AIDialogManagerWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

void BM_AIDialogManagerRebuild(benchmark::State& state) {
    setUpOnce();
    AIDialogManagerWindow window;
    for (auto _ : state)
        window.manager->updateModelAndLayout();
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_AIDialogManagerRebuild)->Unit(benchmark::kMillisecond);

/// Yardstick: the 300 rows as bare entity rows filled into the same canvas and laid out.
void BM_AIDialogBareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    AIDialogManagerWindow window;
    KaCanvas* canvas = window.manager->getCanvas();
    PaintedSizer* sizer = window.manager->getSizer();
    Styles styles;
    styles.setShared(true);
    const auto dialogs = AIDialogRegistry::registeredItems(window.project);
    for (auto _ : state) {
        canvas->clear();
        for (const auto& dialog : dialogs) {
            auto* row = new PaintedAIDialog(&styles, dialog, false);
            row->setBusinessId(dialog->getId());
            sizer->addPainted(row);
        }
        canvas->layout(false, LayoutMode::Force);
    }
    canvas->clear();
}
BENCHMARK(BM_AIDialogBareRowsYardstick)->Unit(benchmark::kMillisecond);

/// An active event loop with the call-after dispatcher running, for the queued updates.
struct CallAfterScope {
    CallAfterScope() : loop(wxTheApp->GetTraits()->CreateEventLoop()), activate(loop.get()) {
        CallAfterDispatcher::start(*wxTheApp);
    }
    ~CallAfterScope() {
        CallAfterDispatcher::stop();
        wxTheApp->ProcessPendingEvents();
    }
    std::unique_ptr<wxEventLoopBase> loop;
    wxEventLoopActivator activate;
};

/// Service facts in maintenance, so that every update renews the tool tip.
struct MaintenanceFacts : OnlineServiceFacts {
    ServiceAvailability getAIDialogStatus() const override {
        return ServiceAvailability::UNAVAILABLE;
    }
};

/// 100 status changes raised on a worker thread (not timed), then the GUI thread's time until
/// every queued button update has run.
void BM_AIDialogStatusBurst(benchmark::State& state) {
    setUpOnce();
    AIDialogManagerWindow window;
    CallAfterScope dispatcher;
    OnlineServiceFacts::install(std::make_shared<MaintenanceFacts>());
    wxTheApp->ProcessPendingEvents();
    for (auto _ : state) {
        state.PauseTiming();
        std::thread worker([] {
            for (int i = 0; i < STATUS_BURST; ++i)
                OnlineServiceFacts::notifyChanged();
        });
        worker.join();
        state.ResumeTiming();
        wxTheApp->ProcessPendingEvents();
    }
    OnlineServiceFacts::install(nullptr);
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_AIDialogStatusBurst)->Unit(benchmark::kMicrosecond);

/// Yardstick: 100 weak call-afters that each set the same tool tip directly.
void BM_CallAfterToolTipYardstick(benchmark::State& state) {
    setUpOnce();
    AIDialogManagerWindow window;
    CallAfterScope dispatcher;
    const wxWeakRef<KaButton> button(window.manager->getHeadButton());
    const wxString tip = "AI Dialogue on selected passage (Temporarily unavailable)";
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < STATUS_BURST; ++i)
            SafeCallAfter(button, [tip](KaButton& b) { b.SetToolTip(tip); });
        state.ResumeTiming();
        wxTheApp->ProcessPendingEvents();
    }
}
BENCHMARK(BM_CallAfterToolTipYardstick)->Unit(benchmark::kMicrosecond);

// --- The mnemonic manager: a preset of 389 entries, a move among 2,000 shortcuts ---

constexpr int MNEMONICS = 2000;

/// A shown frame with the mnemonic manager over the process-wide list, emptied before and after.
struct MnemonicManagerWindow {
    wxFrame* frame = nullptr;
    MnemonicManager* manager = nullptr;

    MnemonicManagerWindow() {
        Mnemonics::getInstance().clear();
        frame = benchFrame();
        manager = MnemonicManager::create(frame);
        showInFrame(frame, manager);
    }
    ~MnemonicManagerWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Mnemonics::getInstance().clear();
    }
    /// The list becomes n shortcuts "m<i>" with a sentence each.
    void fill(int n) const {
        std::vector<Mnemonic> list;
        for (int i = 0; i < n; ++i)
            list.emplace_back(Converter::str2kastr("m" + std::to_string(i)),
                              Converter::str2kastr("A replacement text number " +
                                                   std::to_string(i) + " for the shortcut."));
        Command::execute(MnemonicCommand::createSetMnemonicsCommand(list));
    }
    /// The current list as bare rows in the manager's row style, filled and laid out.
    void bareRows() const {
        Styles& styles = *manager->getEvenRowStyles();
        KaCanvas* canvas = manager->getCanvas();
        PaintedSizer* sizer = manager->getSizer();
        canvas->clear();
        for (const Mnemonic& mnemonic : Mnemonics::getInstance().getMnemonics()) {
            auto* row = new PaintedMnemonic(&styles, mnemonic.getId());
            row->setBusinessId(mnemonic.getId());
            sizer->addPainted(row);
        }
        canvas->layout(false, LayoutMode::Force);
    }
};

/// The autocorrection preset chosen from the menu: parsed, set as one command, rows laid out.
void BM_MnemonicPresetLoad(benchmark::State& state) {
    setUpOnce();
    MnemonicManagerWindow window;
    for (auto _ : state) {
        wxCommandEvent event(wxEVT_BUTTON, MnemonicManager::ID_PRESET_AUTOCORRECTION_DE);
        window.manager->ProcessWindowEvent(event);
    }
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_MnemonicPresetLoad)->Unit(benchmark::kMillisecond);

/// Yardstick: the preset's 389 rows as bare rows filled into the same canvas and laid out.
void BM_MnemonicPresetBareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    MnemonicManagerWindow window;
    window.manager->importPreset(MnemonicPresets::autocorrectionDe());
    for (auto _ : state)
        window.bareRows();
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
    window.manager->getCanvas()->clear();
}
BENCHMARK(BM_MnemonicPresetBareRowsYardstick)->Unit(benchmark::kMillisecond);

/// One move in 2,000 shortcuts: the first one behind the last, as one command whose notice
/// rebuilds all rows.
void BM_MnemonicMoveAmong2000(benchmark::State& state) {
    setUpOnce();
    MnemonicManagerWindow window;
    window.fill(MNEMONICS);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Mnemonic> list = Mnemonics::getInstance().getMnemonics();
        const int first = list.front().getId();
        const int last = list.back().getId();
        state.ResumeTiming();
        Command::execute(
            MnemonicCommand::createMoveMnemonicCommand(first, last, RelativePosition::AFTER));
    }
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
}
BENCHMARK(BM_MnemonicMoveAmong2000)->Unit(benchmark::kMillisecond);

/// Yardstick: the 2,000 shortcuts as bare rows filled into the same canvas and laid out.
void BM_Mnemonic2000BareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    MnemonicManagerWindow window;
    window.fill(MNEMONICS);
    for (auto _ : state)
        window.bareRows();
    state.counters["rows"] = static_cast<double>(window.manager->getSizer()->size());
    window.manager->getCanvas()->clear();
}
BENCHMARK(BM_Mnemonic2000BareRowsYardstick)->Unit(benchmark::kMillisecond);

/// A shown frame with a job panel over `count` job records in upload, placed into the list of
/// a service client that reaches no service.
struct JobPanelWindow {
    AppCredentialsProvider provider;
    RynClient client{&provider};
    wxFrame* frame = nullptr;
    RynJobManager* manager = nullptr;
    std::vector<std::shared_ptr<RynJob>> jobs;

    explicit JobPanelWindow(int count) {
        for (int i = 0; i < count; ++i) {
            auto job = std::make_shared<RynJob>();
            job->setFilePath(L"/media/Interview " + std::to_wstring(i) + L".wav");
            job->setState(RynJob::State::IN_UPLOAD);
            job->setStateText(L"In upload");
            job->setProgressPercent(static_cast<std::uint32_t>(i % 100));
            client.getJobList().addJob(job);
            jobs.push_back(job);
        }
        frame = benchFrame();
        manager = RynJobManager::create(frame, &client);
        showInFrame(frame, manager);
        manager->layoutCanvas();
    }
    ~JobPanelWindow() {
        frame->Destroy();
        wxTheApp->Yield();
    }
};

void BM_JobPanelRebuild(benchmark::State& state) {
    setUpOnce();
    JobPanelWindow window(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        window.manager->layoutCanvas();
        window.manager->getCanvas()->Update();
    }
    state.counters["rows"] = static_cast<double>(window.manager->getRows().size());
}
BENCHMARK(BM_JobPanelRebuild)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

/// One upload's progress step: one job's percentage changes, the panel refreshes in place.
void BM_JobPanelProgressRefresh(benchmark::State& state) {
    setUpOnce();
    JobPanelWindow window(static_cast<int>(state.range(0)));
    std::vector<double> times;
    std::uint32_t percent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.jobs.front()->setProgressPercent(percent = (percent + 1) % 100);
        window.manager->onJobStateChanged(RynEventSlotData{});
        window.manager->getCanvas()->Update();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(BM_JobPanelProgressRefresh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

/// Yardstick: 500 bare file rows filled into the same canvas and laid out.
void BM_JobPanelBareRowsYardstick(benchmark::State& state) {
    setUpOnce();
    JobPanelWindow window(0);
    KaCanvas* canvas = window.manager->getCanvas();
    PaintedSizer* sizer = window.manager->getSizer();
    Styles styles;
    styles.setShared(true);
    for (auto _ : state) {
        canvas->clear();
        for (int i = 0; i < 500; ++i)
            sizer->addPainted(
                new PaintedRynFile(&styles, false, wxString::Format("/media/Interview %d.wav", i)));
        canvas->layout(false, LayoutMode::Force);
    }
    canvas->clear();
}
BENCHMARK(BM_JobPanelBareRowsYardstick)->Unit(benchmark::kMillisecond);

/// The JSON result of a recording of `words` words: two speakers taking turns every 40 to 80
/// words, a comma after every 12th word.
std::string transcriptResult(int words) {
    std::string json;
    json.reserve(static_cast<std::size_t>(words) * 140);
    json = "{\"results\":[";
    unsigned seed = 4711;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int speaker = 0;
    int left = 40 + static_cast<int>(next() % 41);
    double t = 0.0;
    for (int i = 0; i < words; ++i) {
        if (left-- == 0) {
            speaker = 1 - speaker;
            left = 40 + static_cast<int>(next() % 41);
        }
        const std::string label = speaker ? "spk_1" : "spk_0";
        char times[64];
        std::snprintf(times, sizeof times, "\"start_time\":%.3f,\"end_time\":%.3f", t, t + 0.25);
        t += 0.36;
        json += std::string(i == 0 ? "" : ",") + "{\"type\":\"word\"," + times +
                ",\"alternatives\":[{\"confidence\":0.93,\"content\":\"word" +
                std::to_string(i % 997) + "\",\"speaker\":\"" + label + "\"}]}";
        if (i % 12 == 11)
            json += ",{\"type\":\"punctuation\",\"alternatives\":[{\"confidence\":1.0,"
                    "\"content\":\",\",\"speaker\":\"" +
                    label + "\"}]}";
    }
    json += "]}";
    return json;
}

constexpr int TAKE_OVER_WORDS = 30000;

/// The in-process fake with one user, a client logged in to it over 127.0.0.1, one job created
/// at the fake the way the client creates it, finished with a 30,000-word result, and a shown
/// frame with a job panel over the client's list. Every worker ends with the client, before the
/// fake goes.
struct TakeOverWindow {
    const char* const email = "takeover-panel@fake-service.test";
    const char* const password = "Take-0ver-Panel!7";
    std::filesystem::path folder;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    std::shared_ptr<RynJob> job;
    wxEventLoop loop;
    std::unique_ptr<wxEventLoopActivator> active;
    wxFrame* frame = nullptr;
    RynJobManager* manager = nullptr;
    /// The longest `pumpOnce`: the events it found pending (an event handler, a paint) and the
    /// next one it waited for (at most 10 ms of waiting), in which the worker's finished
    /// download is handed over and the text is made.
    double longestStepMs = 0;

    TakeOverWindow()
        : folder(std::filesystem::temp_directory_path() /
                 ("ka-job-panel-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
        // A loop activated but not run stands in for the main loop: work for the top of the
        // main loop runs when the events are dispatched here.
        active = std::make_unique<wxEventLoopActivator>(&loop);
        kafake::Options options;
        options.workFolder = folder;
        fake = std::make_unique<kafake::FakeService>(options);
        kafake::Account account;
        account.email = email;
        account.password = password;
        fake->addAccount(account);
        provider.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(folder / "jobs");
        client->getTakeOver().setTakeOverAgainQuestion([](const std::string&) { return true; });
        client->login(Credentials(email, SecretValue(password)));
        pumpUntil([this] { return client->isLoggedIn(); });
        frame = benchFrame();
        manager = RynJobManager::create(frame, client.get());
        showInFrame(frame, manager);
        if (client->isLoggedIn())
            createFinishedJob();
        manager->layoutCanvas();
        pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    ~TakeOverWindow() {
        if (frame)
            frame->Destroy();
        pumpUntil([] { return false; }, std::chrono::milliseconds(100));
        client.reset();
        MainLoopGate::dropWaiting();
        fake.reset();
        active.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool ready() const { return job && job->getState() == RynJob::State::TRANSCRIPT_PROVIDED; }

    void createFinishedJob() {
        const auto rest = client->doLogin(true, RequestContextType::USER_ACTION);
        if (!rest)
            return;
        const auto made = benchsupport::createJobAtService(*rest, L"/media/Three hours.wav");
        if (!made)
            return;
        client->getJobList().addJob(made);
        client->getJobStore().saveJob(made);
        fake->setJobResult(made->getTechnicalId(), transcriptResult(TAKE_OVER_WORDS));
        fake->setJobStatus(made->getTechnicalId(), "TRANSCRIPT_PROVIDED");
        client->getPolling().updateJobs(std::vector<std::shared_ptr<RynJob>>{made});
        job = made;
    }

    /// Dispatches what is pending, then waits in the loop for the next event (10 ms at most).
    void pumpOnce() {
        const auto start = std::chrono::steady_clock::now();
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        loop.DispatchTimeout(10);
        longestStepMs = std::max(longestStepMs, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count());
    }
    /// Pumps until the condition holds or the time is up; the condition's last value.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            pumpOnce();
        }
        return true;
    }

    /// One take-over into a new active project; the seconds from the call until the new text
    /// is in the project, negative when it did not come or came without the transcript.
    double takeOverOnce() {
        // The record counts as ready again, as the row of a finished job offers it (the client
        // keeps a delivered job delivered whatever the service says); its earlier text is gone
        // with its project, and the question about taking it over again answers yes.
        job->setState(RynJob::State::TRANSCRIPT_PROVIDED);
        pumpUntil([this] { return !manager->isBusy(); });
        if (!ready())
            return -1.0;
        const auto project = ProjectRegistry::create();
        Project::setActiveProject(project);
        longestStepMs = 0;
        const auto start = std::chrono::steady_clock::now();
        manager->takeOver(job);
        const bool arrived =
            pumpUntil([&project] { return DocumentRegistry::getAllTexts(project).size() == 1; });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool whole = false;
        if (arrived) {
            // Every word of the result reached the text: "word0" to "word996", each with its space
            // at least six characters.
            const auto text = DocumentRegistry::getAllTexts(project).front();
            whole = text->getContent().size() >= static_cast<std::size_t>(TAKE_OVER_WORDS) * 5;
        }
        pumpUntil([this] { return !manager->isBusy(); });
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        return arrived && whole ? seconds : -1.0;
    }
};

/// The take-over of a finished 30,000-word job from the panel's call until the new text is in
/// the project (manual time), the download served by the in-process fake.
void BM_JobPanelTakeOver30kWords(benchmark::State& state) {
    setUpOnce();
    TakeOverWindow window;
    if (!window.ready()) {
        state.SkipWithError("the finished job could not be made at the fake");
        return;
    }
    if (window.takeOverOnce() < 0) { // warm-up of the caches and allocators
        state.SkipWithError("the warm-up take-over brought no text");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        const double seconds = window.takeOverOnce();
        if (seconds < 0) {
            state.SkipWithError("a take-over brought no text or not the whole transcript");
            break;
        }
        state.SetIterationTime(seconds);
        longest = std::max(longest, window.longestStepMs);
    }
    state.counters["longest_gui_step_ms"] = longest;
    state.counters["words"] = TAKE_OVER_WORDS;
}
BENCHMARK(BM_JobPanelTakeOver30kWords)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
