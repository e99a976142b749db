#pragma once

#include "pgf/Painted.h"

/// The thin bar that shows where a drop lands between two elements. Its size never comes from
/// content: the indicator that owns it sets an absolute width and height (and, for lines beside
/// rotated elements, the rotation) in its styles before each layout. Only the line scope draws:
/// it is filled with the element's background colour.
class PaintedLineDropIndicator : public Painted {
public:
    static constexpr ScopeId LINE_SCOPE = 10000;

    PaintedLineDropIndicator();
    PaintedLineDropIndicator(const PaintedLineDropIndicator& other);
    PaintedLineDropIndicator* clone() const override { return new PaintedLineDropIndicator(*this); }

    InnerScope* getLineScope() const { return lineScope; }

protected:
    void useDraw(const InnerScope& scope) override;
    void useDefineInnerScopes() override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;

private:
    InnerScope* lineScope = nullptr;
};
