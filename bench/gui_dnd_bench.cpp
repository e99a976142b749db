// Drag and drop: the drop position finders asked once per mouse move over lists of 10,000 rows,
// laid out with the fixed-width measurer in a painted panel: the code system (100 top-level codes
// with 99 children each), the text list (2,500 texts with 3 persons each) and the group list
// (2,000 groups with 4 texts each). The text and group finders look at the 200 scopes nearest to
// the pointer. Runs without a display. Target: under 1 ms a call.
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Groupable.h"
#include "data/Memoable.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "dnd/DropSource.h"
#include "dnd/ListDropPositionFinders.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedText.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"

#include <benchmark/benchmark.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int ROWS = 10000;
constexpr int WIDTH = 300;

/// A column of rows in a painted panel that takes move drops between its rows; it lives until
/// the program ends.
struct RowList {
    explicit RowList(const std::vector<PaintedEntity*>& rows) {
        auto* sizer = PaintedBoxSizer::create(static_cast<int>(rows.size()), wxVERTICAL);
        panel.setSizer(sizer);
        panel.setExposeFullScope(false);
        for (PaintedEntity* row : rows) {
            row->getStyles()->setExpand(true);
            sizer->addPainted(row);
        }
        sizer->getStyles()->setDropMoveAllowed(true);
        sizer->setExposeFullScope(true);
        layout();
        sizer->findScope(FULL_SCOPE_ID)->setDropMoveAllowed(true);
        layout();
        height = panel.determineSpanningRect().height;
    }
    void layout() {
        panel.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, WIDTH, -1), Boundaries(),
                     LayoutMode::Force);
        panel.fillTree(true, LayoutMode::Force);
    }
    /// The whole list is visible: no drop is refused for an indicator out of view.
    std::unique_ptr<DropCanvasView> view() {
        return std::make_unique<PanelDropView>(&panel, wxRect(0, 0, WIDTH, height),
                                               panel.determineSpanningRect());
    }

    PaintedPanel panel;
    int height = 0;
};

std::any dragOf(const std::shared_ptr<Memoable>& item) {
    return std::weak_ptr<Memoable>(item);
}

