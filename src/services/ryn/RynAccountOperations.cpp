// The blocking account operations of the account dialogs and pages, with what their flows keep
// between two steps.

#include "services/ryn/RynAccountOperations.h"

#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/RestResponse.h"
#include "services/ServiceSession.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynAccountState.h"
#include "services/ryn/RynClientServices.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLogin.h"
#include "services/ryn/RynWorkerLogin.h"

#include <Poco/Net/NetException.h>

#include <type_traits>

namespace {

// Made locally for the flows that got no client. The status -1 is no HTTP status, so the error
// cannot be mistaken for an answer of the service.
KaRestError connectionFailed() {
    return KaRestError(-1, u"Can't create connection",
                       u"Connection to ryn speech recognition failed.", u"KACE01");
}

RestRequestContext userAction(const std::shared_ptr<KaRestClient>& client) {
    return RestRequestContext{RequestContextType::USER_ACTION, client};
}

/// The event a refused code goes under: expired and wrong only when status and reason both
/// match.
RynEvent codeRefusal(const KaRestClient& client, RynEvent expired, RynEvent wrong, RynEvent other) {
    // Reads the client's latest response, so it has to run before that client sends anything else.
    // A 408 with KAE17 gives `expired`; a 408 with KAE16 fits neither pair and gives `other`.
    const int status = client.getResponseStatusCode();
    const std::string reason = client.getStringValue("reason");
    if (status == 408 && reason == "KAE17")
        return expired;
    if (status == 403 && reason == "KAE16")
        return wrong;
    return other;
}

} // namespace

RynAccountOperations::RynAccountOperations(RynClientServices& client, Caches& caches,
                                           RynAccountState& account, RynSessionFlags& sessionFlags,
                                           CredentialsProvider& credentials, RynJobStore& jobStore)
    : services(client), caches(caches), account(account), sessionFlags(sessionFlags),
      credentialsProvider(credentials), jobStore(jobStore) {}

RynAccountOperations::~RynAccountOperations() = default;

// Forgets all flows waiting for a code, and with them the new password of a credentials change. A
// credentials code confirmed after this can still be accepted by the service, but
// `confirmUserCredentialsUpdate` then has no credentials to store.
void RynAccountOperations::clearPending() {
    verificationPending = Verification();
    passwordLossPending = PasswordLossResponse();
    userCredentialsUpdatePending = UserCredentialsStatusDto();
    setPendingCredentials(std::nullopt);
}

// Account operations ----------------------------------------------------------------------

std::shared_ptr<KaRestClient> RynAccountOperations::accountClient() {
    // A requested logout counts like being logged out, so that no new operation starts while the
    // session is about to end. Operations that use this method return on null without recording an
    // event of their own.
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load())
        return nullptr;
    return services.doLogin(true, RequestContextType::USER_ACTION);
}

// Does nothing without an error, so callers may pass the error of any result. The client goes
// along in the request context, which a plain `addError` does not carry.
void RynAccountOperations::handleUserActionError(const std::optional<KaRestError>& error,
                                                 const std::shared_ptr<KaRestClient>& client) {
    if (error)
        services.handleError(RynEvent::KAREC_ERROR, *error, userAction(client));
}

void RynAccountOperations::setPendingCredentials(std::optional<Credentials> credentials) {
    // The destructor of the replaced credentials wipes their password.
    pendingCredentials = std::move(credentials);
}

std::optional<UserDto> RynAccountOperations::createUser(const Credentials& credentials) {
    // Not `accountClient`: that one demands a login, which does not exist before the account does.
    const auto client = services.createClientClient();
    if (!client) {
        services.addError(RynEvent::LOGIN_FAILED, connectionFailed());
        return std::nullopt;
    }
    auto result = usersClient.createUser(client, credentials);
    // The outcome alone is not enough: `USER_CREATED` is raised only when there is a user to
    // return.
    if (result.outcome == UserCreateOutcome::OK && result.value) {
        services.notify(RynEvent::USER_CREATED);
        return result.value;
    }
    if (result.error)
        services.addError(RynEvent::KAREC_ERROR, *result.error);
    return std::nullopt;
}

