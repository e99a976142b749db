/*
 * Answers the control calls of a fake service and moves its state to and from JSON files.
 * controlReply matches method and path, reads the JSON body with the helpers above it and answers
 * mostly through jsonReply, done or failure; the state itself lives in the FakeService passed in.
 * Readers and writers come in pairs that share member names, such as accountFrom with accountJson
 * and stateFrom with stateJson. The readers throw std::invalid_argument for input they refuse,
 * which controlReply turns into status 400 and loadState into a std::runtime_error naming the
 * file.
 */
#include "ControlEndpoint.h"

#include <fstream>

#include "FakeService.h"
#include "JobFormats.h"
#include "Json.h"
#include "RecordJson.h"

#include <chrono>
#include <stdexcept>
#include <tuple>

namespace kafake {

namespace {

// HTTP header names are case-insensitive, so "authorization" has to match as well as
// "Authorization".
bool isSecretHeader(const std::string& name) {
    return equalsIgnoringCase(name, "Authorization") ||
           equalsIgnoringCase(name, "Proxy-Authorization");
}

// Goes through microseconds to whole milliseconds: 1234567 microseconds give 1234. The result is a
// double because the callers store it with json_real.
double millisecondsSinceEpoch(Clock::time_point time) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() /
        1000);
}

// Headers become a list of [name, value] pairs and not an object, since an object would lose the
// order and merge repeated names. Values of credential headers are replaced, but the pair stays,
// so a reader can still see that the header was sent. The caller owns the returned array.
json_t* headersJson(const std::vector<std::pair<std::string, std::string>>& headers) {
    json_t* list = json_array();
    for (const auto& [name, value] : headers) {
        json_t* pair = json_array();
        // The _new variants of jansson's setters take over the reference to the value. That is why
        // pair and the strings put into it are never released here.
        json_array_append_new(pair, jsonText(name));
        if (isSecretHeader(name))
            json_array_append_new(pair, json_string("(masked)"));
        else
            json_array_append_new(pair, jsonText(value));
        json_array_append_new(list, pair);
    }
    return list;
}

// Takes the Json by value, so the tree is released when the function returns; by then its text is
// in the reply.
HttpReply jsonReply(int status, Json body) {
    HttpReply reply;
    reply.status = status;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = dumpJson(body.get());
    return reply;
}

// The common answer of calls that change something and have nothing to report: status 200 with
// {"ok": true}.
HttpReply done() {
    Json body(json_object());
    json_object_set_new(body.get(), "ok", json_true());
    return jsonReply(200, std::move(body));
}

// Errors share one shape, {"error": detail}, whatever the status, so a client can read the reason
// in the same place for a 400, a 404 or a 409.
HttpReply failure(int status, const std::string& detail) {
    Json body(json_object());
    setString(body.get(), "error", detail);
    return jsonReply(status, std::move(body));
}

// Only a JSON true or false counts. A missing member, a number such as 1 or the string "true"
// gives the fallback, without an error.
bool boolMember(const json_t* object, const char* key, bool fallback) {
    const json_t* value = json_object_get(object, key);
    return json_is_boolean(value) ? json_is_true(value) : fallback;
}

// The fallback is used only when stringMember returns null. An empty string it returns is kept, so
// a body can clear a text that has a non-empty default.
std::string stringOr(const json_t* object, const char* key, const std::string& fallback) {
    const char* value = stringMember(object, key);
    return value ? value : fallback;
}

// The names are matched exactly, in lower case. Anything else throws, so a misspelled value is
// reported and doesn't quietly become one of the three states.
Terms termsFrom(const std::string& text) {
    if (text == "missing")
        return Terms::Missing;
    if (text == "outdated")
        return Terms::Outdated;
    if (text == "valid")
        return Terms::Valid;
    throw std::invalid_argument("terms must be missing, outdated or valid");
}

