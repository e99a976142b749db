/*
 * Runs an HTTP service that answers the REST and WebSocket routes of a recognition service from
 * state held in memory, and lets tests script what goes wrong. The service listeners hand each
 * request to `serve`, which records it, finds its route, checks maintenance, login and gates, and
 * lets `answer` call the handler. Handlers change the accounts, pending codes and jobs in `Impl`
 * and build replies with `hal` or `error`, which `applyFault` may then spoil. One mutex guards
 * that state: `serve` holds it for the whole answer and public methods that touch the state take
 * it themselves, so handlers must not call those.
 */
#include "FakeService.h"

#include "ControlEndpoint.h"
#include "HttpListener.h"
#include "JobFormats.h"
#include "Json.h"
#include "RecordJson.h"
#include "WebSocketSession.h"
#include "common/tls/TlsTestServer.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace kafake {

namespace {

// Header names compare without regard to case, as HTTP asks, and the first match wins when a name
// occurs twice. nullopt means the header is absent; a header with an empty value comes back as "".
std::optional<std::string>
findHeader(const std::vector<std::pair<std::string, std::string>>& headers,
           const std::string& name) {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return std::nullopt;
}

// Replaces the value of the first header with this name and leaves its place and spelling alone; a
// missing header is appended. `applyFault` relies on this: a scripted header takes the place of
// the one the answer set instead of travelling beside it.
void setHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value) {
    for (auto& [key, existing] : headers)
        if (equalsIgnoringCase(key, name)) {
            existing = value;
            return;
        }
    headers.emplace_back(name, value);
}

// Who may log in to a route. `serve` lets the application account into Application and Any routes
// and a user account into User and Any routes; other combinations answer 401, and Any still asks
// for one of the two logins.
enum class Principal { Application, User, Any };

// One row of the route table. The name is the fixed key: link rels, fault rules and counters go by
// it. The path can change through `moveLink`, so handlers ask `routeNamed` for a path instead of
// spelling it out.
struct Route {
    std::string name;
    // A path that ends in "/" also serves the items one segment below it (see `routeAt`); any
    // other path has to match exactly.
    std::string path;
    Principal principal;
    /// User requests are refused while the account is unverified or its terms are not valid.
    bool gated;
    /// Served by this fake (the others are linked for the clients that come later and answer
    /// 501 until then).
    bool served;
};

const char* const kHalType = "application/hal+json";

/// The resources each AI maintenance switch takes down (before credentials are looked at, as
/// the global switch does).
bool isAiQueryRoute(const std::string& route) {
    return route == "aiqueryStatus" || route == "aiQueryWebSocket";
}
bool isAiDialogRoute(const std::string& route) {
    return route == "aidialogStatus" || route == "aiDialogWebSocket" || route == "dialogs";
}

// The first model keeps the default members of `Llm`; the second spells out what differs. `reset`
// returns to this list after `setLlms`.
std::vector<Llm> defaultLlms() {
    Llm dialog;
    Llm impulse;
    impulse.id = 2;
    impulse.name = "Fake impulse model";
    impulse.model = "fake-impulse-1";
    impulse.type = "IMPULSE";
    impulse.slot = 2;
    return {dialog, impulse};
}

// Builds the table afresh on each call. `Impl` starts from it, `reset` restores it, `routeNames`
// reads the names and `moveLink` looks up the path a route had at first. Names have to stay
// unique, because `routeNamed` returns the first match.
std::vector<Route> initialRoutes() {
    const std::string r = "/karecognition/resources";
    const std::string me = r + "/myuser";
    const std::string ai = "/karecognition/ai";
    using P = Principal;
    // The routes an account needs to get through the gates (userVerification, verificationCode,
    // validAgb, agb) are not gated themselves. Gating them would shut a freshly registered account
    // out, since it starts unverified and without accepted terms.
    return {
        {"root", r, P::Any, true, true},
        {"accessRoot", "/karecognition/kaaccessmgmt/root", P::Any, false, true},
        {"myuser", me, P::User, true, true},
        {"users", r + "/users", P::Application, false, true},
        {"passwordLoss", r + "/passwordLoss", P::Application, false, true},
        {"passwordLossCode", r + "/passwordLoss/code", P::Application, false, true},
        {"validAgb", r + "/agb/valid", P::User, false, true},
        {"i18n", r + "/i18n", P::User, true, true},
        {"models", r + "/i18n/models", P::User, true, true},
        {"documents", r + "/documents", P::User, true, true},
        {"documentAdvs", r + "/documents/advs", P::User, true, true},
        {"validAdv", r + "/documents/advs/valid", P::User, true, true},
        {"validatePassword", r + "/validatePassword", P::Application, false, true},
        {"config", ai + "/config", P::Application, false, true},
        {"llms", ai + "/llms", P::User, true, true},
        {"dialogs", ai + "/dialogs", P::User, true, true},
        {"aiQueryWebSocket", ai + "/ws/query", P::User, true, true},
        {"aiDialogWebSocket", ai + "/ws/dialog", P::User, true, true},
        {"aiqueryStatus", ai + "/query/status", P::User, true, true},
        {"aidialogStatus", ai + "/dialog/status", P::User, true, true},
        {"userVerification", me + "/verification", P::User, false, true},
        {"verificationCode", me + "/verification/code", P::User, false, true},
        {"agb", me + "/agb", P::User, false, true},
        {"jobs", me + "/jobs", P::User, true, true},
        // A job's hrefs are these paths followed by its technical id.
        {"job", me + "/jobs/", P::User, true, true},
        {"jobUpload", me + "/job-upload/", P::User, true, true},
        {"jobNextChunk", me + "/job-next-chunk/", P::User, true, true},
        {"jobChunk", me + "/job-chunk/", P::User, true, true},
        {"jobFinish", me + "/job-finish/", P::User, true, true},
        {"jobResult", me + "/job-json/", P::User, true, true},
        // Takes a whole file as one POST and answers its size and CRC-32 (a yardstick for the
        // chunked upload); not linked.
        {"uploadSink", r + "/upload-sink", P::User, false, true},
        {"messages", me + "/messages", P::User, true, true},
        // A message's href is this path followed by its id.
        {"message", me + "/messages/", P::User, true, true},
        {"quota", me + "/quota", P::User, true, true},
        // Refuses unverified accounts and terms that are not valid itself (409 KAE15).
        {"voucher", me + "/quota/voucher", P::User, false, true},
        {"addresses", me + "/addresses", P::User, true, true},
        // The address's href is this path followed by its id.
        {"address", me + "/addresses/", P::User, true, true},
        {"credentials", me + "/credentials", P::User, true, true},
        {"credentialsCode", me + "/credentials/code", P::User, true, true},
        {"cancellation", me + "/cancellation", P::User, true, true},
        {"cancellationCode", me + "/cancellation/code", P::User, true, true},
        {"advs", me + "/advs", P::User, true, true},
        // An agreement's hrefs are these paths followed by its technical id.
        {"agreement", me + "/advs/", P::User, true, true},
        {"agreementCancel", me + "/advs-cancel/", P::User, true, true},
        {"agreementResend", me + "/advs-resend/", P::User, true, true},
        {"bookings", me + "/bookings", P::User, true, true},
        {"defaultOpts", me + "/defaultOpts", P::User, true, true},
    };
}

// Each entry has to be the name of a route: `addLinks` turns it into an href through `linkHref`,
// which yields an empty href for a name the table lacks.
const std::vector<std::string> kRootLinks = {
    "myuser",        "users",         "passwordLoss",     "validAgb",
    "i18n",          "documents",     "validatePassword", "config",
    "llms",          "dialogs",       "aiQueryWebSocket", "aiDialogWebSocket",
    "aiqueryStatus", "aidialogStatus"};

// Shown alike for GET, PUT and PATCH of myuser. The verification route is not among them; an
// unverified account finds its link in the 403 KAE01 refusal that `serve` builds.
const std::vector<std::string> kMyuserLinks = {"jobs",        "messages",     "quota", "addresses",
                                               "credentials", "cancellation", "advs",  "bookings",
                                               "defaultOpts", "agb"};

/// The service's password rules: a rule text and a hint per rule, in German or English.
struct PasswordRule {
    // A plain function pointer, so the lambdas in the table below must not capture anything.
    bool (*holds)(const std::string& password);
    const char* textDe;
    const char* textEn;
    const char* hintDe;
    const char* hintEn;
};

/// Whether a character of text lies in one of the ASCII ranges (no locale involved).
bool hasByteIn(const std::string& text, const char* ranges) {
    // `ranges` is read as pairs of first and last character: "09" is one range, while "!/:@[`{~"
    // is four, ! to /, : to @, [ to ` and { to ~. The bytes of a UTF-8 letter such as ä lie
    // outside ASCII and fall into none of these ranges.
    return std::any_of(text.begin(), text.end(), [ranges](char c) {
        // Testing both characters of a pair ends the loop at the terminator, so a leftover single
        // character would be ignored and not read past.
        for (const char* range = ranges; range[0] && range[1]; range += 2)
            if (c >= range[0] && c <= range[1])
                return true;
        return false;
    });
}

// The order here is the order of the rule texts and hints in answers. Registration, password loss,
// credential change and validatePassword all walk this one table, so they agree on what passes.
// "Abcdef1!" holds all four rules: eight characters, a digit, an upper-case letter and a special
// character.
const PasswordRule kPasswordRules[] = {
    {[](const std::string& p) { return p.size() >= 8; }, "Mindestens 8 Zeichen",
     "At least 8 characters", "Verwenden Sie mindestens 8 Zeichen.", "Use at least 8 characters."},
    {[](const std::string& p) { return hasByteIn(p, "09"); }, "Mindestens eine Ziffer",
     "At least one digit", "Fügen Sie eine Ziffer hinzu.", "Add a digit."},
    {[](const std::string& p) { return hasByteIn(p, "AZ"); }, "Mindestens ein Großbuchstabe",
     "At least one upper-case letter", "Fügen Sie einen Großbuchstaben hinzu.",
     "Add an upper-case letter."},
    {[](const std::string& p) { return hasByteIn(p, "!/:@[`{~"); }, "Mindestens ein Sonderzeichen",
     "At least one special character", "Fügen Sie ein Sonderzeichen hinzu.",
     "Add a special character."},
};

/// German for "Accept-Language: de..." (first language named), English otherwise.
bool wantsGerman(const HttpRequest& request) {
    const auto language = request.header("Accept-Language");
    if (!language)
        return false;
    // Two letters after leading blanks name the language, and the next character has to end that
    // tag. "de", "de-DE,en" and " de;q=0.9" count as German; "den" does not, and neither does
    // "en,de", whose first language is English.
    const auto start = language->find_first_not_of(' ');
    return start != std::string::npos && language->size() >= start + 2 &&
           equalsIgnoringCase(language->substr(start, 2), "de") &&
           (language->size() == start + 2 ||
            std::string("-_;, ").find((*language)[start + 2]) != std::string::npos);
}

/// The texts of the rules the password misses, joined by commas ("" when it passes).
std::string missingPasswordRules(const std::string& password, bool german) {
    // For "secret12" in English the result is "At least one upper-case letter, At least one
    // special character". Callers use the text twice: empty means the password passes, otherwise
    // it becomes the detail of the 400 KAE13 answer.
    std::string missing;
    for (const PasswordRule& rule : kPasswordRules)
        if (!rule.holds(password)) {
            if (!missing.empty())
                missing += ", ";
            missing += german ? rule.textDe : rule.textEn;
        }
    return missing;
}

// A rough check of the shape: one "@" with something on both sides and no white space. A colon is
// refused too, because the Basic login in `serve` splits e-mail and password at the first colon,
// so an address holding one could not log in.
bool plausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && at + 1 < email.size() &&
           email.find_first_of(" \t\r\n:", 0) == std::string::npos &&
           email.find('@', at + 1) == std::string::npos;
}

/// Minutes as "H:MM h".
std::string minutesText(std::int64_t minutes) {
    // The sign is taken off before dividing: 125 gives "2:05 h" and -5 gives "-0:05 h". Dividing
    // -5 directly would give 0 hours and put the minus sign in front of the minutes.
    const bool negative = minutes < 0;
    const std::int64_t value = negative ? -minutes : minutes;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld:%02lld h", negative ? "-" : "",
                  static_cast<long long>(value / 60), static_cast<long long>(value % 60));
    return text;
}

