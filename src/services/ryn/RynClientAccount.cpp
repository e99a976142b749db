// The account state caches of RynClient with their background refreshes, and the blocking
// account operations of the account dialogs and pages.

#include "services/ServiceSession.h"
#include "services/ryn/RynClient.h"

#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/RestResponse.h"
#include "services/ryn/DtoReading.h"
#include "utils/SafeThread.h"

#include <Poco/Net/NetException.h>
#include <Poco/Timestamp.h>

#include <type_traits>

namespace {

std::int64_t rynClientAccountNowMicroseconds() {
    return Poco::Timestamp().epochMicroseconds();
}

KaRestError connectionFailed() {
    return KaRestError(-1, u"Can't create connection",
                       u"Connection to ryn speech recognition failed.", u"KACE01");
}

RestRequestContext userAction(const std::shared_ptr<KaRestClient>& client) {
    return RestRequestContext{RequestContextType::USER_ACTION, client};
}

RestRequestContext background(const std::shared_ptr<KaRestClient>& client) {
    return RestRequestContext{RequestContextType::BACKGROUND, client};
}

/// The event a refused code goes under: expired and wrong only when status and reason both
/// match.
RynEvent codeRefusal(const KaRestClient& client, RynEvent expired, RynEvent wrong, RynEvent other) {
    const int status = client.getResponseStatusCode();
    const std::string reason = client.getStringValue("reason");
    if (status == 408 && reason == "KAE17")
        return expired;
    if (status == 403 && reason == "KAE16")
        return wrong;
    return other;
}

} // namespace

// Quota -----------------------------------------------------------------------------------

QuotaDto RynClient::getQuota() const {
    return account.quota();
}

bool RynClient::hasQuotaLoaded() const {
    return account.quotaLoaded();
}

void RynClient::setQuota(QuotaDto value) {
    if (account.setQuota(std::move(value)))
        notify(RynEvent::QUOTA_CHANGED);
}

bool RynClient::refreshQuota(const std::shared_ptr<KaRestClient>& client) {
    // The quota read takes no request guard: these tests are its only stop.
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load() || !client)
        return false;
    auto result = quotasClient.getQuota(client);
    if (result.outcome == QuotaGetOutcome::OK && result.value) {
        account.setLastQuotaRead(rynClientAccountNowMicroseconds());
        setQuota(std::move(*result.value));
        return true;
    }
    if (result.error)
        handleError(RynEvent::KAREC_ERROR, *result.error, background(client));
    return false;
}

void RynClient::doRefreshQuota() {
    const RynAccountState::ReadEnd end{account, RynAccountState::Read::QUOTA};
    const auto client = createClient();
    if (client && !sessionFlags.stopping.load() && sessionFlags.loggedIn.load())
        refreshQuota(client);
}

void RynClient::refreshQuotaAsync() {
    startRefreshWorker(RynAccountState::Read::QUOTA, "RynClient::refreshQuotaAsync",
                       &RynClient::doRefreshQuota);
}

void RynClient::requestQuotaAsync() {
    if (!hasQuotaLoaded())
        refreshQuotaAsync();
}

// Address ---------------------------------------------------------------------------------

std::optional<AddressDto> RynClient::getUserAddress() const {
    return account.address();
}

bool RynClient::hasUserAddressLoaded() const {
    return account.addressLoaded();
}

bool RynClient::setUserAddress(std::optional<AddressDto> address, bool loaded) {
    return account.setAddress(std::move(address), loaded);
}

bool RynClient::refreshUserAddress(const std::shared_ptr<KaRestClient>& client) {
    const RequestGuard guard = makeRequestGuard();
    if (guard() || !client)
        return false;
    auto result = addressesClient.getAddress(client, guard);
    switch (result.outcome) {
    case AddressGetOutcome::OK:
        if (result.value)
            return setUserAddress(std::move(result.value), true);
        break;
    case AddressGetOutcome::NOT_FOUND:
        return setUserAddress(std::nullopt, true);
    case AddressGetOutcome::ABORTED:
        return false;
    case AddressGetOutcome::FAILED:
        break;
    }
    // What was read before stays: a failed or unreadable answer says nothing about the address.
    if (result.error)
        addError(RynEvent::USER_ADDRESS_FAILED, *result.error);
    return false;
}