/// The account a control body or a state file describes; throws std::invalid_argument.
Account accountFrom(const json_t* body) {
    // Starts from a default Account and overrides what the body gives. Many members are passed as
    // their own fallback, so leaving them out keeps the default declared with the type.
    Account account;
    account.email = stringOr(body, "email", "");
    account.password = stringOr(body, "password", "");
    // Email and password are the only members an account can't do without. Both are checked before
    // the rest is read, and an empty string counts as missing.
    if (account.email.empty() || account.password.empty())
        throw std::invalid_argument("an account needs \"email\" and \"password\"");
    account.verified = boolMember(body, "verified", account.verified);
    // The fallback here is the word "valid", not the member's own default, so an account described
    // without "terms" has accepted them.
    account.terms = termsFrom(stringOr(body, "terms", "valid"));
    account.cancelled = boolMember(body, "cancelled", account.cancelled);
    account.firstName = stringOr(body, "firstName", account.firstName);
    account.lastName = stringOr(body, "lastName", account.lastName);
    account.locale = stringOr(body, "locale", account.locale);
    account.credentialChangeNeedsCode =
        boolMember(body, "credentialChangeNeedsCode", account.credentialChangeNeedsCode);
    // Pairs a member name with the address of the number it fills. The first pair is spelled out
    // so that the type of the list can be deduced. A value that isn't an integer leaves the number
    // at its default.
    for (auto [key, number] : {std::pair{"credentialRequestsLeft", &account.credentialRequestsLeft},
                               {"vouchersLeft", &account.vouchersLeft}})
        if (const json_t* value = json_object_get(body, key); json_is_integer(value))
            *number = static_cast<int>(json_integer_value(value));
    if (const json_t* messages = json_object_get(body, "messages"); json_is_array(messages)) {
        std::size_t index;
        const json_t* entry;
        json_array_foreach(messages, index, entry) {
            // A message without an id gets its position counted from 1, so the first is "1" and
            // the second "2". The fallback date is fixed, so the same body gives the same account
            // on every run.
            account.messages.push_back(
                {stringOr(entry, "id", std::to_string(index + 1)), stringOr(entry, "title", ""),
                 stringOr(entry, "message", ""), stringOr(entry, "date", "2024-05-01T14:30:00")});
        }
    }
    if (const json_t* models = json_object_get(body, "models"); json_is_array(models)) {
        // A given list replaces the default models instead of extending them. An empty array
        // therefore leaves the account without models, while a missing "models" keeps the
        // defaults.
        account.models.clear();
        std::size_t index;
        const json_t* entry;
        json_array_foreach(models, index, entry) {
            account.models.push_back(
                {stringOr(entry, "locale", ""), stringOr(entry, "language", ""),
                 stringOr(entry, "modelCategory", "PRIMARY"), boolMember(entry, "enabled", true)});
        }
    }
    if (const json_t* options = json_object_get(body, "defaultOptions"); json_is_object(options)) {
        // The options are changed in place through a reference, so a body that names just
        // "pauseType" keeps the other defaults.
        JobOptions& given = account.defaultOptions;
        given.tsPattern = stringOr(options, "tsPattern", given.tsPattern);
        given.tsPlacement = stringOr(options, "tsPlacement", given.tsPlacement);
        given.pauseType = stringOr(options, "pauseType", given.pauseType);
        if (const json_t* threshold = json_object_get(options, "pauseThresholdSeconds");
            json_is_integer(threshold))
            given.pauseThresholdSeconds = json_integer_value(threshold);
    }
    if (const json_t* quota = json_object_get(body, "quota"); json_is_object(quota)) {
        Quota& given = account.quota;
        // Numbers and texts are treated differently inside "quota": a missing number keeps its
        // default, while a missing text becomes empty. Without a "quota" object neither is
        // touched.
        for (auto [key, number] : {std::pair{"absoluteBalance", &given.absoluteBalance},
                                   {"balance", &given.balance},
                                   {"pending", &given.pending},
                                   {"totalUsage", &given.totalUsage}})
            if (const json_t* value = json_object_get(quota, key); json_is_integer(value))
                *number = json_integer_value(value);
        given.absoluteBalanceTxt = stringOr(quota, "absoluteBalanceTxt", "");
        given.balanceTxt = stringOr(quota, "balanceTxt", "");
        given.pendingTxt = stringOr(quota, "pendingTxt", "");
        given.totalUsageTxt = stringOr(quota, "totalUsageTxt", "");
    }
    if (const json_t* vouchers = json_object_get(body, "vouchers"); json_is_object(vouchers)) {
        const char* code;
        const json_t* minutes;
        // The iteration macro wants a non-const object, hence the cast; the loop doesn't change
        // the object.
        json_object_foreach(const_cast<json_t*>(vouchers), code, minutes) {
            // A voucher can be given in a short and a long form. {"A": 60} is an unused voucher of
            // 60 minutes, and {"A": {"minutes": 60, "used": true}} is a used one. The long form is
            // what accountJson writes. Entries of another type are ignored.
            if (json_is_integer(minutes))
                account.vouchers[code] = Voucher{json_integer_value(minutes), false};
            else if (json_is_object(minutes))
                account.vouchers[code] = Voucher{
                    json_integer_value(json_object_get(minutes, "minutes")),
                    boolMember(minutes, "used", false), boolMember(minutes, "expired", false),
                    boolMember(minutes, "notYetValid", false)};
        }
    }
    if (const json_t* bookings = json_object_get(body, "bookings"); json_is_array(bookings)) {
        std::size_t index;
        const json_t* entry;
        json_array_foreach(bookings, index, entry) {
            // The account's own email stands in as creator, which works because the email was read
            // above. A missing or non-integer "amount" becomes 0, since json_integer_value returns
            // 0 for anything that isn't an integer.
            account.bookings.push_back({stringOr(entry, "type", "VOUCHER"),
                                        stringOr(entry, "bookingDate", "2024-01-01T00:00:00"),
                                        stringOr(entry, "text", ""),
                                        stringOr(entry, "createdBy", account.email),
                                        json_integer_value(json_object_get(entry, "amount"))});
        }
    }
    // The address stays unset unless an object is given. Any object sets it, even an empty one,
    // and its missing parts become empty strings.
    if (const json_t* address = json_object_get(body, "address"); json_is_object(address))
        account.address =
            Address{stringOr(address, "street1", ""),     stringOr(address, "street2", ""),
                    stringOr(address, "zipCode", ""),     stringOr(address, "state", ""),
                    stringOr(address, "country", ""),     stringOr(address, "city", ""),
                    stringOr(address, "organization", "")};
    if (const json_t* agreements = json_object_get(body, "agreements"); json_is_array(agreements)) {
        std::size_t index;
        const json_t* entry;
        json_array_foreach(agreements, index, entry) {
            Agreement agreement;
            // Agreements without an id are numbered from 1, so the first becomes "avv-1". Two
            // lists read for different accounts can therefore produce the same ids.
            agreement.technicalId =
                stringOr(entry, "technicalId", "avv-" + std::to_string(index + 1));
            agreement.dataNature = stringOr(entry, "dataNature", "");
            agreement.dataSubjects = stringOr(entry, "dataSubjects", "");
            agreement.status = stringOr(entry, "status", agreement.status);
            // Checked after the default has been filled in, so leaving out "status" passes only as
            // long as the type's default is one of these two words.
            if (agreement.status != "valid" && agreement.status != "cancelled")
                throw std::invalid_argument("an agreement's status is valid or cancelled");
            agreement.dateContract = stringOr(entry, "dateContract", agreement.dateContract);
            if (const json_t* resent = json_object_get(entry, "resent"); json_is_integer(resent))
                agreement.resent = static_cast<unsigned>(json_integer_value(resent));
            account.agreements.push_back(std::move(agreement));
        }
    }
    account.agreementTemplate = stringOr(body, "agreementTemplate", account.agreementTemplate);
    return account;
}

