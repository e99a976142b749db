/*
 * Both public constructors, of memos and of AI impulses, delegate to one protected constructor
 * that sets the type information.
 */
#include "data/Memo.h"

Memo::Memo(const std::weak_ptr<Memoable>& owner, const std::shared_ptr<Project>& project)
    : Memo(owner, project, typeBits(DataItemType::Document), DataItemType::Memo) {}

Memo::Memo(const std::weak_ptr<Memoable>& owner, const std::shared_ptr<Project>& project,
           uint64_t mask, DataItemType own)
    : Document(project), owner_(owner) {
    initType(mask, own);
}

std::string Memo::toString() const {
    return "Memo " + std::to_string(getId());
}

// Passes the Memo bit besides Document in the mask, where a plain memo passes Document alone.
AIImpuls::AIImpuls(const std::weak_ptr<Memoable>& owner, const std::shared_ptr<Project>& project)
    : Memo(owner, project, typeBits(DataItemType::Document, DataItemType::Memo),
           DataItemType::AIImpuls) {}