/// Decodes %XX escapes (a malformed escape stays as it is).
std::string percentDecoded(const std::string& text) {
    static const std::string hex = "0123456789abcdefABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits have to be there: "%3E" becomes ">", while "%", "%4" and "%zz" are
        // copied as they stand. A "+" stays a plus; it is not read as a space.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's own increment moves past the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// A whole non-negative decimal number below 10^9, or nullopt.
std::optional<long> decimal(const std::string& text) {
    // At most nine digits keep `std::stol` from overflowing even where long has 32 bits (999999999
    // is below 2147483647). A sign, a blank or an empty text gives nullopt, so a caller sees "-1"
    // as no number at all.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stol(text);
}

/// Sets `{"_embedded":{name: value}}` on body, taking value.
void embed(json_t* body, const char* name, json_t* value) {
    // `json_object_set_new` takes over the reference, so the caller must not release `value`
    // afterwards. A second call on the same body would replace the first "_embedded", not add to
    // it.
    json_t* embedded = json_object();
    json_object_set_new(embedded, name, value);
    json_object_set_new(body, "_embedded", embedded);
}

/// `{"_embedded":{"securityCode":{"expired":false,"length":6}}}` of a freshly mailed code.
void addSecurityCodeState(json_t* body) {
    // The length has to agree with the six digits that `mailCode` prints.
    json_t* code = json_object();
    json_object_set_new(code, "expired", json_false());
    json_object_set_new(code, "length", json_integer(6));
    embed(body, "securityCode", code);
}

/// Links `rel` to the href of another route (for rels that are not route names).
void addLinkAs(json_t* body, const char* rel, const std::string& href) {
    // Makes "_links" when the body has none and adds to it otherwise. It can therefore run before
    // or after `addLinks`, which keeps the links it finds. Setting the same rel again replaces its
    // href.
    json_t* links = json_object_get(body, "_links");
    if (!json_is_object(links)) {
        links = json_object();
        json_object_set_new(body, "_links", links);
    }
    json_t* link = json_object();
    setString(link, "href", href);
    json_object_set_new(links, rel, link);
}

// The numbers are strings on purpose of form: the config route prints a string value as a JSON
// string and an integer value, as `setConfigValue` may give, as a JSON number.
std::vector<std::pair<std::string, ConfigValue>> defaultConfig() {
    return {
        {"aibClientInitResponseTimeout", std::string("20000")},
        {"aibClientStreamTimeout", std::string("5000")},
        {"aibClientThinkTimeout", std::string("60000")},
        {"aibClientWsIdleTimeout", std::string("300000")},
        {"aibDialogMaxSourceWords", std::string("600")},
        {"aibDialogMaxThreadWords", std::string("50000")},
        {"aibDialogMaxUserPromptWords", std::string("600")},
        {"aibImpulseMaxInputWords", std::string("600")},
        {"aibImpulseMaxUserPromptWords", std::string("600")},
        {"aibImpulseMaxSourceWords", std::string("600")},
    };
}

// HTTP dates are in GMT with English day and month names, so the names come from fixed tables and
// not from the locale. `gmtime_r` fills a local struct, whereas `gmtime` shares one buffer between
// threads.
std::string httpDate(Clock::time_point when) {
    const std::time_t seconds = Clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// Trims the name and squeezes each run of blanks and tabs to one space: "  Anna   Maria " becomes
// "Anna Maria".
std::string normaliseName(const std::string& name) {
    std::string out;
    bool space = false;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            // The space is only remembered here and written before the next visible character, so
            // trailing blanks are never written. `!out.empty()` drops leading ones the same way.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

/// Every member outside "_links" and "_embedded" gets a value of another JSON type.
void scrambleTypes(json_t* object) {
    const char* key;
    json_t* value;
    void* tmp;
    // Members are replaced while the object is walked, which the `_safe` form of the loop allows.
    // {"duration":5,"locale":"de"} becomes {"duration":"5","locale":7}. Links and embedded members
    // keep their form, so a client can still navigate and meets the wrong types in the data alone.
    json_object_foreach_safe(object, tmp, key, value) {
        const std::string name = key;
        if (name == "_links" || name == "_embedded")
            continue;
        json_t* replacement = nullptr;
        if (json_is_string(value))
            replacement = json_integer(7);
        else if (json_is_number(value) || json_is_boolean(value))
            replacement = json_string(dumpJson(value).c_str());
        else if (json_is_object(value))
            replacement = json_array();
        else if (json_is_array(value))
            replacement = json_object();
        else
            replacement = json_false();
        json_object_set_new(object, key, replacement);
    }
}

/// One job object of a list made wrong in the way `how` names (see JobHooks::listBadJob).
void spoilListedJob(Json& object, const std::string& how) {
    // Nothing is left to edit once the object is a plain number, hence the early return.
    if (how == "notObject") {
        object = Json(json_integer(7));
        return;
    }
    const char* key;
    json_t* value;
    void* tmp;
    // Keeps a reference of its own, because `scrambleTypes` replaces the member below and the
    // value would otherwise be freed before it can be put back.
    json_t* id = json_incref(json_object_get(object.get(), "technicalId"));
    if (how == "onlyLinks") {
        json_object_foreach_safe(object.get(), tmp, key, value) {
            if (std::string(key) != "_links")
                json_object_del(object.get(), key);
        }
    } else {
        scrambleTypes(object.get());
    }
    // `json_object_set` adds its own reference, unlike the `_new` form, so the release after it
    // stays balanced in both cases.
    if (how == "wrongTypesButId" && id)
        json_object_set(object.get(), "technicalId", id);
    json_decref(id);
}

// Makes a fresh folder for certificates and keys under `parent`, or under TMPDIR, or under /tmp
// when that is unset or empty. `mkdtemp` creates it for the owner alone and under a new name, so
// several fakes can run side by side. It fails with std::system_error when the parent does not
// exist or cannot be written.
std::filesystem::path makePrivateFolder(const std::filesystem::path& parent) {
    std::filesystem::path base = parent;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    // `mkdtemp` writes the final name over the X characters in place, so the text has to be a
    // buffer of our own; afterwards it holds the path that is returned.
    std::string pattern = (base / "fake-service-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "fake service folder");
    return pattern;
}

} // namespace

const char* termsName(Terms terms) {
    switch (terms) {
    case Terms::Missing:
        return "missing";
    case Terms::Outdated:
        return "outdated";
    case Terms::Valid:
        break;
    }
    return "valid";
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    return findHeader(headers, name);
}

std::optional<std::string> RecordedRequest::responseHeader(const std::string& name) const {
    return findHeader(responseHeaders, name);
}

// Reads the initial table, so no running service is needed. `moveLink` changes paths and never
// names, which keeps this list right for a service whose links have moved.
std::vector<std::string> routeNames() {
    std::vector<std::string> names;
    for (const Route& route : initialRoutes())
        names.push_back(route.name);
    return names;
}

// The state behind `FakeService`, shared by the listener threads and the threads that call the
// public methods. Everything from `mutex` downwards is guarded by it; the members above are filled
// by the constructor and only read afterwards. It is also the observer that the service listeners
// tell about connections.
struct FakeService::Impl : ListenerObserver {
    Options options;
    std::filesystem::path folder;
    std::unique_ptr<katest::TestAuthority> authority;
    std::unique_ptr<katest::TestAuthority> untrusted;
    std::map<std::string, TlsFiles> tlsFiles;
    std::map<std::string, std::unique_ptr<HttpListener>> listeners;

    // Mutable so that const getters can lock it. It is not recursive: code that already holds it
    // must not call a public method that locks, or it waits for itself.
    mutable std::mutex mutex;
    std::string applicationEmail = kApplicationEmail;
    std::string applicationPassword = kApplicationPassword;
    // Handlers keep references into this map. A std::map leaves them valid while other accounts
    // come and go, but not beyond the erasure of the account itself, which matters in the
    // credential change and the cancellation.
    std::map<std::string, Account> accounts;
    // Every code mailed since the start or the last reset, oldest first. Entries stay when their
    // code is used, replaced or expired; whether a code still counts is decided by the pending
    // maps below.
    std::vector<MailedCode> codes;
    /// Pending verification code per e-mail, and whether it expired.
    std::map<std::string, std::pair<std::string, bool>> pendingVerification;
    /// Pending password reset per e-mail: the mailed code, whether it expired, the new password.
    struct PendingReset {
        std::string code;
        bool expired = false;
        std::string password;
    };
    std::map<std::string, PendingReset> pendingReset;
    /// Pending credential change per e-mail: "" keeps the e-mail or the password.
    struct PendingChange {
        std::string code;
        bool expired = false;
        std::string email;
        std::string password;
        /// Wrong codes given so far; from kCredentialCodeAttempts on the change answers 429.
        unsigned wrong = 0;
    };
    std::map<std::string, PendingChange> pendingChange;
    /// Pending cancellation per e-mail: the mailed code and whether it expired.
    std::map<std::string, std::pair<std::string, bool>> pendingCancellation;
    // The fixed seed makes the series of mailed codes repeat from run to run. `reset` seeds it
    // again, so the codes start over as well.
    std::mt19937 codeRandom{114};
    bool normaliseNames = false;
    std::vector<std::pair<std::string, ConfigValue>> config = defaultConfig();
    Maintenance switches;
    // A fault rule with its progress: `seen` counts the matching requests towards the rule's
    // `nth`, and `armed` tells whether the `after` route has been requested yet.
    struct ActiveRule {
        FaultRule rule;
        unsigned seen = 0;
        /// The route whose request arms the rule ("": armed from the start).
        std::string after;
        bool armed = false;
    };
    std::vector<ActiveRule> faults;
    // A copy per service, because `moveLink` rewrites paths in it; `routeAt` and the link builders
    // both read it, so a moved route is linked and served at the same new path.
    std::vector<Route> routes = initialRoutes();
    unsigned moves = 0;
    std::vector<RecordedRequest> recorded;
    // Scripts waiting under the name of a WebSocket route. A well-formed request takes the front
    // one here; a new connection takes the front one of `connectScripts`. Each script is used
    // once.
    std::map<std::string, std::deque<StreamScript>> streamScripts;
    std::map<std::string, std::deque<StreamScript>> connectScripts;
    std::vector<FrameRecord> frameLog;
    std::vector<StreamRequestRecord> streamLog;
    std::vector<Llm> llmList = defaultLlms();
    unsigned dialogCount = 0;
    std::vector<Job> jobList;
    JobHooks hooks;
    unsigned jobCounter = 0;
    // Chunk posts counted while `timeoutOnChunk` is set, to find the one that gets the 408;
    // `takenChunkPosts` does the same for `reofferChunk` with posts that were accepted.
    unsigned chunkPosts = 0;
    unsigned takenChunkPosts = 0;
    /// Per job: the taken chunk (offset, size) that the next descriptor offers once more.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> reoffers;
    std::string defaultResult = R"({"results":[]})";
    // Requests per route name, with refused ones included.
    std::map<std::string, unsigned> counts;
    std::map<std::uint64_t, ConnectionRecord> connections;
    std::condition_variable connectionClosedNotice; // with `mutex`
    std::condition_variable requestServedNotice;    // with `mutex`

    void connectionOpened(std::uint64_t id, const std::string& listener, bool tls) override {
        std::lock_guard lock(mutex);
        connections[id] = ConnectionRecord{id, listener, tls, Clock::now(), std::nullopt};
    }
    // The record may be gone by now, since `clearRecorder` also drops connections that are still
    // open; closing such a one changes nothing. Waiters are woken either way and look at the whole
    // map again.
    void connectionClosed(std::uint64_t id) override {
        std::lock_guard lock(mutex);
        if (auto it = connections.find(id); it != connections.end())
            it->second.closed = Clock::now();
        connectionClosedNotice.notify_all();
    }

    /// Made at construction only, so the map of listeners never changes while threads run.
    void addListener(const std::string& name, std::optional<TlsFiles> tls, bool start = true);
    HttpReply serve(HttpRequest& request, Exchange& exchange);

    // Called with the mutex held.
    const Route* routeAt(const std::string& path) const;
    const Route* routeNamed(const std::string& name) const;
    std::string linkHref(const std::string& rel, const Exchange& exchange) const;
    void addLinks(json_t* object, const std::string& self, const std::vector<std::string>& rels,
                  const Exchange& exchange) const;
    HttpReply hal(int status, Json body, const std::string& self,
                  const std::vector<std::string>& rels, const Exchange& exchange) const;
    HttpReply error(int status, const std::string& reason, const std::string& title,
                    const std::string& detail, const std::string& self,
                    const std::vector<std::string>& rels, const Exchange& exchange) const;
    /// 400 for a body that is not an object with `members` ("the string \"x\"").
    /// 405 for a method the resource does not serve.
    HttpReply notAllowed(const HttpRequest& request, const std::string& self,
                         const Exchange& exchange) const;
    HttpReply invalidBody(const std::string& members, const std::string& self,
                          const Exchange& exchange) const;
    /// 403 KAE16 when `given` is not the pending code (none pending included), 408 KAE17 when it
    /// is but expired, nothing when it is good.
    std::optional<HttpReply> codeRefusal(const std::string* pending, bool expired,
                                         const std::string& given, const std::string& self,
                                         const Exchange& exchange) const;
    HttpReply maintenanceReply(const std::string& which, const std::string& self,
                               const Exchange& exchange) const;
    /// 429 with a Retry-After of a minute.
    HttpReply tooManyRequests(const std::string& self, const Exchange& exchange) const;
    HttpReply answer(const Route& route, const HttpRequest& request, Account* user,
                     const Exchange& exchange);
    HttpReply myuserAnswer(const HttpRequest& request, Account& user, const Exchange& exchange);
    HttpReply registrationAnswer(const HttpRequest& request, const Exchange& exchange);
    HttpReply passwordLossAnswer(const Route& route, const HttpRequest& request,
                                 const Exchange& exchange);
    HttpReply credentialsAnswer(const Route& route, const HttpRequest& request, Account& user,
                                const Exchange& exchange);
    HttpReply cancellationAnswer(const Route& route, const HttpRequest& request, Account& user,
                                 const Exchange& exchange);
    /// The credentials resource of an account as GET answers it.
    Json credentialsBody(const Account& user) const;
    HttpReply messagesAnswer(const Route& route, const HttpRequest& request, Account& user,
                             const Exchange& exchange);
    HttpReply defaultOptionsAnswer(const HttpRequest& request, Account& user,
                                   const Exchange& exchange);
    HttpReply modelsAnswer(const Route& route, const HttpRequest& request, const Account& user,
                           const Exchange& exchange);
    HttpReply quotaAnswer(const Route& route, const HttpRequest& request, Account& user,
                          const Exchange& exchange);
    HttpReply bookingsAnswer(const HttpRequest& request, const Account& user,
                             const Exchange& exchange) const;
    HttpReply addressAnswer(const Route& route, const HttpRequest& request, Account& user,
                            const Exchange& exchange);
    HttpReply agreementsAnswer(const Route& route, const HttpRequest& request, Account& user,
                               const Exchange& exchange);
    HttpReply upgradeAnswer(const Route& route, const HttpRequest& request,
                            const Exchange& exchange);
    HttpReply llmsAnswer(const HttpRequest& request, const Exchange& exchange) const;
    Job* jobNamed(const std::string& id, const Account& user);
    Json jobJson(const Job& job, const HttpRequest& request, const Exchange& exchange) const;
    HttpReply jobsAnswer(const Route& route, const HttpRequest& request, Account& user,
                         const Exchange& exchange);
    HttpReply chunkAnswer(Job& job, const HttpRequest& request, const Exchange& exchange);
    void setStatus(Job& job, const std::string& status);
    /// How the listener takes a request's body: a chunk no larger than its descriptor allows,
    /// the sink's body only counted and checksummed.
    BodyPlan planBody(const HttpRequest& head);
    HttpReply validatePasswordAnswer(const HttpRequest& request, const Exchange& exchange) const;
    std::string mailCode(const std::string& email, const std::string& purpose);
    std::optional<Fault> takeFault(const std::string& route);
    void applyFault(const Fault& fault, HttpReply& reply) const;
};

// Wraps `serve` and `planBody` in a listener and files it under its name. Both callbacks take the
// mutex themselves, so they must be called without it. With `start` false the listener exists but
// stays down until `startListener`. A name without an entry in `options.ports` gets port 0.
void FakeService::Impl::addListener(const std::string& name, std::optional<TlsFiles> tls,
                                    bool start) {
    const auto fixed = options.ports.find(name);
    auto listener = std::make_unique<HttpListener>(
        name, std::move(tls),
        [this](HttpRequest& request, Exchange& exchange) { return serve(request, exchange); }, this,
        fixed == options.ports.end() ? 0 : fixed->second,
        [this](const HttpRequest& head) { return planBody(head); });
    if (start)
        listener->start();
    listeners[name] = std::move(listener);
}

// Exact paths are tried before the prefix match, so "/…/jobs" is the list and "/…/jobs/job-1" an
// item. "/…/jobs/job-1/x" matches nothing, because an item is a single segment. A path that is
// just the prefix with its slash matches exactly, so item handlers can meet an empty id and answer
// 404 for it.
const Route* FakeService::Impl::routeAt(const std::string& path) const {
    for (const Route& route : routes)
        if (route.path == path)
            return &route;
    // Routes whose path ends in "/" serve the items below it.
    for (const Route& route : routes)
        if (route.path.back() == '/' && path.size() > route.path.size() &&
            path.compare(0, route.path.size(), route.path) == 0 &&
            path.find('/', route.path.size()) == std::string::npos)
            return &route;
    return nullptr;
}

// nullptr for a name the table lacks. Handlers dereference the result directly, which holds as
// long as they ask for names listed in `initialRoutes`.
const Route* FakeService::Impl::routeNamed(const std::string& name) const {
    for (const Route& route : routes)
        if (route.name == name)
            return &route;
    return nullptr;
}

std::string FakeService::Impl::linkHref(const std::string& rel, const Exchange& exchange) const {
    const Route* route = routeNamed(rel);
    if (!route)
        return {};
    // WebSocket links are absolute URLs with an explicit port; REST links are absolute paths.
    if (rel == "aiQueryWebSocket" || rel == "aiDialogWebSocket")
        return std::string(exchange.tls() ? "wss" : "ws") +
               "://127.0.0.1:" + std::to_string(exchange.port()) + route->path;
    return route->path;
}

void FakeService::Impl::addLinks(json_t* object, const std::string& self,
                                 const std::vector<std::string>& rels,
                                 const Exchange& exchange) const {
    // Links an answer set itself (under a rel that differs from its route's name) are kept.
    json_t* links = json_object_get(object, "_links");
    // The object is about to be stored into the same member again, and `json_object_set_new`
    // consumes one reference. The extra reference taken here keeps the links alive while the old
    // value is being replaced.
    if (json_is_object(links))
        json_incref(links);
    else
        links = json_object();
    json_t* selfLink = json_object();
    setString(selfLink, "href", self);
    // Self is written each time, so a body that already carries a self link, such as a job or an
    // agreement, ends up with the one given here.
    json_object_set_new(links, "self", selfLink);
    for (const std::string& rel : rels) {
        json_t* link = json_object();
        setString(link, "href", linkHref(rel, exchange));
        json_object_set_new(links, rel.c_str(), link);
    }
    json_object_set_new(object, "_links", links);
}

// Builds an answer in the form the service uses: the body with its links, as HAL JSON. A null body
// stands for an object that holds nothing but "_links", which resources without data use.
HttpReply FakeService::Impl::hal(int status, Json body, const std::string& self,
                                 const std::vector<std::string>& rels,
                                 const Exchange& exchange) const {
    if (!body)
        body.reset(json_object());
    addLinks(body.get(), self, rels, exchange);
    HttpReply reply;
    reply.status = status;
    reply.headers.emplace_back("Content-Type", kHalType);
    reply.body = dumpJson(body.get());
    return reply;
}

// Errors are HAL objects too, with reason, title and detail. `rels` lets a refusal point to the
// way out, for example to "userVerification" when the e-mail address is unverified.
HttpReply FakeService::Impl::error(int status, const std::string& reason, const std::string& title,
                                   const std::string& detail, const std::string& self,
                                   const std::vector<std::string>& rels,
                                   const Exchange& exchange) const {
    Json body(json_object());
    setString(body.get(), "reason", reason);
    setString(body.get(), "title", title);
    setString(body.get(), "detail", detail);
    HttpReply reply = hal(status, std::move(body), self, rels, exchange);
    // HTTP requires a challenge in a 401, which tells the client to log in with Basic credentials.
    if (status == 401)
        reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"karecognition\"");
    return reply;
}

HttpReply FakeService::Impl::notAllowed(const HttpRequest& request, const std::string& self,
                                        const Exchange& exchange) const {
    return error(405, "KAE00", "Method not allowed", request.method + " is not served here", self,
                 {}, exchange);
}

HttpReply FakeService::Impl::invalidBody(const std::string& members, const std::string& self,
                                         const Exchange& exchange) const {
    return error(400, "KAE00", "Invalid request",
                 "The body must be an object with " + members + ".", self, {}, exchange);
}

std::optional<HttpReply> FakeService::Impl::codeRefusal(const std::string* pending, bool expired,
                                                        const std::string& given,
                                                        const std::string& self,
                                                        const Exchange& exchange) const {
    // The code is compared before its age, so a wrong guess at an expired code answers 403 and
    // only the right one learns that it is too old (408). Passing nullptr when nothing is pending
    // gives the same 403 as a wrong code.
    if (!pending || *pending != given)
        return error(403, "KAE16", "Wrong code", "The code is not the one we sent.", self, {},
                     exchange);
    if (expired)
        return error(408, "KAE17", "Code expired", "The code has expired.", self, {}, exchange);
    return std::nullopt;
}

HttpReply FakeService::Impl::tooManyRequests(const std::string& self,
                                             const Exchange& exchange) const {
    HttpReply reply = error(429, "KAE00", "Too many requests",
                            "Too many attempts; please try again later.", self, {}, exchange);
    reply.headers.emplace_back("Retry-After", "60");
    return reply;
}

HttpReply FakeService::Impl::maintenanceReply(const std::string& which, const std::string& self,
                                              const Exchange& exchange) const {
    // The Retry-After comes from the switches, so a test decides how long a client is told to
    // wait. `applyFault` can turn the number into a date afterwards.
    HttpReply reply =
        error(503, "KAS01", which + " maintenance",
              "The service is being maintained. Please try again later.", self, {}, exchange);
    reply.headers.emplace_back("Retry-After", std::to_string(switches.retryAfterSeconds));
    return reply;
}

std::string FakeService::Impl::mailCode(const std::string& email, const std::string& purpose) {
    // 42 is printed as "000042": a code has six digits with leading zeros and has to be compared
    // as text, not as a number. Each call moves the generator on, so the codes depend on the order
    // in which mails are asked for.
    std::uniform_int_distribution<int> digits(0, 999999);
    char text[8];
    std::snprintf(text, sizeof text, "%06d", digits(codeRandom));
    codes.push_back(MailedCode{email, purpose, text, Clock::now()});
    return text;
}

// Tries the rules in the order they were added. The first one that fires ends the search, so the
// rules behind it neither count nor get armed by this request. `serve` calls this once per
// request; a second call would count the same request twice.
std::optional<Fault> FakeService::Impl::takeFault(const std::string& route) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        // A rule that waits for another route takes no part until that route is requested. The
        // request that arms it is not matched against it, even when both routes are the same: with
        // "jobs" as `after` and as route, the second jobs request is the first to count.
        if (!it->after.empty() && !it->armed) {
            it->armed = it->after == route;
            continue;
        }
        // A rule without a route matches any request, also one that found no route and is passed
        // in as "".
        if (!it->rule.route.empty() && it->rule.route != route)
            continue;
        // With `nth` 0 the rule stays and hits each match. With `nth` 3 the first two matches only
        // count up; the third takes the fault and removes the rule, so a retry gets a normal
        // answer.
        if (it->rule.nth == 0)
            return it->rule.fault;
        if (++it->seen == it->rule.nth) {
            Fault fault = it->rule.fault;
            faults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

// Spoils a finished reply, and the order of the steps decides who wins. The built-in pages come
// first, then edits of the JSON body, then status, headers and body given literally. The
// Retry-After conversion runs last, so it also converts a value set through `fault.headers`.
void FakeService::Impl::applyFault(const Fault& fault, HttpReply& reply) const {
    if (fault.notFoundPage) {
        reply.status = 404;
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><head><title>404 - Not Found</title></head>"
                     "<body><h1>404 - Not Found</h1></body></html>";
    }
    if (fault.notJson) {
        reply.body = "<html><body>Not JSON: the service answered with a page.</body></html>";
    }
    if (fault.wrongMemberTypes || !fault.dropLink.empty()) {
        // Edits apply to a body that still parses as an object. After `notJson` or `notFoundPage`
        // has put a page there, nothing is changed.
        if (Json body = parseJson(reply.body); json_is_object(body.get())) {
            if (fault.wrongMemberTypes)
                scrambleTypes(body.get());
            if (json_t* links = json_object_get(body.get(), "_links"); !fault.dropLink.empty())
                json_object_del(links, fault.dropLink.c_str());
            reply.body = dumpJson(body.get());
        }
    }
    // A status other than 101 also drops the upgrade handler, so that no WebSocket session is
    // attached to a reply that refuses the switch.
    if (fault.status) {
        reply.status = *fault.status;
        if (reply.status != 101)
            reply.upgrade = nullptr;
    }
    // The value has the proper form but belongs to another key, so the client has to do the
    // comparison itself to notice.
    if (fault.wrongWebSocketAccept && reply.upgrade)
        setHeader(reply.headers, "Sec-WebSocket-Accept", webSocketAccept("not the client's key"));
    for (const auto& [name, value] : fault.headers)
        setHeader(reply.headers, name, value);
    if (fault.body)
        reply.body = *fault.body;
    if (fault.retryAfterAsDate) {
        // Takes the seconds from the header when it is a plain number of up to eight digits, which
        // `std::stoi` can hold, and from the maintenance switches otherwise. "60" at 12:00:00
        // becomes the date with 12:01:00 GMT.
        int seconds = switches.retryAfterSeconds;
        if (auto given = findHeader(reply.headers, "Retry-After");
            given && !given->empty() &&
            given->find_first_not_of("0123456789") == std::string::npos && given->size() < 9)
            seconds = std::stoi(*given);
        setHeader(reply.headers, "Retry-After",
                  httpDate(Clock::now() + std::chrono::seconds(seconds)));
    }
}

// PUT replaces both names and the locale, PATCH the locale alone. Either one answers with the
// changed account in the same form as GET. Members are checked before the first assignment, so a
// refused request leaves the account as it was.
HttpReply FakeService::Impl::myuserAnswer(const HttpRequest& request, Account& user,
                                          const Exchange& exchange) {
    const std::string self = routeNamed("myuser")->path;
    if (request.method == "PUT" || request.method == "PATCH") {
        Json body = parseJson(request.body);
        const char* locale = stringMember(body.get(), "locale");
        const char* first = stringMember(body.get(), "firstName");
        const char* last = stringMember(body.get(), "lastName");
        // PATCH is content with a locale and ignores names sent along; PUT needs all three
        // strings, though empty ones pass.
        const bool complete =
            request.method == "PATCH" ? locale != nullptr : locale && first && last;
        if (!complete)
            return invalidBody(request.method == "PATCH"
                                   ? "the string \"locale\""
                                   : "the strings \"firstName\", \"lastName\" and \"locale\"",
                               self, exchange);
        user.locale = locale;
        if (request.method == "PUT") {
            // With the switch on, the answer can differ from what the client sent: "Anna  Maria"
            // comes back as "Anna Maria". A client has to take the names from the answer.
            user.firstName = normaliseNames ? normaliseName(first) : first;
            user.lastName = normaliseNames ? normaliseName(last) : last;
        }
    } else if (request.method != "GET") {
        return notAllowed(request, self, exchange);
    }
    Json body(json_object());
    setString(body.get(), "firstName", user.firstName);
    setString(body.get(), "lastName", user.lastName);
    setString(body.get(), "locale", user.locale);
    json_object_set_new(body.get(), "verificationPending", json_boolean(!user.verified));
    setString(body.get(), "agbStatus", termsName(user.terms));
    return hal(200, std::move(body), self, kMyuserLinks, exchange);
}

// Makes an account that is unverified and has no accepted terms, and mails its code. The checks
// run address first, then password, and nothing is stored until both pass.
HttpReply FakeService::Impl::registrationAnswer(const HttpRequest& request,
                                                const Exchange& exchange) {
    const std::string self = routeNamed("users")->path;
    Json body = parseJson(request.body);
    const char* email = stringMember(body.get(), "email");
    const char* password = stringMember(body.get(), "password");
    if (!email || !password)
        return invalidBody("the strings \"email\" and \"password\"", self, exchange);
    // A malformed address, one in use and the application's own all get the same 409, so the
    // answer does not tell which it was. `find` and `count` compare exactly, so an address in
    // other letter case is another account.
    if (!plausibleEmail(email) || accounts.count(email) || email == applicationEmail)
        return error(409, "KAE30", "E-mail address not possible",
                     "An account cannot be made for this e-mail address.", self, {}, exchange);
    const bool german = wantsGerman(request);
    if (const std::string missing = missingPasswordRules(password, german); !missing.empty())
        return error(400, "KAE13", "Password too weak", missing, self, {}, exchange);
    Account account;
    account.email = email;
    account.password = password;
    account.verified = false;
    account.terms = Terms::Missing;
    // The names are emptied explicitly, so whatever an `Account` starts with does not show up in a
    // registration, which asks for no names.
    account.firstName.clear();
    account.lastName.clear();
    account.locale = german ? "de" : "en";
    accounts[account.email] = account;
    // The mailed code is the pending one from the start; the flag is `expired`. The account can
    // log in at once, but gated routes refuse it until verificationCode and agb have been
    // answered.
    pendingVerification[account.email] = {mailCode(account.email, "verification"), false};
    Json user(json_object());
    setString(user.get(), "email", account.email);
    setString(user.get(), "firstName", account.firstName);
    setString(user.get(), "lastName", account.lastName);
    setString(user.get(), "locale", account.locale);
    json_object_set_new(user.get(), "verificationPending", json_true());
    setString(user.get(), "agbStatus", termsName(account.terms));
    return hal(201, std::move(user), routeNamed("myuser")->path, {}, exchange);
}

// Serves both steps of a password reset. The first mails a code and puts the new password aside;
// the second takes the code and puts that password in force. Until then the old password keeps
// working.
HttpReply FakeService::Impl::passwordLossAnswer(const Route& route, const HttpRequest& request,
                                                const Exchange& exchange) {
    const std::string& self = route.path;
    Json body = parseJson(request.body);
    const char* email = stringMember(body.get(), "email");
    const bool confirming = route.name == "passwordLossCode";
    const char* second = stringMember(body.get(), confirming ? "securityCode" : "password");
    if (!email || !second)
        return invalidBody(confirming ? "the strings \"email\" and \"securityCode\""
                                      : "the strings \"email\" and \"password\"",
                           self, exchange);
    const auto account = accounts.find(email);
    // Accounts marked as cancelled count as unknown here, in line with the login in `serve`.
    if (account == accounts.end() || account->second.cancelled)
        return error(404, "KAE00", "Unknown account", "No account has this e-mail address.", self,
                     {}, exchange);
    if (!confirming) {
        if (const std::string missing = missingPasswordRules(second, wantsGerman(request));
            !missing.empty())
            return error(400, "KAE13", "Password too weak", missing, self, {}, exchange);
        // Asking again replaces the entry, so the code mailed before stops working and the
        // password of the newest request counts.
        pendingReset[email] = {mailCode(email, "passwordReset"), false, second};
        Json answerBody(json_object());
        json_object_set_new(answerBody.get(), "passwordUpdatePending", json_true());
        json_object_set_new(answerBody.get(), "passwordCodeLength", json_integer(6));
        addLinkAs(answerBody.get(), "securityCode", routeNamed("passwordLossCode")->path);
        return hal(200, std::move(answerBody), self, {}, exchange);
    }
    const auto pending = pendingReset.find(email);
    const bool known = pending != pendingReset.end();
    if (auto refused = codeRefusal(known ? &pending->second.code : nullptr,
                                   known && pending->second.expired, second, self, exchange))
        return *refused;
    // `pending` points to an entry here: `codeRefusal` refuses a missing one, since it gets
    // nullptr for it. The entry is erased afterwards, so a code works once.
    account->second.password = pending->second.password;
    pendingReset.erase(pending);
    Json answerBody(json_object());
    json_object_set_new(answerBody.get(), "passwordUpdatePending", json_false());
    return hal(200, std::move(answerBody), self, {}, exchange);
}

// Shows what is waiting without changing anything. The two flags are separate, because a change
// may concern the address, the password or both; an empty string in the pending entry means that
// part stays.
Json FakeService::Impl::credentialsBody(const Account& user) const {
    Json body(json_object());
    const auto pending = pendingChange.find(user.email);
    const bool emailPending = pending != pendingChange.end() && !pending->second.email.empty();
    setString(body.get(), "email", user.email);
    setString(body.get(), "keyringKey", user.email);
    json_object_set_new(body.get(), "emailUpdatePending", json_boolean(emailPending));
    setString(body.get(), "waitingEmail", emailPending ? pending->second.email : "");
    json_object_set_new(
        body.get(), "passwordUpdatePending",
        json_boolean(pending != pendingChange.end() && !pending->second.password.empty()));
    return body;
}

// Serves reading the credentials, asking for a change and confirming it by code. Both writing
// paths end in a possible new e-mail in the local `email`; if it differs from the account's, the
// account is moved to a new key at the end.
HttpReply FakeService::Impl::credentialsAnswer(const Route& route, const HttpRequest& request,
                                               Account& user, const Exchange& exchange) {
    const std::string& self = route.path;
    const std::string codeHref = routeNamed("credentialsCode")->path;
    const bool confirming = route.name == "credentialsCode";
    if (!confirming && request.method == "GET") {
        Json body = credentialsBody(user);
        addLinkAs(body.get(), "securityCode", codeHref);
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (request.method != "POST")
        return notAllowed(request, self, exchange);
    Json body = parseJson(request.body);
    std::string email = user.email;
    if (confirming) {
        const char* code = stringMember(body.get(), "securityCode");
        if (!code)
            return invalidBody("the string \"securityCode\"", self, exchange);
        const auto pending = pendingChange.find(user.email);
        if (pending == pendingChange.end())
            return error(409, "KAE00", "Nothing pending", "No credential change is pending.", self,
                         {}, exchange);
        // Checked before the code, so once the limit is reached the right code is refused as well.
        // A new change request replaces the entry and starts again with no wrong codes.
        if (pending->second.wrong >= kCredentialCodeAttempts)
            return tooManyRequests(self, exchange);
        if (auto refused =
                codeRefusal(&pending->second.code, pending->second.expired, code, self, exchange)) {
            // A 408 for a right but expired code does not count as a wrong attempt.
            if (refused->status == 403)
                ++pending->second.wrong;
            return *refused;
        }
        // Copied because the entry is erased in the next line and its members are still needed.
        const PendingChange change = pending->second;
        pendingChange.erase(pending);
        if (!change.password.empty())
            user.password = change.password;
        if (!change.email.empty())
            email = change.email;
    } else {
        // 0 means no more requests, a positive number is counted down and a negative one means no
        // limit. The request is counted before its body is looked at, so a refused body uses one
        // up as well.
        if (user.credentialRequestsLeft == 0)
            return tooManyRequests(self, exchange);
        if (user.credentialRequestsLeft > 0)
            --user.credentialRequestsLeft;
        const char* newEmail = stringMember(body.get(), "email");
        const char* newPassword = stringMember(body.get(), "password");
        if (!newEmail || !newPassword)
            return invalidBody("the strings \"email\" and \"password\" (empty: keep)", self,
                               exchange);
        // The account's own address counts as "keep". Sending the present e-mail with an empty
        // password is therefore a request without any change and answers 400.
        const std::string wantedEmail = newEmail == user.email ? "" : newEmail;
        if (wantedEmail.empty() && !*newPassword)
            return error(400, "KAE00", "Nothing to change",
                         "Give a new e-mail address, a new password or both.", self, {}, exchange);
        // Looked up before a code is mailed. The address stays free until the change is confirmed;
        // it is not reserved by the pending entry.
        if (!wantedEmail.empty() && (!plausibleEmail(wantedEmail) || accounts.count(wantedEmail) ||
                                     wantedEmail == applicationEmail))
            return error(409, "KAE30", "E-mail address not possible",
                         "This e-mail address cannot be used.", self, {}, exchange);
        if (*newPassword)
            if (const std::string missing = missingPasswordRules(newPassword, wantsGerman(request));
                !missing.empty())
                return error(400, "KAE13", "Password too weak", missing, self, {}, exchange);
        if (user.credentialChangeNeedsCode) {
            // The code goes to the present address, and the entry is filed under it as well.
            // Leaving out the last member resets `wrong` to 0.
            pendingChange[user.email] = {mailCode(user.email, "credentialChange"), false,
                                         wantedEmail, newPassword};
            Json answerBody = credentialsBody(user);
            addSecurityCodeState(answerBody.get());
            addLinkAs(answerBody.get(), "securityCode", codeHref);
            return hal(202, std::move(answerBody), self, {}, exchange);
        }
        if (*newPassword)
            user.password = newPassword;
        if (!wantedEmail.empty())
            email = wantedEmail;
    }
    // `user` refers to the entry that is about to be erased. The account and its old address are
    // copied first, and from the erasure on only `entry`, `email` and `old` may be used.
    if (email != user.email) {
        // The account moves to its new address; whatever else was pending moves with it.
        Account moved = user;
        const std::string old = user.email;
        moved.email = email;
        accounts.erase(old);
        auto& entry = accounts[email] = moved;
        for (auto* pending : {&pendingVerification, &pendingCancellation})
            if (auto it = pending->find(old); it != pending->end()) {
                (*pending)[email] = it->second;
                // Without this a code pending for the old address would stay behind and meet
                // whoever registers that address next.
                pending->erase(old);
            }
        Json answerBody = credentialsBody(entry);
        addLinkAs(answerBody.get(), "securityCode", codeHref);
        return hal(200, std::move(answerBody), self, {}, exchange);
    }
    Json answerBody = credentialsBody(user);
    addLinkAs(answerBody.get(), "securityCode", codeHref);
    return hal(200, std::move(answerBody), self, {}, exchange);
}

// Cancelling takes two steps: POST to the first route mails a code, and POST of that code to the
// second removes the account. GET on the first tells with 200 or 404 whether a cancellation is
// waiting.
HttpReply FakeService::Impl::cancellationAnswer(const Route& route, const HttpRequest& request,
                                                Account& user, const Exchange& exchange) {
    const std::string& self = route.path;
    const std::string codeHref = routeNamed("cancellationCode")->path;
    // Looked up once for both routes. On the first route a POST writes a new entry under the same
    // key, so a repeated request makes the earlier code invalid.
    const auto pending = pendingCancellation.find(user.email);
    if (route.name == "cancellation") {
        if (request.method == "GET") {
            if (pending == pendingCancellation.end())
                return error(404, "KAE00", "Nothing pending", "No cancellation is pending.", self,
                             {}, exchange);
            Json body(json_object());
            addLinkAs(body.get(), "securityCode", codeHref);
            return hal(200, std::move(body), self, {}, exchange);
        }
        if (request.method != "POST")
            return notAllowed(request, self, exchange);
        if (!request.body.empty())
            return error(400, "KAE00", "Invalid request", "The body must be empty.", self, {},
                         exchange);
        pendingCancellation[user.email] = {mailCode(user.email, "cancellation"), false};
        Json body(json_object());
        addSecurityCodeState(body.get());
        addLinkAs(body.get(), "securityCode", codeHref);
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (request.method != "POST")
        return notAllowed(request, self, exchange);
    Json body = parseJson(request.body);
    const char* code = stringMember(body.get(), "securityCode");
    if (!code)
        return invalidBody("the string \"securityCode\"", self, exchange);
    if (pending == pendingCancellation.end())
        return error(409, "KAE00", "Nothing pending", "No cancellation is pending.", self, {},
                     exchange);
    if (auto refused =
            codeRefusal(&pending->second.first, pending->second.second, code, self, exchange))
        return *refused;
    // Copied because erasing the account destroys the object that `user` refers to, while the
    // address is still needed as key.
    const std::string email = user.email;
    pendingCancellation.erase(pending);
    // Entries waiting in the other maps go too. Otherwise a new account with the same address
    // would find codes and changes of the old one.
    pendingVerification.erase(email);
    pendingChange.erase(email);
    pendingReset.erase(email);
    accounts.erase(email);
    return hal(200, nullptr, self, {}, exchange);
}

// Serves the list and the single message. The list holds what has not been read: marking a message
// as read removes it, and a second PUT to it answers 404.
HttpReply FakeService::Impl::messagesAnswer(const Route& route, const HttpRequest& request,
                                            Account& user, const Exchange& exchange) {
    const std::string itemPath = routeNamed("message")->path;
    if (route.name == "message") {
        const std::string& self = request.path;
        if (request.method != "PUT")
            return notAllowed(request, self, exchange);
        // The path matched the route by its prefix, so cutting off the prefix leaves the id.
        const std::string id = request.path.substr(itemPath.size());
        const auto message = std::find_if(user.messages.begin(), user.messages.end(),
                                          [&](const Message& m) { return m.id == id; });
        if (message == user.messages.end())
            return error(404, "KAE00", "Not found", "No pending message " + id, self, {}, exchange);
        Json body = parseJson(request.body);
        // Has to be a real JSON boolean; the string "true" or the number 1 is refused.
        const json_t* read =
            json_is_object(body.get()) ? json_object_get(body.get(), "read") : nullptr;
        if (!json_is_boolean(read))
            return invalidBody("the boolean \"read\"", self, exchange);
        Json answerBody(json_object());
        setString(answerBody.get(), "title", message->title);
        setString(answerBody.get(), "message", message->message);
        setString(answerBody.get(), "date", message->date);
        json_object_set_new(answerBody.get(), "read", json_boolean(json_is_true(read)));
        // The answer was built before this point, because erasing invalidates `message`. With
        // "read" false the message is kept and answered unchanged.
        if (json_is_true(read))
            user.messages.erase(message);
        return hal(200, std::move(answerBody), self, {}, exchange);
    }
    const std::string& self = route.path;
    if (request.method != "GET")
        return notAllowed(request, self, exchange);
    json_t* list = json_array();
    for (const Message& message : user.messages) {
        json_t* entry = json_object();
        setString(entry, "title", message.title);
        setString(entry, "message", message.message);
        setString(entry, "date", message.date);
        // Each entry gets its own self link, which is the sole place where the id of a message
        // appears.
        addLinks(entry, itemPath + message.id, {}, exchange);
        json_array_append_new(list, entry);
    }
    Json body(json_object());
    embed(body.get(), "messages", list);
    return hal(200, std::move(body), self, {}, exchange);
}

// PUT replaces all four options at once, and a missing one refuses the request. The three strings
// are stored as given, without a check against known values. GET and PUT answer in the same form.
HttpReply FakeService::Impl::defaultOptionsAnswer(const HttpRequest& request, Account& user,
                                                  const Exchange& exchange) {
    const std::string self = routeNamed("defaultOpts")->path;
    if (request.method == "PUT") {
        Json body = parseJson(request.body);
        const char* pattern = stringMember(body.get(), "tsPattern");
        const char* placement = stringMember(body.get(), "tsPlacement");
        const char* pause = stringMember(body.get(), "pauseType");
        const json_t* threshold = json_is_object(body.get())
                                      ? json_object_get(body.get(), "pauseThresholdSeconds")
                                      : nullptr;
        if (!pattern || !placement || !pause || !json_is_integer(threshold))
            return invalidBody("the strings \"tsPattern\", \"tsPlacement\", \"pauseType\" "
                               "and the integer \"pauseThresholdSeconds\"",
                               self, exchange);
        user.defaultOptions = {pattern, placement, pause, json_integer_value(threshold)};
    } else if (request.method != "GET") {
        return notAllowed(request, self, exchange);
    }
    Json body(jobOptionsJson(user.defaultOptions));
    return hal(200, std::move(body), self, {}, exchange);
}

// "i18n" is a mere signpost to "models". The models come from the account, so two accounts can see
// different lists; disabled ones are listed as well and are refused only when a job names them.
HttpReply FakeService::Impl::modelsAnswer(const Route& route, const HttpRequest& request,
                                          const Account& user, const Exchange& exchange) {
    if (route.name == "i18n")
        return hal(200, nullptr, route.path, {"models"}, exchange);
    json_t* list = json_array();
    for (const LanguageModel& model : user.models)
        json_array_append_new(list, languageModelJson(model));
    Json body(json_object());
    embed(body.get(), "models", list);
    return hal(200, std::move(body), route.path, {}, exchange);
}

// Answers the account's quota. Redeeming a voucher passes its checks first, changes the quota and
// then falls through to the same answer, so the client sees the new balance at once.
HttpReply FakeService::Impl::quotaAnswer(const Route& route, const HttpRequest& request,
                                         Account& user, const Exchange& exchange) {
    const std::string& self = route.path;
    if (route.name == "voucher") {
        if (request.method != "POST")
            return notAllowed(request, self, exchange);
        Json body = parseJson(request.body);
        const char* code = stringMember(body.get(), "chargeCode");
        if (!code)
            return invalidBody("the string \"chargeCode\"", self, exchange);
        // The route is not gated in the table, so these two checks stand here. That way outdated
        // and missing terms give a 409 KAE15 where `serve` would answer 403.
        if (!user.verified)
            return error(403, "KAE01", "E-mail address not verified",
                         "Please confirm your e-mail address first.", self, {"userVerification"},
                         exchange);
        if (user.terms != Terms::Valid)
            return error(409, "KAE15", "Terms outdated",
                         "Please accept the current terms of use before redeeming a voucher.", self,
                         {"validAgb", "agb"}, exchange);
        const auto voucher = user.vouchers.find(code);
        if (voucher == user.vouchers.end())
            return error(400, "KAE23", "Unknown voucher", "There is no voucher with this code.",
                         self, {}, exchange);
        // The order decides which reason a client sees when several apply: a voucher that is both
        // used and expired is reported as used. The limit of the account comes last, so a bad
        // voucher is reported even when no more could be redeemed.
        if (voucher->second.used)
            return error(400, "KAE24", "Voucher used", "This voucher has already been redeemed.",
                         self, {}, exchange);
        if (voucher->second.expired)
            return error(400, "KAE22", "Voucher expired", "This voucher is no longer valid.", self,
                         {}, exchange);
        if (voucher->second.notYetValid)
            return error(400, "KAE25", "Voucher not yet valid",
                         "This voucher cannot be redeemed yet.", self, {}, exchange);
        if (user.vouchersLeft == 0)
            return error(400, "KAE26", "Voucher limit reached",
                         "This account cannot redeem any more vouchers.", self, {}, exchange);
        // As with credential requests, a negative number means no limit and is left alone.
        if (user.vouchersLeft > 0)
            --user.vouchersLeft;
        voucher->second.used = true;
        // A voucher of 60 minutes on a balance of 30 makes 90 in both balances. Pending and used
        // minutes stay as they are.
        user.quota.balance += voucher->second.minutes;
        user.quota.absoluteBalance += voucher->second.minutes;
        // The members ending in Txt hold a fixed text that would hide the new number. Once
        // cleared, the text is computed from the minutes below.
        user.quota.balanceTxt.clear();
        user.quota.absoluteBalanceTxt.clear();
        const std::time_t now = Clock::to_time_t(Clock::now());
        std::tm utc{};
        gmtime_r(&now, &utc);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
        // The booking is dated in UTC in the form "2024-03-07T10:15:00", whose text order is its
        // time order; `bookingsAnswer` relies on that for sorting and for its date bounds.
        user.bookings.push_back(
            {"VOUCHER", date, "Voucher " + voucher->first, user.email, voucher->second.minutes});
    } else if (request.method != "GET") {
        return notAllowed(request, self, exchange);
    }
    const Quota& quota = user.quota;
    Json body(json_object());
    // One table for the numbers and their texts, so that both loops use the same names: "balance"
    // with 125 minutes gives "balance":125 and "balanceTxt":"2:05 h". A text set on the account
    // wins over the computed one.
    const std::pair<const char*, std::pair<std::int64_t, const std::string*>> members[] = {
        {"absoluteBalance", {quota.absoluteBalance, &quota.absoluteBalanceTxt}},
        {"balance", {quota.balance, &quota.balanceTxt}},
        {"pending", {quota.pending, &quota.pendingTxt}},
        {"totalUsage", {quota.totalUsage, &quota.totalUsageTxt}},
    };
    for (const auto& [name, value] : members)
        json_object_set_new(body.get(), name, json_integer(value.first));
    for (const auto& [name, value] : members)
        setString(body.get(), (std::string(name) + "Txt").c_str(),
                  value.second->empty() ? minutesText(value.first) : *value.second);
    return hal(200, std::move(body), routeNamed("quota")->path, {"voucher"}, exchange);
}

// Filters, sorts and pages the account's bookings as the query asks. Without parameters it answers
// the ten newest. Nothing in the account changes.
HttpReply FakeService::Impl::bookingsAnswer(const HttpRequest& request, const Account& user,
                                            const Exchange& exchange) const {
    const std::string self = routeNamed("bookings")->path;
    long page = 1, pageSize = 10;
    std::string sortOrder = "DESC", from, to;
    std::istringstream query(request.rawQuery);
    for (std::string part; std::getline(query, part, '&');) {
        // The query is split at "&" before it is decoded, so a "%26" inside a value does not split
        // it. Decoding is needed for the comparison signs, which clients send as "%3E" or "%3C".
        const std::string decoded = percentDecoded(part);
        // The date bounds carry their comparison in the name: "bookingDate>==2024-03-07".
        for (auto [prefix, bound] : {std::pair{"bookingDate>=", &from}, {"bookingDate<=", &to}})
            if (decoded.rfind(prefix, 0) == 0) {
                // After the prefix of "bookingDate>==2024-03-07" the value still begins with "=",
                // which is dropped, so one or two equals signs mean the same. The part then runs
                // through the name checks below as "bookingDate>" and matches none of them.
                std::string value = decoded.substr(std::strlen(prefix));
                if (!value.empty() && value[0] == '=')
                    value.erase(0, 1);
                *bound = value;
            }
        const auto equals = decoded.find('=');
        const std::string name = decoded.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : decoded.substr(equals + 1);
        // Numbers below 1 and texts that are no number are refused. Names not handled here are
        // ignored.
        if (name == "page" || name == "pageSize") {
            const auto number = decimal(value);
            if (!number || *number < 1)
                return error(400, "KAE00", "Invalid request",
                             "\"" + name + "\" must be a whole number of at least 1.", self, {},
                             exchange);
            (name == "page" ? page : pageSize) = *number;
        } else if (name == "sortField" && value != "bookingDate") {
            return error(400, "KAE00", "Invalid request", "Bookings sort by \"bookingDate\" only.",
                         self, {}, exchange);
        } else if (name == "sortOrder") {
            if (value != "ASC" && value != "DESC")
                return error(400, "KAE00", "Invalid request", "\"sortOrder\" must be ASC or DESC.",
                             self, {}, exchange);
            sortOrder = value;
        }
    }
    // Bookings with their account order, which breaks ties: a stable order without
    // std::stable_sort, whose temporary buffer this toolchain's AddressSanitizer reports as an
    // allocation mismatch.
    std::vector<std::pair<std::size_t, Booking>> ordered;
    // Both dates are compared at the length of the bound. With to=2024-03-07 a booking of
    // "2024-03-07T10:15:00" is cut to "2024-03-07" and included, so both ends take in the whole
    // day.
    for (const Booking& booking : user.bookings)
        if ((from.empty() || booking.bookingDate.substr(0, from.size()) >= from) &&
            (to.empty() || booking.bookingDate.substr(0, to.size()) <= to))
            ordered.emplace_back(ordered.size(), booking);
    // Equal dates fall back to the position in the account, for ASC and DESC alike. Without that,
    // two bookings of the same second could change places between pages.
    std::sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        if (a.second.bookingDate != b.second.bookingDate)
            return sortOrder == "ASC" ? a.second.bookingDate < b.second.bookingDate
                                      : a.second.bookingDate > b.second.bookingDate;
        return a.first < b.first;
    });
    std::vector<Booking> chosen;
    for (auto& entry : ordered)
        chosen.push_back(std::move(entry.second));
    const long total = static_cast<long>(chosen.size());
    // With 23 bookings and pages of 10 this is (23 + 9) / 10 = 3; no bookings still make one page.
    // Page 3 then runs from 20 to 23, and page 5 starts at min(23, 40) = 23 and is empty.
    const long maxPage = std::max(1L, (total + pageSize - 1) / pageSize);
    const long first = std::min(total, (page - 1) * pageSize);
    const long last = std::min(total, first + pageSize);
    json_t* list = json_array();
    for (long i = first; i < last; ++i)
        json_array_append_new(list, bookingJson(chosen[static_cast<std::size_t>(i)]));
    Json body(json_object());
    embed(body.get(), "bookings", list);
    json_t* info = json_object();
    // Positions for the client count from 1: the third page of 23 shows 21 to 23. An empty page
    // reports 0 as its start.
    json_object_set_new(info, "pageStart", json_integer(last > first ? first + 1 : 0));
    json_object_set_new(info, "pageEnd", json_integer(last));
    json_object_set_new(info, "totalSize", json_integer(total));
    json_object_set_new(info, "pageNumber", json_integer(page));
    // "pageSize" is the number of bookings on this page, here 3 for the last one; the size asked
    // for is in "configuredPageSize".
    json_object_set_new(info, "pageSize", json_integer(last - first));
    json_object_set_new(info, "configuredPageSize", json_integer(pageSize));
    json_object_set_new(info, "maxPageNumber", json_integer(maxPage));
    json_object_set_new(info, "hasNext", json_boolean(page < maxPage));
    json_t* pageInfo = json_object();
    json_object_set_new(pageInfo, "bookings", info);
    json_object_set_new(body.get(), "_pageInfo", pageInfo);
    return hal(200, std::move(body), self, {}, exchange);
}

namespace {

/// The address members in the order of the answers.
const std::pair<const char*, std::string Address::*> kAddressMembers[] = {
    {"street1", &Address::street1},           {"street2", &Address::street2},
    {"zipCode", &Address::zipCode},           {"state", &Address::state},
    {"country", &Address::country},           {"city", &Address::city},
    {"organization", &Address::organization},
};

/// The address of a body with all seven members as strings and street, zip code, city and
/// country not empty; nullopt otherwise.
std::optional<Address> addressFrom(const std::string& text) {
    // Text that is not JSON ends like a missing member: `stringMember` finds no string and the
    // result is nullopt. The loop fills a local address, so a half-read one never reaches the
    // account.
    Json body = parseJson(text);
    Address address;
    for (const auto& [name, member] : kAddressMembers) {
        const char* value = stringMember(body.get(), name);
        if (!value)
            return std::nullopt;
        address.*member = value;
    }
    if (address.street1.empty() || address.zipCode.empty() || address.city.empty() ||
        address.country.empty())
        return std::nullopt;
    return address;
}

} // namespace

// An account has at most one address, with the fixed id 1. POST to the list creates it and refuses
// a second one; PUT to its own href changes it; GET lists none as 404, not as an empty list.
HttpReply FakeService::Impl::addressAnswer(const Route& route, const HttpRequest& request,
                                           Account& user, const Exchange& exchange) {
    const std::string itemPath = routeNamed("address")->path;
    const std::string itemHref = itemPath + "1";
    const bool item = route.name == "address";
    const std::string& self = item ? request.path : route.path;
    auto invalid = [&] {
        return error(400, "KAE19", "Invalid address",
                     "An address needs the strings street1, street2, zipCode, state, country, "
                     "city and organization; street1, zipCode, city and country not empty.",
                     self, {}, exchange);
    };
    // Dereferences the account's address, so it may be called only once there is one. `store` sets
    // it first, and the GET at the end has checked it.
    auto addressBody = [&] {
        Json body(addressJson(*user.address));
        addLinks(body.get(), itemHref, {}, exchange);
        return body;
    };
    // Stores the address of the body and answers it with `status`, or refuses it.
    auto store = [&](int status) {
        const auto address = addressFrom(request.body);
        if (!address)
            return invalid();
        user.address = address;
        return hal(status, addressBody(), itemHref, {}, exchange);
    };
    if (item) {
        if (request.method != "PUT")
            return notAllowed(request, self, exchange);
        // Looks for the item before it reads the body, so a PUT without an existing address
        // answers 404 whatever it carries and does not create one.
        if (!user.address || request.path != itemHref)
            return error(404, "KAE00", "Not found", "No address at " + request.path, self, {},
                         exchange);
        return store(200);
    }
    if (request.method == "POST") {
        if (user.address)
            return error(409, "KAE00", "Address exists",
                         "The account has an address; change it through its link.", self, {},
                         exchange);
        return store(201);
    }
    if (request.method != "GET")
        return notAllowed(request, self, exchange);
    if (!user.address)
        return error(404, "KAE00", "No address", "The account has no address.", self, {}, exchange);
    Json body(json_object());
    json_t* list = json_array();
    // `release` hands the object over to the list, which owns it from there on. Keeping it in the
    // wrapper too would free it twice.
    json_array_append_new(list, addressBody().release());
    embed(body.get(), "addresses", list);
    return hal(200, std::move(body), self, {}, exchange);
}

// Serves the template of a data processing agreement and the agreements an account has made: list,
// create, read, cancel and resend. The branches return early, so the code after the list works on
// one existing agreement.
HttpReply FakeService::Impl::agreementsAnswer(const Route& route, const HttpRequest& request,
                                              Account& user, const Exchange& exchange) {
    // An item answers under the path that was asked for; the route's own path is only the prefix
    // of it.
    const std::string self = route.path.back() == '/' ? request.path : route.path;
    auto only = [&](const char* method) -> std::optional<HttpReply> {
        if (request.method == method)
            return std::nullopt;
        return notAllowed(request, self, exchange);
    };
    if (route.name == "documents" || route.name == "documentAdvs") {
        if (auto refused = only("GET"))
            return *refused;
        // The rels name documents, not routes: "advs" here is the agreement template's folder.
        Json body(json_object());
        const bool folder = route.name == "documents";
        addLinkAs(body.get(), folder ? "advs" : "valid",
                  routeNamed(folder ? "documentAdvs" : "validAdv")->path);
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (route.name == "validAdv") {
        if (auto refused = only("GET"))
            return *refused;
        if (user.agreementTemplate.empty())
            return error(404, "KAE00", "No template", "No agreement template is in force.", self,
                         {}, exchange);
        Json body(json_object());
        setString(body.get(), "html", user.agreementTemplate);
        return hal(200, std::move(body), self, {}, exchange);
    }
    // Builds one agreement from its own data, the account's names and the account's present
    // address. A changed address therefore shows in older agreements too. Only reading a single
    // agreement includes the template text.
    auto agreementBody = [&](const Agreement& agreement, bool withHtml) {
        // An account may have lost or never had an address; empty strings are answered then.
        const Address address = user.address.value_or(Address{});
        Json body(json_object());
        const std::pair<const char*, std::string> texts[] = {
            {"html", withHtml ? user.agreementTemplate : ""},
            {"dataNature", agreement.dataNature},
            {"dataSubjects", agreement.dataSubjects},
            {"status", agreement.status},
            {"extendedStatus", agreement.status},
            {"extendedStatusTitle", ""},
            {"extendedStatusDetail", ""},
            {"firstName", user.firstName},
            {"lastName", user.lastName},
            {"street1", address.street1},
            {"street2", address.street2},
            {"zipCode", address.zipCode},
            {"state", address.state},
            {"city", address.city},
            {"country", address.country},
            {"organization", address.organization},
            {"dateContract", agreement.dateContract},
            {"technicalId", agreement.technicalId},
            {"locale", user.locale},
        };
        setString(body.get(), "version", "1");
        json_object_set_new(body.get(), "valid", json_boolean(agreement.status == "valid"));
        for (const auto& [key, value] : texts)
            setString(body.get(), key, value);
        const std::string id = agreement.technicalId;
        addLinks(body.get(), routeNamed("agreement")->path + id, {}, exchange);
        addLinkAs(body.get(), "cancel", routeNamed("agreementCancel")->path + id);
        addLinkAs(body.get(), "resend", routeNamed("agreementResend")->path + id);
        return body;
    };
    if (route.name == "advs") {
        if (request.method == "POST") {
            Json body = parseJson(request.body);
            const char* nature = stringMember(body.get(), "dataNature");
            const char* subjects = stringMember(body.get(), "dataSubjects");
            if (!nature || !subjects)
                return invalidBody("the strings \"dataNature\" and \"dataSubjects\"", self,
                                   exchange);
            // `addressFrom` lets no incomplete address in, but an account seeded by a test may
            // carry one, so the parts are checked again.
            if (!user.address || user.address->street1.empty() || user.address->zipCode.empty() ||
                user.address->city.empty() || user.address->country.empty())
                return error(409, "KAE20", "Address incomplete",
                             "An agreement needs a complete address.", self, {}, exchange);
            if (user.agreementTemplate.empty())
                return error(503, "KAE04", "No template", "No agreement template is in force.",
                             self, {}, exchange);
            Agreement agreement;
            // Agreements are cancelled in place and stay in the list, so its length plus one gives
            // the next number: avv-1, then avv-2.
            agreement.technicalId = "avv-" + std::to_string(user.agreements.size() + 1);
            agreement.dataNature = nature;
            agreement.dataSubjects = subjects;
            user.agreements.push_back(agreement);
            return hal(201, agreementBody(agreement, false),
                       routeNamed("agreement")->path + agreement.technicalId, {}, exchange);
        }
        if (auto refused = only("GET"))
            return *refused;
        // One valid agreement is enough for the state "valid"; when all are cancelled the account
        // counts as having none.
        const bool anyValid = std::any_of(user.agreements.begin(), user.agreements.end(),
                                          [](const Agreement& a) { return a.status == "valid"; });
        const std::string status = anyValid ? "valid" : "missing";
        Json body(json_object());
        setString(body.get(), "advStatus", status);
        setString(body.get(), "extendedAdvStatus", status);
        setString(body.get(), "extendedAdvStatusTitle", "");
        setString(body.get(), "extendedAdvStatusDetail", "");
        json_t* list = json_array();
        for (const Agreement& agreement : user.agreements)
            json_array_append_new(list, agreementBody(agreement, false).release());
        embed(body.get(), "advs", list);
        return hal(200, std::move(body), self, {}, exchange);
    }
    // The id is looked up before the method is checked, so an unknown agreement answers 404 to any
    // method.
    const std::string id = request.path.substr(route.path.size());
    const auto agreement = std::find_if(user.agreements.begin(), user.agreements.end(),
                                        [&](const Agreement& a) { return a.technicalId == id; });
    if (agreement == user.agreements.end())
        return error(404, "KAE00", "Not found", "No agreement " + id, self, {}, exchange);
    if (route.name == "agreement") {
        if (auto refused = only("GET"))
            return *refused;
        return hal(200, agreementBody(*agreement, true), self, {}, exchange);
    }
    if (auto refused = only("POST"))
        return *refused;
    if (!request.body.empty())
        return error(400, "KAE00", "Invalid request", "The body must be empty.", self, {},
                     exchange);
    if (route.name == "agreementCancel") {
        if (agreement->status == "cancelled")
            return error(409, "KAE21", "Already cancelled", "The agreement is already cancelled.",
                         self, {}, exchange);
        agreement->status = "cancelled";
        return hal(200, agreementBody(*agreement, false), self, {}, exchange);
    }
    // Nothing is sent; the counter lets a test see that the client asked for it.
    ++agreement->resent;
    return hal(200, nullptr, self, {}, exchange);
}

// Splits the rules into those the password holds and hints for those it misses. "passwordRules"
// lists all of them with the same wording as "matchedPasswordRules", so a client can compare the
// texts. A weak password still answers 200, with "validPW" false.
HttpReply FakeService::Impl::validatePasswordAnswer(const HttpRequest& request,
                                                    const Exchange& exchange) const {
    const std::string self = routeNamed("validatePassword")->path;
    Json body = parseJson(request.body);
    const char* password = stringMember(body.get(), "password");
    if (!password)
        return invalidBody("the string \"password\"", self, exchange);
    const bool german = wantsGerman(request);
    json_t* rules = json_array();
    json_t* matched = json_array();
    json_t* hints = json_array();
    bool valid = true;
    for (const PasswordRule& rule : kPasswordRules) {
        const char* text = german ? rule.textDe : rule.textEn;
        json_array_append_new(rules, json_string(text));
        if (rule.holds(password)) {
            json_array_append_new(matched, json_string(text));
        } else {
            valid = false;
            json_array_append_new(hints, json_string(german ? rule.hintDe : rule.hintEn));
        }
    }
    Json answerBody(json_object());
    json_object_set_new(answerBody.get(), "validPW", json_boolean(valid));
    json_object_set_new(answerBody.get(), "passwordRules", rules);
    json_object_set_new(answerBody.get(), "matchedPasswordRules", matched);
    json_object_set_new(answerBody.get(), "passwordHints", hints);
    return hal(200, std::move(answerBody), self, {}, exchange);
}

// Picks the handler by route name; `serve` has checked login and gates before. `user` is null when
// the application account is logged in, so the branches that dereference it belong to routes with
// Principal::User, which `serve` opens to user accounts alone.
HttpReply FakeService::Impl::answer(const Route& route, const HttpRequest& request, Account* user,
                                    const Exchange& exchange) {
    const std::string& self = route.path;
    auto onlyMethod = [&](const char* method) -> std::optional<HttpReply> {
        if (request.method == method)
            return std::nullopt;
        return error(405, "KAE00", "Method not allowed",
                     request.method + " is not served here; use " + method, self, {}, exchange);
    };
    if (route.name == "root") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return hal(200, nullptr, self, kRootLinks, exchange);
    }
    if (route.name == "accessRoot") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return hal(200, nullptr, self, {}, exchange);
    }
    if (route.name == "myuser")
        return myuserAnswer(request, *user, exchange);
    if (route.name == "users") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        return registrationAnswer(request, exchange);
    }
    if (route.name == "passwordLoss" || route.name == "passwordLossCode") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        return passwordLossAnswer(route, request, exchange);
    }
    if (route.name == "credentials" || route.name == "credentialsCode")
        return credentialsAnswer(route, request, *user, exchange);
    if (route.name == "cancellation" || route.name == "cancellationCode")
        return cancellationAnswer(route, request, *user, exchange);
    if (route.name == "messages" || route.name == "message")
        return messagesAnswer(route, request, *user, exchange);
    if (route.name == "quota" || route.name == "voucher")
        return quotaAnswer(route, request, *user, exchange);
    if (route.name == "bookings") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return bookingsAnswer(request, *user, exchange);
    }
    if (route.name == "addresses" || route.name == "address")
        return addressAnswer(route, request, *user, exchange);
    // The prefix covers agreement, agreementCancel and agreementResend. A new route whose name
    // starts with "agreement" would land here as well.
    if (route.name == "advs" || route.name.rfind("agreement", 0) == 0 ||
        route.name == "documents" || route.name == "documentAdvs" || route.name == "validAdv")
        return agreementsAnswer(route, request, *user, exchange);
    if (route.name == "defaultOpts")
        return defaultOptionsAnswer(request, *user, exchange);
    if (route.name == "i18n" || route.name == "models") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return modelsAnswer(route, request, *user, exchange);
    }
    if (route.name == "validatePassword") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        return validatePasswordAnswer(request, exchange);
    }
    if (route.name == "userVerification") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        Json body(json_object());
        // Each POST of an unverified account mails a new code, which replaces the pending one. For
        // a verified account nothing is mailed, and the answer says that nothing is pending.
        if (!user->verified) {
            pendingVerification[user->email] = {mailCode(user->email, "verification"), false};
        }
        json_object_set_new(body.get(), "verificationPending", json_boolean(!user->verified));
        setString(body.get(), "verificationCode", "");
        json_object_set_new(body.get(), "codeLength", json_integer(6));
        json_object_set_new(body.get(), "verificationCodeExpired", json_false());
        return hal(200, std::move(body), self, {"verificationCode"}, exchange);
    }
    if (route.name == "verificationCode") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        Json body = parseJson(request.body);
        const char* code = stringMember(body.get(), "securityCode");
        if (!code)
            return invalidBody("the string \"securityCode\"", self, exchange);
        const auto pending = pendingVerification.find(user->email);
        const bool known = pending != pendingVerification.end();
        if (auto refused = codeRefusal(known ? &pending->second.first : nullptr,
                                       known && pending->second.second, code, self, exchange))
            return *refused;
        // `pending` is a real entry at this point, because a missing one was refused above.
        // Erasing it makes the code work once.
        pendingVerification.erase(pending);
        user->verified = true;
        Json answerBody(json_object());
        json_object_set_new(answerBody.get(), "verificationPending", json_false());
        return hal(200, std::move(answerBody), self, {}, exchange);
    }
    if (route.name == "validAgb") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        Json body(json_object());
        setString(body.get(), "html", "<p>Terms of use of the fake service: test data only.</p>");
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (route.name == "agb") {
        if (auto refused = onlyMethod("PUT"))
            return *refused;
        // Accepting the terms opens the gated routes from the next request on, as `serve` reads
        // the account afresh each time.
        user->terms = Terms::Valid;
        Json body(json_object());
        setString(body.get(), "agbStatus", "valid");
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (route.name == "config") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        Json values(json_object());
        // The stored type is kept in the answer, so a test can find out how a client copes with a
        // number where a string is usual.
        for (const auto& [key, value] : config) {
            if (const auto* text = std::get_if<std::string>(&value))
                setString(values.get(), key.c_str(), *text);
            else
                json_object_set_new(values.get(), key.c_str(),
                                    json_integer(std::get<std::int64_t>(value)));
        }
        Json body(json_object());
        json_object_set_new(body.get(), "values", values.release());
        return hal(200, std::move(body), self, {}, exchange);
    }
    if (route.name == "aiqueryStatus" || route.name == "aidialogStatus") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return hal(200, nullptr, self, {}, exchange);
    }
    // The prefix takes in every route that begins with "job", from the list to the result;
    // `jobsAnswer` tells them apart by name.
    if (route.name == "jobs" || route.name.rfind("job", 0) == 0 || route.name == "uploadSink")
        return jobsAnswer(route, request, *user, exchange);
    if (route.name == "aiQueryWebSocket" || route.name == "aiDialogWebSocket") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return upgradeAnswer(route, request, exchange);
    }
    if (route.name == "llms") {
        if (auto refused = onlyMethod("GET"))
            return *refused;
        return llmsAnswer(request, exchange);
    }
    if (route.name == "dialogs") {
        if (auto refused = onlyMethod("POST"))
            return *refused;
        Json body(json_object());
        setString(body.get(), "id", "dlg-" + std::to_string(++dialogCount));
        return hal(201, std::move(body), self, {}, exchange);
    }
    return error(501, "KAE00", "Not served",
                 "The fake service does not serve \"" + route.name + "\" yet.", self, {}, exchange);
}

