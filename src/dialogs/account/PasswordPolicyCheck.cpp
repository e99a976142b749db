#include "dialogs/account/PasswordPolicyCheck.h"

#include "controls/KaTextCtrl.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "files/SecretValue.h"
#include "services/ryn/PasswordPolicyService.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"

#include <wx/log.h>

#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// The workers of every check, so that the program can wait for them at exit. A worker marks
/// itself done as its last step; ended workers are joined when the next one starts (they have
/// returned or are about to), never the running ones.
class WorkerRegistry {
public:
    static WorkerRegistry& get() {
        // Never destroyed: a worker may end after static destruction has begun.
        static auto* registry = new WorkerRegistry();
        return *registry;
    }

    template <typename F> void start(F work) {
        std::list<Entry> ended;
        {
            std::lock_guard lock(mutex);
            reap(ended);
            entries.emplace_back();
            Entry& entry = entries.back();
            std::shared_ptr<std::atomic<bool>> done = entry.done;
            entry.thread = std::thread([work = std::move(work), done]() mutable {
                work();
                done->store(true);
            });
        }
        for (Entry& entry : ended)
            entry.thread.join();
    }

    std::size_t running() {
        std::lock_guard lock(mutex);
        std::size_t count = 0;
        for (const Entry& entry : entries)
            if (!entry.done->load())
                ++count;
        return count;
    }

    void joinAll(std::chrono::steady_clock::time_point until) {
        std::list<Entry> all;
        {
            std::lock_guard lock(mutex);
            all.splice(all.end(), entries);
        }
        std::vector<std::thread> threads;
        for (Entry& entry : all)
            threads.push_back(std::move(entry.thread));
        joinWithin(std::move(threads), until, "password-policy checks");
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };

    void reap(std::list<Entry>& ended) {
        for (auto it = entries.begin(); it != entries.end();) {
            auto next = std::next(it);
            if (it->done->load())
                ended.splice(ended.end(), entries, it);
            it = next;
        }
    }

    std::mutex mutex;
    std::list<Entry> entries;
};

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
    if (policyAnswered)
        policyValid = false;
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
    SecretValue::wipe(text);
    const bool passwordEmpty = password.empty();
    const std::uint64_t generation = ++policyCheckGeneration;
    PasswordPolicyService* asked = service ? service : &PasswordPolicyService::getInstance();
    CallAfterTarget<PasswordPolicyCheck> target(this);
    WorkerRegistry::get().start(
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
    if (generation != policyCheckGeneration.load() || !field) {
        ++droppedCount;
        return;
    }
    wxString text = field->GetValue();
    const SecretValue current = SecretValue::fromWxString(text);
    SecretValue::wipe(text);
    if (current != tested) {
        ++droppedCount;
        return;
    }
    try {
        if (panel)
            panel->updateView(result, passwordEmpty);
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
    return WorkerRegistry::get().running();
}

void PasswordPolicyCheck::joinWorkers(std::chrono::steady_clock::time_point until) {
    WorkerRegistry::get().joinAll(until);
}
