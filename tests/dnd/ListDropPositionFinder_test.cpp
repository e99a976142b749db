// The list finders on a column of rows in a painted panel, without a window: the neighbour and
// side, the refused no-op drops, the line's place and the visible-area test.

#include "DropListTestSupport.h"
#include "common/scripted_drag_loop.h"
#include "dnd/ListDropPositionFinders.h"

#include "data/AIDialog.h"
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
#include "dnd/DnDController.h"
#include "dnd/DropSource.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedMnemonic.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedText.h"
#include "gui/TextMeasurer.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include <wx/window.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ROW_HEIGHT = 44;

std::shared_ptr<Group> makeGroup(const kastr& name, const std::shared_ptr<Project>& project,
                                 const std::vector<std::shared_ptr<Text>>& members) {
    auto group = GroupRegistry::create(name, project, -1, false);
    for (const auto& member : members)
        group->add(std::weak_ptr<Groupable>(std::static_pointer_cast<Groupable>(member)));
    return group;
}

std::weak_ptr<Memoable> groupDrag(const std::shared_ptr<Group>& group) {
    return std::static_pointer_cast<Memoable>(group);
}

/// Rows stretched across a column of 200 pixels that takes move drops; by default four
/// mnemonic rows of ids 11 to 14, 44 pixels high.
template <class Finder> struct Column {
    Column()
        : Column([this](int index) -> Painted* {
              return index < 4 ? new PaintedMnemonic(&styles, 11 + index) : nullptr;
          }) {}
    /// The rows the function makes for the indices 0, 1, ... until it gives null.
    explicit Column(const std::function<Painted*(int)>& makeRow) {
        styles.setScaledHeight(BaseSize<int>(ROW_HEIGHT)).setShared(true);
        for (int index = 0;; ++index) {
            Painted* row = makeRow(index);
            if (!row)
                break;
            row->getStyles()->setExpand(true);
            list.add(row);
        }
        list.acceptDrops(wxDragMove);
        std::unique_ptr<PanelDropView> owned = list.view(wxRect(0, 0, 200, 400));
        view = owned.get();
        finder = std::make_unique<Finder>(std::move(owned));
    }

    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    Styles styles;
    katest::DropList list{wxVERTICAL, wxSize(200, 400), 4};
    PanelDropView* view = nullptr;
    std::unique_ptr<Finder> finder;
};

using MnemonicColumn = Column<MnemonicManagerDropPositionFinder>;

/// English texts and an in-memory project, active while the test runs (also when it stops at
/// a failed assertion).
class ListDropPositionFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Project> project;
};

int neighborId(const DropPosition& position) {
    return position.getNeighbor().getReference().getPainted()->getBusinessId();
}

TEST_F(ListDropPositionFinderTest, MnemonicRowsFindTheOtherRowsSideAndRefuseNoOpDrops) {
    MnemonicColumn column;
    ASSERT_EQ(column.view->getSpanningRect().GetBottom() + 1, 4 * ROW_HEIGHT);
    const int t = column.finder->lineThickness();
    using R = RelativePosition;
    struct Case {
        std::any data;
        wxPoint point;
        int neighbor; // -1: no position
        R relation;
        int lineY;
    };
    const std::vector<Case> cases = {
        {12, wxPoint(10, 5), 11, R::BEFORE, 0},
        {12, wxPoint(10, 30), -1, R::NONE, 0},     // after 11 is where 12 already is
        {12, wxPoint(10, 95), -1, R::NONE, 0},     // before 13 likewise
        {12, wxPoint(10, 50), -1, R::NONE, 0},     // over itself: the nearest other row is 11
        {12, wxPoint(10, 120), 13, R::AFTER, 132}, // under the neighbour
        {11, wxPoint(10, 170), 14, R::AFTER, 4 * ROW_HEIGHT - t},      // kept inside at the bottom
        {std::any(), wxPoint(10, 5), 11, R::BEFORE, 0},                // no data: id -1 goes on
        {std::any(std::string("12")), wxPoint(10, 5), -1, R::NONE, 0}, // another kind
    };
    for (const Case& c : cases) {
        const auto found =
            column.finder->findDropPositionFor(c.data, c.point.x, c.point.y, wxDragMove);
        if (c.neighbor < 0) {
            EXPECT_FALSE(found) << c.point.y;
            continue;
        }
        ASSERT_TRUE(found) << c.point.y;
        EXPECT_EQ(neighborId(*found), c.neighbor) << c.point.y;
        EXPECT_EQ(found->getRelativeToNeighbor(), c.relation) << c.point.y;
        EXPECT_EQ(found->getIndicatorPos(), wxPoint(0, c.lineY)) << c.point.y;
        EXPECT_EQ(found->getVirtualPos(), c.point);
        EXPECT_TRUE(found->getDropArea().getReference().hasSizer());
        EXPECT_FALSE(found->hasTargetData());
    }

    // Drag results other than copy and move find no drop area.
    EXPECT_FALSE(column.finder->findDropPositionFor(std::any(12), 10, 5, wxDragLink));
    EXPECT_FALSE(column.finder->findDropPositionFor(std::any(12), 10, 5, wxDragCopy))
        << "the column takes moves only";
}

