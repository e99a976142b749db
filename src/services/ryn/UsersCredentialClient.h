#pragma once

#include "services/ryn/KaClientResult.h"
#include "services/ryn/SecurityCode.h"

#include <cstdint>
#include <memory>

class Credentials;
class KaRestClient;

enum class UserCredentialsGetStatusOutcome : std::int32_t { OK = 0, ABORTED = 1, FAILED = 2 };
enum class UserCredentialsStartUpdateOutcome : std::int32_t {
    OK = 0,
    CONFIRMATION_REQUIRED = 1,
    BAD_REQUEST = 2,
    CONFLICT = 3,
    TOO_MANY_REQUESTS = 4,
    ABORTED = 5,
    FAILED = 6,
};
enum class UserCredentialsConfirmUpdateOutcome : std::int32_t {
    OK = 0,
    BAD_REQUEST = 1,
    FORBIDDEN = 2,
    TIMEOUT = 3,
    CONFLICT = 4,
    TOO_MANY_REQUESTS = 5,
    ABORTED = 6,
    FAILED = 7,
};

/// Changes the signed-in user's e-mail or password: the new credentials, then (when the service
/// wants one) the mailed code. Every operation asks its guard first (`ABORTED`, nothing sent);
/// a refused request ends as the outcome of its status with the answer's error. No state.
class UsersCredentialClient {
public:
    KaClientResult<UserCredentialsStatusDto, UserCredentialsGetStatusOutcome>
    getStatus(const std::shared_ptr<KaRestClient>& client, const RequestGuard& guard) const;
    /// 200: `OK` without a value; another success: `CONFIRMATION_REQUIRED` with the status
    /// record. The body holding the password is wiped after the request, also when it failed.
    KaClientResult<UserCredentialsStatusDto, UserCredentialsStartUpdateOutcome>
    startUpdate(const std::shared_ptr<KaRestClient>& client, const Credentials& credentials,
                const RequestGuard& guard) const;
    KaClientResult<NoValue, UserCredentialsConfirmUpdateOutcome>
    confirmUpdate(const std::shared_ptr<KaRestClient>& client, const SecurityCode& code,
                  const RequestGuard& guard) const;
};
