#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class AIDialog;

/// The row of an AI dialog: its name.
/// The row holds the entity weakly; once it is gone the label is empty. GUI thread only.
class PaintedAIDialog : public PaintedEntity {
public:
    PaintedAIDialog(std::weak_ptr<AIDialog> dialog, bool withClose, Theme theme);
    PaintedAIDialog(Styles* styles, std::weak_ptr<AIDialog> dialog, bool withClose);
    PaintedAIDialog(const PaintedAIDialog& other);
    PaintedAIDialog* clone() const override { return new PaintedAIDialog(*this); }

    const std::weak_ptr<AIDialog>& getDialog() const { return dialog; }

    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

private:
    std::weak_ptr<AIDialog> dialog;
};
