// Reordering the analysis table by dragging a header onto a place beside another: the dragged
// row or column moves within its axis, and the labels stay under their headers.
#include "TableTestSupport.h"

#include "common/canvas_rows.h"
#include "common/pointer_input.h"
#include "common/scripted_drag_loop.h"
#include "data/DataItem.h"
#include "data/Memoable.h"
#include "dnd/DropInterfaces.h"
#include "dnd/DropPosition.h"
#include "entityrows/PaintedEntity.h"
#include "pgf/PaintedPanel.h"

#include <wx/uiaction.h>

#include <any>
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

    using DragSteps = katest::DragSteps;
    /// As `drop`, from a header of `canvas` onto the header `neighbour` of the target's canvas,
    /// with the steps run inside the drag. Returns whether the target took the drop.
    static bool dropWith(KaCanvas* canvas, DropTarget* target, int dragged, int neighbour,
                         RelativePosition relation, const DragSteps& steps) {
        const PaintedScope draggedScope = header(canvas, dragged);
        const PaintedScope beside = header(target->getCanvas(), neighbour);
        const wxPoint point = beside.getRect().GetPosition();
        target->setFinder(
            std::make_unique<FixedFinder>(DropPosition(point, beside, beside, relation, point)));
        return katest::dragRowTo(canvas, target, draggedScope, point, steps, target->getCanvas());
    }
};

