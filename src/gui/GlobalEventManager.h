#pragma once

#include "utils/ObserverRegistration.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class wxEvent;
class wxWindow;

/// A component that sees toolkit events of the types it registered for before they reach their
/// target. Deregisters itself from every type when destroyed.
class GlobalEventCatcher {
public:
    virtual ~GlobalEventCatcher();
    /// True lets the event go on (to the next catcher, then to its target); false consumes it.
    virtual bool handleEvent(wxEvent& event) = 0;

private:
    friend class GlobalEventManager;
    /// The dispatch that last called this catcher, per nesting depth of dispatches (a catcher
    /// may run a nested event loop): how a dispatch knows whom it called without a list.
    static constexpr int MARKED_DEPTHS = 4;
    std::uint64_t calledInDispatch[MARKED_DEPTHS] = {};
};

/// The process-wide table of global event catchers by event type, asked by the application's
/// event filter for every event. Catchers may register and deregister catchers (themselves
/// included) while they are called. GUI thread only.
class GlobalEventManager {
public:
    /// Registers once per type: at the front (atFront) or at the back.
    static void registerCatcher(GlobalEventCatcher* catcher, int eventType, bool atFront = false);
    static void deregisterCatcher(GlobalEventCatcher* catcher, int eventType);
    static void deregisterCatcher(GlobalEventCatcher* catcher);
    /// Registers like `registerCatcher` and returns a registration that deregisters the catcher
    /// from the type when it dies (keep it as a member). A registration that outlives its
    /// catcher, or whose catcher was deregistered and registered again meanwhile, ends nothing.
    [[nodiscard]] static ObserverRegistration catchEvents(GlobalEventCatcher* catcher,
                                                          int eventType, bool atFront = false);

    /// Dispatches the event to the catchers of its type; every catcher is called at most once
    /// even when the table changes during the dispatch. With a restricting window, an event
    /// from a window outside it is consumed before any catcher is called (when the type has
    /// catchers). Returns false when the event was consumed.
    static bool handleEvent(wxEvent& event, wxWindow* restrictingWindow = nullptr);

    /// Number of registrations over all types.
    static int size();

private:
    /// Event type to catchers in calling order. Never destroyed, so that catchers living in
    /// static storage may still deregister while the process ends.
    static std::map<int, std::vector<GlobalEventCatcher*>>& catcherMap();
    /// The token of each registration of a catcher for a type, new with every registration, so
    /// that a registration only ends the registration it made.
    static std::map<std::pair<GlobalEventCatcher*, int>, std::uint64_t>& tokens();
    /// Calls the catchers of the type in order; `firstCall(catcher)` says whether the catcher
    /// is called for the first time in this dispatch (and remembers that it now is).
    template <typename FirstCall>
    static bool dispatch(wxEvent& event, int type, const FirstCall& firstCall);
    static bool dirty;
    /// Numbers every dispatch; a catcher called in the current one carries its number.
    static std::uint64_t dispatchGeneration;
    /// Dispatches running now (more than one while a catcher runs a nested event loop).
    static int dispatchDepth;
};

/// Rate-limits a stream of events of one object by a minimum interval between events that pass.
class EventFlowLimiter {
public:
    /// Whether this event may pass: more than the wait interval after the last event that passed
    /// (the first event always passes). The event's content is not looked at.
    bool isInEventFlow(const wxEvent& event);
    /// The same at a given time in milliseconds of a steady clock.
    bool isInEventFlowAt(long long nowMillis);
    void setMillisToWait(long millis) { waitInterval = millis; }

private:
    long long lastPassed = 0;
    bool anyPassed = false;
    long waitInterval = 100;
};