/// An account in the shape `accountFrom` reads; the password only where asked (the state
/// file), never in the control endpoint's reads.
json_t* accountJson(const Account& account, bool withPassword) {
    // Builds a tree that the caller owns. Member names have to stay in step with accountFrom: a
    // name changed on one side would be ignored by the reader, which falls back to a default
    // without an error.
    json_t* out = json_object();
    setString(out, "email", account.email);
    if (withPassword)
        setString(out, "password", account.password);
    json_object_set_new(out, "verified", json_boolean(account.verified));
    setString(out, "terms", termsName(account.terms));
    json_object_set_new(out, "cancelled", json_boolean(account.cancelled));
    setString(out, "firstName", account.firstName);
    setString(out, "lastName", account.lastName);
    setString(out, "locale", account.locale);
    json_object_set_new(out, "credentialChangeNeedsCode",
                        json_boolean(account.credentialChangeNeedsCode));
    json_object_set_new(out, "credentialRequestsLeft",
                        json_integer(account.credentialRequestsLeft));
    json_object_set_new(out, "vouchersLeft", json_integer(account.vouchersLeft));
    json_t* messages = json_array();
    for (const Message& message : account.messages) {
        json_t* entry = json_object();
        setString(entry, "id", message.id);
        setString(entry, "title", message.title);
        setString(entry, "message", message.message);
        setString(entry, "date", message.date);
        json_array_append_new(messages, entry);
    }
    json_object_set_new(out, "messages", messages);
    json_t* models = json_array();
    // languageModelJson, jobOptionsJson, bookingJson and addressJson are shared helpers, so the
    // shape of these parts isn't decided here. A change to them also changes what accountFrom gets
    // to read.
    for (const LanguageModel& model : account.models)
        json_array_append_new(models, languageModelJson(model));
    json_object_set_new(out, "models", models);
    json_object_set_new(out, "defaultOptions", jobOptionsJson(account.defaultOptions));
    const Quota& quota = account.quota;
    json_t* quotaOut = json_object();
    // Each row carries a key, its number and a pointer to its text. The text member is named by
    // adding "Txt" to the key, so "balance" is followed by "balanceTxt", the name accountFrom
    // looks for. The pointers refer to the account's quota, which outlives the loop.
    for (auto [key, number, text] :
         {std::tuple{"absoluteBalance", quota.absoluteBalance, &quota.absoluteBalanceTxt},
          {"balance", quota.balance, &quota.balanceTxt},
          {"pending", quota.pending, &quota.pendingTxt},
          {"totalUsage", quota.totalUsage, &quota.totalUsageTxt}}) {
        json_object_set_new(quotaOut, key, json_integer(number));
        setString(quotaOut, (std::string(key) + "Txt").c_str(), *text);
    }
    json_object_set_new(out, "quota", quotaOut);
    json_t* vouchers = json_object();
    // Written in the long form even for a plain voucher, because the short form has no place for
    // the three flags.
    for (const auto& [code, voucher] : account.vouchers) {
        json_t* entry = json_object();
        json_object_set_new(entry, "minutes", json_integer(voucher.minutes));
        json_object_set_new(entry, "used", json_boolean(voucher.used));
        json_object_set_new(entry, "expired", json_boolean(voucher.expired));
        json_object_set_new(entry, "notYetValid", json_boolean(voucher.notYetValid));
        json_object_set_new(vouchers, code.c_str(), entry);
    }
    json_object_set_new(out, "vouchers", vouchers);
    json_t* bookings = json_array();
    for (const Booking& booking : account.bookings)
        json_array_append_new(bookings, bookingJson(booking));
    json_object_set_new(out, "bookings", bookings);
    // An unset address is written as null. accountFrom accepts only an object, so null is read
    // back as unset, and an address of empty strings remains a different thing.
    json_object_set_new(out, "address",
                        account.address ? addressJson(*account.address) : json_null());
    json_t* agreements = json_array();
    for (const Agreement& agreement : account.agreements) {
        json_t* entry = json_object();
        setString(entry, "technicalId", agreement.technicalId);
        setString(entry, "dataNature", agreement.dataNature);
        setString(entry, "dataSubjects", agreement.dataSubjects);
        setString(entry, "status", agreement.status);
        setString(entry, "dateContract", agreement.dateContract);
        json_object_set_new(entry, "resent", json_integer(agreement.resent));
        json_array_append_new(agreements, entry);
    }
    json_object_set_new(out, "agreements", agreements);
    setString(out, "agreementTemplate", account.agreementTemplate);
    return out;
}

/// A pending code; the passwords it would apply only where asked.
json_t* pendingJson(const PendingCode& code, bool withPasswords) {
    // The code itself is written in both modes; only the new password depends on the flag.
    json_t* out = json_object();
    setString(out, "email", code.email);
    setString(out, "purpose", code.purpose);
    setString(out, "code", code.code);
    json_object_set_new(out, "expired", json_boolean(code.expired));
    json_object_set_new(out, "wrongAttempts", json_integer(code.wrongAttempts));
    setString(out, "newEmail", code.newEmail);
    // Without passwords, a flag still tells whether the change includes one. pendingFrom doesn't
    // read "newPasswordGiven", so a pending code can be restored only from the form with
    // passwords.
    if (withPasswords)
        setString(out, "newPassword", code.newPassword);
    else
        json_object_set_new(out, "newPasswordGiven", json_boolean(!code.newPassword.empty()));
    return out;
}

// Reads the form pendingJson writes with passwords. Missing optional members leave an unexpired
// code with empty new credentials, and the number of wrong attempts at its default.
PendingCode pendingFrom(const json_t* entry) {
    PendingCode code;
    code.email = stringOr(entry, "email", "");
    code.purpose = stringOr(entry, "purpose", "");
    code.code = stringOr(entry, "code", "");
    if (code.email.empty() || code.code.empty())
        throw std::invalid_argument("a pending code needs \"email\", \"purpose\" and \"code\"");
    code.expired = boolMember(entry, "expired", false);
    if (const json_t* wrong = json_object_get(entry, "wrongAttempts"); json_is_integer(wrong))
        code.wrongAttempts = static_cast<unsigned>(json_integer_value(wrong));
    code.newEmail = stringOr(entry, "newEmail", "");
    code.newPassword = stringOr(entry, "newPassword", "");
    return code;
}

