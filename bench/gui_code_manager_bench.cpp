// The code manager over a generated project of 5,000 codes (nested up to eight levels deep, one
// top-level subtree of 500 codes among them) and 100,000 codings: `initManager`; a three-part
// search pattern applied (matching, expansion, DirtyOnly layout) and its matching alone; a
// keystroke in the search field; a coding click to its recounted row; 1,000 codings in one context;
// one row laid out again; the subtree of 500 codes moved; the FUSION look-up per mouse move.
// Yardsticks in the same run: 5,000 bare entity rows filled and laid out; a case-insensitive
// substring scan of the names; one coding command plus `updateItemCount` on every row done
// directly; a bare `wxTimer::StartOnce`; a full rebuild of the tree; the code-tree finder's
// `findDropPosition` at the same point. Needs a display (xvfb-run).
#include "ProjectGenerator.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "entityrows/PaintedCode.h"
#include "managers/CodeManager.h"
#include "managers/CodeSearchPattern.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSizer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Range.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

constexpr int SUBTREE = 500;

/// The generated project, active, with a shown code manager over it.
struct CodeManagerWindow {
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    CodeManager* manager = nullptr;
    std::vector<std::shared_ptr<Code>> codes;
    std::shared_ptr<Text> text;
    /// The top-level code of 500 (itself, 20 children and 479 grandchildren).
    std::shared_ptr<Code> subtree;

    CodeManagerWindow() {
        setUpOnce();
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 2000;
        options.codes = 5000 - SUBTREE;
        options.codeLevels = 8;
        options.codings = 100000;
        project = generateProject(options);
        subtree = CodeRegistry::create(project->getRootCode(), u"Subtree", -1, false);
        std::vector<std::shared_ptr<Code>> children;
        for (int i = 0; i < 20; ++i)
            children.push_back(CodeRegistry::create(
                subtree, u"Branch " + Converter::str2kastr(std::to_string(i)), -1, false));
        for (int i = 0; i < SUBTREE - 21; ++i)
            CodeRegistry::create(children[i % 20],
                                 u"Leaf " + Converter::str2kastr(std::to_string(i)), -1, false);
        Project::setActiveProject(project);
        codes = project->getCodes();
        text = DocumentRegistry::getAllTexts(project).front();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(420, 900));
        manager = CodeManager::create(frame);
        manager->SetSize(frame->GetClientSize());
        frame->Show();
        for (int i = 0; i < 30; ++i)
            wxTheApp->Yield();
        manager->initManager();
    }
    ~CodeManagerWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

CodeManagerWindow& window() {
    static CodeManagerWindow* shared = new CodeManagerWindow;
    return *shared;
}

void BM_CodeManagerInit(benchmark::State& state) {
    CodeManagerWindow& w = window();
    for (auto _ : state)
        w.manager->initManager();
    state.counters["rows"] = static_cast<double>(w.manager->getSizer()->size());
    // The first code is a top-level one.
    int levels = 0;
    for (const auto& code : w.codes)
        levels = std::max(levels, code->getDepth() - w.codes.front()->getDepth() + 1);
    state.counters["levels"] = levels;
}
BENCHMARK(BM_CodeManagerInit)->Unit(benchmark::kMillisecond);

void BM_BareCodeRowsYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    KaCanvas* canvas = w.manager->getCanvas();
    Styles styles;
    styles.setShared(true);
    for (auto _ : state) {
        canvas->clear();
        for (const auto& code : w.codes) {
            auto* row = new PaintedCode(&styles, code, false);
            row->setBusinessId(code->getId());
            row->setWithCount(true);
            row->updateItemCount();
            w.manager->getSizer()->addPainted(row);
        }
        canvas->layout(false, LayoutMode::Force);
    }
    w.manager->initManager();
}
BENCHMARK(BM_BareCodeRowsYardstick)->Unit(benchmark::kMillisecond);

const kastr THREE_PARTS = u"ode 1*5;ode 4?;xyz";

