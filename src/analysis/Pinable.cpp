/*
 * Builds pins of one kind and compares them. The public constructors first delegate to the private
 * default one, which puts the range on no document, and then fill their own field. Equality goes
 * through the kinds in turn and relies on the fields of the other kinds being empty.
 */
#include "analysis/Pinable.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Document.h"
#include "data/Group.h"
#include "data/MetaInfo.h"
#include "data/Text.h"

#include <utility>

// The range of every kind but the range kind lies on no document at all.
Pinable::Pinable() : docRange_(nullptr, Range::NULL_RANGE) {}

Pinable::Pinable(std::shared_ptr<Text> text) : Pinable() {
    txt_ = std::move(text);
}

Pinable::Pinable(std::shared_ptr<Code> code) : Pinable() {
    code_ = std::move(code);
}

Pinable::Pinable(std::shared_ptr<Group> group) : Pinable() {
    grp_ = std::move(group);
}

Pinable::Pinable(std::shared_ptr<AIDialog> dialog) : Pinable() {
    aiDialog_ = std::move(dialog);
}

Pinable::Pinable(const DocRange& range) : Pinable() {
    docRange_ = range;
}

Pinable::Pinable(const TableCell& cell) : Pinable() {
    tableCell_ = cell;
}

Pinable::Pinable(const std::shared_ptr<AIMetaInfo>& info) : Pinable() {
    aiMetaInfo_ = info;
}

bool Pinable::handlesDocRange() const {
    return !isNullDocument(docRange_.getDocument().get());
}

bool Pinable::handlesTableCell() const {
    const auto row = tableCell_.getRowItem();
    const auto column = tableCell_.getColItem();
    return row && row->getItem() && column && column->getCode();
}

bool Pinable::operator==(const Pinable& other) const {
    // The null check matters in these tests: two code pins both have an empty text, and without it
    // they would be equal whatever their codes.
    if (txt_ && txt_ == other.txt_)
        return true;
    if (code_ && code_ == other.code_)
        return true;
    if (grp_ && grp_ == other.grp_)
        return true;
    if (aiDialog_ && aiDialog_ == other.aiDialog_)
        return true;
    // Both sides must hold a real range, since pins of other kinds share the same empty one.
    if (handlesDocRange() && other.handlesDocRange() && docRange_ == other.docRange_)
        return true;
    if (handlesTableCell() && other.handlesTableCell() && tableCell_ == other.tableCell_)
        return true;
    // A pin made from a null pointer passes none of the tests and does not even equal itself.
    return aiMetaInfo_ && aiMetaInfo_ == other.aiMetaInfo_;
}