TEST_F(ListDropPositionFinderTest, APositionWhoseLineIsOutOfViewIsNotOffered) {
    MnemonicColumn column;
    ASSERT_TRUE(column.finder->findDropPositionFor(std::any(11), 10, 120, wxDragMove));
    column.view->setVisibleArea(wxRect(0, 0, 200, 130)); // the line at y 132 is out of view
    EXPECT_FALSE(column.finder->findDropPositionFor(std::any(11), 10, 120, wxDragMove));
    // The BEFORE line on the same row's top is still in view.
    const auto before = column.finder->findDropPositionFor(std::any(11), 10, 92, wxDragMove);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->getIndicatorPos(), wxPoint(0, 88));
}

TEST_F(ListDropPositionFinderTest, AIDialogRowsAreReorderedForADraggedLivingDialogOnly) {
    std::vector<std::shared_ptr<AIDialog>> dialogs;
    for (const char16_t* name : {u"First", u"Second", u"Third"})
        dialogs.push_back(std::make_shared<AIDialog>(name, project));
    {
        Column<AIDialogManagerDropPositionFinder> column([&](int index) -> Painted* {
            if (index >= static_cast<int>(dialogs.size()))
                return nullptr;
            auto* row = new PaintedAIDialog(dialogs[index], false, Theme::ENTITY_DARK);
            row->getStyles()->setScaledHeight(BaseSize<int>(ROW_HEIGHT));
            row->setBusinessId(dialogs[index]->getId());
            return row;
        });
        const int t = column.finder->lineThickness();
        const std::weak_ptr<Memoable> third = dialogs[2];
        const auto before = column.finder->findDropPositionFor(third, 10, 5, wxDragMove);
        ASSERT_TRUE(before);
        EXPECT_EQ(neighborId(*before), dialogs[0]->getId());
        EXPECT_EQ(before->getIndicatorPos(), wxPoint(0, 0));
        // Formula of the entity lists: an AFTER line on the neighbour's last pixel row.
        const std::weak_ptr<Memoable> first = dialogs[0];
        const auto after = column.finder->findDropPositionFor(first, 10, 70, wxDragMove);
        ASSERT_TRUE(after);
        EXPECT_EQ(neighborId(*after), dialogs[1]->getId());
        EXPECT_EQ(after->getRelativeToNeighbor(), RelativePosition::AFTER);
        EXPECT_EQ(after->getIndicatorPos(), wxPoint(0, 2 * ROW_HEIGHT - 1));
        const auto last = column.finder->findDropPositionFor(first, 10, 120, wxDragMove);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->getIndicatorPos(), wxPoint(0, 3 * ROW_HEIGHT - t - 1));
        EXPECT_FALSE(column.finder->findDropPositionFor(first, 10, 30, wxDragMove))
            << "the first dialog already stands before the second";

        // No dialog, a mnemonic id, an expired dialog: no place.
        std::weak_ptr<Memoable> gone;
        {
            auto temporary = std::make_shared<AIDialog>(u"Gone", project);
            gone = temporary;
        }
        for (const std::any& data : {std::any(), std::any(12), std::any(gone)})
            EXPECT_FALSE(column.finder->findDropPositionFor(data, 10, 5, wxDragMove));
    }
}

