/*
 * Checks a password with the service over HTTP and reuses what earlier checks left behind. Each
 * check takes a number, waits for `mutex`, then answers from the cache or lets `ensureClient`
 * supply a client and link before it posts the password and reads the verdict. Client, link and
 * locale belong together and are set and dropped under `mutex`. `inFlightMutex` guards just the
 * pointer through which `stopChecks` reaches a running request; where both are held, `mutex` is
 * taken first.
 */
#include "services/ryn/PasswordPolicyService.h"

#include "files/CryptUtils.h"
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>

namespace {

constexpr const char* JSON_TYPE = "application/json";

// A missing key, a value that is no array and an `object` that is no JSON object all give an empty
// list; elements that are no strings are skipped.
std::vector<wxString> parseStringArray(const json_t* object, const char* key) {
    std::vector<wxString> out;
    const json_t* array = json_object_get(object, key);
    if (!json_is_array(array))
        return out;
    for (std::size_t i = 0; i < json_array_size(array); ++i) {
        const json_t* element = json_array_get(array, i);
        if (json_is_string(element))
            out.push_back(
                wxString::FromUTF8(json_string_value(element), json_string_length(element)));
    }
    return out;
}

} // namespace

PasswordPolicyService& PasswordPolicyService::getInstance() {
    static PasswordPolicyService* instance = new PasswordPolicyService();
    return *instance;
}

// Expects `mutex` held. `lastResultValid` is left to the caller, but the cleared locale already
// prevents a cache hit until `ensureClient` succeeds again, as `resolveLocale` gives only "de" or
// "en".
void PasswordPolicyService::dropClient() {
    client.reset();
    validatePasswordUrl.clear();
    clientLocale.clear();
}

void PasswordPolicyService::setClientCredentials(const Credentials& credentials) {
    std::lock_guard lock(mutex);
    clientCredentials = credentials;
    dropClient();
    // An answer obtained under the former account must not be given out under the new one.
    lastResultValid = false;
}

// Read anew for each check, so a changed UI language takes effect with the next one. A value such
// as "de_AT" is not equal to "de" and gives "en".
std::string PasswordPolicyService::resolveLocale() const {
    if (mainPrefs == nullptr)
        return "en";
    const std::string language = Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE));
    return language == "de" ? "de" : "en";
}

bool PasswordPolicyService::ensureClient(const std::string& locale) {
    if (client && !validatePasswordUrl.empty() && clientLocale == locale)
        return true;
    dropClient();
    // Built in a local variable and moved to the members only once its link is known, so a failure
    // leaves all three members empty and not a client without a link.
    std::shared_ptr<KaRestClient> made =
        ClientFactory::createRestClient(serverConfig, clientCredentials, locale);
    if (!made || !made->isServiceAvailable())
        return false;
    // Registered before the root is requested, so that `stopChecks` can also interrupt this first
    // request.
    setInFlight(made);
    try {
        made->resourceGet(HalPath{hal::rel::root});
        const std::string url = made->getResourceUrl(hal::rel::validatePassword);
        if (url.empty())
            return false;
        client = std::move(made);
        validatePasswordUrl = url;
        clientLocale = locale;
        return true;
    } catch (const Poco::Net::HTTPException&) {
        return false;
    }
}

// Compares whole texts: rules A, B, C with B matched give A, C. A matched text that is not among
// the rules has no effect.
std::vector<wxString>
PasswordPolicyService::buildMissingRules(const std::vector<wxString>& rules,
                                         const std::vector<wxString>& matched) {
    std::vector<wxString> missing;
    for (const wxString& rule : rules)
        if (std::find(matched.begin(), matched.end(), rule) == matched.end())
            missing.push_back(rule);
    return missing;
}

SecretValue PasswordPolicyService::cacheKeyOf(const SecretValue& password,
                                              const std::string& locale) {
    std::string material;
    // The full size is reserved first, so that no append moves the buffer and leaves a part of the
    // password in freed memory where `wipe` cannot reach it. Six password bytes and "de" need 6 +
    // 1 + 2 = 9.
    material.reserve(password.size() + 1 + locale.size());
    material.append(password.view());
    material.push_back('\0');
    material.append(locale);
    std::string digest = CryptUtils::hash(material);
    SecretValue::wipe(material);
    return SecretValue::takeFrom(digest);
}

