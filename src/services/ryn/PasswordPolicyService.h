#pragma once

#include "files/SecretValue.h"
#include "services/Credentials.h"
#include "services/ServerConfiguration.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KaRestClient;

/// The service's verdict on a password and the rules it still misses.
struct PasswordPolicyValidationResult {
    /// The service answered and the answer was read; false: no verdict.
    bool answered = false;
    /// "validPW" was JSON true.
    bool valid = false;
    std::vector<wxString> rules;
    std::vector<wxString> matchedRules;
    /// The rules not matched; the service's hints instead when none is missing but the password
    /// is not valid.
    std::vector<wxString> missingRules;
};

/// Asks the service whether a password the user is typing meets its policy, for the
/// registration, reset and change-password forms (also without a login). One cached client per
/// UI language; the last answer is cached under a SHA-256 digest of the password and the
/// language, never under the password itself, and a request body holding the password is wiped
/// once sent. Any thread: one mutex serialises the checks (held during the request); of the
/// checks waiting for it only the newest is made, the older ones give the default result at once
/// (their password is outdated by the time they would run).
class PasswordPolicyService {
public:
    /// The process-wide service, created on first use and never destroyed, so a check that
    /// ends late never reaches a destroyed service.
    static PasswordPolicyService& getInstance();

    /// A service of its own (the process uses `getInstance`).
    PasswordPolicyService() = default;
    PasswordPolicyService(const PasswordPolicyService&) = delete;
    PasswordPolicyService& operator=(const PasswordPolicyService&) = delete;

    /// Filled at start-up; not changed while checks run.
    ServerConfiguration& getServerConfig() { return serverConfig; }
    /// Drops the client and the cached answer.
    void setClientCredentials(const Credentials& credentials);

    /// The verdict of the service, or the default result (not answered) when there are no
    /// credentials or servers, no server answers, the root has no validation link, the request
    /// fails (then the client and the cached answer are dropped) or the answer is no JSON.
    PasswordPolicyValidationResult validatePassword(const SecretValue& password);
    /// The same for a text of the toolkit.
    PasswordPolicyValidationResult validatePassword(const wxString& password);
    /// The program's end: the check under way ends within 20 ms and every check from now on
    /// gives the default result without a request. Any thread; never blocks on a check.
    void stopChecks();

    /// Tests only: called with each request body just before it is sent (under the mutex).
    void setBodyObserverForTests(std::function<void(const std::string&)> observer) {
        bodyObserver = std::move(observer);
    }

    /// "de" when the UI language preference is exactly "de", else "en".
    std::string resolveLocale() const;
    /// A client for the locale and its validation link are ready (made anew when the locale
    /// changed). Expects the mutex held.
    bool ensureClient(const std::string& locale);
    /// Each rule, in order, that no matched rule equals.
    static std::vector<wxString> buildMissingRules(const std::vector<wxString>& rules,
                                                   const std::vector<wxString>& matched);

private:
    void dropClient();
    static SecretValue cacheKeyOf(const SecretValue& password, const std::string& locale);

    ServerConfiguration serverConfig;
    Credentials clientCredentials;
    std::shared_ptr<KaRestClient> client;
    std::string validatePasswordUrl;
    std::string clientLocale;
    /// SHA-256 of the password, a zero byte and the locale of the cached answer.
    SecretValue lastKey;
    PasswordPolicyValidationResult lastResult;
    bool lastResultValid = false;
    std::function<void(const std::string&)> bodyObserver;
    std::mutex mutex;
    /// The number of the newest check asked for.
    std::atomic<std::uint64_t> newestCheck{0};
    std::atomic<bool> stopped{false};
    /// The client of the request under way, for `stopChecks` (which never takes `mutex`).
    std::mutex inFlightMutex;
    std::shared_ptr<KaRestClient> inFlight;
    void setInFlight(std::shared_ptr<KaRestClient> client);
};