TEST_F(ListDropPositionFinderTest, TheSearchFilterPlacesAnItemAmongItsOwnKindOnly) {
    const std::shared_ptr<Code> root = project->getRootCode();
    const auto a = CodeRegistry::create(root, u"A", -1, false);
    const auto b = CodeRegistry::create(root, u"B", -1, false);
    const auto c = CodeRegistry::create(root, u"C", -1, false);
    const auto x = std::make_shared<AIDialog>(u"X", project);
    const auto y = std::make_shared<AIDialog>(u"Y", project);
    EXPECT_TRUE(SearchFilterDropPositionFinder::isSameTypeGroup(a, b));
    EXPECT_TRUE(SearchFilterDropPositionFinder::isSameTypeGroup(x, y));
    EXPECT_FALSE(SearchFilterDropPositionFinder::isSameTypeGroup(a, x));
    EXPECT_FALSE(SearchFilterDropPositionFinder::isLeftItemType(a));
    EXPECT_TRUE(SearchFilterDropPositionFinder::isLeftItemType(x));
    {
        // Rows top to bottom: A, X, B, Y, C.
        Column<SearchFilterDropPositionFinder> column([&](int index) -> Painted* {
            PaintedEntity* row = nullptr;
            switch (index) {
            case 0:
            case 2:
            case 4: {
                const auto& code = index == 0 ? a : index == 2 ? b : c;
                row = new PaintedCode(code, false, Theme::ENTITY_DARK);
                row->setBusinessId(code->getId());
                break;
            }
            case 1:
            case 3: {
                const auto& dialog = index == 1 ? x : y;
                row = new PaintedAIDialog(dialog, false, Theme::ENTITY_DARK);
                row->setBusinessId(dialog->getId());
                break;
            }
            default:
                return nullptr;
            }
            row->getStyles()->setScaledHeight(BaseSize<int>(ROW_HEIGHT));
            return row;
        });
        const int t = column.finder->lineThickness();
        auto drag = [](const std::shared_ptr<Memoable>& item) {
            return std::any(std::weak_ptr<Memoable>(item));
        };
        // A code over the top row goes before code A.
        auto found = column.finder->findDropPositionFor(drag(c), 10, 5, wxDragMove);
        ASSERT_TRUE(found);
        EXPECT_EQ(neighborId(*found), a->getId());
        EXPECT_EQ(found->getRelativeToNeighbor(), RelativePosition::BEFORE);
        // A dialog over the same code row is placed before dialog X, the nearest dialog; the
        // vertical list decides by the rows' tops.
        found = column.finder->findDropPositionFor(drag(y), 10, 5, wxDragMove);
        ASSERT_TRUE(found);
        EXPECT_EQ(neighborId(*found), x->getId());
        EXPECT_EQ(found->getRelativeToNeighbor(), RelativePosition::BEFORE);
        EXPECT_EQ(found->getIndicatorPos(), wxPoint(0, ROW_HEIGHT - t));
        // Code B over dialog X, below code A: it already stands after A among the codes.
        EXPECT_FALSE(column.finder->findDropPositionFor(drag(b), 10, 60, wxDragMove));
        // Anything but a living item finds no place.
        EXPECT_FALSE(column.finder->findDropPositionFor(std::any(3), 10, 5, wxDragMove));
        EXPECT_FALSE(column.finder->findDropPositionFor(std::any(), 10, 5, wxDragMove));
    }
}