namespace {

/// The fake's side of one upgraded connection: records its frames and requests and hands out
/// the scripts queued for its route.
class FakeStreamPeer : public StreamPeer {
public:
    FakeStreamPeer(FakeService::Impl& impl, std::string route, std::uint64_t connection)
        : impl_(impl), route_(std::move(route)), connection_(connection) {}

    // The methods of this class are called while a session runs, after `serve` has given up the
    // mutex, so each takes it for its own short step. Holding it for longer would stop the other
    // requests.
    void recordFrame(bool fromClient, int opcode, bool fin, const std::string& payload) override {
        std::lock_guard lock(impl_.mutex);
        impl_.frameLog.push_back(
            {connection_, route_, fromClient, opcode, fin, payload, Clock::now()});
    }
    // nullopt when no script is queued for the route. A script is moved out of the queue, so it
    // serves one connection; the next gets the one behind it.
    std::optional<StreamScript> connectScript() override {
        std::lock_guard lock(impl_.mutex);
        auto& queue = impl_.connectScripts[route_];
        if (queue.empty())
            return std::nullopt;
        StreamScript script = std::move(queue.front());
        queue.pop_front();
        return script;
    }
    Answer request(const std::string& text) override {
        Answer answer;
        // Checks the text before the lock is taken, as it needs nothing shared. Dialog and query
        // requests are checked by different rules, which the flag chooses; the model id is read on
        // the way and handed to the session in the answer.
        answer.problem = streamRequestProblem(text, route_ == "aiDialogWebSocket", answer.llmId);
        std::lock_guard lock(impl_.mutex);
        impl_.streamLog.push_back({connection_, route_, text, answer.problem, Clock::now()});
        // The request is logged with its problem either way, but a malformed one takes no script,
        // so the queued one waits for the next proper request.
        if (!answer.problem.empty())
            return answer;
        auto& queue = impl_.streamScripts[route_];
        if (queue.empty()) {
            answer.script = defaultStreamScript();
        } else {
            answer.script = std::move(queue.front());
            queue.pop_front();
        }
        return answer;
    }

private:
    FakeService::Impl& impl_;
    std::string route_;
    std::uint64_t connection_;
};

// Headers such as Connection hold a comma-separated list: "keep-alive, Upgrade" contains
// "upgrade". Each item is trimmed and compared as a whole, so "upgrade-insecure" does not match.
bool headerHasToken(const std::optional<std::string>& header, const std::string& token) {
    if (!header)
        return false;
    std::istringstream items(*header);
    for (std::string item; std::getline(items, item, ',');) {
        const auto begin = item.find_first_not_of(" \t");
        const auto end = item.find_last_not_of(" \t");
        if (begin != std::string::npos &&
            equalsIgnoringCase(item.substr(begin, end - begin + 1), token))
            return true;
    }
    return false;
}

} // namespace

