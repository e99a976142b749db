/*
 * Ties one row item, which may be a text, code, group or AI dialog, to a column code, a
 * calculation and a filter. The constructors differ only in the kind of row they wrap. Equality
 * compares all four parts, while the association tests find the cells that a given object touches,
 * going by object identity.
 */
#include "analysis/TableCell.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Text.h"

// Returns the first pointer that is set, as a common base pointer, or null if the row holds none.
std::shared_ptr<Memoable> TableCell::RowItem::getItem() const {
    if (text_)
        return text_;
    if (code_)
        return code_;
    if (group_)
        return group_;
    if (dialog_)
        return dialog_;
    return nullptr;
}

// Both item wrappers are created even if the pointer passed in is null. A bare nullptr as the row
// argument fits all four overloads and is ambiguous, so a null row needs a typed pointer.
TableCell::TableCell(Calculation calculation, const std::shared_ptr<Text>& text,
                     const std::shared_ptr<Code>& code, const TableFilterData& filter)
    : calculation_(calculation), filter_(filter), rowItem_(std::make_shared<RowItem>(text)),
      colItem_(std::make_shared<ColItem>(code)) {}

TableCell::TableCell(Calculation calculation, const std::shared_ptr<Code>& rowCode,
                     const std::shared_ptr<Code>& code, const TableFilterData& filter)
    : calculation_(calculation), filter_(filter), rowItem_(std::make_shared<RowItem>(rowCode)),
      colItem_(std::make_shared<ColItem>(code)) {}

TableCell::TableCell(Calculation calculation, const std::shared_ptr<Group>& group,
                     const std::shared_ptr<Code>& code, const TableFilterData& filter)
    : calculation_(calculation), filter_(filter), rowItem_(std::make_shared<RowItem>(group)),
      colItem_(std::make_shared<ColItem>(code)) {}

TableCell::TableCell(Calculation calculation, const std::shared_ptr<AIDialog>& dialog,
                     const std::shared_ptr<Code>& code, const TableFilterData& filter)
    : calculation_(calculation), filter_(filter), rowItem_(std::make_shared<RowItem>(dialog)),
      colItem_(std::make_shared<ColItem>(code)) {}

bool TableCell::operator==(const TableCell& other) const {
    // Two missing items count as equal and one missing item as different; the items are
    // dereferenced only when both exist.
    const bool rowsEqual =
        rowItem_ && other.rowItem_ ? *rowItem_ == *other.rowItem_ : !rowItem_ && !other.rowItem_;
    if (!rowsEqual)
        return false;
    const bool colsEqual =
        colItem_ && other.colItem_ ? *colItem_ == *other.colItem_ : !colItem_ && !other.colItem_;
    return colsEqual && calculation_ == other.calculation_ && filter_ == other.filter_;
}

bool TableCell::isAssociatedWith(const Code* code) const {
    // Without this test, null would match a cell whose row has no code, as null equals null. The
    // overloads below guard their argument for the same reason.
    if (!code)
        return false;
    // A code can stand in the row or the column, so both are checked; the other kinds occur in the
    // row only.
    return (rowItem_ && rowItem_->getCode().get() == code) ||
           (colItem_ && colItem_->getCode().get() == code);
}

bool TableCell::isAssociatedWith(const Text* text) const {
    return text && rowItem_ && rowItem_->getText().get() == text;
}

bool TableCell::isAssociatedWith(const Group* group) const {
    return group && rowItem_ && rowItem_->getGroup().get() == group;
}

bool TableCell::isAssociatedWith(const std::shared_ptr<AIDialog>& dialog) const {
    return dialog && rowItem_ && rowItem_->getDialog() == dialog;
}
