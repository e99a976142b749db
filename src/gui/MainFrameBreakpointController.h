#pragma once

#include <wx/window.h>
// After the window header: the weak reference needs the toolkit's definitions first.
#include <wx/weakref.h>

#include <vector>

class BreakpointAwareness;
class wxSizeEvent;

/// Maps the main window's width and height to layout breakpoints and, when one changes, tells
/// every registered component, in registration order, then refreshes the main window. Size
/// changes count only after start-up; a density change evaluates (forced) only during it; the
/// end of start-up forces one evaluation. Created on first use, never destroyed; GUI thread
/// only.
class MainFrameBreakpointController {
public:
    static MainFrameBreakpointController& getInstance();

    /// The window whose outer size is evaluated (held weakly); its size events are observed.
    void setMainFrame(wxWindow* window);
    void addBreakpointAwarenessComponent(BreakpointAwareness* component);
    void removeBreakpointAwarenessComponent(BreakpointAwareness* component);

    static int mapToHorizontalBreakpoint(const int& width);
    static int mapToVerticalBreakpoint(const int& height);
    static double getHorizontalRatioBase(const int& breakpoint);
    static double getVerticalRatioBase(const int& breakpoint);

    /// Evaluates the main window's size and notifies on a change (always when forced); nothing
    /// without a main window.
    void evaluateAndNotify(bool forced);
    void forceEvaluateAndNotify() { evaluateAndNotify(true); }

    /// Start-up has finished: from now on size changes evaluate; forces one evaluation.
    void finishStartup();
    void onSizeChanged();
    void onPPIChanged();
    bool isStartupFinished() const { return startupFinished; }

private:
    MainFrameBreakpointController() = default;
    void onSize(wxSizeEvent& event);

    std::vector<BreakpointAwareness*> components;
    wxWeakRef<wxWindow> mainFrame;
    int lastWidth = -1;
    int lastHeight = -1;
    bool startupFinished = false;
};