TEST_F(ListDropPositionFinderTest, TextListPersonsStayInTheirTextAndTextsMoveWithTheirPersons) {
    const auto t1 = std::make_shared<Text>(u"One", project);
    const auto t2 = std::make_shared<Text>(u"Two", project);
    const auto t3 = std::make_shared<Text>(u"Three", project);
    auto person = [&](const char16_t* name, const std::shared_ptr<Text>& text) {
        auto made = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(made, text, -1, false);
        return made;
    };
    const auto p1a = person(u"Anna", t1);
    const auto p1b = person(u"Ben", t1);
    const auto p2a = person(u"Cleo", t2);
    {
        // Rows top to bottom, 44 pixels each: One, Anna, Ben, Two, Cleo, Three.
        Column<TextManagerDropPositionFinder> column([&](int index) -> Painted* {
            PaintedEntity* row = nullptr;
            const std::shared_ptr<Text> texts[] = {t1, nullptr, nullptr, t2, nullptr, t3};
            const std::shared_ptr<Person> persons[] = {nullptr, p1a, p1b, nullptr, p2a, nullptr};
            if (index >= 6)
                return nullptr;
            if (texts[index]) {
                row = new PaintedText(texts[index], false, Theme::ENTITY_DARK);
                row->setBusinessId(texts[index]->getId());
            } else {
                row = new PaintedPerson(persons[index], false, Theme::ENTITY_DARK);
                row->setBusinessId(persons[index]->getId());
            }
            row->getStyles()->setScaledHeight(BaseSize<int>(ROW_HEIGHT));
            return row;
        });
        const int t = column.finder->lineThickness();
        auto drag = [](const std::shared_ptr<Memoable>& item) {
            return std::any(std::weak_ptr<Memoable>(item));
        };
        struct Case {
            std::shared_ptr<Memoable> dragged;
            int y;
            int neighbor; // business id, -1 for no position
            RelativePosition relation;
            int lineY;
        };
        using R = RelativePosition;
        const std::vector<Case> cases = {
            {p1b, 50, p1a->getId(), R::BEFORE, 44 - t},
            {p1b, 80, -1, R::NONE, 0}, // already after Anna
            {p2a, 50, -1, R::NONE, 0}, // the only person of its text
            // Near Cleo, but only the persons of the own text count.
            {p1a, 180, p1b->getId(), R::AFTER, 3 * ROW_HEIGHT - 1},
            {t3, 5, t1->getId(), R::BEFORE, 0},
            {t1, 100, -1, R::NONE, 0}, // before Two, where One already is
            // In Two's block above its middle (Two with Cleo: 132 to 220), though below the
            // middle of Two's own row.
            {t3, 160, t2->getId(), R::BEFORE, 3 * ROW_HEIGHT - t},
            // Between Cleo and Three: before Three, the nearest text row.
            {t1, 200, t3->getId(), R::BEFORE, 5 * ROW_HEIGHT - t},
        };
        for (const Case& c : cases) {
            const auto found =
                column.finder->findDropPositionFor(drag(c.dragged), 10, c.y, wxDragMove);
            if (c.neighbor < 0) {
                EXPECT_FALSE(found) << c.y;
                continue;
            }
            ASSERT_TRUE(found) << c.y;
            EXPECT_EQ(neighborId(*found), c.neighbor) << c.y;
            EXPECT_EQ(found->getRelativeToNeighbor(), c.relation) << c.y;
            EXPECT_EQ(found->getIndicatorPos(), wxPoint(0, c.lineY)) << c.y;
        }
        EXPECT_FALSE(column.finder->findDropPositionFor(std::any(4), 10, 5, wxDragMove));
    }
    PersonRegistry::removeAll(project);
}

