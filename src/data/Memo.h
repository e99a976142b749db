#pragma once

#include "data/Document.h"

#include <memory>

class Memoable;

/// A memo: a document owned by a code, group, person, text, comment or AI dialog. The owner
/// holds the memo; the memo refers to its owner weakly (empty for none).
class Memo : public Document {
public:
    explicit Memo(const std::weak_ptr<Memoable>& owner = {},
                  const std::shared_ptr<Project>& project = nullptr);

    int getDocType() const override { return 2; }

    std::weak_ptr<Memoable> getOwner() const { return owner_; }
    void setOwner(const std::weak_ptr<Memoable>& owner) { owner_ = owner; }

    /// The line naming where the memo is attached: for a memo of a comment "MEMO_FROM" (a part
    /// of the memo: "OF_MEMO_FROM"; an AI impulse: "AI_IMPULS_FROM"), ": " and the reference
    /// of the comment's range; for a memo of a text, code, group or AI dialog
    /// "COMMENT_OF_TEXT" (…_CODE, …_GROUP, …_AIDIALOG), ": " and the owner's name; for the
    /// memo of the AI memo code "ALL_AI_IMPULSES_COMMENT". Empty for the null range and for a
    /// memo without owner.
    kastr getReferenceString(const Range& range) const override;

    std::string toString() const override;

protected:
    Memo(const std::weak_ptr<Memoable>& owner, const std::shared_ptr<Project>& project,
         uint64_t mask, DataItemType own);

private:
    std::weak_ptr<Memoable> owner_;
};

/// A memo the AI assistant wrote (an "impulse"); a plain memo by its mask, told apart by its
/// exact type.
class AIImpuls : public Memo {
public:
    explicit AIImpuls(const std::weak_ptr<Memoable>& owner = {},
                      const std::shared_ptr<Project>& project = nullptr);
};
