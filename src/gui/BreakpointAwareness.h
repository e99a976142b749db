#pragma once

/// One breakpoint evaluation of the main window: which breakpoints changed (a forced
/// evaluation counts as a change of both), the new breakpoints and their ratio bases.
class BreakpointEvent {
public:
    BreakpointEvent(bool horizontalChanged, int horizontal, double horizontalRatioBase,
                    bool verticalChanged, int vertical, double verticalRatioBase, bool forced)
        : horizontalChanged(horizontalChanged), horizontal(horizontal),
          horizontalRatioBase(horizontalRatioBase), verticalChanged(verticalChanged),
          vertical(vertical), verticalRatioBase(verticalRatioBase), forced(forced) {}

    bool isHorizontalBreakpointChanged() const { return horizontalChanged; }
    int getNewHorizontalBreakpoint() const { return horizontal; }
    double getNewHorizontalRatioBase() const { return horizontalRatioBase; }
    bool isVerticalBreakpointChanged() const { return verticalChanged; }
    int getNewVerticalBreakpoint() const { return vertical; }
    double getNewVerticalRatioBase() const { return verticalRatioBase; }
    bool isForced() const { return forced; }

private:
    bool horizontalChanged;
    int horizontal;
    double horizontalRatioBase;
    bool verticalChanged;
    int vertical;
    double verticalRatioBase;
    bool forced;
};

/// A component that follows the main window's layout breakpoints: registered with the
/// breakpoint controller from construction to destruction. Inside onBreakpointChange the
/// component still reports its previous horizontal breakpoint, while the ratio base is already
/// the new one. GUI thread only.
class BreakpointAwareness {
public:
    BreakpointAwareness();
    BreakpointAwareness(const BreakpointAwareness&) = delete;
    BreakpointAwareness& operator=(const BreakpointAwareness&) = delete;
    virtual ~BreakpointAwareness();

    void notify(const BreakpointEvent& event) { onBreakpointChange(event); }
    int getHorizontalBreakpoint() const { return horizontalBreakpoint; }
    void setHorizontalBreakpoint(int value) { horizontalBreakpoint = value; }
    double getNewHorizontalRatioBase() const { return newHorizontalRatioBase; }
    void setNewHorizontalRatioBase(double value) { newHorizontalRatioBase = value; }

protected:
    virtual void onBreakpointChange(const BreakpointEvent&) {}

private:
    int horizontalBreakpoint = 0;
    double newHorizontalRatioBase = 0.0;
};