void RynClient::doRefreshUserAddress() {
    const RynAccountState::ReadEnd end{account, RynAccountState::Read::ADDRESS};
    const auto client = createClient();
    if (client && !sessionFlags.stopping.load() && sessionFlags.loggedIn.load() &&
        refreshUserAddress(client))
        notify(RynEvent::USER_ADDRESS_CHANGED);
}

void RynClient::refreshUserAddressAsync() {
    startRefreshWorker(RynAccountState::Read::ADDRESS, "RynClient::refreshUserAddressAsync",
                       &RynClient::doRefreshUserAddress);
}

void RynClient::requestUserAddressAsync() {
    if (!hasUserAddressLoaded())
        refreshUserAddressAsync();
}

// Agreements ------------------------------------------------------------------------------

AvvsDto RynClient::getAvvs() const {
    return account.avvs();
}

std::string RynClient::getValidAvvHtml() const {
    return account.validAvvHtml();
}

bool RynClient::hasAvvsLoaded() const {
    return account.avvsLoaded();
}

bool RynClient::setAvvsLoaded(bool loaded) {
    return account.setAvvsLoaded(loaded);
}

bool RynClient::refreshAvvs(const std::shared_ptr<KaRestClient>& client) {
    const RequestGuard guard = makeRequestGuard();
    if (guard() || !client)
        return false;
    bool changed = false;
    bool listRead = false;
    auto list = usersAvvClient.getAvvs(client, guard);
    if (list.outcome == UserAvvsGetOutcome::ABORTED)
        return false;
    if (list.outcome == UserAvvsGetOutcome::OK && list.value) {
        changed = account.setAvvs(*list.value);
        listRead = true;
    } else if (list.error) {
        handleError(RynEvent::KAREC_ERROR, *list.error, background(client));
    }

    bool loadedNow = false;
    auto html = usersAvvClient.getValidAvvHtml(client, guard);
    switch (html.outcome) {
    case UserAvvGetValidOutcome::OK:
        if (html.value) {
            changed = account.setValidAvvHtml(*html.value) || changed;
            loadedNow = listRead;
            break;
        }
        [[fallthrough]];
    case UserAvvGetValidOutcome::FAILED:
        if (html.error)
            handleError(RynEvent::KAREC_ERROR, *html.error, background(client));
        break;
    case UserAvvGetValidOutcome::NOT_FOUND:
        changed = account.clearValidAvvHtml() || changed;
        loadedNow = listRead;
        break;
    case UserAvvGetValidOutcome::ABORTED:
        return false;
    }
    // A read that failed leaves the state of what was read before.
    if (!loadedNow && hasAvvsLoaded())
        return changed;
    return setAvvsLoaded(loadedNow) || changed;
}

void RynClient::doRefreshAvvs() {
    const RynAccountState::ReadEnd end{account, RynAccountState::Read::AVVS};
    const auto client = createClient();
    if (client && !sessionFlags.stopping.load() && sessionFlags.loggedIn.load() &&
        refreshAvvs(client))
        notify(RynEvent::USER_AVVS_CHANGED);
}

void RynClient::refreshAvvsAsync() {
    startRefreshWorker(RynAccountState::Read::AVVS, "RynClient::refreshAvvsAsync",
                       &RynClient::doRefreshAvvs);
}

void RynClient::requestAvvsAsync() {
    if (!hasAvvsLoaded())
        refreshAvvsAsync();
}

void RynClient::setSharedLinkCacheEnabled(bool enabled) {
    sharedLinkCache.store(enabled);
}

// Account operations ----------------------------------------------------------------------

