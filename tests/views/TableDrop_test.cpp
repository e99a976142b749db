// Reordering the analysis table by dragging a header onto a place beside another: the dragged
// row or column moves within its axis, and the labels stay under their headers.
#include "TableTestSupport.h"

#include "common/canvas_rows.h"
#include "data/DataItem.h"
#include "dnd/DropInterfaces.h"
#include "dnd/DropPosition.h"
#include "entityrows/PaintedEntity.h"
#include "pgf/PaintedPanel.h"

#include <functional>
#include <string>

using namespace tabletest;

namespace {

/// Offers one fixed place wherever the pointer is.
struct FixedFinder : DropPositionFinder {
    explicit FixedFinder(DropPosition position) : position(std::move(position)) {}
    std::optional<DropPosition> findDropPosition(DropTarget*, int, int, wxDragResult) override {
        return position;
    }
    DropPosition position;
};

class TableDropTest : public TableFixture {
protected:
    /// The full scope of the header element of the item with the id.
    static PaintedScope header(KaCanvas* canvas, int id) {
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
            const auto* entity =
                dynamic_cast<const PaintedEntity*>(scope.getReference().getPainted());
            if (entity && scope.getId() == FULL_SCOPE_ID) {
                const std::shared_ptr<Memoable> item = entity->getMemoableShPtr();
                const auto* data = dynamic_cast<const DataItem*>(item.get());
                if (data && data->getId() == id)
                    return scope;
            }
        }
        ADD_FAILURE() << "no header of " << id;
        return PaintedScope();
    }
    /// Drags the header of `dragged` with the real pointer and drops it beside `neighbour`
    /// (none: onto the canvas without a neighbour).
    static void drop(KaCanvas* canvas, DropTarget* target, int dragged, int neighbour,
                     RelativePosition relation) {
        const PaintedScope draggedScope = header(canvas, dragged);
        const PaintedScope beside = neighbour < 0 ? PaintedScope() : header(canvas, neighbour);
        const PaintedScope area = neighbour < 0 ? draggedScope : beside;
        target->setFinder(std::make_unique<FixedFinder>(DropPosition(
            area.getRect().GetPosition(), area, beside, relation, area.getRect().GetPosition())));
        katest::dragRowTo(canvas, target, draggedScope, area.getRect().GetPosition());
    }
};

std::vector<std::string> titles(const std::vector<int>& order, const char* prefix) {
    std::vector<std::string> result;
    for (int i : order)
        result.push_back(prefix + std::to_string(i));
    return result;
}

} // namespace

TEST_F(TableDropTest, ADropBesideAnotherHeaderReordersItsAxis) {
    fill(3, 4);
    const auto g0 = newGroup(u"g0");
    const auto g1 = newGroup(u"g1");
    struct Case {
        const char* name;
        Table::Type type;
        bool codeAxis;
        int dragged; // index into codes, or into the left items texts 0-2, groups 3-4
        int neighbour;
        RelativePosition relation;
        std::vector<std::string> rowTitles;
        std::vector<std::string> colTitles;
    };
    const std::vector<std::string> leftTitles = {"text 0", "text 1", "text 2", "g0", "g1"};
    const std::vector<std::string> codeTitles = titles({0, 1, 2, 3}, "code ");
    const std::vector<Case> cases = {
        {"code 0 after code 2", Table::Type::TEXTS_CODES, true, 0, 2, RelativePosition::AFTER,
         leftTitles, titles({1, 2, 0, 3}, "code ")},
        {"code 3 before code 0", Table::Type::TEXTS_CODES, true, 3, 0, RelativePosition::BEFORE,
         leftTitles, titles({3, 0, 1, 2}, "code ")},
        {"code 1 right behind code 0, where it stands", Table::Type::TEXTS_CODES, true, 1, 0,
         RelativePosition::AFTER, leftTitles, codeTitles},
        {"code 1 dropped without neighbour", Table::Type::TEXTS_CODES, true, 1, -1,
         RelativePosition::NONE, leftTitles, codeTitles},
        {"text 2 between the two groups",
         Table::Type::TEXTS_CODES,
         false,
         2,
         3,
         RelativePosition::AFTER,
         {"text 0", "text 1", "g0", "text 2", "g1"},
         codeTitles},
        {"group 1 before text 0",
         Table::Type::TEXTS_CODES,
         false,
         4,
         0,
         RelativePosition::BEFORE,
         {"g1", "text 0", "text 1", "text 2", "g0"},
         codeTitles},
        {"a code of a code table moves both axes", Table::Type::CODES_CODES, true, 0, 3,
         RelativePosition::AFTER, titles({1, 2, 3, 0}, "code "), titles({1, 2, 3, 0}, "code ")},
    };
    std::vector<int> left;
    for (const auto& text : texts)
        left.push_back(text->getId());
    left.push_back(g0->getId());
    left.push_back(g1->getId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table* table = makeTable(c.type);
        TableFilterData filter = filterOf(texts, codes);
        filter.setGroups(std::vector<std::shared_ptr<Group>>{g0, g1});
        if (c.type == Table::Type::CODES_CODES)
            filter = filterOf({}, codes);
        table->setData(filter);
        katest::processEvents();
        const int rebuilds = table->getRebuildCount();
        KaCanvas* canvas = c.codeAxis && c.type == Table::Type::TEXTS_CODES
                               ? table->getHeaderRowCanvas()
                               : table->getHeaderColCanvas();
        DropTarget* target = canvas == table->getHeaderRowCanvas()
                                 ? table->getHeaderRowDropTarget()
                                 : table->getHeaderColDropTarget();
        const auto id = [&](int index) {
            if (index < 0)
                return -1;
            return c.codeAxis ? codes.at(index)->getId() : left.at(index);
        };
        drop(canvas, target, id(c.dragged), id(c.neighbour), c.relation);
        EXPECT_EQ(headerTitles(table->getHeaderColCanvas()), c.rowTitles);
        EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()), c.colTitles);
        EXPECT_EQ(table->getRebuildCount(), rebuilds) << "a reorder moves, it does not rebuild";
        // Every label stands under its headers as in a table made in that order.
        Table* fresh = makeTable(c.type, "fresh");
        fresh->setData(table->getData());
        EXPECT_EQ(labelsByTitles(table), labelsByTitles(fresh));
        fresh->Destroy();
        table->Destroy();
        katest::processEvents();
    }
}

// Without a target, and without a running drag (no drag data), nothing moves.
TEST_F(TableDropTest, ADropWithoutDragDataChangesNothing) {
    fill(2, 3);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    katest::processEvents();
    const std::vector<std::string> before = headerTitles(table->getHeaderRowCanvas());
    EXPECT_FALSE(table->handleDropData(nullptr));
    EXPECT_FALSE(table->handleDropData(table->getHeaderRowDropTarget()));
    EXPECT_FALSE(table->handleDropData(table->getHeaderColDropTarget()));
    EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()), before);
    table->Destroy();
}
