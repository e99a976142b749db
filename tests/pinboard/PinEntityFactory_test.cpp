// The painted header rows of pinned items: one table over the seven kinds and the board's and
// the popup's themes.
#include "PinboardTestSupport.h"

#include "common/painted_dispose.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedAIMetaInfo.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedDocRange.h"
#include "entityrows/PaintedEntity.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedTableSelection.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/PinableUserData.h"

#include <functional>
#include <memory>

using namespace pintest;

namespace {

using katest::DisposeTree;

class PinEntityFactoryTest : public PinboardFixture {};

// Gives the first icon with this scope id, or null if there is none. The pointer leads into the
// entity's own icon list, so it is good only while that list stays unchanged; the tests fetch it
// anew after each update.
const PaintedEntity::EntityIcon* iconOf(const PaintedEntity* entity, ScopeId id) {
    for (const PaintedEntity::EntityIcon& icon : entity->getIcons())
        if (icon.scopeId == id)
            return &icon;
    return nullptr;
}

} // namespace

TEST_F(PinEntityFactoryTest, EveryKindGetsItsRowWithCloseAndPinStateIconsAndItsUserData) {
    const Items items = makeItems();
    struct Kind {
        const char* name;
        std::function<bool(const PaintedEntity*)> isClass;
    };
    // The order must match items.all, as both are read with the same index k. Each check is a
    // dynamic_cast, so it looks at the real class of the row's last entity, not at what the item
    // says of itself.
    const Kind kinds[] = {
        {"text", [](auto* e) { return dynamic_cast<const PaintedText*>(e) != nullptr; }},
        {"group", [](auto* e) { return dynamic_cast<const PaintedGroup*>(e) != nullptr; }},
        {"code", [](auto* e) { return dynamic_cast<const PaintedCode*>(e) != nullptr; }},
        {"range", [](auto* e) { return dynamic_cast<const PaintedDocRange*>(e) != nullptr; }},
        // A cell's last row is the code of its column.
        {"cell", [](auto* e) { return dynamic_cast<const PaintedCode*>(e) != nullptr; }},
        {"dialog", [](auto* e) { return dynamic_cast<const PaintedAIDialog*>(e) != nullptr; }},
        {"meta info", [](auto* e) { return dynamic_cast<const PaintedAIMetaInfo*>(e) != nullptr; }},
    };
    // Has to stop the test on a mismatch: with more items than kinds, kinds[k] would read past the
    // end of the array. It compares the counts only, not the order.
    ASSERT_EQ(std::size(kinds), items.all.size());
    for (Theme theme : {Theme::ENTITY_ON_COMMENT, Theme::ENTITY_LIGHT, Theme::ENTITY_DARK}) {
        for (std::size_t k = 0; k < items.all.size(); ++k) {
            // Adds the kind and the theme's number to each failure message, since the same checks
            // run for 3 themes times 7 kinds, 21 rows in all.
            SCOPED_TRACE(std::string(kinds[k].name) + ", theme " +
                         std::to_string(static_cast<int>(theme)));
            const Pinable& item = items.all[k];
            // The factory hands over a raw pointer and the caller owns the row. The holder also
            // disposes of it when an ASSERT leaves the test early. The entity, icon and user data
            // pointers below are borrowed from the row and end with it.
            std::unique_ptr<PaintedSizer, DisposeTree> row(
                PinEntityFactory::createPinEntity(item, theme));
            ASSERT_NE(row, nullptr);
            PaintedEntity* entity = PinEntityFactory::findLastEntity(row.get());
            ASSERT_NE(entity, nullptr);
            EXPECT_TRUE(kinds[k].isClass(entity));
            EXPECT_TRUE(entity->hasIcon(PaintedEntity::CLOSE_SCOPE));
            // A new row starts as not pinned, so it shows the outline images and the tooltip that
            // offers pinning.
            const PaintedEntity::EntityIcon* tack =
                iconOf(entity, PinEntityFactory::PIN_STATE_SCOPE);
            ASSERT_NE(tack, nullptr);
            EXPECT_EQ(tack->whiteImage, ImageResources::TACK_OUTLINE_WHITE.get());
            EXPECT_EQ(tack->darkImage, ImageResources::TACK_OUTLINE_DARK.get());
            EXPECT_EQ(tack->toolTipKey, "PINBOARD_PIN");
            // The close icon stays the last one.
            EXPECT_EQ(entity->getIcons().back().scopeId, PaintedEntity::CLOSE_SCOPE);

            // The cast gives null both for missing user data and for data of another class, so one
            // assertion covers both.
            const auto* data = dynamic_cast<const PinableUserData*>(row->getUserData());
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->pinable, item);
            // The view state starts blank: no origin document, no search, not pinned.
            EXPECT_EQ(data->viewState.origin.getDocument(), nullptr);
            EXPECT_TRUE(data->viewState.searchString.empty());
            EXPECT_EQ(data->viewState.searchMode, 0);
            EXPECT_FALSE(data->viewState.pinned);

            if (item.handlesTableCell()) {
                // For a cell the row itself is the table selection and holds two entities; the
                // other kinds get a sizer with a single one.
                auto* selection = dynamic_cast<PaintedTableSelection*>(row.get());
                ASSERT_NE(selection, nullptr);
                // The popup's look exactly for the popup's theme.
                const Theme expected =
                    theme == Theme::ENTITY_DARK ? Theme::ENTITY_DARK : Theme::ENTITY_LIGHT;
                // A cell doesn't keep ENTITY_ON_COMMENT: that theme comes out as ENTITY_LIGHT
                // here, while the other kinds carry the theme they were given.
                EXPECT_EQ(selection->getTheme(), expected);
                ASSERT_EQ(selection->getEntities().size(), 2u);
                for (const PaintedEntity* part : selection->getEntities())
                    EXPECT_EQ(part->getTheme(), expected);
                // Just the last of the two entities has the tack, so the row doesn't show it
                // twice.
                EXPECT_FALSE(
                    selection->getEntities().front()->hasIcon(PinEntityFactory::PIN_STATE_SCOPE));
            } else {
                ASSERT_EQ(row->size(), 1u);
                EXPECT_EQ(entity->getTheme(), theme);
                EXPECT_EQ(entity->getStyles()->getProportion(), 1);
            }
            if (item.handlesCode()) {
                const auto* code = dynamic_cast<const PaintedCode*>(entity);
                EXPECT_TRUE(code->isLabelWithPath());
                EXPECT_TRUE(code->getLabel().Contains("Parent")) << code->getLabel();
            }
            if (item.handlesGroup()) {
                EXPECT_EQ(entity->getStyles()->getScaledStandardHeight(),
                          ITEM_HEIGHT_BASE.get(ElementStyle::normal));
            }
        }
    }
}

