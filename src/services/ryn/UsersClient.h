#pragma once

#include "services/ryn/KaClientResult.h"
#include "services/ryn/UserDto.h"

#include <cstdint>
#include <memory>
#include <string>

class Credentials;
class KaRestClient;

enum class UserGetOutcome : std::int32_t { OK = 0, FAILED = 1 };
enum class UserUpdateOutcome : std::int32_t { OK = 0, FAILED = 1 };
enum class UserCreateOutcome : std::int32_t { OK = 0, FAILED = 1 };
enum class UserPatchOutcome : std::int32_t { OK = 0, FAILED = 1 };

/// The signed-in user's profile on the service: read, replace, register, change the locale.
/// No state; any thread, with the rules of the REST client passed in. A refused request is
/// `FAILED` with the answer's error; a link missing on the way is `FAILED` with a locally made
/// error (reason KACE00) and nothing sent. The answer to a change is the new profile.
class UsersClient {
public:
    KaClientResult<UserDto, UserGetOutcome>
    getMyUser(const std::shared_ptr<KaRestClient>& client) const;
    KaClientResult<UserDto, UserUpdateOutcome>
    updateUser(const std::shared_ptr<KaRestClient>& client, const UserDto& user) const;
    /// Registers the account of the credentials; the body holding the password is wiped after
    /// the request, also when it failed.
    KaClientResult<UserDto, UserCreateOutcome>
    createUser(const std::shared_ptr<KaRestClient>& client, const Credentials& credentials) const;
    KaClientResult<UserDto, UserPatchOutcome>
    patchUserLocale(const std::shared_ptr<KaRestClient>& client, const std::string& locale) const;
};