/// The state a state file or a control body describes (`{"applicationAccount", "accounts",
/// "pending"}`); throws std::invalid_argument naming the entry that is wrong.
ServiceState stateFrom(const json_t* state) {
    // A root that isn't an object is turned into null here, so one check covers a wrong root, a
    // missing "accounts" and an "accounts" of another type. An empty array is accepted.
    const json_t* accounts = json_is_object(state) ? json_object_get(state, "accounts") : nullptr;
    if (!json_is_array(accounts))
        throw std::invalid_argument(
            "not a state of the fake service (an object with the array \"accounts\")");
    ServiceState read;
    // The application account may be left out or null, and both its fields then stay empty. Once
    // an object is given, it needs both.
    if (const json_t* application = json_object_get(state, "applicationAccount");
        application && !json_is_null(application)) {
        read.applicationEmail = stringOr(application, "email", "");
        read.applicationPassword = stringOr(application, "password", "");
        if (read.applicationEmail.empty() || read.applicationPassword.empty())
            throw std::invalid_argument("the application account needs \"email\" and \"password\"");
    }
    std::size_t index;
    const json_t* entry;
    json_array_foreach(accounts, index, entry) {
        // Positions in messages count from 1. A second account without a password is reported as
        // "account 2: an account needs ...", with the detail taken from accountFrom.
        const std::string where = "account " + std::to_string(index + 1);
        if (!json_is_object(entry))
            throw std::invalid_argument(where + " is not an object");
        try {
            read.accounts.push_back(accountFrom(entry));
        } catch (const std::invalid_argument& error) {
            // Thrown again with the same type, so the callers of stateFrom need to catch just one
            // kind of error for bad content.
            throw std::invalid_argument(where + ": " + error.what());
        }
    }
    if (const json_t* pending = json_object_get(state, "pending"); pending) {
        if (!json_is_array(pending))
            throw std::invalid_argument("\"pending\" is not an array");
        // Reuses index and entry; the macro sets index back to 0 at its start.
        json_array_foreach(pending, index, entry) {
            try {
                read.pending.push_back(pendingFrom(entry));
            } catch (const std::invalid_argument& error) {
                throw std::invalid_argument("pending code " + std::to_string(index + 1) + ": " +
                                            error.what());
            }
        }
    }
    return read;
}

// Catches the error here, though controlReply would also give a 400 for it. The account is parsed
// completely before the service sees it.
HttpReply addAccount(FakeService& service, const json_t* body) {
    try {
        service.addAccount(accountFrom(body));
    } catch (const std::invalid_argument& error) {
        return failure(400, error.what());
    }
    return done();
}

// Translates a body into a FaultRule. Members that are absent or of the wrong type are not refused
// but leave the rule's default or the fallback given here, so {"route": "x", "status": 503}
// describes a plain 503 for that route.
HttpReply addFault(FakeService& service, const json_t* body) {
    FaultRule rule;
    rule.route = stringOr(body, "route", "");
    if (const json_t* nth = json_object_get(body, "nth"); json_is_integer(nth))
        rule.nth = static_cast<unsigned>(json_integer_value(nth));
    Fault& fault = rule.fault;
    if (const json_t* status = json_object_get(body, "status"); json_is_integer(status))
        fault.status = static_cast<int>(json_integer_value(status));
    if (const json_t* headers = json_object_get(body, "headers"); json_is_object(headers)) {
        const char* key;
        json_t* value;
        // Header values must be strings; others are skipped. Since they come from a JSON object,
        // one rule can't give the same header name twice.
        json_object_foreach(const_cast<json_t*>(headers), key, value) {
            if (json_is_string(value))
                fault.headers.emplace_back(key, json_string_value(value));
        }
    }
    // Assigned only when a text is given, so a rule without "body" keeps the default of the fault.
    if (const char* text = stringMember(body, "body"))
        fault.body = text;
    // The delay is held between 0 and 30000 milliseconds: -5 becomes 0 and 45000 becomes 30000. A
    // mistyped number can't stall an answer for longer than half a minute.
    if (const json_t* delay = json_object_get(body, "delayMs"); json_is_integer(delay))
        fault.delay =
            std::chrono::milliseconds(std::clamp<json_int_t>(json_integer_value(delay), 0, 30000));
    fault.closeWithoutAnswer = boolMember(body, "close", false);
    fault.notFoundPage = boolMember(body, "notFoundPage", false);
    fault.notJson = boolMember(body, "notJson", false);
    fault.wrongMemberTypes = boolMember(body, "wrongMemberTypes", false);
    fault.dropLink = stringOr(body, "dropLink", "");
    fault.retryAfterAsDate = boolMember(body, "retryAfterAsDate", false);
    fault.wrongWebSocketAccept = boolMember(body, "wrongWebSocketAccept", false);
    // With "after", the rule counts only from the first request of that route on.
    if (const std::string after = stringOr(body, "after", ""); !after.empty())
        service.addFaultAfter(after, rule);
    else
        service.addFault(rule);
    return done();
}

// Maps the "kind" of a script step to its enum value. The table is static because it never
// changes, and names are compared exactly.
StreamStep::Kind stepKind(const std::string& name) {
    using Kind = StreamStep::Kind;
    static const std::pair<const char*, Kind> kinds[] = {
        {"send", Kind::Send},           {"chunks", Kind::Chunks},
        {"fragments", Kind::Fragments}, {"oversize", Kind::Oversize},
        {"ping", Kind::Ping},           {"close", Kind::Close},
        {"drop", Kind::Drop},           {"unfinishedPing", Kind::UnfinishedPing}};
    for (const auto& [text, kind] : kinds)
        if (name == text)
            return kind;
    throw std::invalid_argument("a step's \"kind\" is send, chunks, fragments, oversize, ping, "
                                "close or drop");
}