// Checks the opening handshake and answers 101 with a handler that runs the session later. Nothing
// is sent from here; `applyFault` can still turn the reply into a refusal.
HttpReply FakeService::Impl::upgradeAnswer(const Route& route, const HttpRequest& request,
                                           const Exchange& exchange) {
    const std::string& self = route.path;
    const auto version = request.header("Sec-WebSocket-Version");
    const auto key = request.header("Sec-WebSocket-Key");
    if (!headerHasToken(request.header("Upgrade"), "websocket") ||
        !headerHasToken(request.header("Connection"), "upgrade") || !version || !key ||
        key->empty())
        return error(400, "KAE00", "Not a WebSocket upgrade",
                     "An upgrade needs Upgrade: websocket, Connection: Upgrade, "
                     "Sec-WebSocket-Version and Sec-WebSocket-Key.",
                     self, {}, exchange);
    if (*version != "13") {
        HttpReply reply = error(426, "KAE00", "Upgrade required",
                                "Only WebSocket version 13 is served.", self, {}, exchange);
        // A 426 names the version that would be accepted, so that the client can try again with
        // it.
        reply.headers.emplace_back("Sec-WebSocket-Version", "13");
        return reply;
    }
    HttpReply reply;
    reply.status = 101;
    reply.headers = {{"Upgrade", "websocket"},
                     {"Connection", "Upgrade"},
                     {"Sec-WebSocket-Accept", webSocketAccept(*key)}};
    const std::uint64_t connection = exchange.connection();
    // The handler runs after `serve` has returned. It therefore captures the name and the
    // connection number by value, not the route or the exchange, and finds the mutex free for its
    // peer to lock.
    reply.upgrade = [this, name = route.name, connection](UpgradedConnection& upgraded) {
        FakeStreamPeer peer(*this, name, connection);
        runWebSocketSession(upgraded, peer);
    };
    return reply;
}

