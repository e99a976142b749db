#pragma once

#include "utils/SignalHub.h"

#include <functional>
#include <memory>

/// What a service's availability test reported last.
enum class ServiceAvailability {
    UNDETERMINED, ///< no test has run yet (counts as no maintenance)
    AVAILABLE,
    UNAVAILABLE, ///< reported unavailable after a test: in maintenance
};

/// The facts of the online service that the AI rules of the editor and the panels read: the
/// login, the AI services' states, the word limits, and whether a login can be requested. The
/// service client installs an implementation at start-up; until then (and in tests that install
/// none) a neutral one answers: not logged in, states undetermined, limits of 600 words, no
/// login. Implementations answer on any thread.
class OnlineServiceFacts {
public:
    virtual ~OnlineServiceFacts() = default;

    virtual bool isLoggedIn() const { return false; }
    virtual ServiceAvailability getAIQueryStatus() const {
        return ServiceAvailability::UNDETERMINED;
    }
    virtual ServiceAvailability getAIDialogStatus() const {
        return ServiceAvailability::UNDETERMINED;
    }
    /// "aibImpulseMaxSourceWords", "aibDialogMaxSourceWords", "aibImpulseMaxUserPromptWords" and
    /// "aibDialogMaxUserPromptWords".
    virtual int getImpulseMaxSourceWords() const { return 600; }
    virtual int getDialogMaxSourceWords() const { return 600; }
    virtual int getImpulseMaxUserPromptWords() const { return 600; }
    virtual int getDialogMaxUserPromptWords() const { return 600; }
    virtual bool canRequestLogin() const { return false; }
    virtual void requestLogin() {}

    /// The installed facts (the neutral ones when none is installed). Any thread.
    static std::shared_ptr<OnlineServiceFacts> get();
    /// Replaces the installed facts; null installs the neutral ones. Any thread.
    static void install(std::shared_ptr<OnlineServiceFacts> facts);
    /// Whether the AI dialog service is in maintenance (reported unavailable after a test).
    static bool isAIDialogMaintenance() {
        return get()->getAIDialogStatus() == ServiceAvailability::UNAVAILABLE;
    }

    /// Calls `listener` after every change of a fact, on the thread that reported it (any
    /// thread): listeners that touch windows move the work to the GUI thread themselves.
    /// Disconnect (or drop a scoped connection) before the listener's state dies.
    static HubConnection connectChanged(std::function<void()> listener);
    /// For implementations: announces a change of any fact. Any thread.
    static void notifyChanged();
};
