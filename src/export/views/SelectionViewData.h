#pragma once

#include "utils/EnumNames.h"

#include <memory>
#include <vector>

class AIDialog;
class Block;
class Code;
class Group;
class Memo;
class Text;

/// What one side of the selection view shows, as its export takes it: the side's filter
/// (codes with their operator and the subcode switch, texts, groups and AI dialogs as sources),
/// the first block of its editor (not owned; null when the editor shows nothing) and the memos
/// of its comment area. A value: copies share the pointed-to items.
class SelectionViewData {
public:
    SelectionViewData() = default;
    SelectionViewData(std::vector<std::shared_ptr<Code>> codes, CodeFilterOperator cfOperator,
                      std::vector<std::shared_ptr<Text>> texts,
                      std::vector<std::shared_ptr<Group>> groups,
                      std::vector<std::shared_ptr<AIDialog>> aiDialogs, Block* startBlock,
                      std::vector<std::shared_ptr<Memo>> comments, bool withSubCodes);

    /// The filter's codes in filter order, without the subcodes it adds.
    const std::vector<std::shared_ptr<Code>>& getCodes() const { return codes_; }
    CodeFilterOperator getCfOperator() const { return cfOperator_; }
    const std::vector<std::shared_ptr<Text>>& getTexts() const { return texts_; }
    const std::vector<std::shared_ptr<Group>>& getGroups() const { return groups_; }
    const std::vector<std::shared_ptr<AIDialog>>& getAIDialogs() const { return aiDialogs_; }
    Block* getStartBlock() const { return startBlock_; }
    const std::vector<std::shared_ptr<Memo>>& getComments() const { return comments_; }
    bool isWithSubCodes() const { return withSubCodes_; }

private:
    std::vector<std::shared_ptr<Code>> codes_;
    CodeFilterOperator cfOperator_ = CodeFilterOperator::OR;
    std::vector<std::shared_ptr<Text>> texts_;
    std::vector<std::shared_ptr<Group>> groups_;
    std::vector<std::shared_ptr<AIDialog>> aiDialogs_;
    Block* startBlock_ = nullptr;
    std::vector<std::shared_ptr<Memo>> comments_;
    bool withSubCodes_ = false;
};

/// Both sides of the selection view, A then B.
class SelectionViewExportData {
public:
    SelectionViewExportData() = default;
    SelectionViewExportData(SelectionViewData a, SelectionViewData b)
        : a_(std::move(a)), b_(std::move(b)) {}
    const SelectionViewData& getSvdA() const { return a_; }
    const SelectionViewData& getSvdB() const { return b_; }

private:
    SelectionViewData a_;
    SelectionViewData b_;
};
