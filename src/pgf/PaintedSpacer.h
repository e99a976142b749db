#pragma once

#include "pgf/Painted.h"

/// An empty element that only takes room; it has its full scope only and draws nothing of its
/// own unless the caller gives its Styles a background colour.
class PaintedSpacer : public Painted {
public:
    PaintedSpacer();
    PaintedSpacer(const PaintedSpacer& other);

    /// A new spacer of the scaled size, owned by the caller.
    static PaintedSpacer* create(const BaseSize<wxSize>& size);
    /// A new square spacer whose sides have the scaled length, owned by the caller.
    static PaintedSpacer* create(const BaseSize<int>& length);
    /// A new spacer with that proportion in its box sizer, owned by the caller.
    static PaintedSpacer* createStretchSpacer(int proportion = 1);

protected:
    void useDefineInnerScopes() override {}
};
