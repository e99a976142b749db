#pragma once

#include "gui/scaling/ElementStyle.h"

/// Mix-in through which an object follows the element style: it remembers the current and
/// previous style and, once auto-update is enabled, is walked through the controller's
/// notification passes (before / on / after hooks). GUI thread only.
class ElementStyleAwareness {
public:
    /// Takes the current style from the controller; not registered yet.
    ElementStyleAwareness();
    /// Deregisters when auto-update is enabled.
    virtual ~ElementStyleAwareness();
    ElementStyleAwareness(const ElementStyleAwareness&) = delete;
    ElementStyleAwareness& operator=(const ElementStyleAwareness&) = delete;

    virtual void beforeElementStyleChange(const ElementStyleEvent&) {}
    virtual void onElementStyleChange(const ElementStyleEvent& event) = 0;
    virtual void afterElementStyleChange(const ElementStyleEvent&) {}

    /// Registers once; priority objects are notified before all others (used by objects that
    /// live as long as the process, like the font table).
    void enableElementStyleAutoUpdate(bool priority = false);
    void disableElementStyleAutoUpdate();
    bool isAutoUpdateEnabled() const { return autoUpdate; }

    void updateElementStyle(const ElementStyleEvent& event);
    void notifyElementStyleChange(const ElementStyleEvent& event) { onElementStyleChange(event); }

    void setStyleChangeInProgress(bool inProgress) { styleChangeInProgress = inProgress; }
    bool isStyleChangeInProgress() const { return styleChangeInProgress; }

    ElementStyle getElementStyle() const { return currentStyle; }
    /// Before the first update this is the style at construction.
    ElementStyle getPreviousElementStyle() const { return previousStyle; }

private:
    ElementStyle previousStyle;
    ElementStyle currentStyle;
    bool autoUpdate = false;
    bool styleChangeInProgress = false;
};
