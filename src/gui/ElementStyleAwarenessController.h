#pragma once

#include "gui/scaling/ElementStyle.h"

#include <functional>
#include <vector>

class ElementStyleAwareness;

/// The process-wide element-style controller: decides one element style for the user
/// interface and walks every registered object through six passes when it changes (priority
/// objects first in each pass). Created on first use with style normal; GUI thread only.
class ElementStyleAwarenessController {
public:
    static ElementStyleAwarenessController& getInstance();

    ElementStyle getElementStyle() const { return elementStyle; }

    /// Appends to the priority list (objects that live until the process ends).
    void addPriorityComponent(ElementStyleAwareness* component);
    /// Puts the object at the front of the ordinary list (ordinary objects are notified in the
    /// reverse order of their registration).
    void addElementStyleAwarenessComponent(ElementStyleAwareness* component);
    /// Removes every entry of the object from both lists; unknown objects are ignored.
    void removeElementStyleAwarenessComponent(ElementStyleAwareness* component);

    void setStyleChangeInProgress(bool inProgress);
    /// Calls the function for every priority object, then every ordinary object, in list order.
    /// Objects removed while the walk runs are skipped.
    void process(const std::function<void(ElementStyleAwareness*)>& function);

    /// The style for a horizontal breakpoint width w at density s: xsmall when space saving is
    /// on or w <= int(s * 1200), small when w <= int(s * 1500), else normal.
    static ElementStyle determineElementStyle(int breakpoint, double scale, bool spaceSaving);

    /// Runs the six passes when the style differs from the stored one or the change is forced;
    /// otherwise does nothing.
    void changeElementStyle(ElementStyle style, ElementStyleSource source, bool forced);

    /// Evaluates the style from the stored breakpoint, density and space-saving setting and
    /// notifies (see changeElementStyle).
    void evaluateAndNotify(ElementStyleSource source, bool forced);
    /// Stores the main window's new horizontal breakpoint and evaluates.
    void onBreakpointChange(int horizontalBreakpoint, bool forced);
    void setScaleFactor(double scale) { scaleFactor = scale; }
    /// Reader of the space-saving preference (installed by start-up; off until then).
    void setSpaceSavingReader(std::function<bool()> reader) { spaceSaving = std::move(reader); }

    std::size_t countPriorityComponents() const { return priorityComponents.size(); }
    std::size_t countComponents() const { return components.size(); }

private:
    ElementStyleAwarenessController() = default;
    bool isRegistered(ElementStyleAwareness* component) const;

    std::vector<ElementStyleAwareness*> priorityComponents;
    std::vector<ElementStyleAwareness*> components;
    ElementStyle elementStyle = ElementStyle::normal;
    int lastHorizontalBreakpoint = 0;
    double scaleFactor = 1.0;
    std::function<bool()> spaceSaving;
};
