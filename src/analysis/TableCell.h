#pragma once

#include "analysis/FilterData.h"

#include <memory>

class AIDialog;
class Code;
class Group;
class Memoable;
class Text;

/// The calculations of the code tables.
enum class Calculation {
    NONE = 0,
    FREQUENCY_ABSOLUTE = 1,
    PERCENTAGES_PER_TEXT = 2,
    PERCENTAGES_PER_CODE = 3,
    OCCURRENCE_PER_TEXT = 4,
    INTERSECTIONS = 5,
};

/// The address of one cell of a code table: the calculation, the row item, the column code and
/// a full copy of the table filter data at the time the cell was made. A value type.
class TableCell {
public:
    /// What a row stands for: one of a text, a code (intersection rows), a group or an AI dialog.
    class RowItem {
    public:
        explicit RowItem(std::shared_ptr<Text> text) : text_(std::move(text)) {}
        explicit RowItem(std::shared_ptr<Code> code) : code_(std::move(code)) {}
        explicit RowItem(std::shared_ptr<Group> group) : group_(std::move(group)) {}
        explicit RowItem(std::shared_ptr<AIDialog> dialog) : dialog_(std::move(dialog)) {}

        std::shared_ptr<Text> getText() const { return text_; }
        std::shared_ptr<Code> getCode() const { return code_; }
        std::shared_ptr<Group> getGroup() const { return group_; }
        std::shared_ptr<AIDialog> getDialog() const { return dialog_; }
        /// The first item present in the order text, code, group, AI dialog; empty when none.
        std::shared_ptr<Memoable> getItem() const;
        bool isSame(const std::shared_ptr<RowItem>& other) const {
            return other && *this == *other;
        }
        bool operator==(const RowItem& other) const {
            return text_ == other.text_ && code_ == other.code_ && group_ == other.group_ &&
                   dialog_ == other.dialog_;
        }
        bool operator!=(const RowItem& other) const { return !(*this == other); }

    private:
        std::shared_ptr<Text> text_;
        std::shared_ptr<Code> code_;
        std::shared_ptr<Group> group_;
        std::shared_ptr<AIDialog> dialog_;
    };

    /// The column's code.
    class ColItem {
    public:
        explicit ColItem(std::shared_ptr<Code> code) : code_(std::move(code)) {}
        std::shared_ptr<Code> getCode() const { return code_; }
        bool isSame(const std::shared_ptr<ColItem>& other) const {
            return other && *this == *other;
        }
        bool operator==(const ColItem& other) const { return code_ == other.code_; }
        bool operator!=(const ColItem& other) const { return !(*this == other); }

    private:
        std::shared_ptr<Code> code_;
    };

    TableCell() = default;
    TableCell(Calculation calculation, const std::shared_ptr<Text>& text,
              const std::shared_ptr<Code>& code, const TableFilterData& filter);
    TableCell(Calculation calculation, const std::shared_ptr<Code>& rowCode,
              const std::shared_ptr<Code>& code, const TableFilterData& filter);
    TableCell(Calculation calculation, const std::shared_ptr<Group>& group,
              const std::shared_ptr<Code>& code, const TableFilterData& filter);
    TableCell(Calculation calculation, const std::shared_ptr<AIDialog>& dialog,
              const std::shared_ptr<Code>& code, const TableFilterData& filter);

    Calculation getCalculation() const { return calculation_; }
    const TableFilterData& getFilter() const { return filter_; }
    std::shared_ptr<RowItem> getRowItem() const { return rowItem_; }
    std::shared_ptr<ColItem> getColItem() const { return colItem_; }

    /// Equal row items, the same column code, the same calculation and equal filters. Cells
    /// without a row or column item equal only cells that lack the same items.
    bool operator==(const TableCell& other) const;
    bool operator!=(const TableCell& other) const { return !(*this == other); }

    /// Whether the row item's code or the column's code is the code.
    bool isAssociatedWith(const Code* code) const;
    bool isAssociatedWith(const Text* text) const;
    bool isAssociatedWith(const Group* group) const;
    bool isAssociatedWith(const std::shared_ptr<AIDialog>& dialog) const;

private:
    Calculation calculation_ = Calculation::NONE;
    TableFilterData filter_;
    std::shared_ptr<RowItem> rowItem_;
    std::shared_ptr<ColItem> colItem_;
};