void RynAccountOperations::finishVerification(const SecurityCode& code) {
    const auto& links = verificationPending.getLinkMap();
    const auto link = links.find("verificationCode");
    // Without a link, an open verification and a positive code length there is nothing to confirm,
    // so no request is sent and no event raised.
    if (link == links.end() || !verificationPending.verificationPending ||
        verificationPending.codeLength <= 0)
        return;
    const auto client = services.createClient();
    if (!client)
        return;
    try {
        client->openUrl("POST", code.serialize(), link->second, "application/json",
                        "application/json");
    } catch (const Poco::Net::HTTPException&) {
        // The event and the error are both taken from the same refused response.
        services.addError(codeRefusal(*client, RynEvent::VERIFICATION_CODE_EXPIRED,
                                      RynEvent::VERIFICATION_CODE_WRONG, RynEvent::KAREC_ERROR),
                          KaRestError::createFromDTO(client));
        // The pending verification is kept, so the user can type another code against the same
        // link.
        return;
    }
    services.notify(RynEvent::VERIFICATION_SUCCESSFUL);
    // Cleared last, because `links` and `link` refer into this object.
    verificationPending = Verification();
}

std::optional<PasswordLossResponse>
RynAccountOperations::requestPasswordReset(const Credentials& credentials) {
    const auto client = services.createClientClient();
    if (!client) {
        services.addError(RynEvent::PASSWORD_LOSS_FAILED, connectionFailed());
        return std::nullopt;
    }
    try {
        // The root has to be loaded first: the "passwordLoss" link of the post below is looked up
        // in it.
        client->resourceGet(HalPath{hal::rel::root});
        // The body holds the new password: wiped once sent.
        const dto::WipedText body(credentials.serialize());
        // False when the link is not offered; a refused request arrives as an exception instead.
        // Both end in the same event.
        if (!client->resourcePost(HalRel("passwordLoss"), body.get())) {
            services.addError(RynEvent::PASSWORD_LOSS_FAILED, KaRestError::createFromDTO(client));
            return std::nullopt;
        }
    } catch (const Poco::Net::HTTPException&) {
        services.addError(RynEvent::PASSWORD_LOSS_FAILED, KaRestError::createFromDTO(client));
        return std::nullopt;
    }
    // Reads the answer to the post, so no other request may come in between. It replaces an
    // earlier pending reset, whose link can then no longer be confirmed from here.
    passwordLossPending = PasswordLossResponse::createFromDTO(client);
    services.notify(RynEvent::PASSWORD_LOSS_PENDING);
    return passwordLossPending;
}

void RynAccountOperations::confirmPasswordReset(const SecurityCodeAndMail& code) {
    const auto& links = passwordLossPending.getLinkMap();
    const auto link = links.find("securityCode");
    // The same three conditions as in `finishVerification`: a link, an open process and a positive
    // code length.
    if (link == links.end() || !passwordLossPending.passwordUpdatePending ||
        passwordLossPending.passwordCodeLength <= 0)
        return;
    // A copy, so the address no longer depends on `passwordLossPending`.
    const std::string href = link->second;
    const auto client = services.createClientClient();
    if (!client)
        return;
    try {
        client->openUrl("POST", code.serialize(), href, "application/json", "application/json");
    } catch (const Poco::Net::HTTPException&) {
        services.addError(codeRefusal(*client, RynEvent::PASSWORD_LOSS_CODE_EXPIRED,
                                      RynEvent::PASSWORD_LOSS_CODE_WRONG,
                                      RynEvent::PASSWORD_LOSS_FAILED),
                          KaRestError::createFromDTO(client));
        // The reset stays pending after a refusal, whatever the reason, so `confirmPasswordReset`
        // can be called again with another code.
        return;
    }
    services.notify(RynEvent::PASSWORD_LOSS_SUCCESSFUL);
    // The link has served its purpose; another call now finds nothing pending and sends nothing.
    passwordLossPending = PasswordLossResponse();
}

// Works out what the credentials will be once the change is confirmed. With a@x and p1 stored, an
// update of b@x with an empty password gives b@x and p1; an empty e-mail with p2 gives a@x and p2.
Credentials RynAccountOperations::mergeUserCredentialsForUpdate(const Credentials& update) const {
    const std::optional<Credentials> stored = credentialsProvider.getUserCredentials();
    if (!stored)
        return update;
    // An empty e-mail or an empty password keeps the stored one: an e-mail change sends an
    // empty password, which must not become the password of every later request.
    const std::string_view email = update.getUser().empty() ? stored->getUser() : update.getUser();
    const bool newPassword = update.getPassword().isSet() && !update.getPassword().empty();
    // `email` is a view into `stored` or `update`; both outlive this statement. The password is
    // copied, so neither source loses its own.
    return Credentials(email,
                       SecretValue(newPassword ? update.getPassword() : stored->getPassword()));
}

