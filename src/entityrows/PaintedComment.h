#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class Memo;

/// The entry of one memo or AI impulse in the memo tab strip: named after the object the memo
/// belongs to (an AI impulse prefixed), with a colour bar in the owner's colour when the owner
/// is a code. The entry holds the memo weakly; with the memo or its owner gone the label is
/// empty and the bar red. GUI thread only.
class PaintedComment : public PaintedEntity {
public:
    PaintedComment(const std::shared_ptr<Memo>& memo, bool withClose, Theme theme);
    PaintedComment(Styles* styles, const std::shared_ptr<Memo>& memo, bool withClose);
    PaintedComment(const PaintedComment& other);
    PaintedComment* clone() const override { return new PaintedComment(*this); }

    const std::weak_ptr<Memo>& getComment() const { return memo; }
    /// Replaces the memo; nothing is laid out again.
    void setMemo(std::weak_ptr<Memo> value) { memo = std::move(value); }
    /// A code owner is named by its name instead of its full path.
    void setShortLabel(bool value) { shortLabel = value; }
    bool isShortLabel() const { return shortLabel; }

    wxString getLabel() const override;
    /// The memo's owner; null when the memo or its owner is gone.
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

protected:
    wxColour useProvideColorBarColor() override;

private:
    void initialiseComment();

    std::weak_ptr<Memo> memo;
    bool shortLabel = false;
};