TEST_F(ListDropPositionFinderTest, TheSelectiveFilterFollowsItsProvidersOrder) {
    const std::shared_ptr<Code> root = project->getRootCode();
    std::vector<std::shared_ptr<Code>> codes;
    for (const char16_t* name : {u"A", u"B", u"C", u"D"})
        codes.push_back(CodeRegistry::create(root, name, -1, false));
    const auto &a = codes[0], &b = codes[1], &c = codes[2], &d = codes[3];
    std::vector<std::weak_ptr<Code>> order(codes.begin(), codes.end());
    auto provider = [&order] { return order; };

    // Expired entries count for the index, but never match.
    const std::weak_ptr<Code> gone;
    EXPECT_EQ(SelectiveFilterCodeDropPositionFinder::findIndexByBusinessId({gone, a}, a->getId()),
              1);
    EXPECT_EQ(SelectiveFilterCodeDropPositionFinder::findIndexByBusinessId({a}, b->getId()), -1);
    {
        Column<SearchFilterDropPositionFinder> column([&](int index) -> Painted* {
            if (index >= 4)
                return nullptr;
            auto* row = new PaintedCode(codes[index], false, Theme::ENTITY_DARK);
            row->setBusinessId(codes[index]->getId());
            row->getStyles()->setScaledHeight(BaseSize<int>(ROW_HEIGHT));
            return row;
        });
        auto view = [&] { return column.list.view(wxRect(0, 0, 200, 400)); };
        SelectiveFilterCodeDropPositionFinder finder(view(), provider, false);
        SelectiveFilterCodeDropPositionFinder beforeOnly(view(), provider, true);
        const int t = finder.lineThickness();
        auto drag = [](const std::shared_ptr<Code>& code) {
            return std::any(std::weak_ptr<Memoable>(std::static_pointer_cast<Memoable>(code)));
        };
        struct Case {
            SelectiveFilterCodeDropPositionFinder* finder;
            std::shared_ptr<Code> dragged;
            int y;
            std::shared_ptr<Code> neighbor; // null: no position
            RelativePosition relation;
            int lineY;
        };
        using R = RelativePosition;
        const std::vector<Case> cases = {
            {&finder, c, 5, a, R::BEFORE, 0},
            {&finder, c, 80, nullptr, R::NONE, 0}, // after B, where C stands
            {&finder, a, 60, nullptr, R::NONE, 0}, // before B, where A stands
            {&finder, a, 80, b, R::AFTER, 2 * ROW_HEIGHT - 1},
            {&beforeOnly, a, 80, nullptr, R::NONE, 0},
            {&beforeOnly, d, 5, a, R::BEFORE, 0},
            {&finder, d, 170, nullptr, R::NONE, 0}, // over itself: after C, where it stands
            {&finder, b, 170, d, R::AFTER, 4 * ROW_HEIGHT - t - 1}, // kept inside at the bottom
        };
        for (const Case& k : cases) {
            const auto found = k.finder->findDropPositionFor(drag(k.dragged), 10, k.y, wxDragMove);
            if (!k.neighbor) {
                EXPECT_FALSE(found) << k.y;
                continue;
            }
            ASSERT_TRUE(found) << k.y;
            EXPECT_EQ(neighborId(*found), k.neighbor->getId()) << k.y;
            EXPECT_EQ(found->getRelativeToNeighbor(), k.relation) << k.y;
            EXPECT_EQ(found->getIndicatorPos(), wxPoint(0, k.lineY)) << k.y;
        }
        // In the provider's order D stands before A: a drop before A leaves it there.
        order = {d, a, b, c};
        EXPECT_FALSE(finder.findDropPositionFor(drag(d), 10, 5, wxDragMove));
        EXPECT_FALSE(finder.findDropPositionFor(std::any(), 10, 5, wxDragMove));
    }
}

/// The group each row's layout id belongs to, as the group manager would answer.
class MapLookup : public GroupLayoutLookup {
public:
    int findGroupBusinessIdInLayout(int layoutId) const override { return find(layoutId); }
    int findParentGroupInLayout(int layoutId) const override { return find(layoutId); }
    std::map<int, int> groups;

private:
    int find(int layoutId) const {
        const auto it = groups.find(layoutId);
        return it == groups.end() ? -1 : it->second;
    }
};

