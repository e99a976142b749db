// The account state caches of RynClient with their background refreshes.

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

// Wall-clock time in microseconds since the Unix epoch, so one second counts 1,000,000. The value
// can jump when the system clock is set.
std::int64_t rynClientAccountNowMicroseconds() {
    return Poco::Timestamp().epochMicroseconds();
}

// Marks an error as coming from a background read and hands the handler the client that the failed
// request used.
RestRequestContext background(const std::shared_ptr<KaRestClient>& client) {
    return RestRequestContext{RequestContextType::BACKGROUND, client};
}

} // namespace

// Quota -----------------------------------------------------------------------------------

QuotaDto RynClient::getQuota() const {
    // The getters here answer from the account state alone and send no request. Fresh values come
    // in through the refresh methods, which store them with the setters below.
    return account.quota();
}

bool RynClient::hasQuotaLoaded() const {
    return account.quotaLoaded();
}

// QUOTA_CHANGED goes out only when the account state reports true for the new value. Because the
// event is sent here, callers of refreshQuota need not send one.
void RynClient::setQuota(QuotaDto value) {
    if (account.setQuota(std::move(value)))
        notify(RynEvent::QUOTA_CHANGED);
}

// True means that a quota was read and stored, even if it equals the one before. The address and
// agreement refreshes differ: they return whether something changed.
bool RynClient::refreshQuota(const std::shared_ptr<KaRestClient>& client) {
    // The quota read takes no request guard: these tests are its only stop.
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load() || !client)
        return false;
    auto result = quotasClient.getQuota(client);
    if (result.outcome == QuotaGetOutcome::OK && result.value) {
        // Set before the quota itself, because setQuota may send QUOTA_CHANGED and a listener
        // should then find the time that belongs to the new value.
        account.setLastQuotaRead(rynClientAccountNowMicroseconds());
        setQuota(std::move(*result.value));
        return true;
    }
    // An OK answer without a value ends up here too. The quota and the time of its last read stay
    // as they were.
    if (result.error)
        handleError(RynEvent::KAREC_ERROR, *result.error, background(client));
    return false;
}

void RynClient::doRefreshQuota() {
    // Declared first, so it is destroyed last, after the client, on every way out, including the
    // one where no client could be made. The other two workers do the same.
    const RynAccountState::ReadEnd end{account, RynAccountState::Read::QUOTA};
    const auto client = createClient();
    // The flags are tested after createClient, so a stop or logout that came while the client was
    // being made still prevents the request.
    if (client && !sessionFlags.stopping.load() && sessionFlags.loggedIn.load())
        refreshQuota(client);
}

void RynClient::refreshQuotaAsync() {
    startRefreshWorker(RynAccountState::Read::QUOTA, "RynClient::refreshQuotaAsync",
                       &RynClient::doRefreshQuota);
}

// Asks only while no quota has been loaded; refreshQuotaAsync starts a read regardless of what is
// cached.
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

// The flag is separate from the value because an empty address has two meanings: with loaded true
// the user has none, with loaded false it is not known yet.
bool RynClient::setUserAddress(std::optional<AddressDto> address, bool loaded) {
    return account.setAddress(std::move(address), loaded);
}

bool RynClient::refreshUserAddress(const std::shared_ptr<KaRestClient>& client) {
    const RequestGuard guard = makeRequestGuard();
    // The guard returns true when the work must stop. It is tested once before the request and
    // also passed into it, so that a stop can end the read as ABORTED.
    if (guard() || !client)
        return false;
    auto result = addressesClient.getAddress(client, guard);
    switch (result.outcome) {
    case AddressGetOutcome::OK:
        // OK without a value leaves the switch and is treated like a failure, so the cached
        // address is not overwritten with nothing.
        if (result.value)
            return setUserAddress(std::move(result.value), true);
        break;
    case AddressGetOutcome::NOT_FOUND:
        // Not found is a valid answer: no address is stored, but as loaded, so
        // requestUserAddressAsync does not ask again.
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

// Reads two things, the list of agreements and the HTML of the valid one. They count as loaded
// only when both were answered in the same call. Returns whether the lists, the HTML or the loaded
// flag changed.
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
        // A failed list does not end the refresh: the HTML is still read and stored, but listRead
        // stays false, so this call cannot set the loaded state.
        handleError(RynEvent::KAREC_ERROR, *list.error, background(client));
    }

    bool loadedNow = false;
    auto html = usersAvvClient.getValidAvvHtml(client, guard);
    switch (html.outcome) {
    case UserAvvGetValidOutcome::OK:
        if (html.value) {
            // The setter stands on the left of the || on purpose. With changed first, a changed
            // list would short-circuit the expression and the new HTML would never be stored.
            changed = account.setValidAvvHtml(*html.value) || changed;
            loadedNow = listRead;
            break;
        }
        // OK without HTML is handled as a failed read.
        [[fallthrough]];
    case UserAvvGetValidOutcome::FAILED:
        if (html.error)
            handleError(RynEvent::KAREC_ERROR, *html.error, background(client));
        break;
    case UserAvvGetValidOutcome::NOT_FOUND:
        // No valid agreement is an answer as well: the old HTML is dropped, and with a list read
        // the state counts as loaded.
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
    // Only sets the flag; nothing already cached is dropped here.
    sharedLinkCache.store(enabled);
}
