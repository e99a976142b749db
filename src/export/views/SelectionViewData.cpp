/*
 * Builds the value that carries one side's filter, start block and comments into an export; the
 * lists are taken by value and moved into place, while the start block is kept as a plain pointer,
 * so its chain must outlive the export.
 */
#include "export/views/SelectionViewData.h"

#include <utility>

SelectionViewData::SelectionViewData(std::vector<std::shared_ptr<Code>> codes,
                                     CodeFilterOperator cfOperator,
                                     std::vector<std::shared_ptr<Text>> texts,
                                     std::vector<std::shared_ptr<Group>> groups,
                                     std::vector<std::shared_ptr<AIDialog>> aiDialogs,
                                     Block* startBlock, std::vector<std::shared_ptr<Memo>> comments,
                                     bool withSubCodes)
    : codes_(std::move(codes)), cfOperator_(cfOperator), texts_(std::move(texts)),
      groups_(std::move(groups)), aiDialogs_(std::move(aiDialogs)), startBlock_(startBlock),
      comments_(std::move(comments)), withSubCodes_(withSubCodes) {}