HttpReply FakeService::Impl::llmsAnswer(const HttpRequest& request,
                                        const Exchange& exchange) const {
    const std::string& self = routeNamed("llms")->path;
    std::map<std::string, std::string> query;
    std::istringstream pairs(request.rawQuery);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        const auto equals = pair.find('=');
        query[pair.substr(0, equals)] =
            equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    }
    // The list is answered for exactly this pair of parameters, in any order. A missing,
    // additional or different one is an error, so a client that builds the query wrongly is
    // noticed.
    if (query.size() != 2 || query["sortField"] != "slot" || query["status"] != "ACTIVE")
        return error(400, "KAE00", "Bad query",
                     "The models are listed with ?sortField=slot&status=ACTIVE.", self, {},
                     exchange);
    std::vector<Llm> active;
    for (const Llm& llm : llmList)
        if (llm.status == "ACTIVE")
            active.push_back(llm);
    // Models with the same slot keep the order in which `setLlms` gave them.
    std::stable_sort(active.begin(), active.end(),
                     [](const Llm& a, const Llm& b) { return a.slot < b.slot; });
    json_t* list = json_array();
    for (const Llm& llm : active) {
        json_t* entry = json_object();
        json_object_set_new(entry, "id", json_integer(llm.id));
        setString(entry, "name", llm.name);
        setString(entry, "model", llm.model);
        setString(entry, "type", llm.type);
        // An empty text stands for a member without a value and is answered as null, as is the
        // suspension status below.
        json_object_set_new(entry, "category",
                            llm.category.empty() ? json_null() : jsonText(llm.category));
        setString(entry, "apiVersion", llm.apiVersion);
        setString(entry, "status", llm.status);
        setString(entry, "systemPrompt", llm.systemPrompt);
        json_object_set_new(entry, "connectTimeoutSeconds",
                            json_integer(llm.connectTimeoutSeconds));
        json_object_set_new(entry, "temperature", json_real(llm.temperature));
        json_object_set_new(entry, "slot", json_integer(llm.slot));
        json_object_set_new(entry, "suspensionStatus",
                            llm.suspensionStatus.empty() ? json_null()
                                                         : jsonText(llm.suspensionStatus));
        json_array_append_new(list, entry);
    }
    Json body(json_object());
    embed(body.get(), "llms", list);
    return hal(200, std::move(body), self, {}, exchange);
}