/// A drag of another part of the program: its own source id and data, no pointer.
class ForeignSource : public DropSourceBase {
public:
    ForeignSource(wxWindow* window, DropSourceId id, const std::any& data)
        : DropSourceBase(window, id) {
        setInternalData(data);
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

// Drag data the table did not start, or that changed under the drag, moves nothing: data of
// another kind or type swapped in before the target is entered (the target refuses it) or
// after the last move (the table's drop refuses it), an item outside the table, an item of the
// other axis, a header of the other axis, a drag of another source and one from another
// program.
TEST_F(TableDropTest, ForeignDragDataChangesNothing) {
    fill(3, 4);
    const auto outside = newCode(u"outside");
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    katest::processEvents();
    KaCanvas* codeHeaders = table->getHeaderRowCanvas();
    KaCanvas* textHeaders = table->getHeaderColCanvas();
    DropTarget* codeTarget = table->getHeaderRowDropTarget();
    const std::vector<std::string> codeTitles = headerTitles(codeHeaders);
    const std::vector<std::string> textTitles = headerTitles(textHeaders);
    const auto labels = labelsByTitles(table);
    const int rebuilds = table->getRebuildCount();
    const auto unchanged = [&](const char* name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(headerTitles(codeHeaders), codeTitles);
        EXPECT_EQ(headerTitles(textHeaders), textTitles);
        EXPECT_EQ(labelsByTitles(table), labels);
        EXPECT_EQ(table->getRebuildCount(), rebuilds);
    };

    struct Case {
        const char* name;
        std::any data;
        bool refusedByTarget; // else the target takes the drop and the table moves nothing
    };
    const std::vector<Case> swapped = {
        {"a mnemonic id", std::any(3), true},
        {"a typed code pointer", std::any(std::weak_ptr<Code>(codes[0])), true},
        {"no data", std::any(), true},
        {"a code outside the table", std::any(std::weak_ptr<Memoable>(outside)), false},
        {"a text of the other axis", std::any(std::weak_ptr<Memoable>(texts[0])), false},
    };
    for (const bool afterLastMove : {false, true}) {
        for (const Case& c : swapped) {
            SCOPED_TRACE(afterLastMove ? "swapped after the last move" : "swapped before entering");
            DragSteps steps;
            const auto swap = [&c](DropSourceBase& source) { source.setInternalData(c.data); };
            (afterLastMove ? steps.beforeDrop : steps.beforeEnter) = swap;
            const bool dropped = dropWith(codeHeaders, codeTarget, codes[0]->getId(),
                                          codes[2]->getId(), RelativePosition::AFTER, steps);
            if (!afterLastMove) {
                EXPECT_EQ(dropped, !c.refusedByTarget) << c.name;
            }
            unchanged(c.name);
        }
    }

    // A text's header dragged onto the code headers: another source id.
    EXPECT_FALSE(dropWith(textHeaders, codeTarget, texts[0]->getId(), codes[2]->getId(),
                          RelativePosition::AFTER, {}));
    unchanged("a text header onto the code headers");

    // A code dragged from elsewhere in the program, with the table's own kind of data.
    {
        katest::ScriptedDragLoop loop;
        bool dropped = true;
        loop.script = [&](DropSourceBase&) {
            codeTarget->OnEnter(5, 5, wxDragMove);
            codeTarget->OnDragOver(5, 5, wxDragMove);
            dropped = codeTarget->OnDrop(5, 5);
            return wxDragNone;
        };
        ForeignSource source(codeHeaders, 77, std::any(std::weak_ptr<Memoable>(codes[0])));
        source.DoDragDrop(wxDrag_AllowMove);
        EXPECT_FALSE(dropped);
        unchanged("a code from another drag source");
    }

    // A drag from another program: nothing is fetched or dropped.
    EXPECT_EQ(codeTarget->OnEnter(5, 5, wxDragCopy), wxDragNone);
    EXPECT_EQ(codeTarget->OnDragOver(5, 5, wxDragCopy), wxDragNone);
    EXPECT_FALSE(codeTarget->OnDrop(5, 5));
    codeTarget->OnData(5, 5, wxDragCopy);
    codeTarget->OnLeave();
    unchanged("a drag from another program");
    table->Destroy();
}

// An item deleted while its header, or the header it is about to land beside, is being dragged:
// the table drops the item at once (a rebuild while the drag runs, whose posted work and paints
// the toolkit's loop carries out), and the drop that follows moves nothing. A deletion that
// does not touch the table leaves the drop as it was.
TEST_F(TableDropTest, AnItemDeletedDuringTheDragLeavesTheRestInPlace) {
    std::shared_ptr<Code> outside;
    struct Case {
        const char* name;
        Table::Type type;
        bool codeAxis;
        int dragged; // index into codes or texts
        int neighbour;
        RelativePosition relation;
        std::function<std::shared_ptr<Memoable>()> deleted;
        std::vector<int> rows; // indexes of the texts (codes in a code table) left, in order
        std::vector<int> cols; // of the codes
    };
    const std::vector<Case> cases = {
        {"the dragged code",
         Table::Type::TEXTS_CODES,
         true,
         0,
         2,
         RelativePosition::AFTER,
         [&] { return codes[0]; },
         {0, 1, 2, 3},
         {1, 2, 3}},
        {"the code beside the place",
         Table::Type::TEXTS_CODES,
         true,
         0,
         2,
         RelativePosition::AFTER,
         [&] { return codes[2]; },
         {0, 1, 2, 3},
         {0, 1, 3}},
        {"the dragged text",
         Table::Type::TEXTS_CODES,
         false,
         3,
         0,
         RelativePosition::BEFORE,
         [&] { return texts[3]; },
         {0, 1, 2},
         {0, 1, 2, 3}},
        {"the text beside the place",
         Table::Type::TEXTS_CODES,
         false,
         3,
         0,
         RelativePosition::BEFORE,
         [&] { return texts[0]; },
         {1, 2, 3},
         {0, 1, 2, 3}},
        {"the dragged code of a code table",
         Table::Type::CODES_CODES,
         true,
         1,
         3,
         RelativePosition::AFTER,
         [&] { return codes[1]; },
         {0, 2, 3},
         {0, 2, 3}},
        {"a code outside the table: the drop moves",
         Table::Type::TEXTS_CODES,
         true,
         0,
         2,
         RelativePosition::AFTER,
         [&] { return outside; },
         {0, 1, 2, 3},
         {1, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh items for each case: the deleted one stays deleted.
        texts.clear();
        codes.clear();
        fill(4, 4);
        outside = newCode(u"outside");
        const auto names = [&](const std::vector<int>& indexes, bool ofCodes) {
            std::vector<std::string> result;
            for (int i : indexes)
                result.push_back(Converter::kastr2str(ofCodes ? codes.at(i)->getName()
                                                              : texts.at(i)->getName()));
            return result;
        };
        const bool codeTable = c.type == Table::Type::CODES_CODES;
        Table* table = makeTable(c.type);
        table->setActive(true);
        table->setData(filterOf(codeTable ? std::vector<std::shared_ptr<Text>>{} : texts, codes));
        katest::processEvents();
        const bool onRowCanvas = c.codeAxis && !codeTable;
        KaCanvas* canvas = onRowCanvas ? table->getHeaderRowCanvas() : table->getHeaderColCanvas();
        DropTarget* target =
            onRowCanvas ? table->getHeaderRowDropTarget() : table->getHeaderColDropTarget();
        const auto id = [&](int index) {
            return c.codeAxis ? codes.at(index)->getId() : texts.at(index)->getId();
        };
        const int rebuilds = table->getRebuildCount();
        DragSteps steps;
        steps.beforeDrop = [&](DropSourceBase&) {
            const std::shared_ptr<Memoable> item = c.deleted();
            if (auto code = std::dynamic_pointer_cast<Code>(item))
                Command::execute(CodeCommand::createDeleteCodeCommand(code));
            else if (auto text = std::dynamic_pointer_cast<Text>(item))
                Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
            katest::processEvents();
        };
        dropWith(canvas, target, id(c.dragged), id(c.neighbour), c.relation, steps);
        katest::processEvents();
        EXPECT_EQ(headerTitles(table->getHeaderColCanvas()), names(c.rows, codeTable));
        EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()), names(c.cols, true));
        EXPECT_EQ(table->getRebuildCount(), rebuilds + (c.deleted() == outside ? 0 : 1));
        Table* fresh = makeTable(c.type, "fresh");
        fresh->setData(table->getData());
        EXPECT_EQ(labelsByTitles(table), labelsByTitles(fresh));
        fresh->Destroy();
        table->Destroy();
        katest::processEvents();
    }
}