TEST_F(ListDropPositionFinderTest, GroupMembersStayInTheirGroupAndGroupsMoveWithTheirMembers) {
    const auto t1a = std::make_shared<Text>(u"One a", project);
    const auto t1b = std::make_shared<Text>(u"One b", project);
    const auto t2a = std::make_shared<Text>(u"Two a", project);
    const auto g1 = makeGroup(u"One", project, {t1a, t1b});
    const auto g2 = makeGroup(u"Two", project, {t2a});
    const auto g3 = makeGroup(u"Three", project, {});
    MapLookup lookup;
    std::vector<Painted*> rows;
    {
        // Rows top to bottom, 44 pixels each: One, One a, One b, Two, Two a, Three.
        Column<SearchFilterDropPositionFinder> column([&](int index) -> Painted* {
            if (index >= 6)
                return nullptr;
            const std::shared_ptr<Group> groups[] = {g1, nullptr, nullptr, g2, nullptr, g3};
            const std::shared_ptr<Text> texts[] = {nullptr, t1a, t1b, nullptr, t2a, nullptr};
            const int owner[] = {-1, g1->getId(), g1->getId(), -1, g2->getId(), -1};
            PaintedEntity* row = nullptr;
            if (groups[index]) {
                row = new PaintedGroup(groups[index], false, Theme::ENTITY_DARK);
                row->setBusinessId(groups[index]->getId());
            } else {
                row = new PaintedText(texts[index], false, Theme::ENTITY_DARK);
                row->setBusinessId(texts[index]->getId());
                lookup.groups[row->getId()] = owner[index];
            }
            row->getStyles()->setScaledHeight(BaseSize<int>(ROW_HEIGHT));
            rows.push_back(row);
            return row;
        });
        GroupManagerDropPositionFinder finder(column.list.view(wxRect(0, 0, 200, 400)), &lookup);
        const int t = finder.lineThickness();
        auto text = [](const std::shared_ptr<Text>& item) {
            return std::any(std::weak_ptr<Memoable>(std::static_pointer_cast<Memoable>(item)));
        };

        // Groups move with their members: over One b (the lower part of One's block) a group
        // goes before Two.
        auto found = finder.findDropPositionFor(std::any(groupDrag(g3)), 10, 120, wxDragMove);
        ASSERT_TRUE(found);
        EXPECT_EQ(neighborId(*found), g2->getId());
        EXPECT_EQ(found->getRelativeToNeighbor(), RelativePosition::BEFORE);
        EXPECT_EQ(found->getIndicatorPos(), wxPoint(0, 3 * ROW_HEIGHT - t));
        EXPECT_FALSE(finder.findDropPositionFor(std::any(groupDrag(g1)), 10, 120, wxDragMove))
            << "One already stands before Two";

        // A member dragged outside a drag of a row with a handle finds nothing.
        EXPECT_FALSE(finder.findDropPositionFor(text(t1a), 10, 100, wxDragMove));

        static wxWindow uncreated;
        katest::ScriptedDragLoop loop;
        struct Case {
            int handleRow;
            std::shared_ptr<Text> dragged;
            int y;
            std::shared_ptr<Text> neighbor; // null: no position
            RelativePosition relation;
        };
        const std::vector<Case> cases = {
            {2, t1b, 50, t1a, RelativePosition::BEFORE},
            {2, t1b, 80, nullptr, RelativePosition::NONE},  // already after One a
            {1, t1a, 190, t1b, RelativePosition::AFTER},    // near Two a, but One's rows count
            {4, t2a, 190, nullptr, RelativePosition::NONE}, // the only member of Two
        };
        for (const Case& c : cases) {
            DropSource source(&uncreated, 3);
            source.setDragHandle(rows[static_cast<std::size_t>(c.handleRow)]);
            source.setInternalData(text(c.dragged));
            std::optional<DropPosition> seen;
            loop.script = [&](DropSourceBase&) {
                seen = finder.findDropPositionFor(text(c.dragged), 10, c.y, wxDragMove);
                return wxDragNone;
            };
            source.DoDragDrop(wxDrag_AllowMove);
            if (!c.neighbor) {
                EXPECT_FALSE(seen) << c.y;
                continue;
            }
            ASSERT_TRUE(seen) << c.y;
            EXPECT_EQ(neighborId(*seen), c.neighbor->getId()) << c.y;
            EXPECT_EQ(seen->getRelativeToNeighbor(), c.relation) << c.y;
        }
    }
}

} // namespace
