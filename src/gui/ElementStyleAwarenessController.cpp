/*
 * Turns the breakpoint width, the scale factor and the space-saving preference into one element
 * style and broadcasts it to registered objects. A new breakpoint or a changed preference leads to
 * evaluateAndNotify, which picks the style and hands it to changeElementStyle; that one runs its
 * passes through process. The lists hold plain pointers and own nothing, so an object has to be
 * removed before it dies. A new scale factor is only stored and counts from the next evaluation
 * on.
 */
#include "gui/ElementStyleAwarenessController.h"

#include "gui/ElementStyleAwareness.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <algorithm>

ElementStyleAwarenessController& ElementStyleAwarenessController::getInstance() {
    static ElementStyleAwarenessController instance;
    return instance;
}

void ElementStyleAwarenessController::addPriorityComponent(ElementStyleAwareness* component) {
    priorityComponents.push_back(component);
}

void ElementStyleAwarenessController::addElementStyleAwarenessComponent(
    ElementStyleAwareness* component) {
    // Inserting at the front makes the walk run newest first: objects registered as A, B, C are
    // notified as C, B, A.
    components.insert(components.begin(), component);
}

void ElementStyleAwarenessController::removeElementStyleAwarenessComponent(
    ElementStyleAwareness* component) {
    std::erase(components, component);
    std::erase(priorityComponents, component);
    // Raised even when nothing was erased; that only makes a running walk look up its remaining
    // entries.
    ++removals;
}

bool ElementStyleAwarenessController::isRegistered(ElementStyleAwareness* component) const {
    return std::find(priorityComponents.begin(), priorityComponents.end(), component) !=
               priorityComponents.end() ||
           std::find(components.begin(), components.end(), component) != components.end();
}

void ElementStyleAwarenessController::process(
    const std::function<void(ElementStyleAwareness*)>& function) {
    // Walk copies: a hook may register or destroy objects. An object destroyed during the walk
    // has deregistered itself and is skipped. The lists are looked through only once something
    // has left since the walk began: a walk over all objects stays linear.
    const auto priority = priorityComponents;
    const auto ordinary = components;
    // Any difference from this value later makes the walk check each entry before calling it.
    // Objects registered meanwhile are not in the copies and first take part in the next pass.
    const std::size_t removalsBefore = removals;
    for (const auto* list : {&priority, &ordinary})
        for (ElementStyleAwareness* component : *list)
            if (removals == removalsBefore || isRegistered(component))
                function(component);
}

void ElementStyleAwarenessController::setStyleChangeInProgress(bool inProgress) {
    process([inProgress](ElementStyleAwareness* c) { c->setStyleChangeInProgress(inProgress); });
}

ElementStyle ElementStyleAwarenessController::determineElementStyle(int breakpoint, double scale,
                                                                    bool spaceSaving) {
    // The limits are inclusive and the narrower one has to be tested first, since a width within
    // it also meets the second. At scale 1.25 they are 1500 and 1875: width 1500 gives xsmall,
    // 1501 gives small and 1876 gives normal.
    if (spaceSaving || breakpoint <= static_cast<int>(scale * 1200))
        return ElementStyle::xsmall;
    if (breakpoint <= static_cast<int>(scale * 1500))
        return ElementStyle::small;
    return ElementStyle::normal;
}

void ElementStyleAwarenessController::changeElementStyle(ElementStyle style,
                                                         ElementStyleSource source, bool forced) {
    if (style == elementStyle && !forced)
        return;
    const ElementStyleEvent event(style, source);
    setStyleChangeInProgress(true);
    // A pass of its own, so that all objects hold the new style before the first hook runs; a hook
    // may read the style of another object.
    process([&event](ElementStyleAwareness* c) { c->updateElementStyle(event); });
    process([&event](ElementStyleAwareness* c) { c->beforeElementStyleChange(event); });
    process([&event](ElementStyleAwareness* c) { c->notifyElementStyleChange(event); });
    process([&event](ElementStyleAwareness* c) { c->afterElementStyleChange(event); });
    // Stored after the hooks: while they run, the controller still returns the old style, and the
    // new one comes from the event or the object's own getElementStyle.
    elementStyle = style;
    setStyleChangeInProgress(false);
}

void ElementStyleAwarenessController::evaluateAndNotify(ElementStyleSource source, bool forced) {
    // Space saving is left out here because the preference's control depends on the width alone.
    // With saving on at a normal width, the style becomes xsmall but the control stays enabled, so
    // the user can switch it off again.
    const ElementStyle byWidth =
        determineElementStyle(lastHorizontalBreakpoint, scaleFactor, false);
    bool saving = false;
    if (preferences) {
        saving = preferences->GetPrefBool(PREFID_SPACE_SAVING_MODE);
        if (byWidth == ElementStyle::xsmall)
            preferences->Disable(PREFID_SPACE_SAVING_MODE);
        else
            preferences->Enable(PREFID_SPACE_SAVING_MODE);
    }
    changeElementStyle(saving ? ElementStyle::xsmall : byWidth, source, forced);
}

void ElementStyleAwarenessController::connectPreferences(PreferenceManager* prefs) {
    // The old store is left before the pointer is replaced, so connecting the same store again
    // does not register twice.
    if (preferences)
        preferences->deregisterObserver(this);
    preferences = prefs;
    if (preferences)
        preferences->registerObserver(this, PREFID_SPACE_SAVING_MODE);
}

void ElementStyleAwarenessController::onPreferenceEvent(wxString key, PreferenceEventType type) {
    // Enable/Disable only tell the preference's control; the style follows changed values.
    if (type != PREFERENCE_CHANGED || key != PREFID_SPACE_SAVING_MODE)
        return;
    // The style is settled before the layout step, which runs even if the style stays the same, as
    // at an xsmall width.
    evaluateAndNotify(ElementStyleSource::PREFERENCE, false);
    if (preferenceLayout)
        preferenceLayout();
}

void ElementStyleAwarenessController::onBreakpointChange(const BreakpointEvent& event) {
    if (event.isHorizontalBreakpointChanged())
        onBreakpointChange(event.getNewHorizontalBreakpoint(), event.isForced());
}

void ElementStyleAwarenessController::onBreakpointChange(int horizontalBreakpoint, bool forced) {
    // evaluateAndNotify reads the width from this field, and later preference changes reuse it. It
    // starts at 0, which evaluates to xsmall.
    lastHorizontalBreakpoint = horizontalBreakpoint;
    evaluateAndNotify(ElementStyleSource::BREAKPOINT, forced);
}
