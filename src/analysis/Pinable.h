#pragma once

#include "analysis/TableCell.h"
#include "data/DocRange.h"
#include "data/SearchMode.h"
#include "utils/kastr.h"

#include <memory>

class AIDialog;
class AIMetaInfo;
class Code;
class Group;
class Text;

/// Names one item of the project that can be pinned: a text, code, group or AI dialog, a
/// document range, a table cell or an AI meta information. Exactly one kind is set; the fields
/// of the other kinds stay empty. Holds its item by shared pointer, so the item stays alive as
/// long as a copy of the value exists, also after it left its registry. A value type: copied,
/// moved and destroyed member by member.
class Pinable {
public:
    explicit Pinable(std::shared_ptr<Text> text);
    explicit Pinable(std::shared_ptr<Code> code);
    explicit Pinable(std::shared_ptr<Group> group);
    explicit Pinable(std::shared_ptr<AIDialog> dialog);
    explicit Pinable(const DocRange& range);
    explicit Pinable(const TableCell& cell);
    explicit Pinable(const std::shared_ptr<AIMetaInfo>& info);

    bool handlesText() const { return txt_ != nullptr; }
    bool handlesCode() const { return code_ != nullptr; }
    bool handlesGroup() const { return grp_ != nullptr; }
    bool handlesAIDialog() const { return aiDialog_ != nullptr; }
    /// False for a range on no document or on the registry's null document.
    bool handlesDocRange() const;
    /// Only a cell whose row names an item and whose column names a code.
    bool handlesTableCell() const;
    bool handlesAIMetaInfo() const { return aiMetaInfo_ != nullptr; }

    const std::shared_ptr<Text>& getTxt() const { return txt_; }
    const std::shared_ptr<Code>& getCode() const { return code_; }
    const std::shared_ptr<Group>& getGrp() const { return grp_; }
    const std::shared_ptr<AIDialog>& getAIDialog() const { return aiDialog_; }
    const DocRange& getDocRange() const { return docRange_; }
    const TableCell& getTableCell() const { return tableCell_; }
    const std::shared_ptr<AIMetaInfo>& getAIMetaInfo() const { return aiMetaInfo_; }

    /// The same kind and the same item: texts, codes, groups, AI dialogs and meta information
    /// by object identity, ranges as equal passages of one document object, cells by
    /// `TableCell::operator==` (only cells that count as cells). Symmetric.
    bool operator==(const Pinable& other) const;
    bool operator!=(const Pinable& other) const { return !(*this == other); }

private:
    Pinable();

    std::shared_ptr<Text> txt_;
    std::shared_ptr<Code> code_;
    std::shared_ptr<Group> grp_;
    std::shared_ptr<AIDialog> aiDialog_;
    DocRange docRange_;
    TableCell tableCell_;
    std::shared_ptr<AIMetaInfo> aiMetaInfo_;
};

/// The state of a pin's view that travels with it between the board and its popup. The default
/// has no origin document, no search term, mode 0 and is not pinned.
struct PinViewState {
    DocRange origin{nullptr, Range::NULL_RANGE}; ///< where the pin's editor scrolls to
    kastr searchString;                          ///< the term marked in the pin's editor
    SearchMode searchMode = SEARCH_DEFAULT;
    bool pinned = false; ///< kept when the board closes
};
