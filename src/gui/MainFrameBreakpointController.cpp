/*
 * Turns size changes of the main window into breakpoint events for the registered components. A
 * size event, the end of start-up or a density change during start-up leads to evaluateAndNotify,
 * which compares the breakpoints of the last evaluated size with those of the current one. One
 * event then goes to the components in turn, and the stored size becomes the base of the next
 * comparison.
 */
#include "gui/MainFrameBreakpointController.h"

#include "gui/BreakpointAwareness.h"
#include "utils/Breakpoints.h"

#include <algorithm>

MainFrameBreakpointController& MainFrameBreakpointController::getInstance() {
    static MainFrameBreakpointController* instance = new MainFrameBreakpointController();
    return *instance;
}

void MainFrameBreakpointController::setMainFrame(wxWindow* window) {
    if (wxWindow* previous = mainFrame.get())
        previous->Unbind(wxEVT_SIZE, &MainFrameBreakpointController::onSize, this);
    mainFrame = window;
    if (window)
        window->Bind(wxEVT_SIZE, &MainFrameBreakpointController::onSize, this);
}

void MainFrameBreakpointController::addBreakpointAwarenessComponent(
    BreakpointAwareness* component) {
    components.push_back(component);
}

void MainFrameBreakpointController::removeBreakpointAwarenessComponent(
    BreakpointAwareness* component) {
    // Registration does not check for duplicates, so a component added twice is told twice;
    // removal takes out all its entries at once. The list holds plain pointers, so a component
    // must leave it before it is destroyed.
    std::erase(components, component);
}

int MainFrameBreakpointController::mapToHorizontalBreakpoint(const int& width) {
    return breakpointFor(HORIZONTAL_BREAKPOINTS, width);
}

int MainFrameBreakpointController::mapToVerticalBreakpoint(const int& height) {
    return breakpointFor(VERTICAL_BREAKPOINTS, height);
}

// Several breakpoints can share a base: going from 960 to 1200 is a breakpoint change, yet the
// base stays 1280. A value not listed is its own base.
double MainFrameBreakpointController::getHorizontalRatioBase(const int& breakpoint) {
    switch (breakpoint) {
    case 0:
    case 960:
    case 1200:
        return 1280;
    case 1500:
        return 1680;
    case 1800:
        return 1920;
    case 2100:
        return 2240;
    case 2400:
        return 2560;
    case 2700:
        return 2905;
    case 3000:
        return 3250;
    case 3600:
        return 3840;
    case 4200:
        return 5120;
    case 6000:
        return 6400;
    case 7200:
        return 7680;
    default:
        return breakpoint;
    }
}

double MainFrameBreakpointController::getVerticalRatioBase(const int& breakpoint) {
    switch (breakpoint) {
    case 0:
    case 1080:
        return 1080;
    case 1440:
        return 1440;
    default:
        return breakpoint;
    }
}

void MainFrameBreakpointController::evaluateAndNotify(bool forced) {
    wxWindow* frame = mainFrame.get();
    if (!frame)
        return;
    const wxSize size = frame->GetSize();
    const int oldHorizontal = mapToHorizontalBreakpoint(lastWidth);
    const int newHorizontal = mapToHorizontalBreakpoint(size.x);
    const int oldVertical = mapToVerticalBreakpoint(lastHeight);
    const int newVertical = mapToVerticalBreakpoint(size.y);
    const bool horizontalChanged = forced || oldHorizontal != newHorizontal;
    const bool verticalChanged = forced || oldVertical != newVertical;
    // Stored before anyone is told, so an evaluation started from within a notification compares
    // with the new size and does not report the same change again.
    lastWidth = size.x;
    lastHeight = size.y;
    if (!horizontalChanged && !verticalChanged)
        return;
    const BreakpointEvent event(horizontalChanged, newHorizontal,
                                getHorizontalRatioBase(newHorizontal), verticalChanged, newVertical,
                                getVerticalRatioBase(newVertical), forced);
    // A copy: a component may register or leave while it is told.
    const std::vector<BreakpointAwareness*> targets = components;
    for (BreakpointAwareness* component : targets) {
        // An earlier component may have removed this one, perhaps while destroying it, so the live
        // list is asked before the pointer is used.
        if (std::find(components.begin(), components.end(), component) == components.end())
            continue;
        // The ratio base is set before notify and the breakpoint after it, so notify runs before
        // the component is handed its new breakpoint.
        component->setNewHorizontalRatioBase(event.getNewHorizontalRatioBase());
        component->notify(event);
        component->setHorizontalBreakpoint(event.getNewHorizontalBreakpoint());
        if (wxWindow* window = mainFrame.get())
            window->Refresh();
    }
}

void MainFrameBreakpointController::finishStartup() {
    // Set first, so that size changes caused by the forced evaluation already count.
    startupFinished = true;
    forceEvaluateAndNotify();
}

void MainFrameBreakpointController::onSizeChanged() {
    if (startupFinished)
        evaluateAndNotify(false);
}

void MainFrameBreakpointController::onPPIChanged() {
    if (!startupFinished)
        evaluateAndNotify(true);
}

void MainFrameBreakpointController::onSize(wxSizeEvent& event) {
    // Skipping lets the window's other size handlers, such as its own layout, still run.
    event.Skip();
    onSizeChanged();
}