void BM_CodeSearchApply(benchmark::State& state) {
    CodeManagerWindow& w = window();
    for (auto _ : state) {
        w.manager->getSearchField()->changeValue(wxString::FromUTF8("ode 1*5;ode 4?;xyz"));
        wxCommandEvent typed(wxEVT_TEXT);
        w.manager->getSearchField()->GetEventHandler()->ProcessEvent(typed);
        w.manager->applyCodeFilter();
        state.PauseTiming();
        w.manager->clearCodeSearchFilter();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodeSearchApply)->Unit(benchmark::kMillisecond);

void BM_CodeSearchMatching(benchmark::State& state) {
    CodeManagerWindow& w = window();
    int matched = 0;
    for (auto _ : state) {
        const CodeSearchPattern pattern(THREE_PARTS);
        matched = 0;
        for (const auto& code : w.codes)
            matched += pattern.matches(code->getName()) ? 1 : 0;
    }
    state.counters["matched"] = matched;
}
BENCHMARK(BM_CodeSearchMatching)->Unit(benchmark::kMillisecond);

/// Yardstick: a case-insensitive substring scan of the names (ASCII folding).
void BM_NameScanYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    const kastr needle = u"ode 1";
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const auto& code : w.codes) {
            kastr name = code->getName();
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char16_t c) { return c < 128 ? std::tolower(c) : c; });
            matched += name.find(needle) != kastr::npos ? 1 : 0;
        }
    }
    state.counters["matched"] = matched;
}
BENCHMARK(BM_NameScanYardstick)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    CodeManagerWindow& w = window();
    wxCommandEvent typed(wxEVT_TEXT);
    for (auto _ : state)
        w.manager->getSearchField()->GetEventHandler()->ProcessEvent(typed);
    w.manager->clearCodeSearchFilter();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_BareTimerStartYardstick(benchmark::State& state) {
    wxTimer timer;
    for (auto _ : state)
        timer.StartOnce(300);
    timer.Stop();
}
BENCHMARK(BM_BareTimerStartYardstick)->Unit(benchmark::kMicrosecond);

/// A coding made as the CLICK_CODE subscriber makes it, to the recounted and repainted row.
void BM_CodingClick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    const auto code = w.codes[10];
    for (auto _ : state) {
        PassageCommand::executeNewCoding(w.text, Range(3, 2), code);
        w.manager->getCanvas()->Update();
        state.PauseTiming();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodingClick)->Unit(benchmark::kMicrosecond);

