// The painted header of a pinned table cell: its rows by the cell's kinds, the close icon on the
// last row, the theme of the pin popup or the pin board passed to every row, and the selection
// colour of the highlight.
#include "entityrows/PaintedTableSelection.h"

#include "common/painted_dispose.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "gui/Styles.h"
#include "pgf/PGFItemType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The entities belong to one project, which is made anew for each test and taken out of the
// registry afterwards.
class PaintedTableSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        text = std::make_shared<Text>(u"Interview", project);
        group = std::make_shared<Group>(u"Cases", project);
        rowCode = std::make_shared<Code>(u"Row code", project);
        colCode = std::make_shared<Code>(u"Column code", project);
    }
    void TearDown() override { ProjectRegistry::remove(project); }

    /// The kinds of the rows in order, with a "+close" after each row that shows the icon.
    static std::vector<std::string> kinds(const PaintedTableSelection& element) {
        // The rows come as PaintedEntity pointers, so the kind is found by casts tried in turn; a
        // row of another class gives "?" and fails the comparison. A text and a code row, with the
        // icon on the second, give "text", "code+close".
        std::vector<std::string> result;
        for (PaintedEntity* entity : element.getEntities()) {
            std::string kind = dynamic_cast<PaintedText*>(entity)       ? "text"
                               : dynamic_cast<PaintedGroup*>(entity)    ? "group"
                               : dynamic_cast<PaintedAIDialog*>(entity) ? "dialog"
                               : dynamic_cast<PaintedCode*>(entity)     ? "code"
                                                                        : "?";
            if (entity->isWithClose())
                kind += "+close";
            result.push_back(kind);
        }
        return result;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Group> group;
    std::shared_ptr<Code> rowCode;
    std::shared_ptr<Code> colCode;
};

using katest::DisposeTree;
using Element = std::unique_ptr<PaintedTableSelection, DisposeTree>;

} // namespace

TEST_F(PaintedTableSelectionTest, RowsByTheCellsKindsWithTheCloseIconOnTheLast) {
    const auto dialog = std::make_shared<AIDialog>(u"Dialog", project);
    struct Case {
        const char* name;
        std::shared_ptr<Memoable> row;
        bool withColumn;
        std::vector<std::string> expected;
    };
    // The icon follows the last row present: with a column code it sits on the code, without one
    // on the row item. A null row item adds no row, so with both missing the list is empty rather
    // than holding a blank row.
    const Case cases[] = {
        {"code x code", rowCode, true, {"code", "code+close"}},
        {"text x code", text, true, {"text", "code+close"}},
        {"group x code", group, true, {"group", "code+close"}},
        {"dialog x code", dialog, true, {"dialog", "code+close"}},
        {"text, no column code", text, false, {"text+close"}},
        {"no row item, no column code", nullptr, false, {}},
        {"no row item, a column code", nullptr, true, {"code+close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element element(
            PaintedTableSelection::create(c.row, c.withColumn ? colCode : nullptr, false));
        EXPECT_EQ(kinds(*element), c.expected);
        // The list of entities and the sizer's own children must agree, in the empty case too;
        // otherwise a row could be listed without being laid out.
        EXPECT_EQ(element->getEntities().size(), element->size()) << "the sizer holds the rows";
        for (PaintedEntity* entity : element->getEntities())
            EXPECT_EQ(entity->getStyles()->getProportion(), 1);
        // The first check asks for the element's own type, the second for the box sizer type it
        // also counts as, so a search for sizers by type matches it too.
        EXPECT_TRUE(element->matchesExactType(PGFItemType::PAINTED_TABLE_SELECTION));
        EXPECT_TRUE(
            element->matchesType(static_cast<std::uint64_t>(PGFItemType::PAINTED_BOX_SIZER)));
    }
}

TEST_F(PaintedTableSelectionTest, ThemeAndHighlightReachEveryRow) {
    struct Case {
        bool popup;
        Theme theme;
        wxColour selection;
    };
    // The selection colours are written out as numbers rather than taken from the constants. The
    // two checks inside the loop tie the constants to the same numbers, so a changed constant is
    // noticed.
    for (const Case& c : {Case{true, Theme::ENTITY_DARK, wxColour(36, 36, 36)},
                          Case{false, Theme::ENTITY_LIGHT, wxColour(255, 230, 30)}}) {
        SCOPED_TRACE(c.popup);
        Element element(PaintedTableSelection::create(text, colCode, c.popup));
        EXPECT_EQ(element->getTheme(), c.theme);
        // Stops here if a row is missing: over an empty list the loops below would pass without
        // checking anything.
        ASSERT_EQ(element->getEntities().size(), 2u);
        for (PaintedEntity* entity : element->getEntities())
            EXPECT_EQ(entity->getTheme(), c.theme);
        EXPECT_EQ(PINPOPUP_SELECTION_CLR, wxColour(36, 36, 36));
        EXPECT_EQ(PINBOARD_SELECTION_CLR, wxColour(255, 230, 30));

        // Switched off first, so the selection colour found after useHighLight(true) is known to
        // come from that call and not from the styles the rows started with.
        element->useHighLight(false);
        for (PaintedEntity* entity : element->getEntities())
            EXPECT_NE(entity->getStyles()->getBackgroundColor(), c.selection);
        element->useHighLight(true);
        for (PaintedEntity* entity : element->getEntities())
            EXPECT_EQ(entity->getStyles()->getBackgroundColor(), c.selection);

        // Tested apart from the background colour: setHighlighted on the element has to arrive in
        // the rows' own state, which isHighlighted reports.
        element->setHighlighted(true);
        for (PaintedEntity* entity : element->getEntities())
            EXPECT_TRUE(entity->isHighlighted());
    }
    // The default element: theme ENTITY_DARK, no rows; the highlight colour changes nothing.
    PaintedTableSelection empty;
    EXPECT_EQ(empty.getTheme(), Theme::ENTITY_DARK);
    empty.useHighLight(true);
    EXPECT_TRUE(empty.getEntities().empty());
    EXPECT_EQ(empty.size(), 0u);
}
