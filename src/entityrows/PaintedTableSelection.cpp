/*
 * Builds and colours the header of a table cell out of up to two entity rows. create picks the row
 * class by the type of the row item, adds the column's code after it and gives the close icon to
 * the last row. Each row is entered both in the sizer, which takes it, and in a plain list,
 * through which theme and highlight reach the rows.
 */
#include "entityrows/PaintedTableSelection.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Text.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedEntity.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"

PaintedTableSelection::PaintedTableSelection() : PaintedBoxSizer(2, wxHORIZONTAL) {
    initType(pgfMask(PGFItemType::PAINTED_TABLE_SELECTION, getTypeMask()),
             PGFItemType::PAINTED_TABLE_SELECTION);
    setTheme(Theme::ENTITY_DARK);
}

PaintedTableSelection* PaintedTableSelection::create(const std::shared_ptr<Memoable>& rowItem,
                                                     const std::shared_ptr<Code>& colCode,
                                                     bool popup) {
    auto* element = new PaintedTableSelection();
    element->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    const Theme theme = popup ? Theme::ENTITY_DARK : Theme::ENTITY_LIGHT;
    element->setTheme(theme);
    // The first matching type wins. A null item or one of another type adds no row, so the element
    // may hold the column's code alone or, if that is null too, nothing.
    if (auto text = std::dynamic_pointer_cast<Text>(rowItem))
        element->addEntity(new PaintedText(text, false, theme));
    else if (auto group = std::dynamic_pointer_cast<Group>(rowItem))
        element->addEntity(new PaintedGroup(group, false, theme));
    else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(rowItem))
        element->addEntity(new PaintedAIDialog(dialog, false, theme));
    else if (auto code = std::dynamic_pointer_cast<Code>(rowItem))
        element->addEntity(new PaintedCode(code, false, theme));
    if (colCode)
        element->addEntity(new PaintedCode(colCode, false, theme));
    // All rows are made without the close icon and the last gets it now, as only here is it known
    // which one that is: the code of the column, or the row item if there is no column code.
    if (!element->entities.empty())
        element->entities.back()->setWithClose(true);
    return element;
}

// The entity must not be null, since its styles are used at once. The list keeps a bare pointer,
// valid only as long as the sizer keeps the row.
void PaintedTableSelection::addEntity(PaintedEntity* entity) {
    adaptStyles(entity);
    entities.push_back(entity);
    addPainted(entity);
}

void PaintedTableSelection::adaptStyles(PaintedEntity* entity) {
    entity->getStyles()->setProportion(1);
}

void PaintedTableSelection::useApplyTheme(Theme theme) {
    for (PaintedEntity* entity : entities)
        entity->applyTheme(theme);
}

// Marks the rows as highlighted. Not to be confused with useHighLight(bool), whose name differs in
// one capital letter and which sets background colours.
void PaintedTableSelection::useHighlight() {
    for (PaintedEntity* entity : entities)
        entity->setHighlighted(true);
}

void PaintedTableSelection::useHighLight(bool highlight) {
    if (!highlight || entities.empty())
        return;
    // The first row's theme decides the colour for all rows; create gives every row the same
    // theme.
    const Theme theme = entities.front()->getTheme();
    if (theme != Theme::ENTITY_DARK && theme != Theme::ENTITY_LIGHT)
        return;
    const wxColour& colour =
        theme == Theme::ENTITY_DARK ? PINPOPUP_SELECTION_CLR : PINBOARD_SELECTION_CLR;
    // The element and each row apply their stored theme at their first layout, which would
    // paint over a colour set before: the themes go first.
    applyThemeOnce();
    for (PaintedEntity* entity : entities) {
        entity->applyThemeOnce();
        entity->setBackgroundColour(colour);
    }
}