TEST_F(PinEntityFactoryTest, AnItemOfNoKindGivesNoRow) {
    // A cell without column counts as no cell; nothing else is set.
    const auto text = newText(u"Row");
    const Pinable nothing(
        TableCell(Calculation::FREQUENCY_ABSOLUTE, text, nullptr, TableFilterData()));
    // Makes sure the item really counts as no cell; otherwise the null results below would say
    // nothing about items of no kind.
    ASSERT_FALSE(nothing.handlesTableCell());
    // The answer is null and not an empty row, so a caller has to check before using it.
    EXPECT_EQ(PinEntityFactory::createPinEntity(nothing, Theme::ENTITY_LIGHT), nullptr);
    EXPECT_EQ(PinEntityFactory::createPinEntity(nothing, Theme::ENTITY_DARK), nullptr);
}

TEST_F(PinEntityFactoryTest, ThePinStateIconFollowsTheStateAndNeedsAnEntity) {
    const auto code = newCode(u"Code");
    std::unique_ptr<PaintedSizer, DisposeTree> row(
        PinEntityFactory::createPinEntity(Pinable(code), Theme::ENTITY_LIGHT));
    PaintedEntity* entity = PinEntityFactory::findLastEntity(row.get());
    ASSERT_NE(entity, nullptr);
    struct Step {
        bool pinned;
        KaImageResource* white;
        KaImageResource* dark;
        const char* key;
    };
    // Pinned comes first because a new row is unpinned: the first step is then a real change, and
    // the second proves the way back.
    const Step steps[] = {
        {true, ImageResources::TACK_WHITE, ImageResources::TACK_DARK, "PINBOARD_UNPIN"},
        {false, ImageResources::TACK_OUTLINE_WHITE, ImageResources::TACK_OUTLINE_DARK,
         "PINBOARD_PIN"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pinned);
        PinEntityFactory::updatePinStateIcon(row.get(), step.pinned);
        const PaintedEntity::EntityIcon* tack = iconOf(entity, PinEntityFactory::PIN_STATE_SCOPE);
        ASSERT_NE(tack, nullptr);
        EXPECT_EQ(tack->whiteImage, step.white);
        EXPECT_EQ(tack->darkImage, step.dark);
        EXPECT_EQ(tack->toolTipKey, step.key);
        // The key is also available without a row and must agree with the one on the icon.
        EXPECT_EQ(PinEntityFactory::tackToolTipKey(step.pinned), step.key);
    }
    // A second add keeps the one icon and its state.
    PinEntityFactory::updatePinStateIcon(row.get(), true);
    // Passes false while the row is pinned. If the call replaced the icon, the key would turn into
    // PINBOARD_PIN.
    PinEntityFactory::addPinStateIcon(row.get(), false);
    EXPECT_EQ(iconOf(entity, PinEntityFactory::PIN_STATE_SCOPE)->toolTipKey, "PINBOARD_UNPIN");
    // Two are the close icon and the tack; a duplicate tack would make three.
    EXPECT_EQ(entity->getIcons().size(), 2u);

    // Rows without an entity, or an entity without the icon, change nothing.
    std::unique_ptr<PaintedSizer, DisposeTree> bare(
        PinEntityFactory::createCodeCommentPinEntity(code, Theme::ENTITY_LIGHT));
    PaintedEntity* plain = PinEntityFactory::findLastEntity(bare.get());
    ASSERT_NE(plain, nullptr);
    // Rows made for code comments carry no user data and no tack, so code that reads either must
    // cope with null.
    EXPECT_EQ(bare->getUserData(), nullptr);
    // Updating changes an existing tack but doesn't add a missing one; that takes addPinStateIcon.
    PinEntityFactory::updatePinStateIcon(bare.get(), true);
    EXPECT_FALSE(plain->hasIcon(PinEntityFactory::PIN_STATE_SCOPE));
    // With no entity in the sizer, findLastEntity gives null, and both calls must return without
    // touching it.
    std::unique_ptr<PaintedSizer, DisposeTree> empty(PaintedBoxSizer::create(1, wxHORIZONTAL));
    PinEntityFactory::addPinStateIcon(empty.get(), true);
    PinEntityFactory::updatePinStateIcon(empty.get(), true);
    EXPECT_EQ(PinEntityFactory::findLastEntity(empty.get()), nullptr);
    EXPECT_EQ(PinEntityFactory::findLastEntity(nullptr), nullptr);
}
