#pragma once

#include <chrono>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class KaTextCtrl;
class PasswordPolicyPanel;
class PasswordPolicyService;
class SecretValue;
struct PasswordPolicyValidationResult;

/// The password-policy check of one host form (registration, password reset, change of
/// password): 350 ms after the last change of the password field, or at once when the field
/// loses the focus, a worker thread asks the service whether the text meets the policy, and
/// the answer is shown in the host's panel.
///
/// Only the answer to the newest check of the current opening, for the text the field still
/// holds, is applied: each check takes a new generation number, and opening or closing the host
/// takes one too. Each worker holds its own wiping copy of the password, which is gone when the
/// worker (or the queued answer) ends; no plain copy outlives one request. Workers never touch
/// a window; their answers come back through call-after and are dropped when the check is gone.
/// Nothing here waits for a worker on the GUI thread; `joinWorkers` at program exit does.
///
/// The GUI thread owns the object and calls everything but the static worker functions.
class PasswordPolicyCheck : public wxEvtHandler {
public:
    static constexpr int DEBOUNCE_MS = 350;

    /// `applied` runs after each applied answer (the host recomputes its submit button and lays
    /// itself out). The field and the panel are the host's children.
    PasswordPolicyCheck(KaTextCtrl* field, PasswordPolicyPanel* panel,
                        std::function<void()> applied);
    /// Stops the timer; running workers go on and their answers are dropped.
    ~PasswordPolicyCheck() override;
    PasswordPolicyCheck(const PasswordPolicyCheck&) = delete;
    PasswordPolicyCheck& operator=(const PasswordPolicyCheck&) = delete;

    /// The service asked (the process-wide one unless set; tests).
    void setService(PasswordPolicyService* value) { service = value; }

    /// A change of the password field: an answered policy no longer counts as valid (the new
    /// text has none yet) and the timer starts again.
    void textChanged();
    /// The field lost the focus: the timer stops and the check runs at once (not while the
    /// host is closed).
    void focusLost();
    /// Starts a check of the field's current text (also of an empty one).
    void checkNow();
    /// The host opens: earlier answers no longer count, the flags are cleared, the panel is
    /// hidden and a check starts at once.
    void opened();
    /// The host closes: the timer stops, answers still to come are dropped, and neither a
    /// change nor a focus loss starts a check until the next opening.
    void closed();
    /// The host's form was emptied while it stays open: the timer stops, answers still to come
    /// are dropped, the flags are cleared and the panel is hidden; no check starts until the
    /// next change or focus loss.
    void reset();

    bool isAnswered() const { return policyAnswered; }
    bool isValid() const { return policyValid; }
    /// The policy lets the host submit: no answer yet (or none possible), or a valid one.
    bool allowsSubmit() const { return !policyAnswered || policyValid; }
    std::uint64_t getGeneration() const { return policyCheckGeneration.load(); }
    bool isTimerRunning() const { return passwordValidationTimer.IsRunning(); }
    /// The generation of the check whose answer was applied last: equal to `getGeneration()`
    /// once the answer to the newest check is shown.
    std::uint64_t getAppliedGeneration() const { return appliedGeneration; }
    /// Answers applied and dropped so far.
    int getAppliedCount() const { return appliedCount; }
    int getDroppedCount() const { return droppedCount; }

    /// Workers started and not yet ended. Any thread.
    static std::size_t getRunningWorkerCount();
    /// Program exit (after the event loop ended): waits for every worker still running, until
    /// `until` at the latest; one still running then is abandoned with a log line.
    static void joinWorkers(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

private:
    void onTimer(wxTimerEvent& event);
    void apply(std::uint64_t generation, const SecretValue& tested, bool passwordEmpty,
               const PasswordPolicyValidationResult& result);

    wxWeakRef<KaTextCtrl> field;
    wxWeakRef<PasswordPolicyPanel> panel;
    std::function<void()> applied;
    PasswordPolicyService* service = nullptr;
    wxTimer passwordValidationTimer;
    bool hostOpen = false;
    bool policyAnswered = false;
    bool policyValid = false;
    std::atomic<std::uint64_t> policyCheckGeneration{0};
    std::uint64_t appliedGeneration = 0;
    int appliedCount = 0;
    int droppedCount = 0;
};
