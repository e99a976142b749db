#pragma once

#include "gui/BreakpointAwareness.h"
#include "gui/scaling/ElementStyle.h"
#include "prefs/PreferenceObserver.h"

#include <functional>
#include <utility>
#include <vector>

class ElementStyleAwareness;
class PreferenceManager;

/// The process-wide element-style controller: decides one element style for the user
/// interface and walks every registered object through six passes when it changes (priority
/// objects first in each pass). Created on first use with style normal; it follows the main
/// window's horizontal breakpoint as a registered breakpoint component. GUI thread only.
class ElementStyleAwarenessController : public BreakpointAwareness, public PreferenceObserver {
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

    /// Evaluates the style from the stored breakpoint, density and the space-saving preference
    /// and notifies (see changeElementStyle). The preference is enabled (its control usable)
    /// when the width alone gives small or normal, and disabled when the width gives xsmall.
    void evaluateAndNotify(ElementStyleSource source, bool forced);
    /// Stores the main window's new horizontal breakpoint and evaluates.
    void onBreakpointChange(int horizontalBreakpoint, bool forced);
    /// The breakpoint controller's notification: a changed (or forced) horizontal breakpoint
    /// is stored and the style evaluated, with the event's forced flag.
    void onBreakpointChange(const BreakpointEvent& event) override;
    void setScaleFactor(double scale) { scaleFactor = scale; }
    /// Observes the space-saving preference of the store (start-up connects the main
    /// preferences; null disconnects). Without a store space saving counts as off.
    void connectPreferences(PreferenceManager* prefs);
    /// A change of the space-saving preference evaluates the style again, then runs the
    /// layout step the main window installed (it lays its panels and its tool bar out again).
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    /// The main window's layout step after a preference change (empty: none).
    void setPreferenceLayout(std::function<void()> layout) { preferenceLayout = std::move(layout); }

    std::size_t countPriorityComponents() const { return priorityComponents.size(); }
    std::size_t countComponents() const { return components.size(); }

private:
    ElementStyleAwarenessController() = default;
    bool isRegistered(ElementStyleAwareness* component) const;

    std::vector<ElementStyleAwareness*> priorityComponents;
    std::vector<ElementStyleAwareness*> components;
    /// Counts removals, so that a walk knows whether an object may have left meanwhile.
    std::size_t removals = 0;
    ElementStyle elementStyle = ElementStyle::normal;
    int lastHorizontalBreakpoint = 0;
    double scaleFactor = 1.0;
    PreferenceManager* preferences = nullptr;
    std::function<void()> preferenceLayout;
};