std::shared_ptr<KaRestClient> RynClient::accountClient() {
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load())
        return nullptr;
    return doLogin(true, RequestContextType::USER_ACTION);
}

void RynClient::handleUserActionError(const std::optional<KaRestError>& error,
                                      const std::shared_ptr<KaRestClient>& client) {
    if (error)
        handleError(RynEvent::KAREC_ERROR, *error, userAction(client));
}

void RynClient::setPendingCredentials(std::optional<Credentials> credentials) {
    // The destructor of the replaced credentials wipes their password.
    pendingCredentials = std::move(credentials);
}

std::optional<UserDto> RynClient::createUser(const Credentials& credentials) {
    const auto client = createClientClient();
    if (!client) {
        addError(RynEvent::LOGIN_FAILED, connectionFailed());
        return std::nullopt;
    }
    auto result = usersClient.createUser(client, credentials);
    if (result.outcome == UserCreateOutcome::OK && result.value) {
        notify(RynEvent::USER_CREATED);
        return result.value;
    }
    if (result.error)
        addError(RynEvent::KAREC_ERROR, *result.error);
    return std::nullopt;
}

void RynClient::finishVerification(const SecurityCode& code) {
    const auto& links = verificationPending.getLinkMap();
    const auto link = links.find("verificationCode");
    if (link == links.end() || !verificationPending.verificationPending ||
        verificationPending.codeLength <= 0)
        return;
    const auto client = createClient();
    if (!client)
        return;
    try {
        client->openUrl("POST", code.serialize(), link->second, "application/json",
                        "application/json");
    } catch (const Poco::Net::HTTPException&) {
        addError(codeRefusal(*client, RynEvent::VERIFICATION_CODE_EXPIRED,
                             RynEvent::VERIFICATION_CODE_WRONG, RynEvent::KAREC_ERROR),
                 KaRestError::createFromDTO(client));
        return;
    }
    notify(RynEvent::VERIFICATION_SUCCESSFUL);
    verificationPending = Verification();
}

std::optional<PasswordLossResponse>
RynClient::requestPasswordReset(const Credentials& credentials) {
    const auto client = createClientClient();
    if (!client) {
        addError(RynEvent::PASSWORD_LOSS_FAILED, connectionFailed());
        return std::nullopt;
    }
    try {
        client->resourceGet(HalPath{hal::rel::root});
        // The body holds the new password: wiped once sent.
        const dto::WipedText body(credentials.serialize());
        if (!client->resourcePost(HalRel("passwordLoss"), body.get())) {
            addError(RynEvent::PASSWORD_LOSS_FAILED, KaRestError::createFromDTO(client));
            return std::nullopt;
        }
    } catch (const Poco::Net::HTTPException&) {
        addError(RynEvent::PASSWORD_LOSS_FAILED, KaRestError::createFromDTO(client));
        return std::nullopt;
    }
    passwordLossPending = PasswordLossResponse::createFromDTO(client);
    notify(RynEvent::PASSWORD_LOSS_PENDING);
    return passwordLossPending;
}

void RynClient::confirmPasswordReset(const SecurityCodeAndMail& code) {
    const auto& links = passwordLossPending.getLinkMap();
    const auto link = links.find("securityCode");
    if (link == links.end() || !passwordLossPending.passwordUpdatePending ||
        passwordLossPending.passwordCodeLength <= 0)
        return;
    const std::string href = link->second;
    const auto client = createClientClient();
    if (!client)
        return;
    try {
        client->openUrl("POST", code.serialize(), href, "application/json", "application/json");
    } catch (const Poco::Net::HTTPException&) {
        addError(codeRefusal(*client, RynEvent::PASSWORD_LOSS_CODE_EXPIRED,
                             RynEvent::PASSWORD_LOSS_CODE_WRONG, RynEvent::PASSWORD_LOSS_FAILED),
                 KaRestError::createFromDTO(client));
        return;
    }
    notify(RynEvent::PASSWORD_LOSS_SUCCESSFUL);
    passwordLossPending = PasswordLossResponse();
}

