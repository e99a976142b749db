/*
 * Sends the four profile operations through one helper that runs a request sequence and turns its
 * end into a result. Each operation passes a lambda that reaches its link and sends; the helper
 * then checks and reads the profile from the client's last answer. The lambdas capture by
 * reference, which works because the helper calls them before it returns and keeps no copy.
 */
#include "services/ryn/UsersClient.h"

#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>

namespace {

/// Runs the requests; the profile of the last answer, `FAILED` with the answer's error for a
/// refused request, `FAILED` with a local error naming `linkName` when a link was missing.
template <class Outcome, class Requests>
KaClientResult<UserDto, Outcome> run(const std::shared_ptr<KaRestClient>& client,
                                     const std::string& linkName, Requests&& requests) {
    using Result = KaClientResult<UserDto, Outcome>;
    try {
        // False stands for a missing link, as a refused request throws. The last answer was then a
        // success that merely lacked the link, so the error is made locally from `linkName`.
        if (!requests())
            return Result::err(Outcome::FAILED, dto::missingLinkError(linkName));
        using dto::Shape;
        // Checked before the profile is read, so a successful answer with a wrongly typed field
        // ends as FAILED instead of a half-read profile.
        if (auto error = dto::shapeError(*client,
                                         {{"firstName", Shape::Text},
                                          {"lastName", Shape::Text},
                                          {"locale", Shape::Text},
                                          {"verificationPending", Shape::Flag}},
                                         "the user"))
            return Result::err(Outcome::FAILED, std::move(*error));
        return Result::ok(UserDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(Outcome::FAILED, dto::lastError(*client));
    }
}

} // namespace

KaClientResult<UserDto, UserGetOutcome>
UsersClient::getMyUser(const std::shared_ptr<KaRestClient>& client) const {
    return run<UserGetOutcome>(client, hal::rel::myuser.name,
                               [&] { return client->resourceGet(hal::path::myuser()); });
}

KaClientResult<UserDto, UserUpdateOutcome>
UsersClient::updateUser(const std::shared_ptr<KaRestClient>& client, const UserDto& user) const {
    const std::string body = user.serialize();
    return run<UserUpdateOutcome>(client, hal::rel::myuser.name, [&] {
        // The root is loaded first because the PUT follows the `myuser` link found in it; without
        // the root the PUT is not sent.
        return client->resourceGet(HalPath{hal::rel::root}) &&
               client->resourcePut(hal::rel::myuser, body, hal::path::myuser());
    });
}

KaClientResult<UserDto, UserCreateOutcome>
UsersClient::createUser(const std::shared_ptr<KaRestClient>& client,
                        const Credentials& credentials) const {
    // Owns the text with the password. It lives until the method returns or throws, so the lambda
    // can still use it and the wipe comes after the last request.
    const dto::WipedText body(credentials.serialize());
    return run<UserCreateOutcome>(client, hal::rel::users.name, [&] {
        return client->resourceGet(HalPath{hal::rel::root}) &&
               client->resourcePost(hal::rel::users, body.get(), hal::path::myuser());
    });
}

KaClientResult<UserDto, UserPatchOutcome>
UsersClient::patchUserLocale(const std::shared_ptr<KaRestClient>& client,
                             const std::string& locale) const {
    // Wrapped in its own DTO so that the locale travels alone and no name fields are sent along
    // with the PATCH.
    const std::string body = LocaleDto(locale).serialize();
    return run<UserPatchOutcome>(client, hal::rel::myuser.name, [&] {
        return client->resourceGet(HalPath{hal::rel::root}) &&
               client->resourcePatch(hal::rel::myuser, body, hal::path::myuser());
    });
}
