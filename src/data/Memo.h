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