Credentials RynClient::mergeUserCredentialsForUpdate(const Credentials& update) const {
    const std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    if (!stored)
        return update;
    // An empty e-mail or an empty password keeps the stored one: an e-mail change sends an
    // empty password, which must not become the password of every later request.
    const std::string_view email = update.getUser().empty() ? stored->getUser() : update.getUser();
    const bool newPassword = update.getPassword().isSet() && !update.getPassword().empty();
    return Credentials(email,
                       SecretValue(newPassword ? update.getPassword() : stored->getPassword()));
}

Credentials RynClient::getUserCredentials() const {
    std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    return stored ? std::move(*stored) : Credentials();
}

std::optional<UserCredentialsStatusDto>
RynClient::requestUserCredentialsUpdate(const Credentials& update) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersCredentialClient.startUpdate(client, update, makeRequestGuard());
    const auto record = [&](RynEvent event) {
        if (result.error)
            addError(event, *result.error);
    };
    if (result.outcome != UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED &&
        result.outcome != UserCredentialsStartUpdateOutcome::ABORTED)
        setPendingCredentials(std::nullopt);
    switch (result.outcome) {
    case UserCredentialsStartUpdateOutcome::OK:
        userCredentialsUpdatePending = UserCredentialsStatusDto();
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED:
        userCredentialsUpdatePending = result.value ? *result.value : UserCredentialsStatusDto();
        setPendingCredentials(mergeUserCredentialsForUpdate(update));
        notify(RynEvent::USER_CREDENTIALS_UPDATE_PENDING);
        return result.value;
    case UserCredentialsStartUpdateOutcome::BAD_REQUEST:
        record(result.error && result.error->getReasonStr() == u"KAE13"
                   ? RynEvent::USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED
                   : RynEvent::USER_CREDENTIALS_UPDATE_FAILED);
        return std::nullopt;
    case UserCredentialsStartUpdateOutcome::CONFLICT:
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

bool RynClient::confirmUserCredentialsUpdate(const SecurityCode& code) {
    const auto client = accountClient();
    if (!client)
        return false;
    // From the service's answer on the old credentials are refused, until the end of the login
    // below has stopped what still uses them.
    loginState.credentialsChanging.store(true);
    const FlagReset changed{loginState.credentialsChanging};
    auto result = usersCredentialClient.confirmUpdate(client, code, makeRequestGuard());
    const auto record = [&](RynEvent event) {
        if (result.error)
            addError(event, *result.error);
    };
    using O = UserCredentialsConfirmUpdateOutcome;
    switch (result.outcome) {
    case O::OK:
        if (pendingCredentials) {
            const Credentials before = getUserCredentials();
            // Opened with the old password, so that its key can be wrapped anew.
            jobStore->open();
            credentialsProvider->setUserCredentials(*pendingCredentials);
            jobStore->move(before, *pendingCredentials);
            // What was opened with the old credentials stops and its workers are joined; an
            // upload among them starts again with the new ones. This thread carries on with the
            // new credentials.
            ServiceSession::getInstance().end();
            carryOnUnderNextLogin();
        }
        userCredentialsUpdatePending = UserCredentialsStatusDto();
        setPendingCredentials(std::nullopt);
        notify(RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL);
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
        return false;
    }
    // The service refused the change for good: its new password is no longer kept.
    setPendingCredentials(std::nullopt);
    return false;
}

std::optional<UserCredentialsStatusDto> RynClient::getUserCredentialsStatus() {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersCredentialClient.getStatus(client, makeRequestGuard());
    if (result.outcome == UserCredentialsGetStatusOutcome::OK && result.value)
        return result.value;
    if (result.outcome != UserCredentialsGetStatusOutcome::ABORTED && result.error)
        addError(RynEvent::USER_CREDENTIALS_UPDATE_FAILED, *result.error);
    return std::nullopt;
}

void RynClient::updateUser(const UserDto& profile) {
    const auto client = accountClient();
    if (!client)
        return;
    {
        const UserDto user = account.user();
        if (user.firstName == profile.firstName && user.lastName == profile.lastName &&
            user.locale == profile.locale)
            return;
    }
    auto result = usersClient.updateUser(client, profile);
    if (result.outcome == UserUpdateOutcome::OK && result.value) {
        account.setUser(std::move(*result.value));
        notify(RynEvent::USER_CHANGED);
        return;
    }
    handleUserActionError(result.error, client);
}

void RynClient::updateUserLocale(const std::shared_ptr<KaRestClient>& client,
                                 const std::string& value) {
    if (!sessionFlags.loggedIn.load() || !client || getUser().locale == value)
        return;
    auto result = usersClient.patchUserLocale(client, value);
    if (result.outcome == UserPatchOutcome::OK && result.value) {
        account.setUser(std::move(*result.value));
        return;
    }
    handleUserActionError(result.error, client);
}

template <class Outcome>
std::optional<AddressDto>
RynClient::finishAddressSave(const KaClientResult<AddressDto, Outcome>& result) {
    if (result.outcome == Outcome::OK) {
        if (!result.value)
            return std::nullopt;
        setUserAddress(*result.value, true);
        notify(RynEvent::USER_ADDRESS_CHANGED);
        return result.value;
    }
    if (result.outcome == Outcome::ABORTED || !result.error)
        return std::nullopt;
    if constexpr (std::is_same_v<Outcome, AddressUpdateOutcome>) {
        if (result.outcome == Outcome::NOT_FOUND)
            return std::nullopt;
    } else {
        if (result.outcome == Outcome::CONFLICT) {
            addError(RynEvent::USER_ADDRESS_ALREADY_EXISTS, *result.error);
            return std::nullopt;
        }
    }
    addError(result.outcome == Outcome::VALIDATION_FAILED ? RynEvent::USER_ADDRESS_VALIDATION_FAILED
                                                          : RynEvent::USER_ADDRESS_FAILED,
             *result.error);
    return std::nullopt;
}

std::optional<AddressDto> RynClient::createUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    return finishAddressSave(addressesClient.createAddress(client, address, makeRequestGuard()));
}