namespace {

/// The largest media file the fake takes (it holds the received bytes in memory).
constexpr std::int64_t kMaxJobFile = 512ll * 1024 * 1024;

// The names `setJobStatus` accepts. The code below compares these strings literally, for example
// to decide on links and quota.
const char* const kJobStatuses[] = {
    "JOB_IN_UPLOAD",       "JOB_UPLOAD_FINISHED",  "JOB_QUEUED", "JOB_IN_PROGRESS",
    "TRANSCRIPT_PROVIDED", "TRANSCRIPT_DELIVERED", "JOB_ERROR",  "JOB_CANCELED"};

/// The status text in German and English.
std::pair<const char*, const char*> statusTexts(const std::string& status) {
    static const std::map<std::string, std::pair<const char*, const char*>> texts = {
        {"JOB_IN_UPLOAD", {"Upload läuft", "Uploading"}},
        {"JOB_UPLOAD_FINISHED", {"Upload abgeschlossen", "Upload finished"}},
        {"JOB_QUEUED", {"In der Warteschlange", "Queued"}},
        {"JOB_IN_PROGRESS", {"Wird transkribiert", "Being transcribed"}},
        {"TRANSCRIPT_PROVIDED", {"Transkript bereit", "Transcript ready"}},
        {"TRANSCRIPT_DELIVERED", {"Transkript abgeholt", "Transcript delivered"}},
        {"JOB_ERROR", {"Fehler", "Error"}},
        {"JOB_CANCELED", {"Abgebrochen", "Cancelled"}}};
    const auto it = texts.find(status);
    return it == texts.end() ? std::pair{"", ""} : it->second;
}

/// The last path segment: the technical id of a job route.
std::string lastSegment(const std::string& path) {
    // Without any slash, `rfind` gives npos, and npos + 1 is 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

// The sum is right because `addReceived` keeps the ranges disjoint; overlapping ones would be
// counted twice. Ranges are half-open: [0,100) holds 100 bytes.
std::int64_t receivedBytes(const Job& job) {
    std::int64_t total = 0;
    for (const auto& [begin, end] : job.received)
        total += end - begin;
    return total;
}

/// The first byte not received and how many follow it up to the next received range.
std::pair<std::int64_t, std::int64_t> firstGap(const Job& job) {
    // Walks the sorted ranges. With [0,100) and [200,300) of 500 bytes the first gap is at 100
    // with 100 bytes; once it is filled, the next is at 300 with 200. A complete file gives the
    // file size and 0.
    std::int64_t at = 0;
    for (const auto& [begin, end] : job.received) {
        if (begin > at)
            return {at, begin - at};
        at = std::max(at, end);
    }
    return {at, job.fileSize - at};
}

// Keeps the ranges sorted, disjoint and joined where they touch: adding [100,200) to [0,100) and
// [200,300) leaves the single range [0,300). `receivedBytes`, `firstGap` and `covered` depend on
// that.
void addReceived(Job& job, std::int64_t begin, std::int64_t end) {
    job.received.emplace_back(begin, end);
    std::sort(job.received.begin(), job.received.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> merged;
    for (const auto& range : job.received) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    job.received = std::move(merged);
}

// Looking at single ranges is enough because touching ones have been merged; a stretch that was
// received completely lies within one range.
bool covered(const Job& job, std::int64_t begin, std::int64_t end) {
    for (const auto& [from, to] : job.received)
        if (from <= begin && end <= to)
            return true;
    return false;
}

} // namespace

// Finds jobs of this account alone, so a foreign id answers 404 like an unknown one. Deleted jobs
// are found too; the caller decides about them. The pointer holds until `jobList` grows.
Job* FakeService::Impl::jobNamed(const std::string& id, const Account& user) {
    for (Job& job : jobList)
        if (job.technicalId == id && job.email == user.email)
            return &job;
    return nullptr;
}

// Sets any status from any other and settles the reserved minutes once. A job that reserved 3
// minutes of a balance of 60 leaves 57 when its transcript is ready and 60 when it fails or is
// cancelled; the reservation ends in both cases.
void FakeService::Impl::setStatus(Job& job, const std::string& status) {
    job.status = status;
    const auto account = accounts.find(job.email);
    // `quotaTaken` keeps the minutes from being booked again when a job goes from
    // TRANSCRIPT_PROVIDED to TRANSCRIPT_DELIVERED. Without an account the status changes and there
    // is no quota to settle.
    if (account == accounts.end() || job.quotaTaken)
        return;
    Quota& quota = account->second.quota;
    if (status == "TRANSCRIPT_PROVIDED" || status == "TRANSCRIPT_DELIVERED") {
        // The reserved minutes are used now.
        quota.pending -= job.reservedMinutes;
        quota.balance -= job.reservedMinutes;
        quota.totalUsage += job.reservedMinutes;
        job.quotaTaken = true;
    } else if (status == "JOB_ERROR" || status == "JOB_CANCELED") {
        quota.pending -= job.reservedMinutes;
        job.quotaTaken = true;
    } else {
        return;
    }
    // Fixed texts would go on showing the old minutes; cleared ones are computed anew in
    // `quotaAnswer`.
    quota.pendingTxt.clear();
    quota.balanceTxt.clear();
    quota.totalUsageTxt.clear();
}

// The form of a job in the list and on its own. The links follow the status: "upload" while bytes
// are expected, "json" once there is a transcript. A client learns from them what it can do next.
Json FakeService::Impl::jobJson(const Job& job, const HttpRequest& request,
                                const Exchange& exchange) const {
    Json body(json_object());
    setString(body.get(), "technicalId", job.technicalId);
    setString(body.get(), "status", job.status);
    const auto [german, english] = statusTexts(job.status);
    // A text set on the job wins; otherwise the language of the request chooses between the two
    // built-in ones.
    setString(body.get(), "statusText",
              !job.statusText.empty() ? job.statusText
              : wantsGerman(request)  ? german
                                      : english);
    setString(body.get(), "statusMessage", job.statusMessage);
    setString(body.get(), "finishedAround", job.finishedAround);
    // While no language has been set on the job, the locale it was created with is answered.
    setString(body.get(), "language", job.language.empty() ? job.locale : job.language);
    json_object_set_new(body.get(), "deletable", json_boolean(job.deletable));
    json_t* quality = json_object();
    json_object_set_new(quality, "grade", json_integer(job.quality.grade));
    setString(quality, "gradeHeading", job.quality.gradeHeading);
    setString(quality, "title", job.quality.title);
    setString(quality, "detail", job.quality.detail);
    json_object_set_new(body.get(), "quality", quality);
    json_object_set_new(body.get(), "fileSize", json_integer(job.fileSize));
    json_object_set_new(body.get(), "duration", json_integer(job.duration));
    if (job.wordList)
        setString(body.get(), "wordList", *job.wordList);
    addLinks(body.get(), routeNamed("job")->path + job.technicalId, {}, exchange);
    if (job.status == "JOB_IN_UPLOAD")
        addLinkAs(body.get(), "upload", routeNamed("jobUpload")->path + job.technicalId);
    if (job.status == "TRANSCRIPT_PROVIDED" || job.status == "TRANSCRIPT_DELIVERED")
        addLinkAs(body.get(), "json", routeNamed("jobResult")->path + job.technicalId);
    return body;
}

// Called with the head of a request, before its body is taken and before anyone has logged in, so
// the job is found by its id alone. It takes the mutex itself.
BodyPlan FakeService::Impl::planBody(const HttpRequest& head) {
    std::lock_guard lock(mutex);
    BodyPlan plan;
    const Route* route = routeAt(head.path);
    if (!route)
        return plan;
    if (route->name == "uploadSink") {
        plan.checksumOnly = true;
    } else if (route->name == "jobChunk") {
        // Nothing much larger than the offered chunk is held: the multipart frame around it
        // takes some hundred bytes.
        std::int64_t size = hooks.chunkSize;
        for (const Job& job : jobList)
            if (job.technicalId == lastSegment(head.path) && job.offered)
                size = job.offered->second;
        // The limit follows the size of the chunk that was offered, or the usual chunk size when
        // none is open. A body beyond it is refused in `serve` with 400.
        plan.keepAtMost = static_cast<std::size_t>(size) + 1024;
    }
    return plan;
}

// Takes one chunk of a file. Checksum, size and position are held against the chunk offered last;
// the client never names the offset itself. Bytes are stored after all checks, and the answer
// links to the next chunk or to the finish.
HttpReply FakeService::Impl::chunkAnswer(Job& job, const HttpRequest& request,
                                         const Exchange& exchange) {
    const std::string self = routeNamed("jobChunk")->path + job.technicalId;
    if (request.method != "POST")
        return notAllowed(request, self, exchange);
    const auto type = request.header("Content-Type");
    // Compared as a whole, with the fixed boundary; another boundary or an additional parameter is
    // refused.
    if (!type || *type != std::string("multipart/form-data; boundary=") + kUploadBoundary)
        return error(400, "KAE00", "Not an upload",
                     std::string("A chunk comes as multipart/form-data; boundary=") +
                         kUploadBoundary + ".",
                     self, {}, exchange);
    const std::string prefix = "checksum=";
    const std::string given =
        request.rawQuery.rfind(prefix, 0) == 0 ? request.rawQuery.substr(prefix.size()) : "";
    // At most ten digits keep `std::stoull` within range; the comparison then rules out values
    // above 4294967295, which also have ten digits.
    if (given.empty() || given.size() > 10 ||
        given.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(given) > 0xffffffffull)
        return error(400, "KAE00", "No checksum", "A chunk needs ?checksum=<CRC-32>.", self, {},
                     exchange);
    auto nextLinks = [&](json_t* body) {
        // Called after the chunk has been taken into account, or the last chunk would still point
        // to a next one. A chunk waiting to be offered again keeps the upload open even when all
        // bytes are there.
        const bool complete =
            receivedBytes(job) == job.fileSize && reoffers.count(job.technicalId) == 0;
        addLinkAs(body, complete ? "finish" : "nextChunk",
                  routeNamed(complete ? "jobFinish" : "jobNextChunk")->path + job.technicalId);
    };
    // The post that matches the number answers 408 before anything of it is stored, so the client
    // has to send the chunk again. Posts are counted from `setJobHooks` on and only while the hook
    // is set.
    if (hooks.timeoutOnChunk && ++chunkPosts == hooks.timeoutOnChunk) {
        Json body(json_object());
        if (hooks.timeoutWithLinks)
            nextLinks(body.get());
        return hal(408, std::move(body), self, {}, exchange);
    }
    if (job.status != "JOB_IN_UPLOAD" || !job.offered)
        return error(409, "KAE00", "No chunk offered", "Ask for the next chunk before sending one.",
                     self, {}, exchange);
    const ChunkBody chunk = parseChunkBody(request.body, job.technicalId);
    if (!chunk.problem.empty())
        return error(400, "KAE00", "Malformed upload", chunk.problem, self, {}, exchange);
    // The offer stays open after the chunk has been taken, until the next descriptor replaces it.
    // That is why a repeated post gets as far as the comparison below.
    const auto [offset, size] = *job.offered;
    if (static_cast<std::int64_t>(chunk.bytes.size()) != size)
        return error(400, "KAE00", "Wrong chunk size",
                     "The chunk has " + std::to_string(chunk.bytes.size()) +
                         " bytes; the descriptor asked for " + std::to_string(size) + ".",
                     self, {}, exchange);
    const std::uint32_t chunkCrc = crc32Of(chunk.bytes);
    if (chunkCrc != static_cast<std::uint32_t>(std::stoull(given)))
        return error(400, "KAE00", "Wrong checksum", "The chunk's CRC-32 is not " + given + ".",
                     self, {}, exchange);
    // A chunk sent twice is taken once; the second copy must hold the same bytes.
    if (!covered(job, offset, offset + size)) {
        // The buffer was filled to the file size at creation, and as many bytes are put in as are
        // taken out, so its size does not change.
        job.bytes.replace(static_cast<std::size_t>(offset), chunk.bytes.size(), chunk.bytes);
        addReceived(job, offset, offset + size);
        // Chunks taken in file order carry the whole file's CRC along; any other order (or a
        // chunk rewriting bytes of that prefix) leaves it to the finish to read all bytes.
        if (job.crcPrefixEnd >= 0 && offset == job.crcPrefixEnd) {
            // `crc32_combine` joins the checksums of two neighbouring pieces without reading them
            // again; the length is that of the second piece. After chunks at 0 and 100 of 100
            // bytes each, `crcPrefixEnd` is 200.
            job.crcPrefix =
                static_cast<std::uint32_t>(crc32_combine(job.crcPrefix, chunkCrc, size));
            job.crcPrefixEnd += size;
        } else if (offset < job.crcPrefixEnd) {
            // -1 gives the running checksum up for good; `jobFinish` then reads all bytes. A chunk
            // further on than the prefix leaves it alone, and the finish notices that the prefix
            // ends before the file.
            job.crcPrefixEnd = -1;
        }
    } else if (job.bytes.compare(static_cast<std::size_t>(offset), chunk.bytes.size(),
                                 chunk.bytes) != 0) {
        return error(409, "KAE00", "Chunk differs",
                     "The bytes at offset " + std::to_string(offset) +
                         " differ from those taken before.",
                     self, {}, exchange);
    }
    // Registered before `nextLinks` runs, so that the answer to this chunk already leads to a next
    // chunk, which will be the same one once more.
    if (hooks.reofferChunk && ++takenChunkPosts == hooks.reofferChunk)
        reoffers[job.technicalId] = {offset, size};
    Json body(json_object());
    // Rounded down: one of three equal chunks gives 33, and 100 appears when all bytes are there.
    json_object_set_new(body.get(), "progressPercent",
                        json_integer(job.fileSize ? receivedBytes(job) * 100 / job.fileSize : 100));
    nextLinks(body.get());
    return hal(200, std::move(body), self, {}, exchange);
}

// Serves everything about jobs: the upload yardstick, list and creation, and the steps of one job.
// Those steps follow upload, next chunk, chunk, finish and result, each reached through the link
// of the step before.
HttpReply FakeService::Impl::jobsAnswer(const Route& route, const HttpRequest& request,
                                        Account& user, const Exchange& exchange) {
    const std::string& name = route.name;
    if (name == "uploadSink") {
        if (request.method != "POST")
            return notAllowed(request, route.path, exchange);
        Json body(json_object());
        // The body itself was not kept: `planBody` asked for size and checksum alone.
        json_object_set_new(body.get(), "size",
                            json_integer(static_cast<json_int_t>(request.bodySize)));
        json_object_set_new(body.get(), "crc32", json_integer(request.bodyCrc32));
        return hal(200, std::move(body), route.path, {}, exchange);
    }
    if (name == "jobs") {
        if (request.method == "GET") {
            // Pointers into `jobList`, which does not change while the answer is built because the
            // mutex is held.
            std::vector<const Job*> listed;
            for (const Job& job : jobList)
                if (job.email == user.email && !job.deleted)
                    listed.push_back(&job);
            if (hooks.listHook == "dropOne" && !listed.empty())
                listed.pop_back();
            if (hooks.listHook == "emptyArray")
                listed.clear();
            Json body(json_object());
            if (hooks.listHook != "noEmbedded") {
                json_t* list = json_array();
                for (const Job* job : listed) {
                    Json object = jobJson(*job, request, exchange);
                    // The first listed job is the one made wrong; the others stay correct, so a
                    // test can see whether one bad entry spoils the whole list.
                    if (job == listed.front() && !hooks.listBadJob.empty())
                        spoilListedJob(object, hooks.listBadJob);
                    if (hooks.listChecksum)
                        json_object_set_new(object.get(), "checksum", json_integer(job->checksum));
                    if (hooks.listKey)
                        setString(object.get(), "encryptionKey", job->encryptionKey);
                    json_array_append_new(list, object.release());
                }
                embed(body.get(), "jobs", list);
            }
            return hal(200, std::move(body), route.path, {}, exchange);
        }
        if (request.method != "POST")
            return notAllowed(request, route.path, exchange);
        if (hooks.refuseStatus)
            return error(hooks.refuseStatus,
                         hooks.refuseReason.empty() ? "KAE00" : hooks.refuseReason, "Job refused",
                         "The service does not take this job.", route.path, {}, exchange);
        Json body = parseJson(request.body);
        const json_t* size = json_object_get(body.get(), "fileSize");
        const json_t* duration = json_object_get(body.get(), "duration");
        const char* key = stringMember(body.get(), "encryptionKey");
        const json_t* checksum = json_object_get(body.get(), "checksum");
        const char* locale = stringMember(body.get(), "locale");
        const json_t* options = json_object_get(body.get(), "options");
        const json_t* wordList = json_object_get(body.get(), "wordList");
        // Checked in one go before anything is used. The word list may be left out, but if present
        // it has to be a string, so null is refused.
        if (!json_is_integer(size) || json_integer_value(size) <= 0 || !json_is_integer(duration) ||
            json_integer_value(duration) <= 0 || !key || !json_is_integer(checksum) || !locale ||
            !json_is_object(options) || (wordList && !json_is_string(wordList)))
            return invalidBody("the integers \"fileSize\" and \"duration\" (above 0), the strings "
                               "\"encryptionKey\" and \"locale\", the integer \"checksum\", the "
                               "object \"options\" and, if given, the string \"wordList\"",
                               route.path, exchange);
        // The whole file is held in memory and its buffer is made at creation, so the size is
        // limited before that.
        if (json_integer_value(size) > kMaxJobFile)
            return error(400, "KAE00", "File too large",
                         "The fake service takes media files of up to 512 MiB.", route.path, {},
                         exchange);
        if (json_integer_value(checksum) < 0 || json_integer_value(checksum) > 0xffffffffll)
            return error(400, "KAE00", "Bad checksum",
                         "\"checksum\" is a CRC-32 (0 to 4294967295).", route.path, {}, exchange);
        const char* pattern = stringMember(options, "tsPattern");
        const char* placement = stringMember(options, "tsPlacement");
        const char* pause = stringMember(options, "pauseType");
        const json_t* threshold = json_object_get(options, "pauseThresholdSeconds");
        if (!pattern || !placement || !pause || !json_is_integer(threshold))
            return error(400, "KAE00", "Bad options",
                         "\"options\" needs tsPattern, tsPlacement, pauseType and "
                         "pauseThresholdSeconds.",
                         route.path, {}, exchange);
        if (const std::string problem = encryptionKeyProblem(key); !problem.empty())
            return error(400, "KAE00", "Bad encryption key", problem, route.path, {}, exchange);
        // The locale has to belong to an enabled model of this account; a disabled one is refused
        // like an unknown one.
        const bool enabled =
            std::any_of(user.models.begin(), user.models.end(),
                        [&](const auto& m) { return m.locale == locale && m.enabled; });
        if (!enabled)
            return error(400, "KAE00", "Unknown language model",
                         std::string("No enabled language model has the locale ") + locale + ".",
                         route.path, {}, exchange);
        // Started minutes count in full: 60 seconds make (60 + 59) / 60 = 1 minute and 61 seconds
        // make 2.
        const std::int64_t minutes = (json_integer_value(duration) + 59) / 60;
        // Minutes reserved by jobs still running are not available twice. With a balance of 10 and
        // 8 pending, a job of 3 minutes is refused and one of 2 fits exactly.
        if (minutes > user.quota.balance - user.quota.pending)
            return error(402, "KAE36", "Quota exhausted",
                         "The account's minutes do not cover this job.", route.path, {}, exchange);
        Job job;
        job.technicalId = hooks.nextTechnicalId.empty() ? "job-" + std::to_string(++jobCounter)
                                                        : hooks.nextTechnicalId;
        // A given id is used for one job; the next one is numbered again. The counter does not
        // move for a given id.
        hooks.nextTechnicalId.clear();
        job.email = user.email;
        job.fileSize = json_integer_value(size);
        job.duration = json_integer_value(duration);
        job.checksum = static_cast<std::uint32_t>(json_integer_value(checksum));
        job.locale = locale;
        job.options = {pattern, placement, pause, json_integer_value(threshold)};
        if (wordList)
            job.wordList = json_string_value(wordList);
        job.encryptionKey = key;
        job.reservedMinutes = minutes;
        // Zero bytes hold the places of the chunks still to come, so each can be written at its
        // offset in any order.
        job.bytes.assign(static_cast<std::size_t>(job.fileSize), '\0');
        user.quota.pending += minutes;
        user.quota.pendingTxt.clear();
        // Adding may move the other jobs in memory, so no pointer from `jobNamed` may be kept
        // across this line. The answer is built from the stored job, since `job` has been moved
        // from.
        jobList.push_back(std::move(job));
        Json answer = jobJson(jobList.back(), request, exchange);
        // The two hooks falsify the answer, not the stored job: the job keeps its id and its word
        // list.
        if (hooks.omitTechnicalId)
            json_object_del(answer.get(), "technicalId");
        if (hooks.otherWordList)
            setString(answer.get(), "wordList", *hooks.otherWordList);
        HttpReply reply;
        reply.status = 201;
        reply.headers.emplace_back("Content-Type", "application/hal+json");
        reply.body = dumpJson(answer.get());
        return reply;
    }
    const std::string id = lastSegment(request.path);
    const std::string self = route.path + id;
    Job* job = jobNamed(id, user);
    // All sub-resources of a deleted job are gone with 404; the job itself passes on to the next
    // branch, which can choose 410.
    if (!job || (job->deleted && name != "job"))
        return error(404, "KAE00", "Not found", "No job " + id + ".", self, {}, exchange);
    if (name == "job") {
        if (job->deleted)
            return hooks.goneAs410
                       ? error(410, "KAE00", "Gone", "The job was deleted.", self, {}, exchange)
                       : error(404, "KAE00", "Not found", "No job " + id + ".", self, {}, exchange);
        if (request.method == "DELETE") {
            if (!job->deletable)
                return error(409, "KAE00", "Not deletable", "This job cannot be deleted now.", self,
                             {}, exchange);
            // The entry stays in the list, marked as deleted, so that later requests can be told
            // that it is gone. `clear` alone would keep the memory, so the buffer is shrunk as
            // well.
            job->deleted = true;
            job->bytes.clear();
            job->bytes.shrink_to_fit();
            // If the job was settled before, its minutes were used or returned already, and
            // returning them here would make the reservation too small.
            if (!job->quotaTaken) {
                // Minutes that were reserved and not used go back.
                user.quota.pending -= job->reservedMinutes;
                user.quota.pendingTxt.clear();
                job->quotaTaken = true;
            }
            HttpReply reply;
            reply.status = 204;
            return reply;
        }
        if (request.method != "GET")
            return notAllowed(request, self, exchange);
        return hal(200, jobJson(*job, request, exchange), self, {}, exchange);
    }
    // The entry point of an upload, and of one that was interrupted: it leads to the next missing
    // chunk, or to the finish when all bytes are there. Once the upload is over there is no link
    // at all.
    if (name == "jobUpload") {
        if (request.method != "GET")
            return notAllowed(request, self, exchange);
        Json body(json_object());
        if (job->status == "JOB_IN_UPLOAD") {
            const bool complete = receivedBytes(*job) == job->fileSize;
            addLinkAs(body.get(), complete ? "finish" : "nextChunk",
                      routeNamed(complete ? "jobFinish" : "jobNextChunk")->path + id);
        }
        return hal(200, std::move(body), self, {}, exchange);
    }
    // Offers a chunk and remembers it in `job->offered`, against which `chunkAnswer` checks the
    // next post. Asking twice without sending offers the same gap again.
    if (name == "jobNextChunk") {
        if (request.method != "GET")
            return notAllowed(request, self, exchange);
        if (job->status != "JOB_IN_UPLOAD" ||
            (receivedBytes(*job) == job->fileSize && reoffers.count(id) == 0))
            return error(409, "KAE00", "Nothing missing", "The upload has every byte.", self, {},
                         exchange);
        auto [offset, size] = firstGap(*job);
        // The gap is cut to the usual chunk size: a gap of 400 bytes at 100 with chunks of 150 is
        // offered as 100 and 150, and the last chunk may be shorter.
        size = std::min(size, hooks.chunkSize);
        // A chunk marked for another round goes before the gap and is offered once, since its mark
        // is erased here.
        if (const auto again = reoffers.find(id); again != reoffers.end()) {
            std::tie(offset, size) = again->second;
            reoffers.erase(again);
        }
        // Set to the true values before the hooks falsify the descriptor in the lines below.
        job->offered = std::pair{offset, size};
        if (hooks.badDescriptor == "zeroSize")
            size = 0;
        else if (hooks.badDescriptor == "negativeOffset")
            offset = -1;
        else if (hooks.badDescriptor == "beyondFile")
            offset = job->fileSize + 10;
        else if (hooks.badDescriptor == "over4GiB")
            size = 4294967296ll;
        // The first chunk offered again and again, though taken: a service that loops.
        if (hooks.badDescriptor == "sameOffset") {
            offset = 0;
            size = std::min(hooks.chunkSize, job->fileSize);
            job->offered = std::pair{offset, size};
        } else if (!hooks.badDescriptor.empty()) {
            // A falsified descriptor offers nothing that could be taken: a client that sends a
            // chunk for it is answered with 409. "sameOffset" differs, as its chunk is a real one
            // and can be sent.
            job->offered.reset();
        }
        Json body(json_object());
        json_object_set_new(body.get(), "offset", json_integer(offset));
        json_object_set_new(body.get(), "size", json_integer(size));
        // The chunk goes to the descriptor's self link (the client adds ?checksum=).
        return hal(200, std::move(body), routeNamed("jobChunk")->path + id, {}, exchange);
    }
    if (name == "jobChunk")
        return chunkAnswer(*job, request, exchange);
    if (name == "jobFinish") {
        if (request.method != "POST")
            return notAllowed(request, self, exchange);
        if (!request.body.empty())
            return error(400, "KAE00", "Invalid request", "The body must be empty.", self, {},
                         exchange);
        // A second finish skips the checks and answers the job as it is, so a client may repeat
        // the request when the first answer was lost.
        if (job->status == "JOB_IN_UPLOAD") {
            if (receivedBytes(*job) != job->fileSize)
                return error(409, "KAE00", "Bytes missing",
                             "The upload misses " +
                                 std::to_string(job->fileSize - receivedBytes(*job)) + " bytes.",
                             self, {}, exchange);
            // The checksum carried along is used if it reaches the end of the file; otherwise all
            // bytes are read. Chunks in the order 0, 100, 200 spare that work, while 200, 0, 100
            // of a 300-byte file leave the prefix at 200.
            const std::uint32_t whole =
                job->crcPrefixEnd == job->fileSize ? job->crcPrefix : crc32Of(job->bytes);
            // The job stays in JOB_IN_UPLOAD with all its bytes on a mismatch, so finishing again
            // gives the same answer.
            if (whole != job->checksum)
                return error(400, "KAE00", "Wrong checksum",
                             "The file's CRC-32 is not the one given at creation.", self, {},
                             exchange);
            setStatus(*job, "JOB_UPLOAD_FINISHED");
        }
        Json body = jobJson(*job, request, exchange);
        if (hooks.extraFinish) {
            // Switched off right away, so the answer offers a needless finish link once and a
            // client that follows it comes to an end.
            hooks.extraFinish = false;
            addLinkAs(body.get(), "finish", self);
        }
        return hal(200, std::move(body), self, {}, exchange);
    }
    // The result: the transcript JSON encrypted to the job's key.
    if (request.method != "GET")
        return notAllowed(request, self, exchange);
    if (job->status != "TRANSCRIPT_PROVIDED" && job->status != "TRANSCRIPT_DELIVERED")
        return error(404, "KAE00", "No transcript", "The transcript is not ready.", self, {},
                     exchange);
    // The hook wins over everything, then the result set for this job, then the common default.
    const std::string plain = hooks.resultNotJson    ? std::string("this is not JSON")
                              : !job->result.empty() ? job->result
                                                     : defaultResult;
    HttpReply reply;
    reply.headers.emplace_back("Content-Type", "application/octet-stream");
    reply.body = encryptForJob(job->encryptionKey, plain);
    // Flips bits of four bytes in the middle after encryption, so the length stays right and the
    // damage lies in the encrypted data.
    if (hooks.corruptResult)
        for (std::size_t i = reply.body.size() / 2; i < reply.body.size() / 2 + 4; ++i)
            reply.body[i] = static_cast<char>(reply.body[i] ^ 0x5a);
    // Comes after the body is built, and the download that triggers it still gets its transcript.
    // The minutes were settled with TRANSCRIPT_PROVIDED and are not booked again.
    if (hooks.deliverOnDownload)
        setStatus(*job, "TRANSCRIPT_DELIVERED");
    return reply;
}

// Answers one request of a service listener. It records the request, decides on the reply, lets a
// fault change it, completes the record and waits out a delay. The mutex is held up to the delay,
// so requests are answered one after another and handlers see a steady state.
HttpReply FakeService::Impl::serve(HttpRequest& request, Exchange& exchange) {
    std::unique_lock lock(mutex);
    RecordedRequest record;
    record.sequence = recorded.size() + 1;
    record.connection = exchange.connection();
    record.listener = exchange.listener();
    record.tls = exchange.tls();
    record.time = Clock::now();
    record.method = request.method;
    record.target = request.target;
    record.path = request.path;
    record.rawQuery = request.rawQuery;
    record.headers = request.headers;
    // The body follows once the request is answered: moved, not copied (a chunk is megabytes).
    record.bodySize = request.bodySize;
    record.problem = request.problem;
    // The record goes in before the answer is made, so the order is that of arrival. The position
    // stays right because clearing the recorder needs the mutex, which is held until the record is
    // complete.
    const std::size_t index = recorded.size();
    recorded.push_back(std::move(record));

    HttpReply reply;
    std::optional<Fault> fault;
    bool faultTaken = false;
    const std::string self = request.path.empty() ? "/" : request.path;
    const Route* route = nullptr;
    // The checks run from the outside in: can the request be read, is it meant for this service,
    // is the service up, does the path exist, who asks. The first that fails makes the reply, so
    // maintenance answers 503 even to a wrong password.
    if (!request.problem.empty()) {
        reply = error(400, "KAE00", "Bad request",
                      "The request could not be read: " + request.problem, self, {}, exchange);
    } else if (request.bodyTooLarge && (route = routeAt(request.path)) &&
               route->name == "jobChunk") {
        reply =
            error(400, "KAE00", "Chunk too large",
                  "The body is larger than the chunk its descriptor offered.", self, {}, exchange);
    } else if (request.bodyTooLarge) {
        reply = error(413, "KAE00", "Request too large", "Request bodies are limited to 64 MiB.",
                      self, {}, exchange);
    } else if (request.method == "CONNECT") {
        reply = error(405, "KAE00", "Not a tunnel",
                      "This listener serves absolute-form requests; tunnels go through the "
                      "CONNECT proxy.",
                      self, {}, exchange);
    } else if (!request.proxyAuthority.empty() &&
               request.proxyAuthority.rfind("127.0.0.1:", 0) != 0 &&
               request.proxyAuthority.rfind("localhost:", 0) != 0 &&
               request.proxyAuthority != "127.0.0.1" && request.proxyAuthority != "localhost") {
        // As a forward proxy the fake reaches nothing but itself.
        reply = error(502, "KAE00", "Bad gateway",
                      "Only 127.0.0.1 is reachable through this proxy.", self, {}, exchange);
    } else if (switches.global) {
        // Looked up for the record and the counter alone; the answer is the same for unknown
        // paths.
        route = routeAt(request.path);
        reply = maintenanceReply("Global", self, exchange);
    } else if (!(route = routeAt(request.path))) {
        reply =
            error(404, "KAE00", "Not found", "No resource at " + request.path, self, {}, exchange);
    } else if (switches.aiQuery && isAiQueryRoute(route->name)) {
        reply = maintenanceReply("AI query", self, exchange);
    } else if (switches.aiDialog && isAiDialogRoute(route->name)) {
        reply = maintenanceReply("AI dialog", self, exchange);
    } else {
        // Authentication: Basic e-mail:password of the application or of a user account.
        std::string email, password;
        bool credentials = false;
        // Anything but a readable Basic header leaves `credentials` false and ends in the 401
        // below. The scheme is compared without regard to case.
        if (auto header = request.header("Authorization");
            header && header->size() > 6 && equalsIgnoringCase(header->substr(0, 6), "Basic ")) {
            std::istringstream encoded(header->substr(6));
            Poco::Base64Decoder decoder(encoded);
            std::string plain;
            try {
                // Stream buffer iterators copy the decoded bytes as they are; formatted reading
                // would skip blanks in a password.
                plain.assign(std::istreambuf_iterator<char>(decoder), {});
            } catch (const Poco::Exception&) {
                plain.clear();
            }
            // Split at the first colon, so a password may contain colons while an e-mail address
            // may not.
            if (const auto colon = plain.find(':'); colon != std::string::npos) {
                email = plain.substr(0, colon);
                password = plain.substr(colon + 1);
                credentials = true;
            }
        }
        // The application is tried before the accounts, and a request counts as one or the other,
        // never both.
        const bool application =
            credentials && email == applicationEmail && password == applicationPassword;
        Account* user = nullptr;
        if (credentials && !application)
            if (auto it = accounts.find(email);
                it != accounts.end() && it->second.password == password && !it->second.cancelled)
                user = &it->second;
        const bool allowed = (application && route->principal != Principal::User) ||
                             (user && route->principal != Principal::Application);
        if (!allowed) {
            reply = error(401, "KAE05", "Login failed",
                          "The e-mail address or password is incorrect.", self, {}, exchange);
        } else if (user && route->gated && !user->verified) {
            reply = error(403, "KAE01", "E-mail address not verified",
                          "Please confirm your e-mail address first.", self, {"userVerification"},
                          exchange);
        } else if (user && route->gated && user->terms != Terms::Valid) {
            const bool missing = user->terms == Terms::Missing;
            reply = error(403, missing ? "KAE02" : "KAE15",
                          missing ? "Terms not accepted" : "Terms outdated",
                          missing ? "Please accept the terms of use."
                                  : "The terms of use have changed; please accept them again.",
                          self, {"validAgb", "agb"}, exchange);
        } else {
            // The fault is taken before the handler runs, because it decides whether the handler
            // may run at all. `faultTaken` keeps the later call from counting this request a
            // second time.
            fault = takeFault(route->name);
            faultTaken = true;
            // A scripted server failure of a request that changes state changes nothing.
            if (fault && fault->status && *fault->status >= 500 && request.method != "GET")
                reply = error(*fault->status, "KAE00", "Server error",
                              "The service failed; nothing was changed.", self, {}, exchange);
            else
                reply = answer(*route, request, user, exchange);
        }
    }
    if (route)
        ++counts[route->name];
    // Refused requests can be hit by faults as well: those stopped by maintenance, login or gates
    // count under their route, and requests without a route under the empty name.
    if (!faultTaken)
        fault = takeFault(route ? route->name : std::string());
    std::chrono::milliseconds delay{0};
    if (fault) {
        applyFault(*fault, reply);
        reply.closeWithoutAnswer = fault->closeWithoutAnswer;
        // A delay is limited to 30 seconds, so a mistaken rule cannot hold a request for longer.
        delay = std::min(fault->delay, std::chrono::milliseconds(30000));
    }
    {
        // Completes the record with what is really sent, after faults. When the connection is to
        // be closed without an answer, status, headers and body are left unset, since the client
        // gets none of them.
        RecordedRequest& done = recorded[index];
        done.route = route ? route->name : "";
        done.faulted = fault.has_value();
        done.body = std::move(request.body);
        if (!reply.closeWithoutAnswer) {
            done.status = reply.status;
            done.responseHeaders = reply.headers;
            done.responseBody = reply.body;
        }
    }
    // Sent before the delay: `waitForServed` can return while the client is still waiting for its
    // answer, which lets a test act during that time.
    requestServedNotice.notify_all();
    // Has to come before the pause, or a delayed answer would block all other requests and the
    // test's own calls.
    lock.unlock();
    // `pause` reports false when it was cut short; the answer is then dropped instead of sent.
    if (delay.count() > 0 && !exchange.pause(delay))
        reply.closeWithoutAnswer = true;
    return reply;
}

// ---------------------------------------------------------------------------------------------

FakeService::FakeService(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->folder = makePrivateFolder(impl_->options.workFolder);
    impl_->authority = std::make_unique<katest::TestAuthority>(impl_->folder, "fake-authority");
    impl_->untrusted =
        std::make_unique<katest::TestAuthority>(impl_->folder, "untrusted-authority");
    // The three TLS listeners differ in one point each: a right certificate, one for another host
    // name from the same authority, and a right host name from the other authority. A client that
    // trusts the first authority has to accept the first and refuse the other two.
    const auto good = impl_->authority->issue("service", "IP:127.0.0.1,DNS:localhost");
    const auto wrong = impl_->authority->issue("wrong-host", "DNS:wrong-host.invalid");
    const auto other = impl_->untrusted->issue("untrusted", "IP:127.0.0.1,DNS:localhost");
    impl_->tlsFiles[kHttps] = {good.certificate, good.key};
    impl_->tlsFiles[kHttpsWrongHost] = {wrong.certificate, wrong.key};
    impl_->tlsFiles[kHttpsUntrusted] = {other.certificate, other.key};
    impl_->addListener(kHttp, std::nullopt);
    for (const char* name : {kHttps, kHttpsWrongHost, kHttpsUntrusted})
        impl_->addListener(name, impl_->tlsFiles[name]);
    impl_->addListener(kHttpSecond, std::nullopt, impl_->options.secondHttp);
    if (impl_->options.control) {
        const auto fixed = impl_->options.ports.find(kControl);
        // The control listener calls `controlReply` and not `serve`, and has no observer. Its
        // requests are therefore neither recorded nor counted, and faults, maintenance and login
        // do not apply to it.
        auto control = std::make_unique<HttpListener>(
            kControl, std::nullopt,
            [this](HttpRequest& request, Exchange&) { return controlReply(*this, request); },
            nullptr, fixed == impl_->options.ports.end() ? 0 : fixed->second);
        control->start();
        impl_->listeners[kControl] = std::move(control);
    }
}

// All listeners are stopped before any is destroyed, because their callbacks use the state in
// `Impl`. The folder with the keys goes last; the error code keeps a failed removal from throwing
// out of the destructor.
FakeService::~FakeService() {
    for (auto& [name, listener] : impl_->listeners)
        listener->stop();
    impl_->listeners.clear();
    std::error_code ignored;
    std::filesystem::remove_all(impl_->folder, ignored);
}

// 0 for a listener that does not exist, for example the control listener when the options leave it
// out.
unsigned short FakeService::port(const std::string& listener) const {
    const auto it = impl_->listeners.find(listener);
    return it == impl_->listeners.end() ? 0 : it->second->port();
}

std::string FakeService::url(const std::string& listener) const {
    const auto it = impl_->listeners.find(listener);
    if (it == impl_->listeners.end())
        return {};
    return std::string(it->second->tls() ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(it->second->port());
}

// An unknown name is ignored here, whereas `startListener` throws for it. The listener stays in
// the map, so it can be started again.
void FakeService::stopListener(const std::string& listener) {
    if (const auto it = impl_->listeners.find(listener); it != impl_->listeners.end())
        it->second->stop();
}

void FakeService::startListener(const std::string& listener) {
    if (const auto it = impl_->listeners.find(listener); it != impl_->listeners.end())
        it->second->start();
    else
        throw std::invalid_argument("no listener named " + listener);
}

bool FakeService::listenerRunning(const std::string& listener) const {
    const auto it = impl_->listeners.find(listener);
    return it != impl_->listeners.end() && it->second->running();
}

std::filesystem::path FakeService::authorityFile() const {
    return impl_->authority->certificateFile();
}

std::filesystem::path FakeService::untrustedAuthorityFile() const {
    return impl_->untrusted->certificateFile();
}

void FakeService::setApplicationAccount(const std::string& email, const std::string& password) {
    std::lock_guard lock(impl_->mutex);
    impl_->applicationEmail = email;
    impl_->applicationPassword = password;
}

// Replaces an account with the same address completely. Codes pending for it stay, unlike with
// `addState`, which drops them.
void FakeService::addAccount(const Account& account) {
    std::lock_guard lock(impl_->mutex);
    impl_->accounts[account.email] = account;
}

// Everything but address and password stays at the defaults of `Account`. Calling it again puts
// the demo account back to that state.
void FakeService::seedDemo() {
    Account demo;
    demo.email = kDemoEmail;
    demo.password = kDemoPassword;
    addAccount(demo);
}

// A copy made under the lock: later requests do not change it, and changing it does not change the
// account.
std::optional<Account> FakeService::account(const std::string& email) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->accounts.find(email);
    if (it == impl_->accounts.end())
        return std::nullopt;
    return it->second;
}

std::vector<MailedCode> FakeService::mailedCodes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->codes;
}

// Searches from the newest code backwards, since a repeated request leaves the older codes in the
// list. "" when none was mailed. Codes loaded by `addState` were not mailed and are found through
// `pendingCodes` instead.
std::string FakeService::lastCode(const std::string& email, const std::string& purpose) const {
    std::lock_guard lock(impl_->mutex);
    for (auto it = impl_->codes.rbegin(); it != impl_->codes.rend(); ++it)
        if (it->email == email && it->purpose == purpose)
            return it->code;
    return {};
}

// Copies the jobs with their received bytes, which can be large; `job` copies a single one.
std::vector<Job> FakeService::jobs() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->jobList;
}

