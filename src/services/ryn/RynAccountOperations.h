#pragma once

#include "services/Credentials.h"
#include "services/KaError.h"
#include "services/ryn/AddressDto.h"
#include "services/ryn/AddressesClient.h"
#include "services/ryn/AvvDto.h"
#include "services/ryn/BookingsClient.h"
#include "services/ryn/BookingsPageDto.h"
#include "services/ryn/CancellationsClient.h"
#include "services/ryn/KaClientResult.h"
#include "services/ryn/QuotasClient.h"
#include "services/ryn/SecurityCode.h"
#include "services/ryn/UserDto.h"
#include "services/ryn/UsersAvvClient.h"
#include "services/ryn/UsersClient.h"
#include "services/ryn/UsersCredentialClient.h"

#include <memory>
#include <optional>
#include <string>

class CredentialsProvider;
class KaRestClient;
class RynAccountState;
class RynClientServices;
class RynJobStore;
class RynSessionFlags;

/// The blocking account operations of the service client, for the account dialogs and pages
/// (registration, verification, password reset, credential change, profile, address,
/// agreements, vouchers, cancellation, bookings), with what their flows keep between two steps
/// and the endpoint clients they use. A member of the service client; the program calls them on
/// `RynClient::getAccountOperations`. The requests go through the client's login
/// (`RynClientServices`), the events and errors are the client's, and the account state, the
/// credentials and the job store it changes are the client's objects given here. Goes with its
/// client.
class RynAccountOperations {
public:
    /// The account caches of the client that an operation brings up to date after its change.
    class Caches {
    public:
        /// Reads the quota; whether one was read and stored.
        virtual bool refreshQuota(const std::shared_ptr<KaRestClient>& client) = 0;
        /// Reads the agreements and the valid template; whether the cache changed.
        virtual bool refreshAvvs(const std::shared_ptr<KaRestClient>& client) = 0;
        /// Stores the address and its loaded flag; whether anything observable changed.
        virtual bool setUserAddress(std::optional<AddressDto> address, bool loaded) = 0;

    protected:
        Caches() = default;
        ~Caches() = default;
        Caches(const Caches&) = default;
        Caches& operator=(const Caches&) = default;
    };

    RynAccountOperations(RynClientServices& client, Caches& caches, RynAccountState& account,
                         RynSessionFlags& sessionFlags, CredentialsProvider& credentials,
                         RynJobStore& jobStore);
    ~RynAccountOperations();
    RynAccountOperations(const RynAccountOperations&) = delete;
    RynAccountOperations& operator=(const RynAccountOperations&) = delete;

    // Account operations (blocking; the GUI thread) -------------------------------------------
    /// Registers an account with the application's own credentials; USER_CREATED.
    std::optional<UserDto> createUser(const Credentials& credentials);
    /// Sends the mailed verification code of a login refused for a pending verification.
    void finishVerification(const SecurityCode& code);
    /// Asks for a password reset mail; PASSWORD_LOSS_PENDING.
    std::optional<PasswordLossResponse> requestPasswordReset(const Credentials& credentials);
    /// Sends the mailed reset code; PASSWORD_LOSS_SUCCESSFUL.
    void confirmPasswordReset(const SecurityCodeAndMail& code);
    /// Starts a change of e-mail address or password (an empty e-mail or password keeps it).
    std::optional<UserCredentialsStatusDto> requestUserCredentialsUpdate(const Credentials& update);
    /// Sends the mailed code of a credential change; on success the new credentials are the
    /// ones every later request authenticates with.
    bool confirmUserCredentialsUpdate(const SecurityCode& code);
    std::optional<UserCredentialsStatusDto> getUserCredentialsStatus();
    /// The stored credentials with the non-empty parts of the update.
    Credentials mergeUserCredentialsForUpdate(const Credentials& update) const;
    Credentials getUserCredentials() const;
    /// Writes first name, last name and locale when one differs from the cached user;
    /// USER_CHANGED.
    void updateUser(const UserDto& profile);
    /// Writes the locale when it differs from the cached user's; no event.
    void updateUserLocale(const std::shared_ptr<KaRestClient>& client, const std::string& value);
    std::optional<AddressDto> createUserAddress(const AddressDto& address);
    std::optional<AddressDto> updateUserAddress(const AddressDto& address);
    /// Creates the address when the account has none, else updates it.
    std::optional<AddressDto> saveUserAddress(const AddressDto& address);
    std::optional<AvvDto> fetchAvv(const AvvDto& avv);
    std::optional<AvvDto> createAvv(const IncomingAvvDto& entries);
    std::optional<AvvDto> cancelAvv(const AvvDto& avv);
    bool resendAvv(const AvvDto& avv);
    /// Redeems a voucher. `AGB_RECONFIRMATION_REQUIRED` carries the error whose request context
    /// holds the client with which the terms are to be confirmed first.
    KaClientResult<NoValue, QuotaRedeemOutcome> tryRedeemVoucher(const std::string& code);
    std::optional<CancellationDto> requestCancellation();
    /// Whether the cancellation was confirmed (then CANCELLATION_SUCCESSFUL and a logout
    /// follow). False also when nothing was recorded: a lost connection, maintenance, a refusal.
    bool confirmCancellation(const SecurityCode& code);
    std::optional<BookingsPageDto> getBookings(const BookingsQuery& query);

    const Verification& getVerificationPending() const { return verificationPending; }
    const PasswordLossResponse& getPasswordLossPending() const { return passwordLossPending; }
    const UserCredentialsStatusDto& getUserCredentialsUpdatePending() const {
        return userCredentialsUpdatePending;
    }
    /// Whether a credential change waits for its code with new credentials kept for it.
    bool hasPendingCredentials() const { return pendingCredentials.has_value(); }
    /// A login refused for a pending verification keeps the service's answer for the code.
    void setVerificationPending(const Verification& verification) {
        verificationPending = verification;
    }
    /// Forgets what the flows keep between their two steps (the login ended).
    void clearPending();

private:
    /// The login step of the account operations: null unless logged in without a requested
    /// logout and a client reached the service with the user record read.
    std::shared_ptr<KaRestClient> accountClient();
    /// Acts on the outcome of an address create or update.
    template <class Outcome>
    std::optional<AddressDto> finishAddressSave(const KaClientResult<AddressDto, Outcome>& result);
    void handleUserActionError(const std::optional<KaRestError>& error,
                               const std::shared_ptr<KaRestClient>& client);
    void setPendingCredentials(std::optional<Credentials> credentials);

    RynClientServices& services;
    Caches& caches;
    RynAccountState& account;
    RynSessionFlags& sessionFlags;
    CredentialsProvider& credentialsProvider;
    RynJobStore& jobStore;

    /// The service's endpoint clients (stateless).
    UsersClient usersClient;
    AddressesClient addressesClient;
    UsersAvvClient usersAvvClient;
    QuotasClient quotasClient;
    CancellationsClient cancellationsClient;
    BookingsClient bookingsClient;
    UsersCredentialClient usersCredentialClient;
    /// What the verification, the password reset and the credential change keep between their
    /// two steps (GUI thread).
    Verification verificationPending;
    PasswordLossResponse passwordLossPending;
    UserCredentialsStatusDto userCredentialsUpdatePending;
    /// The complete new credentials of a change waiting for its code; wiped when it ends.
    std::optional<Credentials> pendingCredentials;
};