std::optional<AddressDto> RynClient::updateUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    return finishAddressSave(addressesClient.updateAddress(client, address, makeRequestGuard()));
}

std::optional<AddressDto> RynClient::saveUserAddress(const AddressDto& address) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    const RequestGuard guard = makeRequestGuard();
    const auto existing = addressesClient.getAddress(client, guard);
    switch (existing.outcome) {
    case AddressGetOutcome::NOT_FOUND:
        return finishAddressSave(addressesClient.createAddress(client, address, guard));
    case AddressGetOutcome::OK:
        return finishAddressSave(addressesClient.updateAddress(client, address, guard));
    case AddressGetOutcome::FAILED:
        if (existing.error)
            addError(RynEvent::USER_ADDRESS_FAILED, *existing.error);
        return std::nullopt;
    case AddressGetOutcome::ABORTED:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AvvDto> RynClient::fetchAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.getAvv(client, avv, makeRequestGuard());
    if (result.outcome == UserAvvGetOutcome::OK && result.value)
        return result.value;
    if (result.outcome != UserAvvGetOutcome::ABORTED &&
        result.outcome != UserAvvGetOutcome::NOT_FOUND)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

std::optional<AvvDto> RynClient::createAvv(const IncomingAvvDto& entries) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.createAvv(client, entries, makeRequestGuard());
    if (result.outcome == UserAvvCreateOutcome::OK && result.value) {
        refreshAvvs(client);
        notify(RynEvent::USER_AVVS_CHANGED);
        return result.value;
    }
    if (result.outcome != UserAvvCreateOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

std::optional<AvvDto> RynClient::cancelAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = usersAvvClient.cancelAvv(client, avv, makeRequestGuard());
    if (result.outcome == UserAvvCancelOutcome::OK && result.value) {
        refreshAvvs(client);
        notify(RynEvent::USER_AVVS_CHANGED);
        return result.value;
    }
    if (result.outcome != UserAvvCancelOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return std::nullopt;
}

bool RynClient::resendAvv(const AvvDto& avv) {
    const auto client = accountClient();
    if (!client)
        return false;
    auto result = usersAvvClient.resendAvv(client, avv, makeRequestGuard());
    if (result.outcome == UserAvvResendOutcome::OK) {
        refreshAvvs(client);
        notify(RynEvent::USER_AVVS_CHANGED);
        return true;
    }
    if (result.outcome != UserAvvResendOutcome::ABORTED)
        handleUserActionError(result.error, client);
    return false;
}

KaClientResult<NoValue, QuotaRedeemOutcome> RynClient::tryRedeemVoucher(const std::string& code) {
    using Result = KaClientResult<NoValue, QuotaRedeemOutcome>;
    if (!sessionFlags.loggedIn.load())
        return Result::err(QuotaRedeemOutcome::FAILED,
                           KaRestError(-1, u"Not logged in",
                                       u"Redeeming a voucher requires an active login.",
                                       u"KACE00"));
    const auto client = doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return Result::err(
            QuotaRedeemOutcome::FAILED,
            KaRestError(-1, u"Login failed",
                        u"Redeeming a voucher failed because login was not possible.", u"KACE00"));
    Result result = quotasClient.tryRedeemVoucher(client, ChargeCodeDto(code));
    if (result.error)
        result.error = result.error->withRequestContext(userAction(client));
    switch (result.outcome) {
    case QuotaRedeemOutcome::OK:
        refreshQuota(client);
        notify(RynEvent::QUOTA_ADDED);
        return Result::withoutValue(QuotaRedeemOutcome::OK);
    case QuotaRedeemOutcome::AGB_RECONFIRMATION_REQUIRED:
        break;
    case QuotaRedeemOutcome::ADD_QUOTA_FAILED:
        if (result.error)
            addError(RynEvent::ADD_QUOTA_FAILED, *result.error);
        break;
    case QuotaRedeemOutcome::FAILED:
        if (result.error)
            handleError(RynEvent::KAREC_ERROR, *result.error, userAction(client));
        break;
    }
    return result;
}

std::optional<CancellationDto> RynClient::requestCancellation() {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = cancellationsClient.startCancellation(client, makeRequestGuard());
    switch (result.outcome) {
    case CancellationStartOutcome::OK:
        notify(RynEvent::CANCELLATION_PENDING);
        return result.value;
    case CancellationStartOutcome::FAILED:
        if (result.error)
            addError(RynEvent::CANCELLATION_FAILED, *result.error);
        return std::nullopt;
    case CancellationStartOutcome::ABORTED:
        return std::nullopt;
    }
    return std::nullopt;
}

bool RynClient::confirmCancellation(const SecurityCode& code) {
    const auto client = accountClient();
    if (!client)
        return false;
    auto result = cancellationsClient.confirmCancellation(client, code, makeRequestGuard());
    const auto record = [&](RynEvent event) {
        if (result.error)
            addError(event, *result.error);
    };
    using O = CancellationConfirmOutcome;
    switch (result.outcome) {
    case O::OK:
        notify(RynEvent::CANCELLATION_SUCCESSFUL);
        requestLogout(LogoutReason::NONE);
        return true;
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
    case O::ABORTED:
        break;
    }
    return false;
}

std::optional<BookingsPageDto> RynClient::getBookings(const BookingsQuery& query) {
    const auto client = accountClient();
    if (!client)
        return std::nullopt;
    auto result = bookingsClient.getBookings(client, query);
    if (result.outcome == BookingsGetOutcome::OK && result.value)
        return result.value;
    handleUserActionError(result.error, client);
    return std::nullopt;
}