/// Drag-overs at points that walk down the list and across it.
template <class Finder>
void dragOver(benchmark::State& state, Finder& finder, const RowList& list, const std::any& data) {
    int step = 0;
    int found = 0;
    for (auto _ : state) {
        const int y = (step * 7919) % list.height;
        const int x = (step * 13) % WIDTH;
        ++step;
        auto position = finder.findDropPositionFor(data, x, y, wxDragMove);
        found += position ? 1 : 0;
        benchmark::DoNotOptimize(position);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

struct CodeList {
    static CodeList& get() {
        static CodeList* instance = new CodeList();
        return *instance;
    }
    std::vector<std::shared_ptr<Code>> codes;
    std::unique_ptr<RowList> list;
    std::unique_ptr<CodeManagerDropPositionFinder> finder;

private:
    CodeList() {
        const std::shared_ptr<Project> project = ProjectRegistry::create();
        for (int top = 0; top < ROWS / 100; ++top) {
            auto parent = CodeRegistry::create(project->getRootCode(), u"Top code", -1, false);
            codes.push_back(parent);
            for (int child = 0; child < 99; ++child)
                codes.push_back(CodeRegistry::create(parent, u"A child code", -1, false));
        }
        std::vector<PaintedEntity*> rows;
        for (const auto& code : codes) {
            auto* row = new PaintedCode(code, false, Theme::ENTITY_DARK);
            row->setWithLevelIndent(true);
            row->updateLevel();
            row->getStyles()->setScaledIndent(16);
            rows.push_back(row);
        }
        list = std::make_unique<RowList>(rows);
        finder = std::make_unique<CodeManagerDropPositionFinder>(list->view());
    }
};

/// One drag-over of a code, across the indent thresholds.
void BM_CodeFinderDragOver(benchmark::State& state) {
    CodeList& codes = CodeList::get();
    dragOver(state, *codes.finder, *codes.list, dragOf(codes.codes[ROWS / 2 + 3]));
}
BENCHMARK(BM_CodeFinderDragOver)->Unit(benchmark::kMicrosecond);

struct TextList {
    static TextList& get() {
        static TextList* instance = new TextList();
        return *instance;
    }
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Person>> persons;
    std::unique_ptr<RowList> list;
    std::unique_ptr<TextManagerDropPositionFinder> finder;

private:
    TextList() {
        const std::shared_ptr<Project> project = ProjectRegistry::create();
        std::vector<PaintedEntity*> rows;
        for (int t = 0; t < ROWS / 4; ++t) {
            auto text = std::make_shared<Text>(u"An interview", project);
            texts.push_back(text);
            auto* row = new PaintedText(text, false, Theme::ENTITY_DARK);
            row->setBusinessId(text->getId());
            rows.push_back(row);
            for (const char16_t* name : {u"Interviewer", u"Anna", u"Ben"}) {
                auto person = std::make_shared<Person>(name, text, project);
                PersonRegistry::insert(person, text, -1, false);
                persons.push_back(person);
                auto* personRow = new PaintedPerson(person, false, Theme::ENTITY_DARK);
                personRow->setBusinessId(person->getId());
                rows.push_back(personRow);
            }
        }
        list = std::make_unique<RowList>(rows);
        finder = std::make_unique<TextManagerDropPositionFinder>(list->view());
    }
};

/// A text is placed among the texts, each with its persons as one block.
void BM_TextFinderDragOverText(benchmark::State& state) {
    TextList& texts = TextList::get();
    dragOver(state, *texts.finder, *texts.list, dragOf(texts.texts[ROWS / 8]));
}
BENCHMARK(BM_TextFinderDragOverText)->Unit(benchmark::kMicrosecond);

/// A person is placed among the persons of its own text (mostly far from the pointer: no place).
void BM_TextFinderDragOverPerson(benchmark::State& state) {
    TextList& texts = TextList::get();
    dragOver(state, *texts.finder, *texts.list, dragOf(texts.persons[ROWS / 8]));
}
BENCHMARK(BM_TextFinderDragOverPerson)->Unit(benchmark::kMicrosecond);

/// The group of each text row's layout id, as the group manager answers it.
class MapLookup : public GroupLayoutLookup {
public:
    int findGroupBusinessIdInLayout(int layoutId) const override { return find(layoutId); }
    int findParentGroupInLayout(int layoutId) const override { return find(layoutId); }
    std::unordered_map<int, int> groups;

private:
    int find(int layoutId) const {
        const auto it = groups.find(layoutId);
        return it == groups.end() ? -1 : it->second;
    }
};

struct GroupList {
    static GroupList& get() {
        static GroupList* instance = new GroupList();
        return *instance;
    }
    std::vector<std::shared_ptr<Group>> groups;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<PaintedText*> textRows;
    MapLookup lookup;
    std::unique_ptr<RowList> list;
    std::unique_ptr<GroupManagerDropPositionFinder> finder;

private:
    GroupList() {
        const std::shared_ptr<Project> project = ProjectRegistry::create();
        std::vector<PaintedEntity*> rows;
        for (int g = 0; g < ROWS / 5; ++g) {
            auto group = GroupRegistry::create(u"A group", project, -1, false);
            groups.push_back(group);
            auto* row = new PaintedGroup(group, false, Theme::ENTITY_DARK);
            row->setBusinessId(group->getId());
            rows.push_back(row);
            for (int m = 0; m < 4; ++m) {
                auto text = std::make_shared<Text>(u"A member", project);
                texts.push_back(text);
                group->add(std::weak_ptr<Groupable>(std::static_pointer_cast<Groupable>(text)));
                auto* textRow = new PaintedText(text, false, Theme::ENTITY_DARK);
                textRow->setBusinessId(text->getId());
                lookup.groups[textRow->getId()] = group->getId();
                textRows.push_back(textRow);
                rows.push_back(textRow);
            }
        }
        list = std::make_unique<RowList>(rows);
        finder = std::make_unique<GroupManagerDropPositionFinder>(list->view(), &lookup);
    }
};

/// A group is placed among the groups, each with its members as one block.
void BM_GroupFinderDragOverGroup(benchmark::State& state) {
    GroupList& groups = GroupList::get();
    dragOver(state, *groups.finder, *groups.list, dragOf(groups.groups[ROWS / 10]));
}
BENCHMARK(BM_GroupFinderDragOverGroup)->Unit(benchmark::kMicrosecond);

/// Runs the benchmark's drag-overs inside the drag, as the toolkit's loop would.
class BenchLoop : public DragLoop {
public:
    explicit BenchLoop(std::function<void()> body) : body(std::move(body)) {
        DropSourceBase::setDragLoop(this);
    }
    ~BenchLoop() override { DropSourceBase::setDragLoop(nullptr); }
    bool canRun() const override { return true; }
    wxDragResult run(DropSourceBase&, int) override {
        body();
        return wxDragNone;
    }

private:
    std::function<void()> body;
};

/// A member is placed among the rows of its own group, during a drag of its row.
void BM_GroupFinderDragOverMember(benchmark::State& state) {
    GroupList& groups = GroupList::get();
    static wxWindow uncreated;
    const std::size_t member = ROWS / 10;
    DropSource source(&uncreated, 1);
    source.setDragHandle(groups.textRows[member]);
    const std::any data = dragOf(groups.texts[member]);
    source.setInternalData(data);
    BenchLoop loop([&] { dragOver(state, *groups.finder, *groups.list, data); });
    source.DoDragDrop(wxDrag_AllowMove);
}
BENCHMARK(BM_GroupFinderDragOverMember)->Unit(benchmark::kMicrosecond);

} // namespace