std::optional<Job> FakeService::job(const std::string& technicalId) const {
    std::lock_guard lock(impl_->mutex);
    for (const Job& job : impl_->jobList)
        if (job.technicalId == technicalId)
            return job;
    return std::nullopt;
}

// Lets a test play the part of the transcription, which does not run by itself. The name is
// checked before anything changes, and the quota follows through `setStatus`. Deleted jobs can be
// set too, as they stay in the list.
void FakeService::setJobStatus(const std::string& technicalId, const std::string& status) {
    if (std::find(std::begin(kJobStatuses), std::end(kJobStatuses), status) ==
        std::end(kJobStatuses))
        throw std::invalid_argument("no job status " + status);
    std::lock_guard lock(impl_->mutex);
    for (Job& job : impl_->jobList)
        if (job.technicalId == technicalId) {
            impl_->setStatus(job, status);
            return;
        }
    throw std::invalid_argument("no job " + technicalId);
}

// An empty id sets the result for all jobs without one of their own. The text is not parsed here
// and is encrypted to the job's key at each download.
void FakeService::setJobResult(const std::string& technicalId, const std::string& json) {
    std::lock_guard lock(impl_->mutex);
    if (technicalId.empty()) {
        impl_->defaultResult = json;
        return;
    }
    for (Job& job : impl_->jobList)
        if (job.technicalId == technicalId) {
            job.result = json;
            return;
        }
    throw std::invalid_argument("no job " + technicalId);
}

