#pragma once

#include "files/SecretValue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class AI;
class CredentialsProvider;
class PasswordPolicyService;
class RynClient;

/// The installation's settings of the online service: its URLs (the service, then its second
/// route), the AI service's URLs and the application's own account. Never compiled in: read
/// from a JSON file,
///   {"serviceUrls": [...], "aiServiceUrls": [...], "applicationEmail": "...",
///    "applicationPassword": "..."}
/// The password is kept in a wiping value and never logged.
struct ServiceSettings {
    std::vector<std::string> serviceUrls;
    std::vector<std::string> aiServiceUrls;
    std::string applicationEmail;
    SecretValue applicationPassword;

    /// The file named by $KA_SERVICE_SETTINGS when set and not empty, else `installationFile`.
    static std::filesystem::path location(const std::filesystem::path& installationFile);
    /// The settings of the file; none with `problem` saying why when it is missing, not JSON,
    /// or lacks a service URL, the e-mail or the password. Never throws for bad input.
    static std::optional<ServiceSettings> read(const std::filesystem::path& file,
                                               std::string& problem);
};

/// Where start-up puts the settings.
struct OnlineServiceTargets {
    RynClient& ryn;
    PasswordPolicyService& passwordPolicy;
    AI& ai;
    CredentialsProvider& credentials;
};

/// What the command line left of the service addresses: `server` and `fallback` as the command
/// line gives them ("host:port" after option "r", which also clears the fallback), and the user
/// part of option "r", which replaces the application account's e-mail for the run.
struct OnlineServiceCommandLine {
    std::string server;
    std::string fallback;
    std::optional<std::string> accountUser;
};

/// The start-up step of the online services. With settings: the application account goes to
/// the credentials provider and the password-policy service; the servers (the command line's,
/// or the settings') to the service client and the password-policy service, the AI service's
/// URLs (or the command line's server when option "r" named one) to the AI service, and the
/// job folder (made 0700) to the service client. Without settings nothing is configured, so
/// nothing is contacted, and one log line names the file looked for. Returns whether the
/// services were configured.
bool configureOnlineServices(const std::optional<ServiceSettings>& settings,
                             const std::filesystem::path& settingsFile, const std::string& problem,
                             const OnlineServiceCommandLine& commandLine,
                             const std::filesystem::path& jobFolder,
                             const OnlineServiceTargets& targets);
