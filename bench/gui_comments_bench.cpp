// The comment selector over 2,000 memos of 2,000 texts in multi-owner mode: the first offer until
// the tabs and the popup are laid out, the same memos offered again in another order, a choice
// from the popup (the memo moves to the front, tabs and popup laid out again) and a tab click.
// Yardsticks in the same run: 2,000 memo entries built and laid out directly (three on a canvas,
// the rest in the popup's canvas), and collecting the 2,000 memos from their owners into a list.
// Targets: first offer and popup choice at most 1.3 times the first yardstick, the repeated
// offer at most 2 times the second, the tab click at most 0.1 times the first. Needs a display
// (xvfb-run).
#include "commands/CommandRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/CommentPopup.h"
#include "editor/CommentSelector.h"
#include "entityrows/PaintedComment.h"
#include "gui/GuiSizes.h"
#include "gui/StyleSets.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSizer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int MEMOS = 2000;

/// 2,000 texts with one memo each in an active project, and a shown frame with a selector.
struct CommentsWindow {
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Memo>> memos;
    wxFrame* frame = nullptr;
    CommentSelector* selector = nullptr;

    CommentsWindow() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        for (int t = 0; t < MEMOS; ++t) {
            const kastr content = u"Words of a text.";
            auto text = DocumentRegistry::createText(
                Converter::str2kastr("Text " + std::to_string(t)), content,
                Document::computeParaStarts(content), project);
            DocumentRegistry::insert(text, -1, project, false);
            auto memo = std::make_shared<Memo>(text, project);
            text->addMemo(memo);
            texts.push_back(text);
            memos.push_back(memo);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(900, 200));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        selector = CommentSelector::create(frame, 150);
        frame->GetSizer()->Add(selector, 0, wxEXPAND);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 30; ++i)
            wxTheApp->Yield();
    }
    ~CommentsWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    CommentSelectorData all() const {
        CommentSelectorData data;
        for (const auto& memo : memos)
            data.memos.push_back(memo);
        return data;
    }
    /// The tabs and the popup's rows laid out, as the popup lays them out when it opens.
    void offer(CommentSelectorData data) {
        selector->setData(std::move(data));
        selector->getPopup()->relayout();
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

CommentsWindow& window() {
    setUpOnce();
    static CommentsWindow* shared = new CommentsWindow();
    return *shared;
}

void BM_FirstOffer(benchmark::State& state) {
    CommentsWindow& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.selector->clear();
        CommentSelectorData data = w.all();
        state.ResumeTiming();
        w.offer(std::move(data));
    }
}
BENCHMARK(BM_FirstOffer)->Unit(benchmark::kMillisecond);

void BM_EntriesYardstick(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    KaCanvas* tabs = w.selector->getTabCanvas();
    KaOptionCanvas* rows = w.selector->getPopup()->getCanvas();
    EntityStyles shared(Theme::ENTITY_DARK);
    shared.setExpand(true);
    shared.setShared(true);
    for (auto _ : state) {
        tabs->clear();
        rows->clear();
        for (int i = 0; i < MEMOS; ++i) {
            const auto& memo = w.memos[static_cast<std::size_t>(i)];
            if (i < 3) {
                auto* styles = new EntityStyles(Theme::ENTITY_ON_COMMENT);
                styles->setProportion(1);
                tabs->getSizer()->addPainted(new PaintedComment(styles, memo, false));
            } else {
                auto* row = new PaintedComment(&shared, memo, false);
                row->setShortLabel(true);
                rows->getSizer()->addPainted(row);
            }
        }
        tabs->layout(true, LayoutMode::Force);
        w.selector->getPopup()->relayout();
    }
    tabs->clear();
    rows->clear();
}
BENCHMARK(BM_EntriesYardstick)->Unit(benchmark::kMillisecond);

void BM_RepeatedOffer(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    w.offer(w.all());
    CommentSelectorData shuffled = w.all();
    std::shuffle(shuffled.memos.begin(), shuffled.memos.end(), std::mt19937(7));
    for (auto _ : state)
        w.selector->setData(shuffled);
}
BENCHMARK(BM_RepeatedOffer)->Unit(benchmark::kMicrosecond);

void BM_CollectYardstick(benchmark::State& state) {
    CommentsWindow& w = window();
    const TypeFilter<DataItemType> kinds = TypeFilter<DataItemType>::exact(DataItemType::Memo) ||
                                           TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    for (auto _ : state) {
        CommentSelectorData data;
        for (const auto& text : w.texts)
            for (const auto& memo : text->getMemos(kinds))
                data.memos.push_back(memo);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_CollectYardstick)->Unit(benchmark::kMicrosecond);

void BM_PopupChoice(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    w.offer(w.all());
    for (auto _ : state) {
        // The last memo of the order lies in the popup; choosing it moves it to the front.
        const std::weak_ptr<Memo> chosen = w.selector->getTabOrder().back();
        w.selector->select(chosen, true);
        w.selector->getPopup()->relayout();
    }
}
BENCHMARK(BM_PopupChoice)->Unit(benchmark::kMillisecond);

void BM_TabClick(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    w.offer(w.all());
    int i = 0;
    for (auto _ : state) {
        const std::weak_ptr<Memo> tab = w.selector->getTabOrder()[static_cast<std::size_t>(1 + i)];
        i = 1 - i;
        w.selector->select(tab, false);
    }
}
BENCHMARK(BM_TabClick)->Unit(benchmark::kMicrosecond);

} // namespace