/// For reading the click's figure: the same coding with the manager's recount and DirtyOnly
/// layout, the paint left out of the timing.
void BM_CodingClickWithoutPaint(benchmark::State& state) {
    CodeManagerWindow& w = window();
    const auto code = w.codes[10];
    for (auto _ : state) {
        PassageCommand::executeNewCoding(w.text, Range(3, 2), code);
        state.PauseTiming();
        w.manager->getCanvas()->Update();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodingClickWithoutPaint)->Unit(benchmark::kMicrosecond);

/// One row of the 5,000 laid out again (as a recount whose count needs more room would), the
/// DirtyOnly layout of the canvas without paint.
void BM_OneRowRelayout(benchmark::State& state) {
    CodeManagerWindow& w = window();
    LayoutSupport* row = w.manager->getSizer()->getSizerItems()[10].getElement();
    const auto* root = dynamic_cast<const PaintedBoxSizer*>(w.manager->getSizer());
    const std::uint64_t checks = root ? root->getFlowCheckCount() : 0;
    for (auto _ : state) {
        row->markDirty();
        w.manager->getSizer()->markDirty();
        w.manager->getCanvas()->reLayout(LayoutMode::DirtyOnly);
    }
    // How often the rows were walked to decide the sizer's fast path.
    state.counters["flow_checks"] = root ? double(root->getFlowCheckCount() - checks) : -1.0;
    state.counters["fast_path"] = root && root->supportsDirtyOnlyFastPath() ? 1.0 : 0.0;
}
BENCHMARK(BM_OneRowRelayout)->Unit(benchmark::kMicrosecond);

/// Yardstick: the coding command plus `updateItemCount` on every row, done directly.
void BM_CodingAndRecountAllYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    const auto code = w.codes[10];
    for (auto _ : state) {
        PassageCommand::executeNewCoding(w.text, Range(3, 2), code);
        for (const PaintedSizerItem& item : *w.manager->getSizer())
            if (auto* row = dynamic_cast<PaintedCode*>(item.getElement()))
                row->updateItemCount();
        state.PauseTiming();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodingAndRecountAllYardstick)->Unit(benchmark::kMicrosecond);

void BM_ThousandCodingsInOneContext(benchmark::State& state) {
    CodeManagerWindow& w = window();
    int recounts = 0;
    for (auto _ : state) {
        const int before = w.manager->getRecountCount();
        CommandChain chain(w.project, UNDO_CONTEXT_CODE_MULTI_SELECTION);
        std::vector<std::shared_ptr<Coding>> made(1000);
        for (int i = 0; i < 1000; ++i)
            PassageCommand::chainNewCoding(chain, w.text, Range(0, 2), w.codes[i % 50], made[i]);
        chain.execute();
        recounts = w.manager->getRecountCount() - before;
        state.PauseTiming();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
    state.counters["recounts"] = recounts;
}
BENCHMARK(BM_ThousandCodingsInOneContext)->Unit(benchmark::kMillisecond);

void BM_FusionLookUpPerMove(benchmark::State& state) {
    CodeManagerWindow& w = window();
    const std::any dragged = std::weak_ptr<Memoable>(w.codes[3]);
    const wxPoint point(30, 100);
    for (auto _ : state)
        w.manager->showFusionAt(dragged, point);
}
BENCHMARK(BM_FusionLookUpPerMove)->Unit(benchmark::kMicrosecond);

void BM_FinderYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    CodeManagerDropPositionFinder finder(w.manager->getCanvas());
    const std::any dragged = std::weak_ptr<Memoable>(w.codes[3]);
    for (auto _ : state)
        benchmark::DoNotOptimize(finder.findDropPositionFor(dragged, 30, 100, wxDragMove));
}
BENCHMARK(BM_FinderYardstick)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

/// Yardstick: the same 1,000 codings in one context with no manager listening (the project is
/// not the active one while they run).
void BM_ThousandCodingsCommandsYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    Project::setActiveProject(nullptr);
    for (auto _ : state) {
        CommandChain chain(w.project, UNDO_CONTEXT_CODE_MULTI_SELECTION);
        std::vector<std::shared_ptr<Coding>> made(1000);
        for (int i = 0; i < 1000; ++i)
            PassageCommand::chainNewCoding(chain, w.text, Range(0, 2), w.codes[i % 50], made[i]);
        chain.execute();
        state.PauseTiming();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
    Project::setActiveProject(w.project);
}
BENCHMARK(BM_ThousandCodingsCommandsYardstick)->Unit(benchmark::kMillisecond);

/// The subtree of 500 codes moved under another top-level code, to the laid-out canvas (what a
/// drop between rows calls).
void BM_MoveSubtree(benchmark::State& state) {
    CodeManagerWindow& w = window();
    std::shared_ptr<Code> target;
    for (const auto& code : w.project->getRootCode()->getChildren())
        if (code != w.subtree) {
            target = code;
            break;
        }
    int moved = 0;
    for (auto _ : state) {
        moved += w.manager->moveCode(target, w.subtree, 0) ? 1 : 0;
        state.PauseTiming();
        CommandRegistry::undo(w.project);
        state.ResumeTiming();
    }
    state.counters["subtree"] = static_cast<double>(w.subtree->getDescendants().size() + 1);
    state.counters["moved_share"] = double(moved) / double(state.iterations());
}
BENCHMARK(BM_MoveSubtree)->Unit(benchmark::kMillisecond);

/// Yardstick: the full rebuild of the tree's rows from the project, laid out.
void BM_FullRebuildYardstick(benchmark::State& state) {
    CodeManagerWindow& w = window();
    for (auto _ : state)
        w.manager->updateModelAndLayout();
}
BENCHMARK(BM_FullRebuildYardstick)->Unit(benchmark::kMillisecond);

} // namespace
