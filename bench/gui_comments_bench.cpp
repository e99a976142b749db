// The comment selector over 2,000 memos of 2,000 texts in multi-owner mode: the first offer until
// the tabs and the popup are laid out, the same memos offered again in another order, a choice
// from the popup (the memo moves to the front, tabs and popup laid out again) and a tab click.
// Yardsticks in the same run: 2,000 memo entries built and laid out directly (three on a canvas,
// the rest in the popup's canvas), and collecting the 2,000 memos from their owners into a list.
// Targets: first offer and popup choice at most 1.3 times the first yardstick, the repeated
// offer at most 2 times the second, the tab click at most 0.1 times the first. The comment
// area's figures follow below. Needs a display (xvfb-run).
#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "analysis/FilterHubs.h"
#include "commands/CommandRegistry.h"
#include "controllers/FilterCommentSelectorController.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/CommentPopup.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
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
    // Disposed rows are deleted later, by the canvas: their shared styles outlive the run.
    static EntityStyles* const shared = [] {
        auto* styles = new EntityStyles(Theme::ENTITY_DARK);
        styles->setExpand(true);
        styles->setShared(true);
        return styles;
    }();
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
                auto* row = new PaintedComment(shared, memo, false);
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

// --- The comment area ------------------------------------------------------------------------
// A tab click that loads a memo of 10,000 words, and the return to an owner whose position is
// stored, against the memo editor's own fill of the same memo; a filter of 2,000 texts with a
// memo each changed by one text until the tabs are laid out again (multi-owner), against the
// same collection and `setData` called directly.

namespace {

kastr tenThousandWords() {
    kastr out;
    for (int p = 0; p < 500; ++p) {
        if (p > 0)
            out += u'\u2029';
        for (int w = 0; w < 20; ++w)
            out += w ? u" word" : u"Word";
    }
    return out;
}

/// Two texts with a memo of 10,000 words each, shown in a comment area.
struct AreaWindow {
    std::shared_ptr<Project> project;
    std::shared_ptr<Memo> first;
    std::shared_ptr<Memo> second;
    wxFrame* frame = nullptr;
    CommentArea* area = nullptr;

    AreaWindow() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        const kastr content = tenThousandWords();
        for (std::shared_ptr<Memo>* memo : {&first, &second}) {
            auto text = DocumentRegistry::createText(u"T", u"t", {0}, project);
            DocumentRegistry::insert(text, -1, project, false);
            *memo = std::make_shared<Memo>(text, project);
            (*memo)->setContent(content, Document::computeParaStarts(content));
            text->addMemo(*memo);
            DocumentRegistry::insert(*memo, -1, project, false);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(900, 700));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        area = CommentArea::create(frame, wxID_ANY);
        frame->GetSizer()->Add(area, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 30; ++i)
            wxTheApp->Yield();
    }
    ~AreaWindow() {
        frame->Destroy();
        wxTheApp->Yield();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    void offer() { area->getCommentSelector()->setData(CommentSelectorData{{first, second}}); }
};

AreaWindow& areaWindow() {
    setUpOnce();
    static AreaWindow* shared = new AreaWindow();
    return *shared;
}

void BM_TabClickLoadsMemo(benchmark::State& state) {
    AreaWindow& w = areaWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w.area->clear(); // no stored positions
        w.offer();
        state.ResumeTiming();
        w.area->getCommentSelector()->select(w.second, false);
    }
}
BENCHMARK(BM_TabClickLoadsMemo)->Unit(benchmark::kMillisecond);

void BM_ReturnToStoredOwner(benchmark::State& state) {
    AreaWindow& w = areaWindow();
    w.area->clear();
    w.offer();
    Editor* editor = w.area->getCommentEditor();
    editor->setCaretPositionAndScroll(30000, w.first, 2);
    w.area->getCommentSelector()->select(w.second, false);
    editor->setCaretPositionAndScroll(20000, w.second, 2);
    bool toFirst = true;
    for (auto _ : state) {
        w.area->getCommentSelector()->select(toFirst ? w.first : w.second, false);
        toFirst = !toFirst;
    }
}
BENCHMARK(BM_ReturnToStoredOwner)->Unit(benchmark::kMillisecond);

void BM_MemoFillYardstick(benchmark::State& state) {
    AreaWindow& w = areaWindow();
    Editor* editor = w.area->getCommentEditor();
    for (auto _ : state) {
        editor->clear();
        editor->addText(w.second);
        editor->renderAll(true, kastr());
    }
}
BENCHMARK(BM_MemoFillYardstick)->Unit(benchmark::kMillisecond);

/// A filter record set from outside; every record raises FILTER_CHANGED.
class BenchFilter : public FilterBase<FilterData, FilterState>, public FilterDataInterface {
public:
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void setData(FilterData value) override {
        data = std::move(value);
        notifyFilterAction(FilterAction::FILTER_CHANGED);
    }
    void setFilterData(FilterData value) override { setData(std::move(value)); }
    FilterData getFilterData() const override { return data; }
};

void BM_FilterChangeOfOneText(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    BenchFilter filter;
    FilterCommentSelectorController controller;
    controller.setCommentSelector(w.selector);
    controller.setFilter(&filter);
    FilterData all;
    all.setTexts(w.texts);
    FilterData lessOne;
    lessOne.setTexts(std::vector<std::shared_ptr<Text>>(w.texts.begin(), w.texts.end() - 1));
    filter.setData(all);
    bool full = false;
    for (auto _ : state) {
        filter.setData(full ? all : lessOne);
        full = !full;
    }
    w.selector->clear();
}
BENCHMARK(BM_FilterChangeOfOneText)->Unit(benchmark::kMillisecond);

void BM_FilterChangeYardstick(benchmark::State& state) {
    CommentsWindow& w = window();
    w.selector->clear();
    const TypeFilter<DataItemType> kinds = TypeFilter<DataItemType>::exact(DataItemType::Memo) ||
                                           TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    const auto offer = [&](std::size_t count) {
        CommentSelectorData data;
        for (std::size_t t = 0; t < count; ++t)
            for (const auto& memo : w.texts[t]->getMemos(kinds))
                data.memos.push_back(memo);
        w.selector->setData(std::move(data));
    };
    offer(w.texts.size());
    bool full = false;
    for (auto _ : state) {
        offer(full ? w.texts.size() : w.texts.size() - 1);
        full = !full;
    }
    w.selector->clear();
}
BENCHMARK(BM_FilterChangeYardstick)->Unit(benchmark::kMillisecond);

} // namespace