PasswordPolicyValidationResult PasswordPolicyService::validatePassword(const wxString& password) {
    return validatePassword(SecretValue::fromWxString(password));
}

void PasswordPolicyService::setInFlight(std::shared_ptr<KaRestClient> made) {
    std::lock_guard lock(inFlightMutex);
    // Published before `stopped` is read, while `stopChecks` sets the flag before it takes this
    // lock. Whichever comes first, at least one side sees the other and the request is stopped.
    inFlight = std::move(made);
    // A stop that came before the client was known.
    if (inFlight && stopped.load())
        inFlight->requestStop();
}

void PasswordPolicyService::stopChecks() {
    stopped.store(true);
    std::lock_guard lock(inFlightMutex);
    if (inFlight)
        inFlight->requestStop();
}

PasswordPolicyValidationResult
PasswordPolicyService::validatePassword(const SecretValue& password) {
    // Numbered before the wait for the mutex, so that waiting checks see each other. If 5, 6 and 7
    // wait behind 4, check 5 then finds 7 as the newest and gives up, as does 6; 7 is sent.
    const std::uint64_t mine = ++newestCheck;
    std::lock_guard lock(mutex);
    // Tested with the mutex held, because a stop or new credentials may have come during the wait.
    if (stopped.load() || !clientCredentials.isOk() || serverConfig.getServers().empty())
        return {};
    const std::string locale = resolveLocale();
    SecretValue key = cacheKeyOf(password, locale);
    // Looked up before the test for a newer check: a cached verdict costs no request, so even an
    // outdated check may have it.
    if (lastResultValid && clientLocale == locale && key == lastKey)
        return lastResult;
    // A newer check waits behind this one: its answer is the one that counts.
    if (mine != newestCheck.load())
        return {};
    // Its destructor runs on every way out, exceptions included. Being declared after `lock`, it
    // is destroyed before the mutex is released, and so cannot clear the client that the next
    // check registers.
    struct ClearInFlight {
        PasswordPolicyService& service;
        ~ClearInFlight() { service.setInFlight(nullptr); }
    } clearInFlight{*this};
    if (!ensureClient(locale))
        return {};

    // Holds the password in clear text, hence the wipe after a successful send and in both
    // handlers.
    std::string body = Credentials::serializePassword(password);
    if (bodyObserver)
        bodyObserver(body);
    // Needed for a client kept from an earlier check, since `ensureClient` then returns without
    // registering it.
    setInFlight(client);
    try {
        client->openUrl(Poco::Net::HTTPRequest::HTTP_POST, body, validatePasswordUrl, JSON_TYPE,
                        JSON_TYPE);
        SecretValue::wipe(body);
    } catch (const Poco::Net::HTTPException&) {
        SecretValue::wipe(body);
        // The next check builds a new client and asks the root for the link again.
        dropClient();
        lastResultValid = false;
        return {};
    } catch (...) {
        SecretValue::wipe(body);
        throw;
    }

    const std::string& answer = client->getResponseString();
    // Any JSON value is accepted. A bare `true` counts as answered but, having no members, as not
    // valid and without rules.
    json_t* parsed = json_loadb(answer.data(), answer.size(), JSON_DECODE_ANY, nullptr);
    if (parsed == nullptr)
        return {};
    PasswordPolicyValidationResult result;
    result.answered = true;
    // Only the JSON literal true counts; the text "true" or the number 1 does not.
    result.valid = json_is_true(json_object_get(parsed, "validPW"));
    result.rules = parseStringArray(parsed, "passwordRules");
    result.matchedRules = parseStringArray(parsed, "matchedPasswordRules");
    result.missingRules = buildMissingRules(result.rules, result.matchedRules);
    // Reached when all listed rules are matched and the password is refused all the same; the
    // hints then give the form something to show.
    if (result.missingRules.empty() && !result.valid) {
        std::vector<wxString> hints = parseStringArray(parsed, "passwordHints");
        if (!hints.empty())
            result.missingRules = std::move(hints);
    }
    json_decref(parsed);
    // Refusals are cached like approvals. A check without an answer returned earlier, so repeating
    // it sends a new request.
    lastKey = std::move(key);
    lastResult = result;
    lastResultValid = true;
    return result;
}