Credentials RynAccountOperations::getUserCredentials() const {
    std::optional<Credentials> stored = credentialsProvider.getUserCredentials();
    // Without a stored account the result is a default `Credentials`, so callers get an object in
    // either case.
    return stored ? std::move(*stored) : Credentials();
}

std::optional<UserCredentialsStatusDto>
RynAccountOperations::requestUserCredentialsUpdate(const Credentials& update) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersCredentialClient.startUpdate(client, update, services.makeRequestGuard());
    // Records nothing when the result has no error, which spares each case below the test.
    const auto record = [&](RynEvent event) {
        if (result.error)
            services.addError(event, *result.error);
    };
    // A definite answer ends whatever an earlier request left open, so its new password is
    // dropped. An aborted request says nothing about the earlier change, which stays pending, and
    // `CONFIRMATION_REQUIRED` replaces the credentials below.
    if (result.outcome != UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED &&
        result.outcome != UserCredentialsStartUpdateOutcome::ABORTED)
        setPendingCredentials(std::nullopt);
    switch (result.outcome) {
    case UserCredentialsStartUpdateOutcome::OK:
        // No code is awaited, so there is no status to keep or to return.
        userCredentialsUpdatePending = UserCredentialsStatusDto();
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED:
        // The change is not in force yet: the merged credentials wait beside the stored ones,
        // which stay in use until the code is confirmed.
        userCredentialsUpdatePending = result.value ? *result.value : UserCredentialsStatusDto();
        setPendingCredentials(mergeUserCredentialsForUpdate(update));
        services.notify(RynEvent::USER_CREDENTIALS_UPDATE_PENDING);
        return result.value;
    case UserCredentialsStartUpdateOutcome::BAD_REQUEST:
        // The reason KAE13 singles out a password against the policy; any other bad request gets
        // the general event.
        record(result.error && result.error->getReasonStr() == u"KAE13"
                   ? RynEvent::USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED
                   : RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::CONFLICT:
        // KAE30 singles out an e-mail that cannot be used; other conflicts get the general event.
        record(result.error && result.error->getReasonStr() == u"KAE30"
                   ? RynEvent::USER_CREDENTIALS_UPDATE_EMAIL_NOT_POSSIBLE
                   : RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::TOO_MANY_REQUESTS:
        record(RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS);
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::FAILED:
        record(RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::ABORTED:
        return std::nullopt;
    }
    return std::nullopt;
}

bool RynAccountOperations::confirmUserCredentialsUpdate(const SecurityCode& code) {
    const auto client = accountClient();
    if (!client)
        return false;
    // From the service's answer on the old credentials are refused, until the end of the login
    // below has stopped what still uses them.
    sessionFlags.credentialsChanging.store(true);
    const RynFlagReset changed{sessionFlags.credentialsChanging};
    auto result = usersCredentialClient.confirmUpdate(client, code, services.makeRequestGuard());
    const auto record = [&](RynEvent event) {
        if (result.error)
            services.addError(event, *result.error);
    };
    using O = UserCredentialsConfirmUpdateOutcome;
    // How a case leaves the switch matters. Those that `break` go on to drop the pending password
    // below; those that return false keep it for another attempt with a code.
    switch (result.outcome) {
    case O::OK:
        // Empty when `clearPending` ran since the request. The confirmation then still counts, but
        // there is nothing to store or to move.
        if (pendingCredentials) {
            // Copied before the provider is overwritten, since `move` needs the old and the new
            // credentials side by side.
            const Credentials before = getUserCredentials();
            // Opened with the old password, so that its key can be wrapped anew.
            jobStore.open();
            // Stored before the session is ended, so that work starting again after that finds the
            // new credentials.
            credentialsProvider.setUserCredentials(*pendingCredentials);
            jobStore.move(before, *pendingCredentials);
            // What was opened with the old credentials stops and its workers are joined; an
            // upload among them starts again with the new ones. This thread carries on with the
            // new credentials.
            ServiceSession::getInstance().end();
            RynWorkerLogin::carryOnUnderNext();
        }
        userCredentialsUpdatePending = UserCredentialsStatusDto();
        // Only after the last use of `*pendingCredentials` above: this destroys them and wipes the
        // password.
        setPendingCredentials(std::nullopt);
        services.notify(RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL);
        return true;
    case O::FORBIDDEN:
        // A wrong code may be typed again: the change stays pending.
        record(RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG);
        return false;
    case O::TIMEOUT:
        record(RynEvent::USER_CREDENTIALS_UPDATE_CODE_EXPIRED);
        break;
    case O::CONFLICT:
        record(RynEvent::USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED);
        break;
    case O::TOO_MANY_REQUESTS:
        record(RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS);
        break;
    case O::BAD_REQUEST:
        record(RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        break;
    case O::FAILED:
        // Possibly a lost answer: the change may still be confirmed with the same code.
        record(RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        return false;
    case O::ABORTED:
        // Nothing is known about the change, so it stays pending and no event is raised.
        return false;
    }
    // The service refused the change for good: its new password is no longer kept.
    setPendingCredentials(std::nullopt);
    return false;
}

// Asks the service and changes nothing here: `userCredentialsUpdatePending` keeps its value even
// when the answer differs.
std::optional<UserCredentialsStatusDto> RynAccountOperations::getUserCredentialsStatus() {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersCredentialClient.getStatus(client, services.makeRequestGuard());
    if (result.outcome == UserCredentialsGetStatusOutcome::OK && result.value)
        return result.value;
    // An aborted request is no failure to show the user, so it ends without an event.
    if (result.outcome != UserCredentialsGetStatusOutcome::ABORTED && result.error)
        services.addError(RynEvent::USER_CREDENTIALS_UPDATE_FAILED, *result.error);
    return std::nullopt;
}

void RynAccountOperations::updateUser(const UserDto& profile) {
    const auto client = accountClient();
    if (!client)
        return;
    {
        const UserDto user = account.user();
        // These three fields alone decide whether a request is sent; saving a form without a
        // change to them ends here without an event.
        if (user.firstName == profile.firstName && user.lastName == profile.lastName &&
            user.locale == profile.locale)
            return;
    }
    auto result = usersClient.updateUser(client, profile);
    if (result.outcome == UserUpdateOutcome::OK && result.value) {
        // Takes over the user as the service returned it, not `profile`, so the local account
        // matches what was really saved.
        account.setUser(std::move(*result.value));
        services.notify(RynEvent::USER_CHANGED);
        return;
    }
    handleUserActionError(result.error, client);
}

void RynAccountOperations::updateUserLocale(const std::shared_ptr<KaRestClient>& client,
                                            const std::string& value) {
    // Works with the client handed in and does not log in itself. An unchanged locale costs no
    // request.
    if (!sessionFlags.loggedIn.load() || !client || account.user().locale == value)
        return;
    auto result = usersClient.patchUserLocale(client, value);
    if (result.outcome == UserPatchOutcome::OK && result.value) {
        // Raises no `USER_CHANGED`, unlike `updateUser`: a caller that needs the screen refreshed
        // has to see to it.
        account.setUser(std::move(*result.value));
        return;
    }
    handleUserActionError(result.error, client);
}

template <class Outcome>
std::optional<AddressDto>
RynAccountOperations::finishAddressSave(const KaClientResult<AddressDto, Outcome>& result) {
    // The common ending of creating and updating an address. Only a result with a value reaches
    // the cache and the listeners.
    if (result.outcome == Outcome::OK) {
        if (!result.value)
            return std::nullopt;
        // Cached before the event goes out, so a listener that reads the cache on
        // `USER_ADDRESS_CHANGED` finds the new address.
        caches.setUserAddress(*result.value, true);
        services.notify(RynEvent::USER_ADDRESS_CHANGED);
        return result.value;
    }
    if (result.outcome == Outcome::ABORTED || !result.error)
        return std::nullopt;
    // The two operations have different outcome enums. `if constexpr` on the template parameter
    // compiles each branch only for its own enum, so `NOT_FOUND` need not exist for creating, nor
    // `CONFLICT` for updating.
    if constexpr (std::is_same_v<Outcome, AddressUpdateOutcome>) {
        // An update that found no address returns nothing and raises no event.
        if (result.outcome == Outcome::NOT_FOUND)
            return std::nullopt;
    } else {
        if (result.outcome == Outcome::CONFLICT) {
            services.addError(RynEvent::USER_ADDRESS_ALREADY_EXISTS, *result.error);
            return std::nullopt;
        }
    }
    // What is left is a failed validation, which the form can show at its fields, or a general
    // failure.
    services.addError(result.outcome == Outcome::VALIDATION_FAILED
                          ? RynEvent::USER_ADDRESS_VALIDATION_FAILED
                          : RynEvent::USER_ADDRESS_FAILED,
                      *result.error);
    return std::nullopt;
}

std::optional<AddressDto> RynAccountOperations::createUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    return finishAddressSave(
        addressesClient.createAddress(client, address, services.makeRequestGuard()));
}

std::optional<AddressDto> RynAccountOperations::updateUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    return finishAddressSave(
        addressesClient.updateAddress(client, address, services.makeRequestGuard()));
}

std::optional<AddressDto> RynAccountOperations::saveUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    // One guard serves the lookup and the save that follows, so both requests answer to the same
    // abort condition.
    const RequestGuard guard = services.makeRequestGuard();
    const auto existing = addressesClient.getAddress(client, guard);
    switch (existing.outcome) {
    // Only a definite "not found" leads to creating. If another device adds an address between the
    // two requests, the service can answer with a conflict, which `finishAddressSave` reports as
    // `USER_ADDRESS_ALREADY_EXISTS`.
    case AddressGetOutcome::NOT_FOUND:
        return finishAddressSave(addressesClient.createAddress(client, address, guard));
    case AddressGetOutcome::OK:
        return finishAddressSave(addressesClient.updateAddress(client, address, guard));
    // It is unknown whether an address exists, so neither creating nor updating would be right and
    // nothing is saved.
    case AddressGetOutcome::FAILED:
        if (existing.error)
            services.addError(RynEvent::USER_ADDRESS_FAILED, *existing.error);
        return std::nullopt;
    case AddressGetOutcome::ABORTED:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AvvDto> RynAccountOperations::fetchAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.getAvv(client, avv, services.makeRequestGuard());
    if (result.outcome == UserAvvGetOutcome::OK && result.value)
        return result.value;
    // "Not found" is an ordinary answer here and, like an abort, is not reported; the caller sees
    // just the empty result.
    if (result.outcome != UserAvvGetOutcome::ABORTED &&
        result.outcome != UserAvvGetOutcome::NOT_FOUND)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

std::optional<AvvDto> RynAccountOperations::createAvv(const IncomingAvvDto& entries) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.createAvv(client, entries, services.makeRequestGuard());
    if (result.outcome == UserAvvCreateOutcome::OK && result.value) {
        // Refreshed with the same client before the event, so that listeners reading the cached
        // list already find the new entry. `cancelAvv` and `resendAvv` keep the same order.
        caches.refreshAvvs(client);
        services.notify(RynEvent::USER_AVVS_CHANGED);
        return result.value;
    }
    if (result.outcome != UserAvvCreateOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

std::optional<AvvDto> RynAccountOperations::cancelAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.cancelAvv(client, avv, services.makeRequestGuard());
    // The returned object is the service's state after the cancellation, not the `avv` passed in.
    if (result.outcome == UserAvvCancelOutcome::OK && result.value) {
        caches.refreshAvvs(client);
        services.notify(RynEvent::USER_AVVS_CHANGED);
        return result.value;
    }
    if (result.outcome != UserAvvCancelOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

bool RynAccountOperations::resendAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return false;
    auto result = usersAvvClient.resendAvv(client, avv, services.makeRequestGuard());
    // No value is asked for, unlike in `createAvv` and `cancelAvv`, as the caller only learns
    // whether it worked.
    if (result.outcome == UserAvvResendOutcome::OK) {
        caches.refreshAvvs(client);
        services.notify(RynEvent::USER_AVVS_CHANGED);
        return true;
    }
    if (result.outcome != UserAvvResendOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return false;
}

KaClientResult<NoValue, QuotaRedeemOutcome>
RynAccountOperations::tryRedeemVoucher(const std::string& code) {
    using Result = KaClientResult<NoValue, QuotaRedeemOutcome>;
    // Returns an error where other operations return nothing, because the caller decides by
    // outcome and error what to tell the user.
    if (!sessionFlags.loggedIn.load())
        return Result::err(QuotaRedeemOutcome::FAILED,
                           KaRestError(-1, u"Not logged in",
                                       u"Redeeming a voucher requires an active login.",
                                       u"KACE00"));
    // Logs in directly and not through `accountClient`, whose null would not tell a missing login
    // from a failed one; each has its own error text here.
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return Result::err(
            QuotaRedeemOutcome::FAILED,
            KaRestError(-1, u"Login failed",
                        u"Redeeming a voucher failed because login was not possible.", u"KACE00"));
    Result result = quotasClient.tryRedeemVoucher(client, ChargeCodeDto(code));
    // Done before the switch, so the error handed to the caller carries the context in every case,
    // just as the recorded one does.
    if (result.error)
        result.error = result.error->withRequestContext(userAction(client));
    switch (result.outcome) {
    case QuotaRedeemOutcome::OK:
        // The quota is read again before the event, so a listener on `QUOTA_ADDED` can show the
        // new balance.
        caches.refreshQuota(client);
        services.notify(RynEvent::QUOTA_ADDED);
        return Result::withoutValue(QuotaRedeemOutcome::OK);
    // No event is raised here: accepting the terms again is left to the caller, who gets the
    // outcome and the error.
    case QuotaRedeemOutcome::AGB_RECONFIRMATION_REQUIRED:
        break;
    case QuotaRedeemOutcome::ADD_QUOTA_FAILED:
        if (result.error)
            services.addError(RynEvent::ADD_QUOTA_FAILED, *result.error);
        break;
    // Recorded and also returned. A caller that shows the returned error as well would report the
    // same failure twice.
    case QuotaRedeemOutcome::FAILED:
        if (result.error)
            services.handleError(RynEvent::KAREC_ERROR, *result.error, userAction(client));
        break;
    }
    return result;
}

std::optional<CancellationDto> RynAccountOperations::requestCancellation() {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = cancellationsClient.startCancellation(client, services.makeRequestGuard());
    switch (result.outcome) {
    case CancellationStartOutcome::OK:
        // Nothing is remembered for the second step: `confirmCancellation` sends the code without
        // looking for a pending state here.
        services.notify(RynEvent::CANCELLATION_PENDING);
        return result.value;
    case CancellationStartOutcome::FAILED:
        if (result.error)
            services.addError(RynEvent::CANCELLATION_FAILED, *result.error);
        return std::nullopt;
    case CancellationStartOutcome::ABORTED:
        return std::nullopt;
    }
    return std::nullopt;
}

bool RynAccountOperations::confirmCancellation(const SecurityCode& code) {
    const auto client = accountClient();
    if (!client)
        return false;
    // The service removes the account before it answers: from then on the account's credentials
    // are refused, until the logout below has stopped what still uses them.
    sessionFlags.credentialsChanging.store(true);
    const RynFlagReset changed{sessionFlags.credentialsChanging};
    auto result =
        cancellationsClient.confirmCancellation(client, code, services.makeRequestGuard());
    const auto record = [&](RynEvent event) {
        if (result.error)
            services.addError(event, *result.error);
    };
    using O = CancellationConfirmOutcome;
    switch (result.outcome) {
    case O::OK:
        // The success is announced before the logout is requested, so listeners hear of it ahead
        // of the end of the session.
        services.notify(RynEvent::CANCELLATION_SUCCESSFUL);
        services.requestLogout(LogoutReason::NONE);
        return true;
    // Neither this nor the other refusals change local state or log out, so the user stays signed
    // in and may try again.
    case O::FORBIDDEN:
        record(RynEvent::CANCELLATION_CODE_WRONG);
        break;
    case O::TIMEOUT:
        record(RynEvent::CANCELLATION_CODE_EXPIRED);
        break;
    case O::CONFLICT:
        record(RynEvent::CANCELLATION_PROCESS_NOT_STARTED);
        break;
    case O::BAD_REQUEST:
    case O::FAILED:
        record(RynEvent::CANCELLATION_FAILED);
        break;
    // No answer was evaluated, so there is neither an event nor a logout.
    case O::ABORTED:
        break;
    }
    return false;
}

std::optional<BookingsPageDto> RynAccountOperations::getBookings(const BookingsQuery& query) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    // Not cached here: each call asks the service for the page that `query` describes.
    auto result = bookingsClient.getBookings(client, query);
    if (result.outcome == BookingsGetOutcome::OK && result.value)
        return result.value;
    // Also reached when the outcome is OK without a value; if there is no error then, nothing is
    // reported.
    handleUserActionError(result.error, client);
    return std::nullopt;
}
