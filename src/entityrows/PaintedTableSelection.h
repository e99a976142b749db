#pragma once

#include "pgf/PaintedBoxSizer.h"

#include <memory>
#include <vector>

class Code;
class Memoable;
class PaintedEntity;

/// The painted header of a pinned cell of the code table: one row holding the entity of the
/// cell's row (a text, group, AI dialog or code) beside the code of its column, each an entity
/// row sharing the width, the last one with the close icon. Theme and highlight are passed on
/// to the rows. The rows belong to the sizer; the element only lists them.
class PaintedTableSelection : public PaintedBoxSizer {
public:
    /// Empty, horizontal, theme ENTITY_DARK (stored, not applied).
    PaintedTableSelection();
    PaintedTableSelection(const PaintedTableSelection& other) = delete;
    PaintedTableSelection& operator=(const PaintedTableSelection&) = delete;
    ~PaintedTableSelection() override = default;

    /// The element of a cell given by its row item and its column's code (either may be null):
    /// theme ENTITY_DARK for the pin popup, ENTITY_LIGHT for the pin board. The caller owns it.
    static PaintedTableSelection* create(const std::shared_ptr<Memoable>& rowItem,
                                         const std::shared_ptr<Code>& colCode, bool popup);

    /// Shares the element's width and adds the row (the sizer takes it).
    void addEntity(PaintedEntity* entity);
    /// Layout proportion 1, so that all rows share the element's width.
    static void adaptStyles(PaintedEntity* entity);
    const std::vector<PaintedEntity*>& getEntities() const { return entities; }
    /// With true, paints every row's background in the selection colour of the first row's
    /// theme (the pin popup's or the pin board's); nothing for another theme, false or no row.
    void useHighLight(bool highlight);

protected:
    void useApplyTheme(Theme theme) override;
    void useHighlight() override;

private:
    std::vector<PaintedEntity*> entities;
};
