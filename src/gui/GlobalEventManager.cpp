/*
 * Offers toolkit events to the catchers registered for their type, in vector order, until one
 * consumes the event. handleEvent makes the early checks and picks the way to remember who was
 * called, then dispatch walks the catchers. Since a catcher may change the table while it runs,
 * the register and deregister methods raise the shared dirty flag when positions shift, and
 * dispatch answers by walking again from the start. Tokens tie a registration object to the one
 * table entry it stands for.
 */
#include "gui/GlobalEventManager.h"

#include "gui/GuiUtils.h"

#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>

bool GlobalEventManager::dirty = false;
std::uint64_t GlobalEventManager::dispatchGeneration = 0;
int GlobalEventManager::dispatchDepth = 0;

std::map<int, std::vector<GlobalEventCatcher*>>& GlobalEventManager::catcherMap() {
    static auto* map = new std::map<int, std::vector<GlobalEventCatcher*>>;
    return *map;
}

std::map<std::pair<GlobalEventCatcher*, int>, std::uint64_t>& GlobalEventManager::tokens() {
    static auto* map = new std::map<std::pair<GlobalEventCatcher*, int>, std::uint64_t>;
    return *map;
}

GlobalEventCatcher::~GlobalEventCatcher() {
    GlobalEventManager::deregisterCatcher(this);
}

void GlobalEventManager::registerCatcher(GlobalEventCatcher* catcher, int eventType, bool atFront) {
    auto& catchers = catcherMap()[eventType];
    // A second registration for the same type changes nothing: the catcher keeps its place, even
    // with atFront, and its token.
    if (std::find(catchers.begin(), catchers.end(), catcher) != catchers.end())
        return;
    static std::uint64_t lastToken = 0;
    tokens()[{catcher, eventType}] = ++lastToken;
    if (atFront) {
        catchers.insert(catchers.begin(), catcher);
        dirty = true;
    } else {
        // An append shifts no position, so dirty is left alone; a running dispatch re-reads the
        // size and still reaches the new catcher.
        catchers.push_back(catcher);
    }
}

void GlobalEventManager::deregisterCatcher(GlobalEventCatcher* catcher, int eventType) {
    auto it = catcherMap().find(eventType);
    if (it == catcherMap().end())
        return;
    auto& catchers = it->second;
    auto pos = std::find(catchers.begin(), catchers.end(), catcher);
    if (pos == catchers.end())
        return;
    catchers.erase(pos);
    tokens().erase({catcher, eventType});
    dirty = true;
}

void GlobalEventManager::deregisterCatcher(GlobalEventCatcher* catcher) {
    // The inner call removes entries from the vectors but leaves the map's keys in place, so this
    // iteration stays valid.
    for (auto& [type, catchers] : catcherMap())
        deregisterCatcher(catcher, type);
}

ObserverRegistration GlobalEventManager::catchEvents(GlobalEventCatcher* catcher, int eventType,
                                                     bool atFront) {
    registerCatcher(catcher, eventType, atFront);
    const auto found = tokens().find({catcher, eventType});
    if (found == tokens().end())
        return ObserverRegistration();
    const std::uint64_t token = found->second;
    return ObserverRegistration([catcher, eventType, token] {
        // Only the pointer value is used for the lookup, so the catcher itself may be gone
        // already. If this registration holds token 5 and the catcher was registered anew with
        // token 6, the comparison fails and the new entry stays.
        const auto it = tokens().find({catcher, eventType});
        if (it != tokens().end() && it->second == token)
            deregisterCatcher(catcher, eventType);
    });
}

bool GlobalEventManager::handleEvent(wxEvent& event, wxWindow* restrictingWindow) {
    dirty = false;
    const int type = static_cast<int>(event.GetEventType());
    auto it = catcherMap().find(type);
    if (it == catcherMap().end() || it->second.empty())
        return true;
    if (restrictingWindow) {
        auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
        // The restricting window itself counts as inside. An event whose source is null or not a
        // window cannot be placed and goes on to the catchers.
        if (source && !GuiUtils::isChildOf(restrictingWindow, source))
            return false;
    }
    if (dispatchDepth >= GlobalEventCatcher::MARKED_DEPTHS) {
        // Deeper than the marks reach: remember the called catchers in a list.
        std::vector<GlobalEventCatcher*> called;
        return dispatch(event, type, [&called](GlobalEventCatcher* catcher) {
            if (std::find(called.begin(), called.end(), catcher) != called.end())
                return false;
            called.push_back(catcher);
            return true;
        });
    }
    // Each catcher carries the number of the dispatch that called it last, in this depth: a
    // nested dispatch marks in its own depth and leaves these marks alone.
    struct DepthGuard {
        int depth = dispatchDepth++;
        ~DepthGuard() { --dispatchDepth; }
    } guard;
    // The numbers start at 1 while the marks start at 0, so a new catcher does not look as if it
    // had been called.
    const std::uint64_t generation = ++dispatchGeneration;
    return dispatch(event, type, [&guard, generation](GlobalEventCatcher* catcher) {
        std::uint64_t& mark = catcher->calledInDispatch[guard.depth];
        if (mark == generation)
            return false;
        mark = generation;
        return true;
    });
}

template <typename FirstCall>
bool GlobalEventManager::dispatch(wxEvent& event, int type, const FirstCall& firstCall) {
    size_t position = 0;
    while (true) {
        // Re-read the vector at every step: catchers may change it while they are called.
        const auto& catchers = catcherMap()[type];
        if (position >= catchers.size())
            return true;
        GlobalEventCatcher* catcher = catchers[position];
        // Marked before the call: the catcher may destroy itself while it runs.
        if (!firstCall(catcher)) {
            ++position;
            continue;
        }
        if (!catcher->handleEvent(event))
            return false;
        // With A, B, C and A deregistering itself, B moves to position 0, and going on at position
        // 1 would pass it over.
        if (dirty) {
            // The table changed: walk it again from the start, skipping the called catchers.
            dirty = false;
            position = 0;
        } else {
            ++position;
        }
    }
}

int GlobalEventManager::size() {
    int count = 0;
    for (const auto& [type, catchers] : catcherMap())
        count += static_cast<int>(catchers.size());
    return count;
}

bool EventFlowLimiter::isInEventFlow(const wxEvent&) {
    using namespace std::chrono;
    return isInEventFlowAt(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool EventFlowLimiter::isInEventFlowAt(long long nowMillis) {
    // With an interval of 100 and the last pass at 1000, 1100 is refused and 1101 passes. A
    // refused event leaves lastPassed alone, so a dense stream still gets through at intervals.
    if (anyPassed && nowMillis - lastPassed <= waitInterval)
        return false;
    lastPassed = nowMillis;
    anyPassed = true;
    return true;
}