// The hooks are replaced as a whole and the counts start again, so "the second chunk" means the
// second from now on. Chunks waiting to be offered again are forgotten.
void FakeService::setJobHooks(const JobHooks& hooks) {
    std::lock_guard lock(impl_->mutex);
    impl_->hooks = hooks;
    impl_->chunkPosts = 0;
    impl_->takenChunkPosts = 0;
    impl_->reoffers.clear();
}

JobHooks FakeService::jobHooks() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->hooks;
}

// Three steps: a begin message, the answer text in chunks and an end message. The mark {llmId} is
// still in the text here; the peer hands the id of the request to the session together with the
// script.
StreamScript defaultStreamScript() {
    StreamStep begin;
    begin.text = R"({"responseCode":"BEGIN_OF_STREAM","llmId":{llmId}})";
    StreamStep chunk;
    chunk.kind = StreamStep::Kind::Chunks;
    chunk.text = "This is the fake service's answer.";
    StreamStep end;
    end.text = R"({"responseCode":"END_OF_STREAM"})";
    return {begin, chunk, end};
}

// Appended to the queue of that route, so several calls script several requests in order. The
// route name is not checked: a script under another name than the two WebSocket routes is never
// taken.
void FakeService::addStreamScript(const std::string& route, const StreamScript& script) {
    std::lock_guard lock(impl_->mutex);
    impl_->streamScripts[route].push_back(script);
}

void FakeService::addConnectScript(const std::string& route, const StreamScript& script) {
    std::lock_guard lock(impl_->mutex);
    impl_->connectScripts[route].push_back(script);
}

void FakeService::clearStreamScripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->streamScripts.clear();
    impl_->connectScripts.clear();
}

std::vector<FrameRecord> FakeService::frames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frameLog;
}

std::vector<StreamRequestRecord> FakeService::streamRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->streamLog;
}

void FakeService::setLlms(const std::vector<Llm>& llms) {
    std::lock_guard lock(impl_->mutex);
    impl_->llmList = llms;
}

std::vector<Llm> FakeService::llms() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->llmList;
}

std::filesystem::path FakeService::saveStateFile() const {
    return impl_->options.saveStateTo;
}

// Goes through `state`, which locks, so no lock may be taken here. The loop keeps the temporary
// state alive, since it refers to a member of it, and the matching codes can be moved out.
std::vector<PendingCode> FakeService::pendingCodes(const std::string& email) const {
    std::vector<PendingCode> found;
    for (PendingCode& code : state().pending)
        if (code.email == email)
            found.push_back(std::move(code));
    return found;
}

// Copies everything under one lock, so accounts and codes fit together. The four kinds of pending
// entry are brought into one form; fields that a kind does not use are 0 or empty.
ServiceState FakeService::state() const {
    std::lock_guard lock(impl_->mutex);
    ServiceState state;
    state.applicationEmail = impl_->applicationEmail;
    state.applicationPassword = impl_->applicationPassword;
    for (const auto& [email, account] : impl_->accounts)
        state.accounts.push_back(account);
    for (const auto& [email, code] : impl_->pendingVerification)
        state.pending.push_back({email, "verification", code.first, code.second, 0, "", ""});
    for (const auto& [email, reset] : impl_->pendingReset)
        state.pending.push_back(
            {email, "passwordReset", reset.code, reset.expired, 0, "", reset.password});
    for (const auto& [email, change] : impl_->pendingChange)
        state.pending.push_back({email, "credentialChange", change.code, change.expired,
                                 change.wrong, change.email, change.password});
    for (const auto& [email, code] : impl_->pendingCancellation)
        state.pending.push_back({email, "cancellation", code.first, code.second, 0, "", ""});
    return state;
}

void FakeService::addState(const ServiceState& state) {
    // All purposes are checked before the first change, so an unknown one leaves the service
    // untouched.
    for (const PendingCode& code : state.pending)
        if (code.purpose != "verification" && code.purpose != "passwordReset" &&
            code.purpose != "credentialChange" && code.purpose != "cancellation")
            throw std::invalid_argument("unknown purpose of a pending code: " + code.purpose);
    std::lock_guard lock(impl_->mutex);
    // An empty address means the state says nothing about the application account, and the present
    // one stays.
    if (!state.applicationEmail.empty()) {
        impl_->applicationEmail = state.applicationEmail;
        impl_->applicationPassword = state.applicationPassword;
    }
    for (const Account& account : state.accounts) {
        impl_->accounts[account.email] = account;
        // An account that is replaced loses what was pending for it. This comes before the codes
        // of the new state are added, or they would be erased again.
        impl_->pendingVerification.erase(account.email);
        impl_->pendingReset.erase(account.email);
        impl_->pendingChange.erase(account.email);
        impl_->pendingCancellation.erase(account.email);
    }
    for (const PendingCode& code : state.pending) {
        if (code.purpose == "verification")
            impl_->pendingVerification[code.email] = {code.code, code.expired};
        else if (code.purpose == "passwordReset")
            impl_->pendingReset[code.email] = {code.code, code.expired, code.newPassword};
        else if (code.purpose == "credentialChange")
            impl_->pendingChange[code.email] = {code.code, code.expired, code.newEmail,
                                                code.newPassword, code.wrongAttempts};
        else
            impl_->pendingCancellation[code.email] = {code.code, code.expired};
    }
}

// Marks what is pending at this moment in all four maps. A code mailed afterwards starts
// unexpired, since a new request overwrites the entry.
void FakeService::expireCodes(const std::string& email) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->pendingVerification.find(email); it != impl_->pendingVerification.end())
        it->second.second = true;
    if (auto it = impl_->pendingReset.find(email); it != impl_->pendingReset.end())
        it->second.expired = true;
    if (auto it = impl_->pendingChange.find(email); it != impl_->pendingChange.end())
        it->second.expired = true;
    if (auto it = impl_->pendingCancellation.find(email); it != impl_->pendingCancellation.end())
        it->second.second = true;
}

void FakeService::setNormaliseNames(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->normaliseNames = on;
}

// A known key keeps its place in the list and may change its type; a new one is appended. Keys are
// not removed here, but `reset` brings back the defaults.
void FakeService::setConfigValue(const std::string& key, const ConfigValue& value) {
    std::lock_guard lock(impl_->mutex);
    for (auto& [name, existing] : impl_->config)
        if (name == key) {
            existing = value;
            return;
        }
    impl_->config.emplace_back(key, value);
}

void FakeService::setMaintenance(const Maintenance& maintenance) {
    std::lock_guard lock(impl_->mutex);
    impl_->switches = maintenance;
}

Maintenance FakeService::maintenance() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->switches;
}

void FakeService::addFault(const FaultRule& rule) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({rule, 0, {}, false});
}

// The rule starts counting after a request to `after` has been seen. For a fault on the first job
// query after an upload, give "jobFinish" as `after` and "job" as the route of the rule.
void FakeService::addFaultAfter(const std::string& after, const FaultRule& rule) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({rule, 0, after, false});
}

void FakeService::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

// Gives a route a new path, which tests whether clients follow links instead of building paths.
// The old path answers 404 from then on. Only the named route moves: moving "jobs" leaves "job"
// where it is.
void FakeService::moveLink(const std::string& route) {
    std::lock_guard lock(impl_->mutex);
    for (Route& entry : impl_->routes)
        if (entry.name == route) {
            const std::vector<Route> initial = initialRoutes();
            const Route original = *std::find_if(initial.begin(), initial.end(),
                                                 [&](const Route& r) { return r.name == route; });
            // Built from the initial path, so repeated moves do not pile up: "quota" goes to
            // /karecognition/moved/1/resources/myuser/quota and the next move gives moved/2. A
            // trailing slash stays, which item routes need for their prefix match.
            entry.path = "/karecognition/moved/" + std::to_string(++impl_->moves) +
                         original.path.substr(std::string("/karecognition").size());
            return;
        }
    throw std::invalid_argument("no route named " + route);
}

std::string FakeService::href(const std::string& route) const {
    std::lock_guard lock(impl_->mutex);
    const Route* entry = impl_->routeNamed(route);
    return entry ? entry->path : std::string();
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

std::map<std::string, unsigned> FakeService::counters() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->counts;
}

std::vector<ConnectionRecord> FakeService::connections() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ConnectionRecord> out;
    for (const auto& [id, record] : impl_->connections)
        out.push_back(record);
    return out;
}

// Returns true as soon as each recorded connection has closed, at once when there is none, and
// false when the time runs out first. Waiting gives up the mutex, so the listener threads can
// report in the meantime.
bool FakeService::waitUntilConnectionsClosed(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->connectionClosedNotice.wait_for(lock, timeout, [this] {
        return std::all_of(impl_->connections.begin(), impl_->connections.end(),
                           [](const auto& entry) { return entry.second.closed.has_value(); });
    });
}

// Also true at once for a request served earlier, as long as it is still recorded; call
// `clearRecorder` first to wait for a new one. Refused requests count, because the route is
// recorded for them too.
bool FakeService::waitForServed(const std::string& route, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->requestServedNotice.wait_for(lock, timeout, [&] {
        return std::any_of(impl_->recorded.begin(), impl_->recorded.end(),
                           [&](const RecordedRequest& request) { return request.route == route; });
    });
}

// Empties the logs and counters and leaves accounts, jobs, codes and faults alone. Request numbers
// start at 1 again. Connections still open are forgotten as well, so `waitUntilConnectionsClosed`
// no longer waits for them.
void FakeService::clearRecorder() {
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
    impl_->counts.clear();
    impl_->connections.clear();
    impl_->frameLog.clear();
    impl_->streamLog.clear();
}

// Returns to the state before any test under one lock, so no request sees half of it. The
// listeners, their ports and the certificates stay, as they belong to the construction; no account
// is left, so `seedDemo` or `addAccount` has to follow.
void FakeService::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->applicationEmail = kApplicationEmail;
    impl_->applicationPassword = kApplicationPassword;
    impl_->accounts.clear();
    impl_->codes.clear();
    impl_->pendingVerification.clear();
    impl_->pendingReset.clear();
    impl_->pendingChange.clear();
    impl_->pendingCancellation.clear();
    // Seeding again makes the first code after a reset the same as the first code after the start.
    impl_->codeRandom.seed(114);
    impl_->streamScripts.clear();
    impl_->connectScripts.clear();
    impl_->frameLog.clear();
    impl_->streamLog.clear();
    impl_->llmList = defaultLlms();
    impl_->dialogCount = 0;
    impl_->jobList.clear();
    impl_->hooks = {};
    impl_->jobCounter = 0;
    impl_->chunkPosts = 0;
    impl_->defaultResult = R"({"results":[]})";
    impl_->normaliseNames = false;
    impl_->config = defaultConfig();
    impl_->switches = Maintenance{};
    impl_->faults.clear();
    impl_->routes = initialRoutes();
    impl_->moves = 0;
    impl_->recorded.clear();
    impl_->counts.clear();
    impl_->connections.clear();
}

} // namespace kafake
