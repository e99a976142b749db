#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

KA_SIGNAL_HUB(ToolBarAction);

/// The side of a tool bar that the button controller below the main window sees: the actions
/// it raises and the icon widths of its last layout (unscaled base pixels, 0 before the first).
class IconWidthSource : public ToolBarActionObserveable {
public:
    virtual double getSquareIconWidth() const = 0;
    virtual double getRectIconWidth() const = 0;
};
