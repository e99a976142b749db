/*
 * Checks a password field against the service's policy on a worker thread and shows the answer on
 * the GUI thread. A text change starts a timer; the timer, a focus loss or an opening leads to
 * checkNow, whose worker queues the result for apply. Since answers can arrive late or out of
 * order, apply compares the generation number and then the text itself before it touches the panel
 * or the flags. The generation starts at 0: a first opened() raises it to 1 and its checkNow to 2,
 * so answer 2 counts until another check, a reset or a close raises the number.
 */
#include "dialogs/account/PasswordPolicyCheck.h"

#include "controls/KaTextCtrl.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "files/SecretValue.h"
#include "services/ryn/PasswordPolicyService.h"
#include "utils/SafeCallAfter.h"
#include "utils/WorkerRegistry.h"

#include <wx/log.h>

#include <exception>
#include <memory>

namespace {

/// The workers of every check, so that the program can wait for them at exit. Never destroyed:
/// a worker may end after static destruction has begun.
WorkerRegistry& policyCheckWorkers() {
    static auto* registry = new WorkerRegistry();
    return *registry;
}

} // namespace

PasswordPolicyCheck::PasswordPolicyCheck(KaTextCtrl* field, PasswordPolicyPanel* panel,
                                         std::function<void()> applied)
    : field(field), panel(panel), applied(std::move(applied)), passwordValidationTimer(this) {
    Bind(wxEVT_TIMER, &PasswordPolicyCheck::onTimer, this);
}

PasswordPolicyCheck::~PasswordPolicyCheck() {
    passwordValidationTimer.Stop();
    Unbind(wxEVT_TIMER, &PasswordPolicyCheck::onTimer, this);
}

void PasswordPolicyCheck::textChanged() {
    // Until a policy has been answered policyValid is left alone, and allowsSubmit stays true
    // through policyAnswered being false.
    if (policyAnswered)
        policyValid = false;
    // Starting a running timer restarts it: changes at 0 ms and 200 ms give one check at 550 ms.
    if (hostOpen)
        passwordValidationTimer.StartOnce(DEBOUNCE_MS);
}

void PasswordPolicyCheck::focusLost() {
    if (passwordValidationTimer.IsRunning())
        passwordValidationTimer.Stop();
    if (hostOpen)
        checkNow();
}

void PasswordPolicyCheck::onTimer(wxTimerEvent&) {
    checkNow();
}

void PasswordPolicyCheck::checkNow() {
    if (!field)
        return;
    wxString text = field->GetValue();
    SecretValue password = SecretValue::fromWxString(text);
    // The plain wxString is wiped as soon as the SecretValue is made.
    SecretValue::wipe(text);
    const bool passwordEmpty = password.empty();
    const std::uint64_t generation = ++policyCheckGeneration;
    // Chosen on the GUI thread, so a later setService does not affect this worker; the service
    // must outlive it.
    PasswordPolicyService* asked = service ? service : &PasswordPolicyService::getInstance();
    CallAfterTarget<PasswordPolicyCheck> target(this);
    policyCheckWorkers().start(
        "PasswordPolicyCheck::checkNow",
        [asked, target, generation, passwordEmpty, password = std::move(password)]() mutable {
            PasswordPolicyValidationResult result;
            try {
                result = asked->validatePassword(password);
            } catch (const std::exception& error) {
                wxLogWarning("The password-policy check failed: %s", error.what());
            } catch (...) {
                wxLogWarning("The password-policy check failed.");
            }
            SafeCallAfter(target, [generation, passwordEmpty, tested = std::move(password),
                                   result = std::move(result)](PasswordPolicyCheck& check) {
                check.apply(generation, tested, passwordEmpty, result);
            });
        });
}

void PasswordPolicyCheck::apply(std::uint64_t generation, const SecretValue& tested,
                                bool passwordEmpty, const PasswordPolicyValidationResult& result) {
    // The weak reference turns null when the host has destroyed the field.
    if (generation != policyCheckGeneration.load() || !field) {
        ++droppedCount;
        return;
    }
    wxString text = field->GetValue();
    const SecretValue current = SecretValue::fromWxString(text);
    SecretValue::wipe(text);
    // The generation alone is not enough: a change within the 350 ms wait has not taken a new
    // number yet.
    if (current != tested) {
        ++droppedCount;
        return;
    }
    try {
        if (panel)
            panel->updateView(result, passwordEmpty);
        // The flags are set before the callback, so a host asking allowsSubmit there sees this
        // answer.
        policyAnswered = result.answered;
        policyValid = result.valid;
        appliedGeneration = generation;
        ++appliedCount;
        if (applied)
            applied();
    } catch (const std::exception& error) {
        wxLogWarning("A password-policy answer could not be shown: %s", error.what());
    }
}

void PasswordPolicyCheck::opened() {
    hostOpen = true;
    ++policyCheckGeneration;
    policyAnswered = false;
    policyValid = false;
    if (panel)
        panel->Hide();
    checkNow();
}

void PasswordPolicyCheck::closed() {
    hostOpen = false;
    if (passwordValidationTimer.IsRunning())
        passwordValidationTimer.Stop();
    ++policyCheckGeneration;
}

void PasswordPolicyCheck::reset() {
    // Counts as open, so the next change or focus loss can start a check.
    hostOpen = true;
    if (passwordValidationTimer.IsRunning())
        passwordValidationTimer.Stop();
    ++policyCheckGeneration;
    policyAnswered = false;
    policyValid = false;
    if (panel)
        panel->Hide();
}

std::size_t PasswordPolicyCheck::getRunningWorkerCount() {
    return policyCheckWorkers().running();
}

void PasswordPolicyCheck::joinWorkers(std::chrono::steady_clock::time_point until) {
    policyCheckWorkers().joinAll(until, "password-policy checks");
}