/// `{"kind","delayMs","text" or "json","styles","size","code","payload"}` per step.
StreamScript scriptFrom(const json_t* steps) {
    // json_is_array is false for null too, so a body without "steps" ends here and doesn't count
    // as an empty script. An empty array is accepted and gives a script without steps.
    if (!json_is_array(steps))
        throw std::invalid_argument("\"steps\" must be an array");
    StreamScript script;
    std::size_t index;
    const json_t* entry;
    json_array_foreach(steps, index, entry) {
        if (!json_is_object(entry))
            throw std::invalid_argument("step " + std::to_string(index + 1) + " is not an object");
        StreamStep step;
        // A step without "kind" is a send, so {"text": "a"} is already a complete step.
        step.kind = stepKind(stringOr(entry, "kind", "send"));
        if (const json_t* delay = json_object_get(entry, "delayMs"); json_is_integer(delay))
            step.delay = std::chrono::milliseconds(
                std::clamp<json_int_t>(json_integer_value(delay), 0, 30000));
        step.text = stringOr(entry, "text", "");
        // When both are given, "json" wins over "text". It is serialised here, so the step carries
        // plain text either way, and a script can contain a message without escaping it by hand.
        if (const json_t* message = json_object_get(entry, "json"); message)
            step.text = dumpJson(message);
        if (const json_t* styles = json_object_get(entry, "styles"); json_is_array(styles)) {
            std::size_t i;
            const json_t* style;
            json_array_foreach(styles, i, style) {
                // Entries that aren't strings are left out, which moves later styles forward:
                // ["a", 1, "b"] gives two styles, a and b.
                if (json_is_string(style))
                    step.styles.push_back(json_string_value(style));
            }
        }
        // Limited to 16 MiB, 16777216 bytes, and to no less than 0. The lower bound has to be
        // applied before the cast, because a negative number would turn into a huge std::size_t.
        if (const json_t* size = json_object_get(entry, "size"); json_is_integer(size))
            step.size = static_cast<std::size_t>(
                std::clamp<json_int_t>(json_integer_value(size), 0, 16 * 1024 * 1024));
        if (const json_t* code = json_object_get(entry, "code"); json_is_integer(code))
            step.closeCode = static_cast<int>(json_integer_value(code));
        // Set only if the step has the member, so a step without "payload" keeps the default of
        // StreamStep.
        if (const char* payload = stringMember(entry, "payload"))
            step.rawPayload = payload;
        script.push_back(std::move(step));
    }
    return script;
}

// Nothing is required here: an empty object gives the default Llm. "category", "systemPrompt" and
// "suspensionStatus" become empty when absent, while the other members keep the defaults of the
// type.
Llm llmFrom(const json_t* entry) {
    Llm llm;
    for (auto [key, number] : {std::pair{"id", &llm.id},
                               {"connectTimeoutSeconds", &llm.connectTimeoutSeconds},
                               {"slot", &llm.slot}})
        if (const json_t* value = json_object_get(entry, key); json_is_integer(value))
            *number = json_integer_value(value);
    llm.name = stringOr(entry, "name", llm.name);
    llm.model = stringOr(entry, "model", llm.model);
    llm.type = stringOr(entry, "type", llm.type);
    llm.category = stringOr(entry, "category", "");
    llm.apiVersion = stringOr(entry, "apiVersion", llm.apiVersion);
    llm.status = stringOr(entry, "status", llm.status);
    llm.systemPrompt = stringOr(entry, "systemPrompt", "");
    // Accepts integers as well as reals, so both 1 and 0.7 work. Without a number the default
    // stays.
    if (const json_t* temperature = json_object_get(entry, "temperature");
        json_is_number(temperature))
        llm.temperature = json_number_value(temperature);
    llm.suspensionStatus = stringOr(entry, "suspensionStatus", "");
    return llm;
}

} // namespace

