/*
 * Turns an item into a painted row in two stages: a builder chosen by the item's kind makes the
 * bare row, then the dispatcher attaches the user data and the unpinned state icon. The builders,
 * apart from the table cell's, wrap a single entity through one shared helper. The state icon is
 * found again by its scope on the row's last entity, so adding and updating it rely on the same
 * search. No state is kept between calls; what a later update needs lives in the row itself.
 */
#include "pinboard/PinEntityFactory.h"

#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/DocRange.h"
#include "data/Group.h"
#include "data/MetaInfo.h"
#include "data/Text.h"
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
#include "gui/StyleSets.h"
#include "pgf/PaintedBoxSizer.h"
#include "pinboard/PinableUserData.h"

namespace {

/// A horizontal row of room for one element, holding the entity across its width.
PaintedSizer* rowOf(PaintedEntity* entity) {
    PaintedBoxSizer* row = PaintedBoxSizer::create(1, wxHORIZONTAL);
    entity->getStyles()->setProportion(1);
    row->addPainted(entity);
    return row;
}

// The filled tack stands for pinned and the outlined one for unpinned. This image and its dark
// counterpart are passed on as a pair, so a changed rule for the state has to go into both
// functions.
KaImageResource* tackImage(bool pinned) {
    return pinned ? ImageResources::TACK_WHITE : ImageResources::TACK_OUTLINE_WHITE;
}

KaImageResource* tackDarkImage(bool pinned) {
    return pinned ? ImageResources::TACK_DARK : ImageResources::TACK_OUTLINE_DARK;
}

} // namespace

PaintedSizer* PinEntityFactory::createPinEntity(const Pinable& item, Theme theme) {
    PaintedSizer* entity = nullptr;
    if (item.handlesText())
        entity = createTextCommentPinEntity(item.getTxt(), theme);
    else if (item.handlesGroup())
        entity = createGroupCommentPinEntity(item.getGrp(), theme);
    else if (item.handlesCode())
        entity = createCodeCommentPinEntity(item.getCode(), theme);
    else if (item.handlesDocRange())
        entity = createDocRangePinEntity(item.getDocRange(), theme);
    else if (item.handlesTableCell())
        entity = createTableSelectionPinEntity(item.getTableCell(), theme);
    else if (item.handlesAIDialog())
        entity = createAIDialogCommentPinEntity(item.getAIDialog(), theme);
    else if (item.handlesAIMetaInfo())
        entity = createAIMetaInfoPinEntity(item.getAIMetaInfo(), theme);
    // Without a row there is nothing to attach to, and the user data call below would dereference
    // null.
    if (!entity)
        return nullptr;
    entity->setUserData(std::make_unique<PinableUserData>(item));
    // The row starts as unpinned whatever the item's state on the board. For a pinned item the
    // caller follows with updatePinStateIcon(row, true), which swaps both images and turns the key
    // "PINBOARD_PIN" into "PINBOARD_UNPIN".
    addPinStateIcon(entity, false);
    return entity;
}

PaintedSizer* PinEntityFactory::createTextCommentPinEntity(const std::weak_ptr<Text>& text,
                                                           Theme theme) {
    return rowOf(new PaintedText(text, true, theme));
}

PaintedSizer* PinEntityFactory::createCodeCommentPinEntity(const std::weak_ptr<Code>& code,
                                                           Theme theme) {
    auto* entity = new PaintedCode(code, true, theme);
    // Code rows alone ask for the path in their label.
    entity->setLabelWithPath(true);
    return rowOf(entity);
}

PaintedSizer* PinEntityFactory::createGroupCommentPinEntity(const std::weak_ptr<Group>& group,
                                                            Theme theme) {
    // The styles are the row's own (not shared): the row deletes them.
    auto* styles = new GroupStyles(theme);
    styles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
    return rowOf(new PaintedGroup(styles, group, true));
}

PaintedSizer*
PinEntityFactory::createAIDialogCommentPinEntity(const std::weak_ptr<AIDialog>& dialog,
                                                 Theme theme) {
    return rowOf(new PaintedAIDialog(dialog, true, theme));
}

PaintedSizer* PinEntityFactory::createDocRangePinEntity(const DocRange& range, Theme theme) {
    return rowOf(new PaintedDocRange(range, true, theme));
}

// Row and column are each fetched once, so the null test and the use see the same result. Either
// may be missing: a cell with a row but no column passes the row's item and a null code.
PaintedSizer* PinEntityFactory::createTableSelectionPinEntity(const TableCell& cell, Theme theme) {
    const auto row = cell.getRowItem();
    const auto column = cell.getColItem();
    return PaintedTableSelection::create(row ? row->getItem() : nullptr,
                                         column ? column->getCode() : nullptr,
                                         theme == Theme::ENTITY_DARK);
}

PaintedSizer* PinEntityFactory::createAIMetaInfoPinEntity(const std::shared_ptr<AIMetaInfo>& info,
                                                          Theme theme) {
    return rowOf(new PaintedAIMetaInfo(info, true, theme));
}

void PinEntityFactory::addPinStateIcon(PaintedSizer* sizer, bool pinned) {
    if (PaintedEntity* entity = findLastEntity(sizer))
        entity->addIcon(PIN_STATE_SCOPE, tackImage(pinned), tackDarkImage(pinned),
                        tackToolTipKey(pinned));
}

// If another entity is appended after the icon was added, the search ends at that newer entity,
// which lacks the icon, and the update changes nothing.
void PinEntityFactory::updatePinStateIcon(PaintedSizer* sizer, bool pinned) {
    PaintedEntity* entity = findLastEntity(sizer);
    if (!entity || !entity->hasIcon(PIN_STATE_SCOPE))
        return;
    entity->setIconImages(PIN_STATE_SCOPE, tackImage(pinned), tackDarkImage(pinned));
    entity->setIconToolTipKey(PIN_STATE_SCOPE, tackToolTipKey(pinned));
}

// The key names the action open to the user, the opposite of the state the tack image shows.
wxString PinEntityFactory::tackToolTipKey(bool pinned) {
    return pinned ? "PINBOARD_UNPIN" : "PINBOARD_PIN";
}

PaintedEntity* PinEntityFactory::findLastEntity(PaintedSizer* sizer) {
    if (!sizer)
        return nullptr;
    PaintedEntity* last = nullptr;
    // The loop runs to the end instead of stopping at a match: for a spacer, entity A, entity B
    // and a spacer it ends with B. The cast gives null for other elements, which leaves the last
    // match standing.
    for (const PaintedSizerItem& item : *sizer)
        if (auto* entity = dynamic_cast<PaintedEntity*>(item.getReference().getPainted()))
            last = entity;
    return last;
}
