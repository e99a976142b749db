/*
 * Turns a JSON settings file and the command line into the start-up state of the service clients.
 * `location` picks the path, `read` parses it into a value or a reason, and
 * `configureOnlineServices` takes either one and is the only step that touches the targets. A
 * failed read therefore ends in one log line with the targets unchanged. Nothing is kept here
 * between calls.
 */
#include "services/ryn/OnlineServiceSetup.h"

#include "files/FileUtils.h"
#include "services/Credentials.h"
#include "services/ServerConfiguration.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/PasswordPolicyService.h"
#include "services/ryn/RynClient.h"
#include "utils/LogManager.h"

#include <jansson.h>

#include <cstdlib>
#include <system_error>

namespace {

void logLine(const std::string& text) {
    LogManager::getInstance().log("Online services: " + text);
}

// An element that is no string, or an empty one, is skipped and does not fail the file: a list of
// "", 5 and one URL yields just that URL. The order is kept, because the first two service URLs
// have fixed roles later.
std::vector<std::string> readUrls(const json_t* object, const char* key) {
    std::vector<std::string> urls;
    std::size_t index = 0;
    const json_t* element = nullptr;
    json_array_foreach(dto::arrayMember(object, key), index, element) {
        if (json_is_string(element) && json_string_length(element) > 0)
            urls.emplace_back(json_string_value(element), json_string_length(element));
    }
    return urls;
}

/// A command-line "host:port" with the scheme of the configured service (https when it names
/// none).
std::string withScheme(const std::string& server, const std::string& configured) {
    if (server.empty() || server.find("://") != std::string::npos)
        return server;
    const auto end = configured.find("://");
    return (end == std::string::npos ? std::string("https") : configured.substr(0, end)) + "://" +
           server;
}

} // namespace

std::filesystem::path ServiceSettings::location(const std::filesystem::path& installationFile) {
    const char* named = std::getenv("KA_SERVICE_SETTINGS");
    // The named path is not checked here. If it does not exist, `read` reports that; there is no
    // second try with `installationFile`.
    if (named != nullptr && *named != '\0')
        return std::filesystem::path(named);
    return installationFile;
}

std::optional<ServiceSettings> ServiceSettings::read(const std::filesystem::path& file,
                                                     std::string& problem) {
    std::error_code error;
    // The overload with an error code reports a path that cannot be examined as false and does not
    // throw, so it ends like a missing file. A directory is turned down here too.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        problem = "there is no settings file";
        return std::nullopt;
    }
    json_error_t parseError;
    json_t* parsed = FileUtils::readJsonFromFile(file, &parseError);
    // Both jansson calls accept null, so a file that gave no JSON at all and one that holds, say,
    // an array share this branch.
    if (!json_is_object(parsed)) {
        json_decref(parsed);
        problem = "the settings file is not a JSON object";
        return std::nullopt;
    }
    ServiceSettings settings;
    settings.serviceUrls = readUrls(parsed, "serviceUrls");
    settings.aiServiceUrls = readUrls(parsed, "aiServiceUrls");
    settings.applicationEmail = dto::readString(parsed, "applicationEmail");
    // A borrowed reference into `parsed`: it must not be used after the `json_decref` below.
    const json_t* password = json_object_get(parsed, "applicationPassword");
    if (json_is_string(password))
        settings.applicationPassword =
            SecretValue(json_string_value(password), json_string_length(password));
    // The parser's copy of the password is overwritten before it is freed.
    if (json_is_string(password)) {
        // Written through `volatile` so that the compiler cannot drop the writes as useless before
        // the memory is freed. The loop bound stays right while the text turns to zeros, since
        // jansson stores the length and does not search for the end.
        volatile char* text = const_cast<char*>(json_string_value(password));
        for (std::size_t i = 0; i < json_string_length(password); ++i)
            text[i] = '\0';
    }
    json_decref(parsed);
    // The checks run in this order and only the first gap is reported. An empty `aiServiceUrls` is
    // no gap: the settings are accepted without it.
    if (settings.serviceUrls.empty())
        problem = "the settings file names no service URL (\"serviceUrls\")";
    else if (settings.applicationEmail.empty())
        problem = "the settings file names no application account (\"applicationEmail\")";
    else if (!settings.applicationPassword.isSet() || settings.applicationPassword.view().empty())
        problem = "the settings file holds no application password (\"applicationPassword\")";
    else
        return settings;
    return std::nullopt;
}

bool configureOnlineServices(const std::optional<ServiceSettings>& settings,
                             const std::filesystem::path& settingsFile, const std::string& problem,
                             const OnlineServiceCommandLine& commandLine,
                             const std::filesystem::path& jobFolder,
                             const OnlineServiceTargets& targets) {
    if (!settings) {
        logLine("not configured (" + problem + "; looked for " + settingsFile.string() + ")");
        return false;
    }
    // Needs at least one service URL, since `front` on an empty vector is undefined. `read`
    // returns no settings without one; settings built in another way must keep the same rule.
    const std::string& configured = settings->serviceUrls.front();
    const std::string fallbackConfigured =
        settings->serviceUrls.size() > 1 ? settings->serviceUrls[1] : std::string();
    // Compared as plain text with the first two configured URLs. With URLs A and B configured, a
    // command line holding A and B gives false; "h:81" with an empty fallback gives true.
    const bool replaced =
        commandLine.server != configured || commandLine.fallback != fallbackConfigured;
    std::vector<std::string> servers;
    for (const std::string& server : {commandLine.server, commandLine.fallback})
        if (!server.empty())
            servers.push_back(withScheme(server, configured));
    if (servers.empty())
        servers = settings->serviceUrls;

    // `accountUser` replaces the e-mail only; the password still comes from the settings file.
    const Credentials application(commandLine.accountUser.value_or(settings->applicationEmail),
                                  SecretValue(settings->applicationPassword));
    targets.credentials.setClientCredentials(application);
    // Both services get the same servers in the same order, the main one before the fallback.
    for (const std::string& server : servers) {
        targets.ryn.addServer(server);
        targets.passwordPolicy.getServerConfig().addServer(server);
    }
    targets.passwordPolicy.setClientCredentials(application);
    // When the address was replaced, the AI service follows to the same servers, so such a run
    // does not mix them with the configured AI URLs.
    for (const std::string& server : replaced ? servers : settings->aiServiceUrls)
        targets.ai.getServerConfig().addServer(server);

    std::error_code error;
    // With an error code neither call throws on a file system error, so start-up goes on.
    // `replace` sets the mode of a folder that already existed as well, which takes away access
    // its group or others had.
    std::filesystem::create_directories(jobFolder, error);
    std::filesystem::permissions(jobFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    targets.ryn.setJobPath(jobFolder);

    std::string named;
    for (const std::string& server : servers)
        named += (named.empty() ? "" : ", ") + server;
    logLine("service at " + named + " (settings " + settingsFile.string() + ")");
    return true;
}
