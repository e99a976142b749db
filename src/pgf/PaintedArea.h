#pragma once

#include "pgf/Painted.h"

/// A coloured area: the Painted default draws its background in the colour of its state and
/// nothing else. Its size comes from its Styles, else from its sizer.
class PaintedArea : public Painted {
public:
    PaintedArea();
    explicit PaintedArea(const wxColour& colour);
    /// Scaled size, then background colour.
    PaintedArea(const BaseSize<wxSize>& size, const wxColour& colour);
    /// Holds the given Styles (owned unless marked shared).
    explicit PaintedArea(Styles* styles);
    PaintedArea(const PaintedArea& other);
    PaintedArea* clone() const override { return new PaintedArea(*this); }

private:
    void initialise();
};
