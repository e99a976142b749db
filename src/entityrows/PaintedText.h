#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class Text;

/// The row of a text: its name.
/// The row holds the entity weakly; once it is gone the label is empty. GUI thread only.
class PaintedText : public PaintedEntity {
public:
    PaintedText(std::weak_ptr<Text> text, bool withClose, Theme theme);
    PaintedText(Styles* styles, std::weak_ptr<Text> text, bool withClose);
    PaintedText(const PaintedText& other);
    PaintedText* clone() const override { return new PaintedText(*this); }

    const std::weak_ptr<Text>& getText() const { return text; }

    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

private:
    std::weak_ptr<Text> text;
    NameLabel nameLabel;
};