// Reports every failure it detects as a std::runtime_error that begins with the file name, so the
// caller can print the message as it is.
void loadState(FakeService& service, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    // Opened in binary mode and read byte by byte through the stream buffer, so neither line ends
    // nor white space are changed before parsing. A read error shows up only afterwards, in the
    // check of bad().
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        throw std::runtime_error(file.string() + ": cannot be read");
    // Null means the text doesn't parse. JSON that parses but has the wrong shape is left to
    // stateFrom, which gives a more exact message.
    Json state = parseJson(text);
    if (!state)
        throw std::runtime_error(file.string() + ": not JSON");
    // Everything is read before anything is added: a bad file leaves no partial state.
    // (addState checks the whole state before it changes anything.)
    try {
        // stateFrom finishes before addState is entered, and that order is what keeps a faulty
        // entry from leaving the accounts before it behind.
        service.addState(stateFrom(state.get()));
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

// The full form, with the passwords of accounts and pending codes, since a service started from it
// has to accept the same logins. The state is fetched once at the top, and the whole text is made
// from that one value.
std::string stateJson(const FakeService& service) {
    const ServiceState state = service.state();
    Json out(json_object());
    json_t* application = json_object();
    setString(application, "email", state.applicationEmail);
    setString(application, "password", state.applicationPassword);
    // From here on the application object belongs to out. Each part is attached as soon as it is
    // complete, and releasing out then releases them all.
    json_object_set_new(out.get(), "applicationAccount", application);
    json_t* accounts = json_array();
    for (const Account& account : state.accounts)
        json_array_append_new(accounts, accountJson(account, true));
    json_object_set_new(out.get(), "accounts", accounts);
    json_t* pending = json_array();
    for (const PendingCode& code : state.pending)
        json_array_append_new(pending, pendingJson(code, true));
    json_object_set_new(out.get(), "pending", pending);
    return dumpJson(out.get());
}

// Makes the text before it touches the disk, so a failure while building it leaves both the target
// and the partial file alone.
void saveState(const FakeService& service, const std::filesystem::path& file) {
    const std::string text = stateJson(service) + "\n";
    // Written whole, then renamed: a fake started from it never reads half a file.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        // The block around the stream closes the file before the rename, which matters on
        // platforms that refuse to rename an open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the check, because an error that came up only in the destructor would go
        // unnoticed. If the check fails, the earlier state file is still in place and the partial
        // one stays beside it.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + partial.string());
    }
    // The partial file lies in the same directory as the target, so the rename stays within one
    // file system and replaces an existing file.
    std::filesystem::rename(partial, file);
}

// Lists the recorded requests in the order the service returns them, with the answer each one got.
// Both header lists go through headersJson, so credentials in them are masked.
std::string recordedRequestsJson(const FakeService& service) {
    Json list(json_array());
    for (const RecordedRequest& request : service.requests()) {
        json_t* entry = json_object();
        json_object_set_new(entry, "sequence",
                            json_integer(static_cast<json_int_t>(request.sequence)));
        json_object_set_new(entry, "connection",
                            json_integer(static_cast<json_int_t>(request.connection)));
        setString(entry, "listener", request.listener);
        json_object_set_new(entry, "tls", json_boolean(request.tls));
        json_object_set_new(entry, "timeMs", json_real(millisecondsSinceEpoch(request.time)));
        setString(entry, "method", request.method);
        setString(entry, "target", request.target);
        setString(entry, "path", request.path);
        setString(entry, "rawQuery", request.rawQuery);
        json_object_set_new(entry, "headers", headersJson(request.headers));
        setString(entry, "body", request.body);
        // The size comes from the record and not from the length of the body text, so the two
        // members are independent of each other.
        json_object_set_new(entry, "bodySize",
                            json_integer(static_cast<json_int_t>(request.bodySize)));
        setString(entry, "problem", request.problem);
        setString(entry, "route", request.route);
        json_object_set_new(entry, "faulted", json_boolean(request.faulted));
        json_object_set_new(entry, "status", json_integer(request.status));
        json_object_set_new(entry, "responseHeaders", headersJson(request.responseHeaders));
        setString(entry, "responseBody", request.responseBody);
        json_array_append_new(list.get(), entry);
    }
    return dumpJson(list.get());
}

// A chain of method and path checks in which each branch returns; whatever matches none falls
// through to the 404 at the end. A new call can go anywhere in the chain, since paths are compared
// whole and not by prefix.
HttpReply controlReply(FakeService& service, const HttpRequest& request) {
    // Requests that the HTTP layer found faulty are refused first, because their path and body
    // can't be relied on.
    if (!request.problem.empty())
        return failure(400, request.problem);
    const std::string& path = request.path;
    const std::string& method = request.method;
    // An empty body stands for {}, so GET and DELETE calls need none and the branches can read
    // members without checking for null. Text that doesn't parse gives null, which the object
    // check below also refuses.
    Json body = parseJson(request.body.empty() ? "{}" : request.body);
    if (!json_is_object(body.get()))
        return failure(400, "the body must be a JSON object");
    try {
        if (method == "GET" && path == "/control/ports") {
            Json answer(json_object());
            for (const char* name :
                 {kHttp, kHttps, kHttpsWrongHost, kHttpsUntrusted, kHttpSecond, kControl})
                if (const unsigned short port = service.port(name))
                    json_object_set_new(answer.get(), name, json_integer(port));
            setString(answer.get(), "authority", service.authorityFile().string());
            setString(answer.get(), "untrustedAuthority",
                      service.untrustedAuthorityFile().string());
            return jsonReply(200, std::move(answer));
        }
        if (method == "POST" && path == "/control/reset") {
            service.reset();
            return done();
        }
        if (method == "POST" && path == "/control/application-account") {
            const std::string email = stringOr(body.get(), "email", "");
            const std::string password = stringOr(body.get(), "password", "");
            // Checked here because this call bypasses stateFrom, which makes the same demand of a
            // state file.
            if (email.empty() || password.empty())
                return failure(400, "the application account needs \"email\" and \"password\"");
            service.setApplicationAccount(email, password);
            return done();
        }
        if (method == "POST" && path == "/control/accounts")
            return addAccount(service, body.get());
        if (method == "GET" && path == "/control/account") {
            const std::string prefix = "email=";
            // rfind with position 0 is a test for the prefix. The rest of the query is taken
            // literally, with no percent-decoding, and further parameters would become part of the
            // email. Without the prefix the email is empty.
            const std::string email = request.rawQuery.rfind(prefix, 0) == 0
                                          ? request.rawQuery.substr(prefix.size())
                                          : std::string();
            const auto account = service.account(email);
            if (!account)
                return failure(404, "no account " + email);
            // Both calls pass false, so this answer has no passwords, in contrast to
            // /control/state.
            Json answer(accountJson(*account, false));
            json_t* pending = json_array();
            for (const PendingCode& code : service.pendingCodes(email))
                json_array_append_new(pending, pendingJson(code, false));
            json_object_set_new(answer.get(), "pending", pending);
            return jsonReply(200, std::move(answer));
        }
        // Sends the same text that saveState writes, apart from the final line end, and so
        // includes the passwords. It is already serialised, which is why the reply is put together
        // by hand and not through jsonReply.
        if (method == "GET" && path == "/control/state") {
            HttpReply reply;
            reply.headers.emplace_back("Content-Type", "application/json");
            reply.body = stateJson(service);
            return reply;
        }
        if (method == "POST" && path == "/control/state") {
            // Takes the same shape as a state file. An entry that stateFrom refuses throws before
            // the service is called.
            service.addState(stateFrom(body.get()));
            return done();
        }
        if (method == "POST" && path == "/control/state/save") {
            // The target is fixed by the service's own setting and can't be chosen in the body.
            // Without one the call is a conflict with how the fake was started, hence 409 and not
            // 400.
            if (service.saveStateFile().empty())
                return failure(409, "no state file was given (--save-state)");
            saveState(service, service.saveStateFile());
            return done();
        }
        if (method == "GET" && path == "/control/codes") {
            Json answer(json_array());
            for (const MailedCode& code : service.mailedCodes()) {
                json_t* entry = json_object();
                setString(entry, "email", code.email);
                setString(entry, "purpose", code.purpose);
                setString(entry, "code", code.code);
                json_array_append_new(answer.get(), entry);
            }
            return jsonReply(200, std::move(answer));
        }
        if (method == "POST" && path == "/control/codes/expire") {
            // Passes an empty email on when the body names none; what that covers is decided by
            // expireCodes.
            service.expireCodes(stringOr(body.get(), "email", ""));
            return done();
        }
        if (method == "POST" && path == "/control/maintenance") {
            // Starts from the current switches, so a body changes just what it names: {"aiQuery":
            // true} leaves "global" and "aiDialog" as they are.
            Maintenance switches = service.maintenance();
            switches.global = boolMember(body.get(), "global", switches.global);
            switches.aiQuery = boolMember(body.get(), "aiQuery", switches.aiQuery);
            switches.aiDialog = boolMember(body.get(), "aiDialog", switches.aiDialog);
            if (const json_t* seconds = json_object_get(body.get(), "retryAfter");
                json_is_integer(seconds))
                switches.retryAfterSeconds = static_cast<int>(json_integer_value(seconds));
            service.setMaintenance(switches);
            return done();
        }
        if (method == "POST" && path == "/control/config") {
            const char* key;
            json_t* value;
            // Values are set one at a time as they are met. If a later one has the wrong type, the
            // call answers 400 but the values before it stay set.
            json_object_foreach(body.get(), key, value) {
                if (json_is_string(value))
                    service.setConfigValue(key, std::string(json_string_value(value)));
                else if (json_is_integer(value))
                    service.setConfigValue(key,
                                           static_cast<std::int64_t>(json_integer_value(value)));
                else
                    return failure(400, std::string("value of ") + key +
                                            " must be a string or an integer");
            }
            return done();
        }
        if (method == "POST" && path == "/control/normalise-names") {
            // An empty body switches it on; switching it off needs {"on": false}.
            service.setNormaliseNames(boolMember(body.get(), "on", true));
            return done();
        }
        if (method == "POST" && path == "/control/faults")
            return addFault(service, body.get());
        if (method == "DELETE" && path == "/control/faults") {
            service.clearFaults();
            return done();
        }
        if (method == "POST" && path == "/control/links/move") {
            service.moveLink(stringOr(body.get(), "route", ""));
            return done();
        }
        if (method == "GET" && path == "/control/links") {
            Json answer(json_object());
            // Asks the service for the address of every known route, so the answer shows the links
            // as they stand at the moment of the call.
            for (const std::string& name : routeNames())
                setString(answer.get(), name.c_str(), service.href(name));
            return jsonReply(200, std::move(answer));
        }
        if (method == "POST" && path == "/control/listeners") {
            const std::string name = stringOr(body.get(), "name", "");
            // Stopping the control listener would cut off the very connection that could start it
            // again. The check covers both directions, so starting it is refused too.
            if (name == kControl)
                return failure(400, "the control listener stays up");
            // Starting is the default; a listener is stopped only by an explicit "running": false.
            if (boolMember(body.get(), "running", true))
                service.startListener(name);
            else
                service.stopListener(name);
            return done();
        }
        if (method == "GET" && path == "/control/requests") {
            HttpReply reply;
            reply.headers.emplace_back("Content-Type", "application/json");
            reply.body = recordedRequestsJson(service);
            return reply;
        }
        if (method == "DELETE" && path == "/control/requests") {
            service.clearRecorder();
            return done();
        }
        if (method == "POST" && path == "/control/stream-scripts") {
            const std::string route = stringOr(body.get(), "route", "aiQueryWebSocket");
            const std::string on = stringOr(body.get(), "on", "request");
            // Checked before the steps are read, so a wrong "on" is reported even when the steps
            // are wrong as well.
            if (on != "request" && on != "connect")
                return failure(400, "\"on\" is request or connect");
            // A bad step throws here, before anything is added, and the catch at the end answers
            // 400 with its position. The script then goes to one of two separate lists, depending
            // on whether it belongs to a request or to the connection itself.
            const StreamScript script = scriptFrom(json_object_get(body.get(), "steps"));
            if (on == "request")
                service.addStreamScript(route, script);
            else
                service.addConnectScript(route, script);
            return done();
        }
        if (method == "DELETE" && path == "/control/stream-scripts") {
            service.clearStreamScripts();
            return done();
        }
        if (method == "GET" && path == "/control/frames") {
            Json answer(json_array());
            for (const FrameRecord& frame : service.frames()) {
                json_t* entry = json_object();
                json_object_set_new(entry, "connection",
                                    json_integer(static_cast<json_int_t>(frame.connection)));
                setString(entry, "route", frame.route);
                json_object_set_new(entry, "fromClient", json_boolean(frame.fromClient));
                json_object_set_new(entry, "opcode", json_integer(frame.opcode));
                json_object_set_new(entry, "fin", json_boolean(frame.fin));
                setString(entry, "payload", frame.payload);
                // The size is the number of payload bytes, which can differ from the number of
                // characters: a two-byte UTF-8 letter counts as 2.
                json_object_set_new(entry, "payloadSize",
                                    json_integer(static_cast<json_int_t>(frame.payload.size())));
                json_object_set_new(entry, "timeMs", json_real(millisecondsSinceEpoch(frame.time)));
                json_array_append_new(answer.get(), entry);
            }
            return jsonReply(200, std::move(answer));
        }
        if (method == "GET" && path == "/control/stream-requests") {
            Json answer(json_array());
            for (const StreamRequestRecord& request : service.streamRequests()) {
                json_t* entry = json_object();
                json_object_set_new(entry, "connection",
                                    json_integer(static_cast<json_int_t>(request.connection)));
                setString(entry, "route", request.route);
                setString(entry, "text", request.text);
                Json parsed = parseJson(request.text);
                // release() hands the reference to the entry; without it both the Json and the
                // entry would free the same tree. Text that isn't JSON gives null here and can
                // still be read in "text".
                json_object_set_new(entry, "request", parsed ? parsed.release() : json_null());
                setString(entry, "problem", request.problem);
                json_object_set_new(entry, "timeMs",
                                    json_real(millisecondsSinceEpoch(request.time)));
                json_array_append_new(answer.get(), entry);
            }
            return jsonReply(200, std::move(answer));
        }
        if (method == "POST" && path == "/control/llms") {
            const json_t* list = json_object_get(body.get(), "llms");
            if (!json_is_array(list))
                return failure(400, "\"llms\" must be an array");
            std::vector<Llm> llms;
            std::size_t index;
            const json_t* entry;
            // The list is read completely and then set in one call, so the service gets the new
            // models together and an empty array gives it an empty list.
            json_array_foreach(list, index, entry) llms.push_back(llmFrom(entry));
            service.setLlms(llms);
            return done();
        }
        if (method == "GET" && path == "/control/jobs") {
            Json answer(json_array());
            for (const Job& job : service.jobs()) {
                json_t* entry = json_object();
                setString(entry, "technicalId", job.technicalId);
                setString(entry, "email", job.email);
                setString(entry, "status", job.status);
                json_object_set_new(entry, "fileSize", json_integer(job.fileSize));
                json_object_set_new(entry, "duration", json_integer(job.duration));
                json_object_set_new(entry, "checksum", json_integer(job.checksum));
                setString(entry, "locale", job.locale);
                json_object_set_new(entry, "options", jobOptionsJson(job.options));
                // Null means the job has no word list, which differs from an empty one, given as
                // "".
                json_object_set_new(entry, "wordList",
                                    job.wordList ? jsonText(*job.wordList) : json_null());
                json_t* ranges = json_array();
                // Each received range becomes a [begin, end] pair, in the order the job keeps
                // them.
                for (const auto& [begin, end] : job.received) {
                    json_t* range = json_array();
                    json_array_append_new(range, json_integer(begin));
                    json_array_append_new(range, json_integer(end));
                    json_array_append_new(ranges, range);
                }
                json_object_set_new(entry, "received", ranges);
                // The checksum is calculated from the bytes held now, next to "checksum", which is
                // the value stored in the job. A deleted job reports 0 without looking at its
                // bytes.
                json_object_set_new(entry, "receivedCrc32",
                                    json_integer(job.deleted ? 0 : crc32Of(job.bytes)));
                json_object_set_new(entry, "reservedMinutes", json_integer(job.reservedMinutes));
                json_object_set_new(entry, "deleted", json_boolean(job.deleted));
                json_array_append_new(answer.get(), entry);
            }
            return jsonReply(200, std::move(answer));
        }
        if (method == "POST" && path == "/control/jobs/status") {
            service.setJobStatus(stringOr(body.get(), "technicalId", ""),
                                 stringOr(body.get(), "status", ""));
            return done();
        }
        if (method == "POST" && path == "/control/jobs/result") {
            // Read with stringMember and not stringOr, so that a missing text can be told from an
            // empty one: "" is a valid result, no text is a 400.
            const char* text = stringMember(body.get(), "text");
            if (!text)
                return failure(400, "a result needs the string \"text\"");
            service.setJobResult(stringOr(body.get(), "technicalId", ""), text);
            return done();
        }
        if (method == "POST" && path == "/control/jobs/hooks") {
            // Begins with default hooks and not with the current ones, unlike the maintenance
            // call. A hook left out of the body is therefore back at its default, and an empty
            // body resets them all.
            JobHooks hooks;
            if (const json_t* size = json_object_get(body.get(), "chunkSize");
                json_is_integer(size) && json_integer_value(size) > 0)
                hooks.chunkSize = json_integer_value(size);
            if (const json_t* status = json_object_get(body.get(), "refuseStatus");
                json_is_integer(status))
                hooks.refuseStatus = static_cast<int>(json_integer_value(status));
            hooks.refuseReason = stringOr(body.get(), "refuseReason", "");
            hooks.omitTechnicalId = boolMember(body.get(), "omitTechnicalId", false);
            if (const char* words = stringMember(body.get(), "otherWordList"))
                hooks.otherWordList = words;
            hooks.nextTechnicalId = stringOr(body.get(), "nextTechnicalId", "");
            if (const json_t* nth = json_object_get(body.get(), "timeoutOnChunk");
                json_is_integer(nth))
                hooks.timeoutOnChunk = static_cast<unsigned>(json_integer_value(nth));
            // The one switch here that is on unless the body turns it off.
            hooks.timeoutWithLinks = boolMember(body.get(), "timeoutWithLinks", true);
            hooks.badDescriptor = stringOr(body.get(), "badDescriptor", "");
            hooks.extraFinish = boolMember(body.get(), "extraFinish", false);
            hooks.listHook = stringOr(body.get(), "listHook", "");
            hooks.listBadJob = stringOr(body.get(), "listBadJob", "");
            if (const json_t* nth = json_object_get(body.get(), "reofferChunk");
                json_is_integer(nth))
                hooks.reofferChunk = static_cast<unsigned>(json_integer_value(nth));
            hooks.goneAs410 = boolMember(body.get(), "goneAs410", false);
            hooks.corruptResult = boolMember(body.get(), "corruptResult", false);
            hooks.resultNotJson = boolMember(body.get(), "resultNotJson", false);
            hooks.deliverOnDownload = boolMember(body.get(), "deliverOnDownload", false);
            service.setJobHooks(hooks);
            return done();
        }
        if (method == "GET" && path == "/control/counters") {
            Json answer(json_object());
            // One member per route, with the number counted for it, so a client can look up a
            // route directly.
            for (const auto& [route, count] : service.counters())
                json_object_set_new(answer.get(), route.c_str(), json_integer(count));
            return jsonReply(200, std::move(answer));
        }
        if (method == "GET" && path == "/control/connections") {
            Json answer(json_array());
            for (const ConnectionRecord& connection : service.connections()) {
                json_t* entry = json_object();
                json_object_set_new(entry, "id",
                                    json_integer(static_cast<json_int_t>(connection.id)));
                setString(entry, "listener", connection.listener);
                json_object_set_new(entry, "tls", json_boolean(connection.tls));
                json_object_set_new(entry, "openedMs",
                                    json_real(millisecondsSinceEpoch(connection.opened)));
                // A connection that is still open has no closing time and reports null, so null
                // and not 0 is the sign of an open one.
                json_object_set_new(entry, "closedMs",
                                    connection.closed
                                        ? json_real(millisecondsSinceEpoch(*connection.closed))
                                        : json_null());
                json_array_append_new(answer.get(), entry);
            }
            return jsonReply(200, std::move(answer));
        }
    } catch (const std::exception& error) {
        // Collects what the branches throw: refused input from the readers, but also a failed
        // write in saveState. All of it is answered with 400 and the text of the exception, so no
        // std::exception leaves this function from a branch.
        return failure(400, error.what());
    }
    // Also reached by a known path with the wrong method, such as PUT on /control/faults; the
    // message therefore names both.
    return failure(404, "no control call " + method + " " + path);
}

} // namespace kafake
